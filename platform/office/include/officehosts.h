// What the add-in uses of Word, Excel and PowerPoint: each application's _Application interface
// (asked of the object the host hands to OnConnection), its application event interface with the
// dispatch ids of the events the add-in handles, and the values it passes to the object model.
//
// The object models are dual interfaces; the add-in calls them late-bound through their IDispatch
// side (member names resolved with GetIDsOfNames), so only the ids are declared here.
#pragma once

#include <oaidl.h>

namespace Word {

struct _Application : public IDispatch {};

inline constexpr IID DIID_ApplicationEvents2 = {
    0x000209FE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

enum ApplicationEvents2Dispids : DISPID {
    DISPID_DocumentOpen = 4,        // (Doc)
    DISPID_DocumentBeforeSave = 8,  // (Doc, SaveAsUI by reference, Cancel by reference)
};

}  // namespace Word
__CRT_UUID_DECL(Word::_Application, 0x00020970, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

namespace Excel {

struct _Application : public IDispatch {};

inline constexpr IID DIID_AppEvents = {0x00024413, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

enum AppEventsDispids : DISPID {
    DISPID_WorkbookOpen = 0x61F,         // (Wb)
    DISPID_WorkbookBeforeClose = 0x622,  // (Wb, Cancel by reference)
    DISPID_WorkbookBeforeSave = 0x623,   // (Wb, SaveAsUI, Cancel by reference)
};

// XlSaveAsAccessMode: keep the workbook's access mode (the documented default).
inline constexpr long xlNoChange = 1;
// XlFixedFormatType
inline constexpr long xlTypePDF = 0;
inline constexpr long xlTypeXPS = 1;

}  // namespace Excel
__CRT_UUID_DECL(Excel::_Application, 0x000208D5, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

namespace PowerPoint {

struct _Application : public IDispatch {};

inline constexpr IID DIID_EApplication = {
    0x914934C2, 0x5A91, 0x11CF, {0x87, 0x00, 0x00, 0xAA, 0x00, 0x60, 0x26, 0x3B}};

enum EApplicationDispids : DISPID {
    DISPID_PresentationClose = 2004,  // (Pres)
    DISPID_PresentationSave = 2005,   // (Pres)
    DISPID_PresentationOpen = 2006,   // (Pres)
};

}  // namespace PowerPoint
__CRT_UUID_DECL(PowerPoint::_Application, 0x91493442, 0x5A91, 0x11CF, 0x87, 0x00, 0x00, 0xAA, 0x00, 0x60, 0x26, 0x3B)
