// The engine boundary's declarations: the position of every operation of the two interfaces as
// the engine numbers them, dispatch through a stub object whose slots record their index, and the
// records' zero construction. (Offsets and sizes of the records are static_asserts in the headers,
// compiled into this test in both toolchains.)
#include "zornahelper/zornaexports.h"
#include "zornahelper/zornatool.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <new>
#include <utility>

namespace {

// The vtable index of a virtual member function. A pointer to a virtual member holds
// 1 + the byte offset of its slot in the vtable (the compiler's C++ ABI on both targets).
template <class MemberPointer>
int SlotOf(MemberPointer pm)
{
    struct Representation {
        uintptr_t ptr;
        ptrdiff_t adj;
    };
    static_assert(sizeof(MemberPointer) == sizeof(Representation), "member pointer layout");
    Representation r;
    std::memcpy(&r, &pm, sizeof(r));
    if ((r.ptr & 1) == 0)
        return -1;  // not virtual
    return static_cast<int>((r.ptr - 1) / sizeof(void*));
}

struct Slot {
    const char* name;
    int actual;
    int expected;
};

#define SLOT(iface, name, pos) Slot{#name, SlotOf(&iface::name), pos}

// QueryInterface is overloaded (the platform headers add a typed template form).
const auto kQueryInterface = static_cast<HRESULT(STDMETHODCALLTYPE IUnknown::*)(REFIID, void**)>(
    &IUnknown::QueryInterface);

void ExpectSlots(const Slot* slots, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(slots[i].expected, slots[i].actual) << slots[i].name;
}

TEST(ShellAdapterLayout, EveryOperationSitsAtItsPosition)
{
#define A(name, pos) SLOT(IShellAdapter, name, pos)
    const Slot slots[] = {
        Slot{"QueryInterface", SlotOf(kQueryInterface), 0}, A(AddRef, 1), A(Release, 2),
        A(Login, 3), A(UnBind, 4), A(GetCurState, 5), A(SetCurState, 6), A(SnapshotSync, 7),
        A(PrioritySync, 8), A(GetUserInfo, 9), A(GetCachePath, 10), A(GetSpaceInfo, 11), A(AddShare, 12),
        A(CancelShare, 13), A(ShareRegister, 14), A(GetBindPath, 15), A(SetShellApp, 17),
        A(AddInformation, 19), A(SendInformation, 20), A(OpenShareSettingDlg, 21), A(OpenPublinkDlg, 22),
        A(IsAllFileSynced, 25), A(GetFileId, 26), A(GetBalloonNotice, 27), A(GetHistoryRecords, 28),
        A(GetSyncingCount, 29), A(GetRecentRecords, 30), A(GetIgnoreFileCount, 31), A(GetIgnoreFiles, 32),
        A(GetRecentRecordCount, 35), A(TestProxy, 37), A(HttpRequest, 38), A(GetFolderList, 39),
        A(GetSubFolders, 40), A(GetFilterList, 41), A(SetFilterList, 42), A(ApplyFilterList, 43),
        A(IsLogined, 44), A(GetToken, 45), A(SetToken, 46), A(StartLogin, 47), A(FormatVolume, 48),
        A(SetMainWnd, 49), A(MountVirtualDisk, 50), A(UnmountVirtualDisk, 51), A(GetVirtualDiskPath, 52),
        A(CreateFilePublink, 57), A(CreateFilePublinkWithPassword, 58), A(CreateFolderPublink, 59),
        A(CreateFolderPublinkWithPassword, 60), A(QueryPublink, 62), A(ClearHistoryRecords, 64),
        A(KeepSharedFiles, 66), A(GetBindPathByUserId, 67), A(ChangeVirtualDiskPassword, 68),
        A(IsVirtualDiskMounted, 73), A(GetUserNameByBindPath, 74), A(PauseSync, 76), A(RestartSync, 77),
        A(OnSyncRootChanged, 78), A(HmacSha1, 86), A(SetFilterSet, 87), A(HttpRequestEx, 88),
        A(GetFolderIdMap, 89), A(GetFolderInfoAsync, 90), A(SetUserEmail, 91), A(GetHistoryVersions, 93),
        A(OpenHistoryVersDlg, 94), A(SaveHistoryVersion, 95), A(GetFileHistoryId, 96), A(GetPathByFileId, 97),
        A(IsFileSynced, 98), A(CanShare, 100), A(ShowCompressedFixDlg, 104), A(OpenClearCache, 105),
        A(OpenNotifySetting, 107), A(NotifyFirstIdle, 108), A(SetSyncIEFavorite, 117),
        A(GetSyncIEFavorite, 118), A(SetSyncMsnMessage, 119), A(GetSyncMsnMessage, 120),
        A(SetLoginRetryMode, 122), A(IsLoginRetryMode, 123), A(GetShareList, 124), A(ReportInfo, 125),
        A(ReportAction, 126), A(ReportSyncInfo, 127), A(SetExplorerTabCount, 130), A(GetExplorerTabCount, 131),
        A(DownloadUpdate, 132), A(CheckUpdate, 133), A(FinishUpdate, 135), A(NotifyPowerUp, 136),
        A(EnableContextMenu, 137), A(GetUserConfig, 138), A(SetUserConfig, 139), A(GetAwardInfo, 143),
        A(CheckAwardNotice, 144), A(ConfirmAwardNotice, 145), A(GetAwardNotice, 146),
        // Reserved positions keep their numbers in their names.
        A(Reserved16, 16), A(Reserved56, 56), A(Reserved99, 99), A(Reserved116, 116), A(Reserved142, 142),
    };
#undef A
    EXPECT_EQ(3u + 97u + 5u, sizeof(slots) / sizeof(slots[0]));
    ExpectSlots(slots, sizeof(slots) / sizeof(slots[0]));
    EXPECT_EQ(kShellAdapterPositions - 1, SlotOf(&IShellAdapter::GetAwardNotice));  // nothing after it
}

TEST(ShellAppLayout, EveryOperationSitsAtItsPosition)
{
    // Operation n of the interface sits in slot n + 2, after the three of IUnknown.
#define P(name, n) SLOT(IShellApp, name, (n) + 2)
    const Slot slots[] = {
        P(ExitApp, 1), P(ShowBalloon, 2), P(OpenShareSettingDlg, 3), P(OpenPublinkDlg, 4), P(DoCmdLineOption, 5),
        P(ShowWebDialog, 6), P(ColseWebDialog, 7), P(ReStartTimer30min, 8), P(SetTrayIconValue, 9),
        P(CheckMainWnd, 10), P(EnablePauseMenu, 11), P(PostMainWndNotify, 12), P(ShowBindEmailDlg, 13),
        P(ShowAccountSetting, 14), P(OpenPath, 15), P(ForceShutDownAfterSync, 16), P(CancelShutDown, 17),
        P(GetShutDownAfterSync, 18), P(OpenHistoryVersDlg, 19), P(RestartSync, 20), P(CloseAllWindows, 21),
        P(StartUserServices, 22), P(ApplyRunWithSys, 23), P(ShowCompressedFixDlg, 24), P(ShowClearCacheDlg, 25),
        P(ShowCacheRemindDlg, 26), P(ShowOptionDlg, 27), P(ShowRebindPathDlg, 28), P(ShowLoginWizard, 29),
        P(ShowSelectiveDlg, 30), P(Reserved1, 31), P(DisablePauseButton, 32), P(EnablePauseButton, 33),
        P(ShowFirstGuide, 34), P(RefreshHistoryRecords, 35), P(AddRecentRecord, 36), P(SetExplorerInfo, 37),
        P(OpenRecycleBin, 38), P(ShowChooseDlg, 39), P(AskKeepSharedFiles, 40), P(ShowMessageDlg, 41),
        P(SetTrayIconFlag, 42), P(Reserved2, 43),
    };
#undef P
    EXPECT_EQ(43u, sizeof(slots) / sizeof(slots[0]));
    ExpectSlots(slots, sizeof(slots) / sizeof(slots[0]));
}

TEST(ShellAppLayout, CarriesTheEngineInterfaceId)
{
    IID expected;
    ASSERT_EQ(NOERROR, IIDFromString(L"{9211B308-9DA1-4E7D-91FF-EB01B42D4715}", &expected));
    EXPECT_TRUE(IsEqualIID(expected, __uuidof(IShellApp)));
}

// A stand-in object laid out as a COM object: a pointer to a table of 147 slots, each of which
// records its own index. Calls made through IShellAdapter show which slot they reach. Only the
// 64-bit build runs tests: there the caller cleans the stack, so a slot that takes no arguments
// may stand for any operation.
struct SlotRecorder {
    const void* const* vtable;
    int lastSlot;
};

template <int N>
INT_PTR STDMETHODCALLTYPE RecordSlot(SlotRecorder* self)
{
    self->lastSlot = N;
    return 0;
}

template <int... N>
constexpr std::array<const void*, sizeof...(N)> MakeSlotTable(std::integer_sequence<int, N...>)
{
    return {reinterpret_cast<const void*>(&RecordSlot<N>)...};
}

TEST(ShellAdapterLayout, CallsReachTheirSlotThroughTheTable)
{
    static const auto table = MakeSlotTable(std::make_integer_sequence<int, kShellAdapterPositions>());
    SlotRecorder recorder{table.data(), -1};
    IShellAdapter* adapter = reinterpret_cast<IShellAdapter*>(&recorder);

    ZornaState state;
    CString strToken;
    BSTR bstr = nullptr;
    const struct {
        int expected;
        void (*call)(IShellAdapter*, ZornaState*, CString*, BSTR*);
    } cases[] = {
        {2, [](IShellAdapter* a, ZornaState*, CString*, BSTR*) { a->Release(); }},
        {5, [](IShellAdapter* a, ZornaState* s, CString*, BSTR*) { a->GetCurState(s); }},
        {17, [](IShellAdapter* a, ZornaState*, CString*, BSTR*) { a->SetShellApp(nullptr); }},
        {38, [](IShellAdapter* a, ZornaState*, CString*, BSTR* b) {
             a->HttpRequest(L"u", nullptr, b, 10, nullptr, nullptr, TRUE);
         }},
        {45, [](IShellAdapter* a, ZornaState*, CString* t, BSTR*) { a->GetToken(t); }},
        {98, [](IShellAdapter* a, ZornaState*, CString*, BSTR*) { a->IsFileSynced(L"\\a"); }},
        {146, [](IShellAdapter* a, ZornaState*, CString* t, BSTR*) { a->GetAwardNotice(t); }},
    };
    for (const auto& c : cases) {
        recorder.lastSlot = -1;
        c.call(adapter, &state, &strToken, &bstr);
        EXPECT_EQ(c.expected, recorder.lastSlot);
    }
}

TEST(ZornaRecords, StartZeroed)
{
    // Construct over dirty memory: every byte must come out zero.
    auto zeroed = [](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        alignas(T) static unsigned char storage[sizeof(T)];
        std::memset(storage, 0xAB, sizeof(storage));
        T* p = new (storage) T;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(p);
        for (size_t i = 0; i < sizeof(T); ++i)
            if (bytes[i] != 0)
                return false;
        return true;
    };
    EXPECT_TRUE(zeroed(static_cast<ZornaState*>(nullptr)));
    EXPECT_TRUE(zeroed(static_cast<RecentSyncRecord*>(nullptr)));
}

}  // namespace
