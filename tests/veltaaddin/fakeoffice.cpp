#include "fakeoffice.h"

#include <officeaddin.h>
#include <officehosts.h>

namespace fakeoffice {

using testsupport::LongOf;
using testsupport::TextOf;

namespace {

CComPtr<FakeDispatch> Collection(const std::vector<CComPtr<IDispatch>>& items)
{
    CComPtr<FakeDispatch> collection = FakeDispatch::Create(L"collection");
    collection->SetItems(items);
    return collection;
}

CComPtr<FakeDispatch> WithText(const wchar_t* szMember, const wchar_t* szText)
{
    CComPtr<FakeDispatch> object = FakeDispatch::Create(szMember);
    object->SetValue(szMember, CComVariant(szText));
    return object;
}

// Nesting these calls builds a member path: Holding(TextFrame, Holding(TextRange, WithText(Text,
// ...))) answers TextFrame.TextRange.Text.
CComPtr<FakeDispatch> Holding(const wchar_t* szMember, IDispatch* pObject)
{
    CComPtr<FakeDispatch> object = FakeDispatch::Create(szMember);
    object->SetObject(szMember, pObject);
    return object;
}

CComVariant SavedValue(OfficeHost host, bool bSaved)
{
    // PowerPoint's Saved is a tri-state number, with -1 for true, while the other hosts use a
    // boolean. The cast makes the variant hold a long.
    if (host == OfficeHost::PowerPoint) return CComVariant(static_cast<long>(bSaved ? msoTrue : msoFalse));
    return CComVariant(bSaved);
}

}  // namespace

CComPtr<FakeDispatch> NewFileDialog(const std::vector<std::pair<CStringW, CStringW>>& filters)
{
    std::vector<CComPtr<IDispatch>> items;
    for (const auto& filter : filters) {
        CComPtr<FakeDispatch> item = FakeDispatch::Create(L"filter");
        item->SetValue(L"Description", CComVariant(filter.first.GetString()));
        item->SetValue(L"Extensions", CComVariant(filter.second.GetString()));
        // The list element takes its own reference, so the item lives on when the local pointer
        // goes out of scope.
        items.emplace_back(item.p);
    }
    CComPtr<FakeDispatch> dialog = FakeDispatch::Create(L"fileDialog");
    dialog->SetObject(L"Filters", Collection(items));
    return dialog;
}

void FakeHost::SetActive(IDispatch* pDocument)
{
    // Indexed by the host's value. The empty first entry stands for OfficeHost::None, which has no
    // active document.
    static const wchar_t* const kActive[] = {L"", L"ActiveDocument", L"ActiveWorkbook", L"ActivePresentation"};
    app->SetObject(kActive[static_cast<int>(host)], pDocument);
}

const IID& ApplicationIid(OfficeHost host)
{
    switch (host) {
    case OfficeHost::Excel: return __uuidof(Excel::_Application);
    case OfficeHost::PowerPoint: return __uuidof(PowerPoint::_Application);
    // OfficeHost::None also ends up here and is treated as Word.
    default: return __uuidof(Word::_Application);
    }
}

const IID& EventsIid(OfficeHost host)
{
    switch (host) {
    case OfficeHost::Excel: return Excel::DIID_AppEvents;
    case OfficeHost::PowerPoint: return PowerPoint::DIID_EApplication;
    default: return Word::DIID_ApplicationEvents2;
    }
}

const IID& FakeHost::Events() const
{
    return EventsIid(host);
}

std::vector<CStringW> FakeHost::Opened() const
{
    std::vector<CStringW> paths;
    // Takes just the path, so the further arguments of PowerPoint's Open do not show here. A call
    // without arguments would throw from at().
    for (const auto& call : documents->CallsOf(L"Open")) paths.push_back(TextOf(call.args.at(0)));
    return paths;
}

FakeHost NewHost(OfficeHost host)
{
    FakeHost fake;
    fake.host = host;
    fake.app = FakeDispatch::Create(L"application");
    fake.app->AnswerAs(ApplicationIid(host));
    fake.app->AddEventSource(fake.Events());
    // Tests of behaviour that depends on the version overwrite this value after NewHost returns.
    fake.app->SetValue(L"Version", CComVariant(L"14.0"));
    fake.saveDialog = NewFileDialog({{L"Word 文書", L"*.docx"}, {L"すべてのファイル", L"*.*"}});
    fake.openDialog = NewFileDialog({});
    // The lambda needs its own references, because the local FakeHost is gone once this function
    // has returned.
    CComPtr<FakeDispatch> saveDialog = fake.saveDialog;
    CComPtr<FakeDispatch> openDialog = fake.openDialog;
    fake.app->SetMethod(L"FileDialog", [saveDialog, openDialog](std::vector<CComVariant>& args, VARIANT* pResult) {
        const long kind = args.empty() ? 0 : LongOf(args[0]);
        // A call without a kind counts as 0 and is refused like an unknown kind.
        if (kind != msoFileDialogOpen && kind != msoFileDialogSaveAs) return E_INVALIDARG;
        // The variant adds a reference and Detach hands it over to the caller's result.
        CComVariant(kind == msoFileDialogOpen ? openDialog.p : saveDialog.p).Detach(pResult);
        return S_OK;
    });
    fake.documents = FakeDispatch::Create(L"documents");
    // Copies the shared pointer, not the set, so paths that a test inserts after NewHost still
    // make Open fail. They are compared with case.
    auto failing = fake.failingOpens;
    fake.documents->SetMethod(L"Open", [failing](std::vector<CComVariant>& args, VARIANT*) -> HRESULT {
        return failing->count(TextOf(args.at(0))) ? E_FAIL : S_OK;
    });
    static const wchar_t* const kCollections[] = {L"", L"Documents", L"Workbooks", L"Presentations"};
    fake.app->SetObject(kCollections[static_cast<int>(host)], fake.documents);
    return fake;
}

CComPtr<FakeDispatch> NewDocument(OfficeHost host, const wchar_t* szName, const wchar_t* szPath, const wchar_t* szText,
                                  const wchar_t* szCaption)
{
    CComPtr<FakeDispatch> doc = FakeDispatch::Create(szName);
    doc->SetValue(L"Name", CComVariant(szName));
    doc->SetValue(L"Path", CComVariant(szPath));
    doc->SetValue(L"Saved", SavedValue(host, false));
    FakeDispatch* pDoc = doc;  // the methods live in the document: no reference to itself
    doc->SetMethod(L"Save", [pDoc, host](std::vector<CComVariant>&, VARIANT*) {
        pDoc->SetValue(L"Saved", SavedValue(host, true));
        return S_OK;
    });
    doc->SetMethod(L"SaveAs", [pDoc, host](std::vector<CComVariant>& args, VARIANT*) {
        // For "C:\out\a.docx" the last backslash is at 6, which gives the Path "C:\out" and the
        // Name "a.docx". Without a backslash the index is -1, so Path becomes empty and Name takes
        // the whole text.
        const CStringW path = TextOf(args.at(0));
        const int slash = path.ReverseFind(L'\\');
        pDoc->SetValue(L"Path", CComVariant(path.Left(slash < 0 ? 0 : slash).GetString()));
        pDoc->SetValue(L"Name", CComVariant(path.Mid(slash + 1).GetString()));
        pDoc->SetValue(L"Saved", SavedValue(host, true));
        return S_OK;
    });
    // Succeeds without touching Saved, Path or Name, so an export leaves the document as unsaved
    // as it was.
    doc->SetMethod(L"ExportAsFixedFormat", [](std::vector<CComVariant>&, VARIANT*) { return S_OK; });
    doc->SetMethod(L"NewWindow", [](std::vector<CComVariant>&, VARIANT*) { return S_OK; });

    // Excel gets neither branch: its fake workbooks offer no text, and szText and szCaption are
    // ignored.
    if (host == OfficeHost::Word) {
        CComPtr<FakeDispatch> paragraph = Holding(L"Range", WithText(L"Text", szText));
        doc->SetObject(L"Paragraphs", Collection({CComPtr<IDispatch>(paragraph.p)}));
        doc->SetObject(L"ActiveWindow", WithText(L"Caption", szCaption));
    } else if (host == OfficeHost::PowerPoint) {
        std::vector<CComPtr<IDispatch>> slides;
        // An empty text still makes a slide with an empty shape. Just a null pointer leaves the
        // presentation without slides.
        if (szText) {
            CComPtr<FakeDispatch> shape = Holding(L"TextFrame", Holding(L"TextRange", WithText(L"Text", szText)));
            slides.emplace_back(Holding(L"Shapes", Collection({CComPtr<IDispatch>(shape.p)})).p);
        }
        doc->SetObject(L"Slides", Collection(slides));
    }
    return doc;
}

}  // namespace fakeoffice
