// The context menu, made through DllGetClassObject and initialised with CF_HDROP lists of real
// files: the items per scripted answer, the commands' requests and program starts, the help texts.
#include "shellexttest.h"

#include "rpc/shellextrpc.h"
#include "zorna/zorna_hlp.h"

#include <gmock/gmock.h>

#include <atomic>
#include <functional>

namespace shellexttest {
namespace {

using rpctest::Cat;
using rpctest::Int;
namespace waitclock = rpctest::waitclock;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr UINT kFirstId = 100;
constexpr UINT kLastId = 200;

const char kShare[] = "Tessalyで共有する(&F)...";
const char kHistory[] = "前バージョン(&H)...";
const char kPublink[] = "パブリックリンクを作成";
const char kRestore[] = "削除したファイルを復元";
const char kSync[] = "同期(&S)";
const char kPriority[] = "優先アップロード(&F)";

class ContextMenuTest : public ShellExtTest {
protected:
    ContextMenuTest()
    {
        // A program that knows the files: nothing filtered, shareable, in the online space.
        m_engine.Answer(L"isfilterpath", S_OK, [](CParamStream& s) { s.PushInt(0); });
        AnswerShare(S_OK, true);
        m_engine.Answer(L"queryfilestate", S_OK, [](CParamStream& s) { s.PushInt(0x5); });
        for (const wchar_t* szMethod : {L"sharefilesetting", L"exitshare", L"puboutlink", L"snapshotsync",
                                        L"prioritytask", L"showhistorydlg", L"finddelfile", L"popupdisk"})
            m_engine.Answer(szMethod, S_OK);
    }
    ~ContextMenuTest() override { DestroyMenu(m_hMenu); }

    void AnswerShare(HRESULT hr, bool bInfo)
    {
        m_engine.Answer(L"queryinfoforsharefile", hr, [bInfo](CParamStream& s) {
            s.PushInt(bInfo ? 1 : 0);
            if (bInfo)
                s.PushString(L"sid-7").PushString(L"me@example.com").PushString(L"file-7");
        });
    }

    // The menu for these items (or a folder's background), built into m_hMenu; its result.
    HRESULT Build(const std::vector<std::wstring>& paths, UINT uFlags = CMF_NORMAL, LPCWSTR szBackground = nullptr)
    {
        DestroyMenu(m_hMenu);
        m_hMenu = CreatePopupMenu();
        m_spMenu = m_dll.Create<IContextMenu>(kClsidContextMenu);
        CComQIPtr<IShellExtInit> spInit(m_spMenu);
        EXPECT_TRUE(spInit);
        if (!spInit)
            return E_NOINTERFACE;
        PIDLIST_ABSOLUTE pidl = szBackground ? ILCreateFromPathW(szBackground) : nullptr;
        const HRESULT hrInit = spInit->Initialize(pidl, szBackground ? nullptr : MakeDropData(paths), nullptr);
        ILFree(pidl);
        EXPECT_EQ(S_OK, hrInit);
        return m_spMenu->QueryContextMenu(m_hMenu, 0, kFirstId, kLastId, uFlags);
    }

    // The texts of the "Tessaly" submenu.
    std::vector<std::string> Submenu() const
    {
        const auto items = ReadMenu(m_hMenu);
        return items.size() > 1 && items[1].hSubMenu ? Texts(ReadMenu(items[1].hSubMenu)) : std::vector<std::string>();
    }

    // Chooses the submenu's item with this text.
    HRESULT Choose(const char* szText)
    {
        const auto items = ReadMenu(m_hMenu);
        std::vector<MenuItem> all = items;
        if (items.size() > 1 && items[1].hSubMenu) {
            const auto sub = ReadMenu(items[1].hSubMenu);
            all.insert(all.end(), sub.begin(), sub.end());
        }
        for (const auto& item : all) {
            if (item.text == szText) {
                CMINVOKECOMMANDINFO info = {};
                info.cbSize = sizeof(info);
                info.lpVerb = MAKEINTRESOURCEA(item.id - kFirstId);
                return m_spMenu->InvokeCommand(&info);
            }
        }
        ADD_FAILURE() << "no item " << szText;
        return E_FAIL;
    }

