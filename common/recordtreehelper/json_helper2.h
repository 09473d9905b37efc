// The JSON form of record trees, printed and parsed by JsonCpp.
//
// Writing: every name of a node becomes an array member holding, in this order, the values of the
// items with that key, the value of the attribute of that name and one object per child of that
// name (null for a child without content); an unnamed child merges into its parent's object. Then
// every array of exactly one element loses its brackets. All scalars are strings; members come in
// ascending byte order of their UTF-8 names; the text ends with a line feed. Characters outside
// ASCII stand as themselves, not as \u escapes.
//
// Reading: the root becomes a node named "__JSONROOT__"; an object member named "__data__" merges
// into the node it stands in; arrays become repeated items or children of the same name (nested
// arrays flatten); numbers, booleans and null become text (see RecordTreeFromJson).
//
// The two directions are not inverse. No shared state: calls may run on several threads at once,
// each on its own tree.
#pragma once

#include "recordtree/recordtree.h"

#include <string>

// The tree as JSON text: indented when bStyled, compact otherwise. The tree loses its root name
// (the caller's tree keeps the empty name). A tree nested deeper than
// CRecordTree::kMaxConvertDepth gives the empty text, and so does a printed text that turns out
// unbalanced.
CString RecordTreeToJson(CRecordTree& tree, BOOL bStyled);

// Fills a tree (callers pass a fresh one with the empty name) from JSON text. S_OK, or E_FAIL for
// a null, empty, malformed or too deeply nested text (the tree untouched) or a failure while
// converting (the tree may be partly filled). Reals become whole numbers rounded half away from
// zero ("3" for 2.5, "-0" for -0.4), true and false "TRUE" and "FALSE", null the empty text.
HRESULT RecordTreeFromJson(CRecordTree& tree, LPCWSTR strSrc);

// Removes the brackets of every array with exactly one element and changes nothing else. False
// when the text is unbalanced (an opening bracket or brace without its closing one).
bool UnwrapSingleElementArrays(std::string& text);
