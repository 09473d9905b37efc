// The file name the save dialog suggests, taken from document text (Word's first paragraph,
// PowerPoint's first shape) or from the document's own name.
//
// Document text is anything the author typed: before it becomes a value of the dialog request it
// loses control characters and line and paragraph separators (a line break would start a request
// key of the document's choosing), surrounding blanks, its extension and whatever exceeds
// kMaxSuggestedNameChars.
#pragma once

#include <atlstr.h>

inline constexpr int kMaxSuggestedNameChars = 100;

// The text without control characters (C0, DEL, C1) and Unicode line and paragraph separators.
CString StripControls(LPCWSTR szText);

// True when the text holds a character no file name may hold: \ / : * ? " < > |
bool HasUnusableNameChar(LPCWSTR szText);

// The text cleaned for use as a suggested name: controls stripped, blanks trimmed. Empty text
// stays empty.
CString CleanNameText(LPCWSTR szText);

// The final suggestion from clean text: the extension removed by the shell's rule (from the last
// "." that is followed by neither a blank nor a backslash), then cut to kMaxSuggestedNameChars
// without splitting a surrogate pair.
CString FinishSuggestedName(LPCWSTR szCleanText);