    CScriptedEngine m_engine{m_pipe};
    CComPtr<IContextMenu> m_spMenu;
    HMENU m_hMenu = nullptr;
};

TEST_F(ContextMenuTest, OneSharedFileGetsTheWholeMenu)
{
    EXPECT_EQ(MAKE_HRESULT(SEVERITY_SUCCESS, 0, 7), Build({SyncPath(L"a.txt")}));
    const auto items = ReadMenu(m_hMenu);
    ASSERT_EQ(3u, items.size());
    EXPECT_EQ("-", items[0].text);
    EXPECT_EQ(kFirstId, items[0].id);
    EXPECT_EQ("Tessaly", items[1].text);
    EXPECT_EQ(kFirstId + 1, items[1].id);
    EXPECT_TRUE(items[1].hasBitmap);
    EXPECT_EQ("-", items[2].text);
    EXPECT_EQ(kFirstId + 7, items[2].id);

    const auto sub = ReadMenu(items[1].hSubMenu);
    EXPECT_THAT(Texts(sub), ElementsAre(kShare, kHistory, kPublink, kRestore, kSync));
    for (size_t i = 0; i < sub.size(); ++i) {
        EXPECT_EQ(kFirstId + 2 + i, sub[i].id) << sub[i].text;
        EXPECT_FALSE(sub[i].grayed) << sub[i].text;
        EXPECT_TRUE(sub[i].hasBitmap) << sub[i].text;
    }
    // One question whether the item is excluded, one for its share state, one for its file state
    // (public link) and one more for the priority item.
    EXPECT_THAT(m_engine.Methods(),
                ElementsAre(L"isfilterpath", L"queryinfoforsharefile", L"queryfilestate", L"queryfilestate"));
}

TEST_F(ContextMenuTest, TheShareItemFollowsTheShareState)
{
    const struct {
        HRESULT hr;
        bool info;
        const wchar_t* file;
        const char* item;  // null: no share item
        bool grayed;
    } cases[] = {
        {S_OK, true, L"a.txt", kShare, false},
        {static_cast<HRESULT>(0x80048001), false, L"a.txt", kShare, true},
        {static_cast<HRESULT>(0x80049003), true, L"a.txt", "共有終了", false},
        {static_cast<HRESULT>(0x80049002), false, L"a.txt", "共有設定(制限有)(&F)...", true},
        {static_cast<HRESULT>(0x80049002), false, L"sharebox\\x.txt", nullptr, false},
        {static_cast<HRESULT>(0x80049006), true, L"a.txt", "共有制限(指定されたメールアドレスはまだ登録されていません)", false},
        {E_FAIL, false, L"a.txt", nullptr, false},
    };
    CreateDirectoryW(SyncPath(L"sharebox").c_str(), nullptr);
    for (const auto& c : cases) {
        AnswerShare(c.hr, c.info);
        Build({SyncPath(c.file)});
        const auto sub = ReadMenu(ReadMenu(m_hMenu)[1].hSubMenu);
        if (c.item) {
            ASSERT_FALSE(sub.empty());
            EXPECT_EQ(c.item, sub[0].text) << std::hex << c.hr;
            EXPECT_EQ(c.grayed, sub[0].grayed) << std::hex << c.hr;
        } else {
            EXPECT_EQ(kHistory, sub[0].text) << std::hex << c.hr;
        }
    }
}

TEST_F(ContextMenuTest, ItemsDependOnTheSelectionAndTheFileState)
{
    // A file still on its way up: no public link, but priority upload.
    m_engine.Answer(L"queryfilestate", S_OK, [](CParamStream& s) { s.PushInt(0x1); });
    Build({SyncPath(L"a.txt")});
    EXPECT_THAT(Submenu(), ElementsAre(kShare, kHistory, kRestore, kSync, kPriority));

    Build({SyncPath(L"a.txt"), SyncPath(L"b.txt")});
    EXPECT_THAT(Submenu(), ElementsAre(kRestore, kSync));

    Build({SyncPath(L"dir")});
    EXPECT_THAT(Submenu(), ElementsAre(kShare, kRestore, kSync));

    Build({}, CMF_NORMAL, SyncPath(L"dir").c_str());
    EXPECT_THAT(Submenu(), ElementsAre(kRestore, kSync));
}

TEST_F(ContextMenuTest, TheSyncFolderItselfGetsEjectBesideTheSubmenu)
{
    EXPECT_EQ(MAKE_HRESULT(SEVERITY_SUCCESS, 0, 5), Build({SyncPath()}));
    const auto items = ReadMenu(m_hMenu);
    EXPECT_THAT(Texts(items), ElementsAre("-", "Tessaly", "取り出し(&P)", "-"));
    EXPECT_EQ(kFirstId + 4, items[2].id);
    EXPECT_FALSE(items[2].grayed);
    EXPECT_THAT(Submenu(), ElementsAre(kRestore, kSync));
    EXPECT_THAT(m_engine.Methods(), IsEmpty());  // the sync folder is always offered the menu
}

TEST_F(ContextMenuTest, WhatGetsNoMenuAtAll)
{
    EXPECT_EQ(MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0), Build({SyncPath(L"a.txt")}, CMF_DEFAULTONLY));
    EXPECT_EQ(MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0), Build({m_temp / L"elsewhere.txt"}));
    EXPECT_THAT(m_engine.Methods(), IsEmpty());
    m_engine.Answer(L"isfilterpath", S_OK, [](CParamStream& s) { s.PushInt(1); });
    EXPECT_EQ(MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0), Build({SyncPath(L"a.txt"), SyncPath(L"b.txt")}));
    EXPECT_EQ(2u, m_engine.Requests(L"isfilterpath").size());  // each item asked until one qualifies
    EXPECT_EQ(0, GetMenuItemCount(m_hMenu));
}

