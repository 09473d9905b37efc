// A new virtual disk as the wizard's password page makes it: the engine formats and mounts on a
// worker while the window thread keeps answering, with ZNST_MountingDisk imposed meanwhile and
// taken back afterwards without overwriting a newer state of the engine.
#include "dlg/account/imposedstate.h"

#include "fakedrives.h"
#include "loginmodeltest.h"

#include <atlbase.h>

using namespace logintest;

namespace {

const wchar_t kHoldEvent[] = L"TessalyTestHoldFormat";


class DiskCreationTest : public LoginModelTest {
protected:
    void StartDisk(const std::string& members)
    {
        Start(members);
        m_drives.drives = {{L'D', FakeDrive{DRIVE_FIXED, L"NTFS", 7, 8}}};
        m_drives.roots[L'D'] = m_driveD.Path();
        Model().SetLoginResult(L"", L"", L"demo@example.com", L"10001", L"", L"", L"", L"", L"", L"", L"");
        Model().SelectDrive(L"D", 5);
    }
    std::vector<std::string> StatesSet() const
    {
        std::vector<std::string> states;
        for (const Json::Value& call : CallsNamed("SetCurState"))
            states.push_back(call["args"][0].asString() + (call["args"][1].asBool() ? " forced" : ""));
        return states;
    }

    FakeDriveSystem m_drives;
    testsupport::TempFolder m_driveD;
};

// While the engine formats, the window's messages are dispatched and the model reports busy; the
// imposed state is taken back only when the engine still shows it.
TEST_F(DiskCreationTest, FormatsOnAWorkerAndTakesBackOnlyTheImposedState)
{
    struct Case {
        const char* timeline;
        std::vector<std::string> states;
    } const cases[] = {
        {R"([{"type": "ZNST_Idle", "polls": 100}])", {"ZNST_MountingDisk forced", "ZNST_Idle forced"}},
        // The engine moves on to syncing during the format: its newer state stands.
        {R"([{"type": "ZNST_Idle", "polls": 2}, {"type": "ZNST_Sync", "polls": 100}])", {"ZNST_MountingDisk forced"}},
    };
    for (const Case& c : cases) {
        StartDisk(std::string(R"("replies": {"FormatVolume": {"holdEvent": "TessalyTestHoldFormat"},
                                             "MountVirtualDisk": {"root": "Q:"}}, "timeline": )") +
                  c.timeline);
        // When its message arrives, the window notes whether the model is busy, polls the engine's
        // state as the main window's timer does, and lets the engine's format finish.
        const HANDLE hHold = ::CreateEventW(nullptr, TRUE, FALSE, kHoldEvent);
        bool bSawBusy = false;
        MessageWindow window;
        window.onMessage = [&](UINT uMsg, WPARAM, LPARAM) {
            if (uMsg != WM_APP)
                return false;
            bSawBusy = Model().IsBusy();
            std::unique_ptr<ZornaState> pState(new ZornaState);
            m_session->Gateway().GetCurState(pState.get());
            ::SetEvent(hHold);
            return true;
        };
        CImposedState state(m_session->Gateway());
        ASSERT_EQ(S_OK, state.Impose(ZNST_MountingDisk));
        ::PostMessageW(window.Handle(), WM_APP, 0, 0);
        HRESULT hrMount = E_FAIL;
        CString image;
        EXPECT_EQ(S_OK, Model().CreateAndMountOnThread(L"pw-123", &hrMount, &image)) << c.timeline;
        ::CloseHandle(hHold);
        EXPECT_TRUE(bSawBusy) << "the window answered while the engine formatted";
        EXPECT_FALSE(Model().IsBusy());
        state.Restore();
        EXPECT_EQ(S_OK, hrMount);
        EXPECT_EQ("Q:\\", U(Model().GetLoginResult()->Result.Login.wszBindPath));
        EXPECT_EQ(U(image), U(Model().GetLoginResult()->Result.Login.wszDiskImagePath));
        EXPECT_EQ(c.states, StatesSet()) << c.timeline;
    }
}

// A failed format mounts nothing; a failed mount is passed on.
TEST_F(DiskCreationTest, FailuresOfTheFormatAndTheMount)
{
    StartDisk(R"("replies": {"FormatVolume": {"hr": "E_FAIL"}})");
    HRESULT hrMount = S_OK;
    CString image;
    EXPECT_EQ(E_FAIL, Model().CreateAndMountOnThread(L"pw-123", &hrMount, &image));
    EXPECT_EQ(E_ABORT, hrMount);
    EXPECT_TRUE(CallsNamed("MountVirtualDisk").empty());

    StartDisk(R"("replies": {"MountVirtualDisk": {"hr": "0x80046007"}})");
    EXPECT_EQ(S_OK, Model().CreateAndMountOnThread(L"pw-123", &hrMount, &image));
    EXPECT_EQ(static_cast<HRESULT>(0x80046007), hrMount);
    EXPECT_EQ("", U(Model().GetLoginResult()->Result.Login.wszBindType));
}

}  // namespace
