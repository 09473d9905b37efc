// Fake Word, Excel and PowerPoint for the add-in's tests: an application object that answers its
// host's _Application id and fires its host's events, the host's file dialogs with filters, a
// document collection whose Open calls are recorded, and documents with the members the add-in
// reads and calls.
#pragma once

#include "saveformat.h"
#include "support/fakeautomation.h"

#include <set>
#include <utility>
#include <vector>

namespace fakeoffice {

using testsupport::FakeDispatch;

// The host's _Application id and its application event interface.
const IID& ApplicationIid(OfficeHost host);
const IID& EventsIid(OfficeHost host);

// A host file dialog whose Filters collection holds (Description, Extensions) pairs.
CComPtr<FakeDispatch> NewFileDialog(const std::vector<std::pair<CStringW, CStringW>>& filters);

struct FakeHost {
    OfficeHost host = OfficeHost::None;
    CComPtr<FakeDispatch> app;
    CComPtr<FakeDispatch> saveDialog;  // FileDialog(2): "Word 文書" (*.docx) and "すべてのファイル" (*.*)
    CComPtr<FakeDispatch> openDialog;  // FileDialog(1): no filters
    CComPtr<FakeDispatch> documents;   // Documents, Workbooks or Presentations
    std::shared_ptr<std::set<CStringW>> failingOpens = std::make_shared<std::set<CStringW>>();

    void SetActive(IDispatch* pDocument);
    const IID& Events() const;
    // Paths passed to the collection's Open, in order.
    std::vector<CStringW> Opened() const;
};

FakeHost NewHost(OfficeHost host);

// A document: Name, Path, Saved (Excel: a truth value; PowerPoint: msoTrue/msoFalse), Save,
// SaveAs (which marks it saved under the new name), ExportAsFixedFormat, NewWindow. Word: the text
// of its first paragraph and the caption of its window; PowerPoint: the text of the first shape of
// the first slide (no slides when szText is null).
CComPtr<FakeDispatch> NewDocument(OfficeHost host, const wchar_t* szName, const wchar_t* szPath,
                                  const wchar_t* szText = L"", const wchar_t* szCaption = L"");

}  // namespace fakeoffice