TEST_F(ContextMenuTest, WithoutTheProgramTheMenuStillOffersWhatNeedsNoAnswer)
{
    m_dll.SetPipeName(rpctest::UniquePipeName().c_str());
    Build({SyncPath(L"a.txt")});
    EXPECT_THAT(Submenu(), ElementsAre(kHistory, kRestore, kSync));

    // "同期(&S)" starts the program from the extension's own folder.
    EXPECT_EQ(S_OK, Choose(kSync));
    const auto starts = WaitForProgramStarts(1);
    ASSERT_EQ(1u, starts.size());
    EXPECT_NE(std::string::npos, starts[0].find(Utf8(testsupport::BinDir() + L"velta.exe"))) << starts[0];
}

// Twenty selected files whose "excluded?" questions the program does not answer in time: the
// menu holds Explorer's thread once for all of them, not once per item, and is not offered.
class ContextMenuBoundTest : public ContextMenuTest {
protected:
    // How long, on the requests' clock, the menu held Explorer's thread.
    DWORD BuildForTwentyItems(size_t nMaxRequests)
    {
        std::vector<std::wstring> paths;
        for (int i = 0; i < 20; ++i)
            paths.push_back(SyncPath(i % 2 ? L"a.txt" : L"b.txt"));
        const DWORD dwStart = waitclock::Now();
        EXPECT_EQ(MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0), Build(paths));
        const DWORD dwHeld = waitclock::Now() - dwStart;
        EXPECT_LE(m_engine.Requests(L"isfilterpath").size(), nMaxRequests);
        EXPECT_EQ(0, GetMenuItemCount(m_hMenu));
        m_engine.Release();
        return dwHeld;
    }
};

TEST_F(ContextMenuBoundTest, AProgramThatNeverAnswers)
{
    m_engine.Hold(L"isfilterpath");
    EXPECT_EQ(kShellThreadRequestMs, BuildForTwentyItems(1));
}

