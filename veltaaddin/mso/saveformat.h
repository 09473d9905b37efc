// The file format a host saves in, chosen from the extension of the file the user picked.
#pragma once

#include <atlstr.h>

enum class OfficeHost {
    None = 0,
    Word = 1,
    Excel = 2,
    PowerPoint = 3,
};

// The text after the last "." of the path (the whole path when it has none).
CString ExtensionOf(LPCWSTR szPath);

// The host's file-format number for the path's extension (compared without case: WdSaveFormat,
// XlFileFormat, PpSaveAsFileType); the host's default format for any other extension.
long SaveFormatOf(OfficeHost host, LPCWSTR szPath);

// Excel exports these extensions as fixed-format documents instead of saving the workbook: the
// XlFixedFormatType, or -1 for any other extension.
long FixedFormatTypeOf(LPCWSTR szPath);
