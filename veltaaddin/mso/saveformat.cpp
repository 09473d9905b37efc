/*
 * Chooses the number a host expects for a file format from the extension of a path. SaveFormatOf
 * picks the host's table and Lookup searches it, falling back to that host's default.
 * FixedFormatTypeOf answers separately for Excel's pdf and xps exports, which the Excel table does
 * not list. SaveFormatOf therefore gives 51 for an Excel path ending in ".pdf", and a caller must
 * ask FixedFormatTypeOf to recognise the export.
 */
#include "saveformat.h"

#include <officehosts.h>

namespace {

// Extensions are stored without the dot, in the form ExtensionOf returns them.
struct FormatEntry {
    const wchar_t* szExtension;
    long nFormat;
};

// WdSaveFormat
const FormatEntry kWordFormats[] = {
    {L"docx", 12}, {L"doc", 0},  {L"dotx", 14}, {L"dot", 1},   {L"txt", 2},   {L"rtf", 6},  {L"htm", 8}, {L"html", 8},
    {L"mht", 9},   {L"mhtml", 9}, {L"xml", 19}, {L"docm", 13}, {L"dotm", 15}, {L"pdf", 17}, {L"xps", 18},
};
constexpr long kWordDefault = 12;  // wdFormatXMLDocument

// XlFileFormat. An Excel 97-2003 add-in (xla) is xlAddIn 18 and an Open XML add-in (xlam) is
// xlOpenXMLAddIn 55.
const FormatEntry kExcelFormats[] = {
    {L"xlsx", 51}, {L"xlsm", 52}, {L"xlsb", 50}, {L"xls", 56}, {L"mht", 45}, {L"mhtml", 45}, {L"htm", 44},
    {L"html", 44}, {L"xltx", 54}, {L"xltm", 53}, {L"xlt", 17}, {L"txt", 42}, {L"xml", 46},   {L"csv", 6},
    {L"prn", 36},  {L"dif", 9},   {L"slk", 2},   {L"xlam", 55}, {L"xla", 18}, {L"ods", 60},
};
constexpr long kExcelDefault = 51;  // xlOpenXMLWorkbook

// PpSaveAsFileType. A 97-2003 template (pot) is ppSaveAsTemplate 5, an XML presentation is
// ppSaveAsXMLPresentation 34 and an OpenDocument presentation ppSaveAsOpenDocumentPresentation 35.
const FormatEntry kPowerPointFormats[] = {
    {L"pptx", 24}, {L"pptm", 25}, {L"ppt", 1},   {L"pdf", 32}, {L"xps", 33}, {L"potx", 26}, {L"potm", 27},
    {L"pot", 5},   {L"thmx", 31}, {L"ppsx", 28}, {L"ppsm", 29}, {L"pps", 7},  {L"ppam", 30}, {L"ppa", 8},
    {L"xml", 34},  {L"mht", 20},  {L"mhtml", 20}, {L"htm", 12}, {L"html", 12}, {L"gif", 16}, {L"jpg", 17},
    {L"png", 18},  {L"tif", 21},  {L"bmp", 19},  {L"emf", 23}, {L"rtf", 6},  {L"wmf", 15}, {L"odp", 35},
};
// Unlike the Word and Excel defaults, which equal their docx and xlsx entries, this number appears
// in no table row.
constexpr long kPowerPointDefault = 11;  // ppSaveAsDefault

// N is deduced from the array, so a table can grow without a separate count. "C:\a\Report.DOCX" in
// the Word table matches "docx" and gives 12.
template <size_t N>
long Lookup(const FormatEntry (&table)[N], LPCWSTR szPath, long nDefault)
{
    const CString strExtension = ExtensionOf(szPath);
    for (const FormatEntry& entry : table) {
        if (strExtension.CompareNoCase(entry.szExtension) == 0) return entry.nFormat;
    }
    return nDefault;
}

}  // namespace

CString ExtensionOf(LPCWSTR szPath)
{
    const CString strPath(szPath ? szPath : L"");
    const int nDot = strPath.ReverseFind(L'.');
    // "name." gives an empty text. A dot in a folder counts too: "C:\v1.2\report" gives
    // "2\report", which matches no table entry and so leads to the default format.
    return nDot < 0 ? strPath : strPath.Mid(nDot + 1);
}

long SaveFormatOf(OfficeHost host, LPCWSTR szPath)
{
    switch (host) {
    case OfficeHost::Word: return Lookup(kWordFormats, szPath, kWordDefault);
    case OfficeHost::Excel: return Lookup(kExcelFormats, szPath, kExcelDefault);
    case OfficeHost::PowerPoint: return Lookup(kPowerPointFormats, szPath, kPowerPointDefault);
    // 0 is also Word's number for doc, so the result alone does not show that the host was
    // unknown.
    default: return 0;
    }
}

long FixedFormatTypeOf(LPCWSTR szPath)
{
    const CString strExtension = ExtensionOf(szPath);
    if (strExtension.CompareNoCase(L"pdf") == 0) return Excel::xlTypePDF;
    if (strExtension.CompareNoCase(L"xps") == 0) return Excel::xlTypeXPS;
    // Negative, so it cannot be confused with a real type; xlTypePDF itself is 0.
    return -1;
}