TEST_F(ContextMenuBoundTest, AProgramThatAnswersEachItemSlowly)
{
    // Each answer takes a fifth of the bound and excludes the item, so the menu goes on asking.
    // (The answer being read when the menu's time runs out may add its fifth after the menu has
    // given up on it.)
    constexpr DWORD kAnswerMs = kShellThreadRequestMs / 5;
    m_engine.Answer(L"isfilterpath", S_OK, [](CParamStream& s) {
        waitclock::Move(kAnswerMs);
        s.PushInt(1);
    });
    EXPECT_LE(BuildForTwentyItems(6), kShellThreadRequestMs + kAnswerMs);
}

TEST_F(ContextMenuTest, AMenuCutShortByItsTimeLeavesTheProgramAskedAndItsCommandsSent)
{
    // A program that takes 130 ms over each answer: the menu over one file asks four questions and
    // its time runs out during the last, which proves nothing against the program.
    HANDLE hLastAnswer = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> nStates{0};
    const auto Slowly = [](std::function<void(CParamStream&)> push) {
        return [push](CParamStream& s) {
            waitclock::Move(130);
            push(s);
        };
    };
    m_engine.Answer(L"isfilterpath", S_OK, Slowly([](CParamStream& s) { s.PushInt(0); }));
    m_engine.Answer(L"queryinfoforsharefile", S_OK, Slowly([](CParamStream& s) {
        s.PushInt(1).PushString(L"sid-7").PushString(L"me@example.com").PushString(L"file-7");
    }));
    m_engine.Answer(L"queryfilestate", S_OK, [&](CParamStream& s) {
        if (++nStates == 2)
            WaitForSingleObject(hLastAnswer, 60000);
        waitclock::Move(130);
        s.PushInt(0x5);
    });
    Build({SyncPath(L"a.txt")});
    EXPECT_THAT(Submenu(), ElementsAre(kShare, kHistory, kPublink, kRestore, kSync));
    SetEvent(hLastAnswer);

    // The next badge question reaches the program.
    CComPtr<IShellIconOverlayIdentifier> spBadge = m_dll.Create<IShellIconOverlayIdentifier>(kClsidSynced);
    ASSERT_TRUE(spBadge);
    EXPECT_EQ(S_OK, spBadge->IsMemberOf(SyncPath(L"a.txt").c_str(), 0));
    EXPECT_EQ(3u, m_engine.Requests(L"queryfilestate").size());

    // So do the commands the user chooses a second later.
    waitclock::Move(1000);
    EXPECT_EQ(S_OK, Choose(kShare));
    EXPECT_EQ(S_OK, Choose(kHistory));
    EXPECT_EQ(S_OK, Choose(kPublink));
    EXPECT_EQ(1u, m_engine.Requests(L"sharefilesetting").size());
    EXPECT_EQ(1u, m_engine.Requests(L"showhistorydlg").size());
    EXPECT_EQ(1u, m_engine.Requests(L"puboutlink").size());
    CloseHandle(hLastAnswer);
}

TEST_F(ContextMenuTest, ACommandChosenWhileBadgesArePausedIsSentWithABoundOfItsOwn)
{
    Build({SyncPath(L"a.txt")});
    // A badge question the program takes and never answers pauses the badges...
    m_engine.Hold(L"queryfilestate");
    CComPtr<IShellIconOverlayIdentifier> spBadge = m_dll.Create<IShellIconOverlayIdentifier>(kClsidSynced);
    ASSERT_TRUE(spBadge);
    EXPECT_EQ(S_FALSE, spBadge->IsMemberOf(SyncPath(L"a.txt").c_str(), 0));
    EXPECT_EQ(S_FALSE, spBadge->IsMemberOf(SyncPath(L"b.txt").c_str(), 0));
    EXPECT_EQ(3u, m_engine.Requests(L"queryfilestate").size());  // two from the menu

    // ...but what the user then chooses from the menu is sent.
    EXPECT_EQ(S_OK, Choose(kShare));
    EXPECT_EQ(S_OK, Choose(kHistory));
    EXPECT_EQ(1u, m_engine.Requests(L"sharefilesetting").size());
    EXPECT_EQ(1u, m_engine.Requests(L"showhistorydlg").size());

    // A command the program takes and never answers holds Explorer its own bound, no more.
    m_engine.Hold(L"puboutlink");
    const DWORD dwStart = waitclock::Now();
    EXPECT_EQ(S_OK, Choose(kPublink));
    EXPECT_EQ(kShellThreadRequestMs, waitclock::Now() - dwStart);
    EXPECT_EQ(1u, m_engine.Requests(L"puboutlink").size());
    m_engine.Release();
}

