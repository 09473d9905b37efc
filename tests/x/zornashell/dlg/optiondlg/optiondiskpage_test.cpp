// The virtual-drive page in the option sheet: it takes the sync page's place for a virtual disk,
// shows the image and the password links of its kind, deletes the image only after the question,
// and hands the conversion and the password actions to the sheet, which runs them once it is gone.
#include "optionsheettest.h"

#include <string>
#include <vector>

namespace {

class OptionDiskPageTest : public OptionSheetTest {
protected:
    struct RunAction {
        DiskAction action;
        std::wstring path;
        bool bSheetWindow;  // the sheet's window still existed
    };

    void SetUp() override
    {
        OptionSheetTest::SetUp();
        // An image of 1.5 GB (sparse).
        HANDLE h = ::CreateFileW(m_image.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        LARGE_INTEGER size;
        size.QuadPart = 3 * 512LL * 1024 * 1024;
        ::SetFilePointerEx(h, size, nullptr, FILE_BEGIN);
        ::SetEndOfFile(h);
        ::CloseHandle(h);
        std::string path = Json::FastWriter().write(Json::Value(testsupport::Utf8(m_image)));
        path.pop_back();  // the writer's line feed
        m_accountExtra = R"(, "diskImagePath": )" + path;
    }

    // A sheet over a virtual disk of the kind, with the disk page's dialogs and actions recorded.
    void StartDisk(DWORD dwDiskType, LPCWSTR szToken, const std::string& replies = "")
    {
        SetRegDword(L"DiskType", dwDiskType);
        SetRegToken(szToken);
        Start(replies);
        m_actions.clear();
        m_opened.clear();
        COptPageDisk& page = m_sheet->DiskPage();
        page.SetDialogOpeners([this](HWND) { m_opened.push_back(COptPageDisk::kSelective); },
                              [this](HWND) { m_opened.push_back(COptPageDisk::kFileFilter); });
        page.SetActionRunner([this](DiskAction action, const CString& strPath) {
            m_actions.push_back({action, strPath.GetString(), m_sheet->IsWindow() != FALSE});
        });
    }

    // The disk page once its posted refresh has shown the image.
    HWND ShownDiskPage(COptionSheet& sheet)
    {
        const HWND hPage = sheet.DiskPage();
        EXPECT_TRUE(modalrun::PumpUntil([&] { return !ItemText(hPage, COptPageDisk::kPath).empty(); }));
        return hPage;
    }

    static void ClickLink(HWND hPage, int nId)
    {
        NMHDR nmh = {::GetDlgItem(hPage, nId), static_cast<UINT_PTR>(nId), static_cast<UINT>(NM_CLICK)};
        ::SendMessageW(hPage, WM_NOTIFY, nId, reinterpret_cast<LPARAM>(&nmh));
    }

    size_t Calls(const char* szName) const
    {
        size_t n = 0;
        for (const std::string& name : m_session->Names("adapter"))
            n += name == szName ? 1 : 0;
        return n;
    }

    static bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    testsupport::TempFolder m_temp;
    std::wstring m_image = m_temp / L"demo.vdi";
    std::vector<RunAction> m_actions;
    std::vector<int> m_opened;
};

TEST_F(OptionDiskPageTest, AVirtualDiskGetsItsOwnPageWithTheLinksOfItsKind)
{
    struct Row {
        DWORD dwDiskType;
        LPCWSTR szToken;
        LPCWSTR szPasswordLink;  // nullptr: the sync page is shown
        bool bRemoveLink;
    };
    const Row rows[] = {
        {0, L"", nullptr, false},
        {1, L"", L"<a>パスワード設定</a>", false},
        {2, L"", L"<a>パスワード変更</a>", true},
        {2, L"token-1", L"<a>パスワード設定</a>", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "DiskType " << row.dwDiskType << " token " << testsupport::Utf8(row.szToken));
        StartDisk(row.dwDiskType, row.szToken);
        Run(COptionSheet::kAllPages, COptionSheet::kGeneralPage, [&](COptionSheet& sheet) {
            SelectPage(sheet, COptionSheet::kSyncPage);
            if (row.szPasswordLink == nullptr) {
                EXPECT_EQ(static_cast<HWND>(sheet.SyncPage()), CurrentPage(sheet));
                EXPECT_FALSE(sheet.DiskPage().IsWindow());
                return;
            }
            EXPECT_EQ(static_cast<HWND>(sheet.DiskPage()), CurrentPage(sheet));
            EXPECT_FALSE(sheet.SyncPage().IsWindow());
            const HWND hPage = ShownDiskPage(sheet);
            EXPECT_EQ(m_image, ItemText(hPage, COptPageDisk::kPath));
            EXPECT_NE(std::wstring::npos, ItemText(hPage, COptPageDisk::kSizeLabel).find(L"(1.5 G)"))
                << testsupport::Utf8(ItemText(hPage, COptPageDisk::kSizeLabel));
            EXPECT_EQ(row.szPasswordLink, ItemText(hPage, COptPageDisk::kPassword));
            EXPECT_EQ(row.bRemoveLink, ::IsWindowVisible(::GetDlgItem(hPage, COptPageDisk::kRemovePassword)) != FALSE);
            Click(hPage, COptPageDisk::kSelective);
            Click(hPage, COptPageDisk::kFileFilter);
        });
        if (row.szPasswordLink != nullptr)
            EXPECT_EQ((std::vector<int>{COptPageDisk::kSelective, COptPageDisk::kFileFilter}), m_opened);
        EXPECT_TRUE(m_actions.empty());
        EXPECT_TRUE(m_messages.empty());
    }
}

TEST_F(OptionDiskPageTest, DeleteAsksThenLogsOutDeletesTheImageAndClosesTheSheet)
{
    // Cancelled: nothing happens and the sheet stays.
    StartDisk(2, L"");
    m_nAnswer = IDCANCEL;
    Run(COptionSheet::kAllPages, COptionSheet::kSyncPage, [&](COptionSheet& sheet) {
        const HWND hPage = ShownDiskPage(sheet);
        ClickLink(hPage, COptPageDisk::kDelete);
        uitest::PumpMessages();
        EXPECT_TRUE(sheet.IsWindow());
        EXPECT_EQ(m_image, ItemText(hPage, COptPageDisk::kPath));
    });
    ASSERT_EQ(1u, m_messages.size());
    EXPECT_EQ(0u, m_messages[0].text.find(L"仮想ドライブを削除後、ログアウトします。"));
    EXPECT_EQ(static_cast<UINT>(MB_OKCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND | MB_TOPMOST), m_messages[0].uStyle);
    EXPECT_TRUE(Exists(m_image));
    EXPECT_EQ(0u, Calls("UnBind"));

    // Confirmed: logged out, the image gone, the sheet closed as by its close box.
    StartDisk(2, L"");
    m_nAnswer = IDOK;
    m_messages.clear();
    const INT_PTR nResult = Run(COptionSheet::kAllPages, COptionSheet::kSyncPage, [&](COptionSheet& sheet) {
        ClickLink(ShownDiskPage(sheet), COptPageDisk::kDelete);
        m_bAccepted = true;  // the page closes the sheet
    });
    EXPECT_EQ(0, nResult);
    EXPECT_EQ(1u, m_messages.size());
    EXPECT_FALSE(Exists(m_image));
    EXPECT_EQ(1u, Calls("UnBind"));
    EXPECT_TRUE(m_actions.empty());
}

TEST_F(OptionDiskPageTest, ConversionAndPasswordActionsRunOnceTheSheetIsGone)
{
    struct Row {
        int nLink;
        DWORD dwDiskType;
        int nAnswer;
        bool bAsks;
        DiskAction expected;  // kDiskActionNone: the sheet stays open
    };
    const Row rows[] = {
        {COptPageDisk::kConvert, 2, IDOK, false, kDiskActionConvert},
        {COptPageDisk::kPassword, 1, IDOK, true, kDiskActionSetPassword},
        {COptPageDisk::kPassword, 2, IDOK, true, kDiskActionChangePassword},
        {COptPageDisk::kRemovePassword, 2, IDOK, true, kDiskActionRemovePassword},
        {COptPageDisk::kPassword, 2, IDCANCEL, true, kDiskActionNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "link " << row.nLink << " DiskType " << row.dwDiskType << " answer " << row.nAnswer);
        StartDisk(row.dwDiskType, L"");
        m_nAnswer = row.nAnswer;
        m_messages.clear();
        Run(COptionSheet::kAllPages, COptionSheet::kSyncPage, [&](COptionSheet& sheet) {
            ClickLink(ShownDiskPage(sheet), row.nLink);
            uitest::PumpMessages();
            EXPECT_TRUE(m_actions.empty());  // nothing runs while the sheet is open
            m_bAccepted = row.expected != kDiskActionNone;
        });
        if (row.bAsks) {
            ASSERT_EQ(1u, m_messages.size());
            EXPECT_EQ(0u, m_messages[0].text.find(L"パスワード変更を有効にするには、Tessalyに再ログインする必要があります。"));
            EXPECT_EQ(static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST),
                      m_messages[0].uStyle);
        } else {
            EXPECT_TRUE(m_messages.empty());
        }
        if (row.expected == kDiskActionNone) {
            EXPECT_TRUE(m_actions.empty());
        } else {
            ASSERT_EQ(1u, m_actions.size());
            EXPECT_EQ(row.expected, m_actions[0].action);
            EXPECT_EQ(m_image, m_actions[0].path);
            EXPECT_FALSE(m_actions[0].bSheetWindow);
        }
        // The page itself leaves the engine alone: the action logs out after the sheet.
        EXPECT_EQ(0u, Calls("UnBind"));
        EXPECT_TRUE(Exists(m_image));
    }
}

}  // namespace