TEST_F(ContextMenuTest, CommandsSendTheirRequests)
{
    const auto Params = [this](const wchar_t* szMethod) {
        const auto requests = m_engine.Requests(szMethod);
        return requests.empty() ? rpctest::Bytes() : requests.back().params;
    };
    HANDLE hInstance = CreateMutexW(nullptr, FALSE, m_mutex.c_str());  // the program runs
    Build({SyncPath(L"a.txt")});
    EXPECT_EQ(S_OK, Choose(kShare));
    EXPECT_EQ(Cat({Int(1), Str(L"file-7"), Str(L"sid-7"), Str(L"me@example.com")}), Params(L"sharefilesetting"));
    EXPECT_EQ(S_OK, Choose(kHistory));
    EXPECT_EQ(Cat({Int(1), Str(L"\\a.txt")}), Params(L"showhistorydlg"));
    EXPECT_EQ(S_OK, Choose(kPublink));
    EXPECT_EQ(Cat({Int(1), Str(SyncPath(L"a.txt").c_str())}), Params(L"puboutlink"));
    EXPECT_EQ(S_OK, Choose(kRestore));
    EXPECT_EQ(1u, m_engine.Requests(L"finddelfile").size());
    EXPECT_EQ(S_OK, Choose(kSync));
    EXPECT_EQ(Cat({Int(1), Str(L"null")}), Params(L"snapshotsync"));
    CloseHandle(hInstance);

    m_engine.Answer(L"queryfilestate", S_OK, [](CParamStream& s) { s.PushInt(0x2); });
    Build({SyncPath(L"b.txt")});
    EXPECT_EQ(S_OK, Choose(kPriority));
    EXPECT_EQ(Cat({Int(1), Str(SyncPath(L"b.txt").c_str())}), Params(L"prioritytask"));

    // A failing request is logged, not reported.
    m_engine.Answer(L"finddelfile", E_FAIL);
    EXPECT_EQ(S_OK, Choose(kRestore));

    // Verbs given as text and ids the menu did not hand out are refused.
    CMINVOKECOMMANDINFO info = {};
    info.cbSize = sizeof(info);
    info.lpVerb = "open";
    EXPECT_EQ(E_INVALIDARG, m_spMenu->InvokeCommand(&info));
    info.lpVerb = MAKEINTRESOURCEA(50);
    EXPECT_EQ(E_INVALIDARG, m_spMenu->InvokeCommand(&info));
    EXPECT_THAT(WaitForProgramStarts(0), IsEmpty());
}

TEST_F(ContextMenuTest, EndingAShareRunsOnceOnAWorkerThatHoldsTheModule)
{
    AnswerShare(static_cast<HRESULT>(0x80049003), true);
    m_engine.Hold(L"exitshare");
    Build({SyncPath(L"a.txt")});
    EXPECT_EQ(S_OK, Choose("共有終了"));
    ASSERT_TRUE(m_engine.WaitForRequests(L"exitshare", 1));
    EXPECT_EQ(S_OK, Choose("共有終了"));  // the first worker still runs: nothing more

    m_spMenu.Release();
    EXPECT_EQ(S_FALSE, m_dll.CanUnloadNow());
    m_engine.Release();
    EXPECT_TRUE(m_dll.WaitUntilUnloadable());

    EXPECT_EQ(1u, m_engine.Requests(L"exitshare").size());
    EXPECT_EQ(Cat({Int(1), Str(L"file-7")}), m_engine.Requests(L"exitshare")[0].params);
    // Ending a share does not open the share settings as well.
    EXPECT_THAT(m_engine.Requests(L"sharefilesetting"), IsEmpty());
}

TEST_F(ContextMenuTest, EjectAsksTheProgramOrStartsItWithTheDrive)
{
    Build({SyncPath()});
    EXPECT_EQ(S_OK, Choose("取り出し(&P)"));
    ASSERT_TRUE(m_engine.WaitForRequests(L"popupdisk", 1));
    m_spMenu.Release();
    ASSERT_TRUE(m_dll.WaitUntilUnloadable());  // the worker has ended
    EXPECT_TRUE(m_engine.Requests(L"popupdisk")[0].params.empty());
    EXPECT_THAT(WaitForProgramStarts(0), IsEmpty());

    // No program: the worker starts it with the drive letter.
    m_dll.SetPipeName(rpctest::UniquePipeName().c_str());
    Build({SyncPath()});
    EXPECT_EQ(S_OK, Choose("取り出し(&P)"));
    const auto starts = WaitForProgramStarts(1);
    ASSERT_EQ(1u, starts.size());
    const std::string expected = std::string(" -PopupDisk ") + static_cast<char>(SyncPath()[0]) + " ";
    EXPECT_EQ(expected, starts[0]);
}

TEST_F(ContextMenuTest, AnElevatedHostNeverStartsTheProgram)
{
    m_dll.SetPipeName(rpctest::UniquePipeName().c_str());
    m_dll.SetElevatedHost(true);
    Build({SyncPath(L"a.txt")});
    EXPECT_EQ(S_OK, Choose(kSync));
    Build({SyncPath()});
    EXPECT_EQ(S_OK, Choose("取り出し(&P)"));
    m_spMenu.Release();
    EXPECT_TRUE(m_dll.WaitUntilUnloadable());
    EXPECT_THAT(WaitForProgramStarts(0), IsEmpty());
}

TEST_F(ContextMenuTest, HelpTextsInBothCharacterSets)
{
    Build({SyncPath(L"a.txt")});
    const auto sub = ReadMenu(ReadMenu(m_hMenu)[1].hSubMenu);
    const UINT nShare = sub[0].id - kFirstId;
    const UINT nSync = sub[4].id - kFirstId;

    wchar_t szWide[64] = L"x";
    EXPECT_EQ(S_OK, m_spMenu->GetCommandString(nShare, GCS_HELPTEXTW, nullptr, reinterpret_cast<CHAR*>(szWide), 64));
    EXPECT_EQ("共有設定", Utf8(szWide));
    char szAnsi[64] = "x";
    EXPECT_EQ(S_OK, m_spMenu->GetCommandString(nSync, GCS_HELPTEXTA, nullptr, szAnsi, 64));
    EXPECT_EQ(logtest::Utf8(L"同期"), logtest::Utf8(logtest::FromAnsi(szAnsi).c_str()));
    // Cut to the buffer, never inside a double-byte character: "同" takes two bytes.
    EXPECT_EQ(S_OK, m_spMenu->GetCommandString(nSync, GCS_HELPTEXTA, nullptr, szAnsi, 4));
    EXPECT_EQ(logtest::Utf8(L"同"), logtest::Utf8(logtest::FromAnsi(szAnsi).c_str()));
    EXPECT_EQ(S_OK, m_spMenu->GetCommandString(nSync, GCS_HELPTEXTA, nullptr, szAnsi, 2));
    EXPECT_STREQ("", szAnsi);

    // A verb is none (an empty text); an id the menu did not hand out is refused.
    wcscpy(szWide, L"x");
    EXPECT_EQ(S_OK, m_spMenu->GetCommandString(nShare, GCS_VERBW, nullptr, reinterpret_cast<CHAR*>(szWide), 64));
    EXPECT_STREQ(L"", szWide);
    EXPECT_EQ(E_INVALIDARG, m_spMenu->GetCommandString(0, GCS_HELPTEXTW, nullptr, reinterpret_cast<CHAR*>(szWide), 64));
}

}  // namespace
}  // namespace shellexttest
