// Windows and message maps of the ATL/WTL layer, on real windows: dispatch and the handled flag,
// chained and alternate maps, reflection, subclassing, window classes, the final message and the
// thunks behind all of it.
#include <atlwin.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// WM_APP begins the range Windows leaves to applications, so the system does not send these by
// itself. DefWindowProc answers 0 to them, so a nonzero answer shows that a handler or a test
// procedure replied.
constexpr UINT kMsgTwoEntries = WM_APP + 1;
constexpr UINT kMsgNest = WM_APP + 2;
constexpr UINT kMsgInner = WM_APP + 3;
constexpr UINT kMsgRangeFirst = WM_APP + 10;
constexpr UINT kMsgRangeLast = WM_APP + 19;
// Equals kMsgRangeLast + 1, which the dispatch test sends as "past the range"; MapWindow must
// therefore have no entry for it.
constexpr UINT kMsgChain = WM_APP + 20;
constexpr UINT kMsgSub = WM_APP + 30;
constexpr UINT kMsgOther = WM_APP + 31;
constexpr UINT kMsgDestroySelf = WM_APP + 40;
constexpr UINT kMsgIndex = WM_APP + 50;

// The ids leave gaps the dispatch cases rely on: kIdA + 1 = 101 and kIdRangeLast + 1 = 211 match
// no id entry of MapWindow.
constexpr WORD kIdA = 100;
constexpr WORD kIdRangeFirst = 200;
constexpr WORD kIdRangeLast = 210;
constexpr WORD kCodeX = 5;
constexpr WORD kCodeY = 6;
constexpr UINT kNotifyX = 1001;

// Handlers of the test maps write their name into a log and leave the message unhandled when
// their name is in the pass set.
struct Recorder {
    Log log;
    // Holds the exact text a handler logs, appended numbers included: "command 100/5" lets that id
    // and code pass and leaves other commands handled.
    std::set<std::string> pass;

    // Clears the flag but does not set it, relying on the map macros to make it TRUE before each
    // handler call. The result is returned even for a name that passes; the map then goes on and
    // the sender must not see that value.
    LRESULT Record(const std::string& name, BOOL& bHandled, LRESULT result)
    {
        log.push_back(name);
        if (pass.count(name) != 0)
            bHandled = FALSE;
        return result;
    }
};

// A window to hang children on; never shown.
class Parent {
public:
    Parent()
    {
        m_hWnd = ::CreateWindowExW(0, L"STATIC", L"parent", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 300, 200,
                                   NULL, NULL, NULL, NULL);
    }
    // Destroying this window takes its children with it. Tests declare the Parent first, so it
    // goes last: by then the objects of the child windows are gone and those windows have to end
    // without them.
    ~Parent() { ::DestroyWindow(m_hWnd); }
    Parent(const Parent&) = delete;
    Parent& operator=(const Parent&) = delete;
    HWND m_hWnd;
};

// ---------------------------------------------------------------------------------------------
// Dispatch through one map

class MapWindow : public ATL::CWindowImpl<MapWindow>, public Recorder {
public:
    // The order of the entries is what the cases check. A WM_COMMAND with id 100 and code 6 fits
    // both the id entry and the code entry, and the id entry wins because it stands higher.
    BEGIN_MSG_MAP(MapWindow)
        MESSAGE_HANDLER(kMsgTwoEntries, OnFirst)
        MESSAGE_HANDLER(kMsgTwoEntries, OnSecond)
        MESSAGE_HANDLER(kMsgNest, OnNest)
        MESSAGE_HANDLER(kMsgNest, OnNestLater)
        MESSAGE_HANDLER(kMsgInner, OnInner)
        MESSAGE_RANGE_HANDLER(kMsgRangeFirst, kMsgRangeLast, OnRange)
        COMMAND_HANDLER(kIdA, kCodeX, OnCommandHandler)
        COMMAND_ID_HANDLER(kIdA, OnCommandId)
        COMMAND_CODE_HANDLER(kCodeY, OnCommandCode)
        COMMAND_RANGE_HANDLER(kIdRangeFirst, kIdRangeLast, OnCommandRange)
        NOTIFY_HANDLER(kIdA, kNotifyX, OnNotify)
        NOTIFY_CODE_HANDLER(kNotifyX, OnNotifyCode)
    END_MSG_MAP()

    LRESULT OnFirst(UINT, WPARAM, LPARAM, BOOL& bHandled) { return Record("first", bHandled, 1); }
    LRESULT OnSecond(UINT, WPARAM, LPARAM, BOOL& bHandled) { return Record("second", bHandled, 2); }
    // Sends a second message to the same window while its own is still being dispatched. OnInner
    // clears the flag of that inner call, its 99 is dropped and default processing answers 0. The
    // outer flag is a different variable and stays TRUE, so 5 goes back to the sender.
    LRESULT OnNest(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        Record("nest", bHandled, 0);
        LRESULT inner = SendMessage(kMsgInner);  // its own map call, whose handler passes
        log.push_back("inner answered " + std::to_string(inner));
        return 5;
    }
    // Sits after OnNest to catch a leak: if the inner FALSE reached the outer call, "nest later"
    // would appear in the log and the answer would be 6.
    LRESULT OnNestLater(UINT, WPARAM, LPARAM, BOOL& bHandled) { return Record("nest later", bHandled, 6); }
    LRESULT OnInner(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        // The flag is cleared by hand so that this handler passes whatever the pass set holds; the
        // odd 99 would show up in OnNest's log line if it were not discarded.
        bHandled = FALSE;
        log.push_back("inner");
        return 99;
    }
    // Logs the offset into the range, so WM_APP + 19 is written as "range 9".
    LRESULT OnRange(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled)
    {
        return Record("range " + std::to_string(uMsg - kMsgRangeFirst), bHandled, 3);
    }
    // The code comes before the id in the parameters, but the log has the id first: id 100 with
    // code 5 becomes "command 100/5".
    LRESULT OnCommandHandler(WORD code, WORD id, HWND, BOOL& bHandled)
    {
        return Record("command " + std::to_string(id) + "/" + std::to_string(code), bHandled, 10);
    }
    LRESULT OnCommandId(WORD, WORD, HWND, BOOL& bHandled) { return Record("command id", bHandled, 11); }
    LRESULT OnCommandCode(WORD, WORD, HWND, BOOL& bHandled) { return Record("command code", bHandled, 12); }
    LRESULT OnCommandRange(WORD, WORD id, HWND, BOOL& bHandled)
    {
        return Record("command range " + std::to_string(id), bHandled, 13);
    }
    LRESULT OnNotify(int idCtrl, LPNMHDR, BOOL& bHandled)
    {
        return Record("notify " + std::to_string(idCtrl), bHandled, 20);
    }
    LRESULT OnNotifyCode(int, LPNMHDR, BOOL& bHandled) { return Record("notify code", bHandled, 21); }
};

// One message to send, the handlers that let it pass, and what must come of it. For WM_NOTIFY the
// wParam repeats notifyId, as a real control would send it.
struct DispatchCase {
    const char* what;
    UINT message;
    WPARAM wParam;
    // 0 means that no header is sent at all: lParam is then null and the notify entries must cope
    // with that.
    UINT_PTR notifyId;  // WM_NOTIFY: the NMHDR sent as lParam
    UINT notifyCode;
    std::set<std::string> pass;
    Log expectedLog;
    LRESULT expectedResult;  // 0 also for "nobody handled it" (DefWindowProc answers 0 here)
};

// One window serves all the cases, so the log and the pass set are replaced before each send. A
// case fails if a handler too many or too few runs, or if the answer comes from the wrong one.
TEST(MessageMap, EntriesAreTriedInOrderUntilOneLeavesTheMessageHandled)
{
    const DispatchCase cases[] = {
        {"first entry handles", kMsgTwoEntries, 0, 0, 0, {}, {"first"}, 1},
        {"first passes, second handles", kMsgTwoEntries, 0, 0, 0, {"first"}, {"first", "second"}, 2},
        {"both pass: default processing", kMsgTwoEntries, 0, 0, 0, {"first", "second"}, {"first", "second"}, 0},
        {"nested message keeps its own flag", kMsgNest, 0, 0, 0, {}, {"nest", "inner", "inner answered 0"}, 5},
        {"range, first", kMsgRangeFirst, 0, 0, 0, {}, {"range 0"}, 3},
        {"range, last", kMsgRangeLast, 0, 0, 0, {}, {"range 9"}, 3},
        {"past the range", kMsgRangeLast + 1, 0, 0, 0, {}, {}, 0},
        {"command: id and code", WM_COMMAND, MAKEWPARAM(kIdA, kCodeX), 0, 0, {}, {"command 100/5"}, 10},
        {"command: id and code passes to id", WM_COMMAND, MAKEWPARAM(kIdA, kCodeX), 0, 0, {"command 100/5"},
         {"command 100/5", "command id"}, 11},
        {"command: id with another code", WM_COMMAND, MAKEWPARAM(kIdA, kCodeY), 0, 0, {}, {"command id"}, 11},
        {"command: code with another id", WM_COMMAND, MAKEWPARAM(kIdA + 1, kCodeY), 0, 0, {}, {"command code"}, 12},
        {"command: id range", WM_COMMAND, MAKEWPARAM(kIdRangeLast, 0), 0, 0, {}, {"command range 210"}, 13},
        {"command: no entry", WM_COMMAND, MAKEWPARAM(kIdRangeLast + 1, 0), 0, 0, {}, {}, 0},
        {"notify: id and code", WM_NOTIFY, kIdA, kIdA, kNotifyX, {}, {"notify 100"}, 20},
        {"notify: passes to code", WM_NOTIFY, kIdA, kIdA, kNotifyX, {"notify 100"}, {"notify 100", "notify code"}, 21},
        {"notify: code of another id", WM_NOTIFY, 7, 7, kNotifyX, {}, {"notify code"}, 21},
        {"notify: other code", WM_NOTIFY, kIdA, kIdA, kNotifyX + 1, {}, {}, 0},
        {"notify without its header", WM_NOTIFY, kIdA, 0, 0, {}, {}, 0},
    };
    MapWindow window;
    // A message-only window is enough here, since the test sends each message to it directly and
    // nothing has to be drawn.
    ASSERT_NE(window.Create(HWND_MESSAGE), nullptr);
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        window.log.clear();
        window.pass = c.pass;
        // A stack header is enough because SendMessage returns after the message has been
        // processed, so no handler sees it later.
        NMHDR header = {window.m_hWnd, c.notifyId, c.notifyCode};
        LPARAM lParam = c.message == WM_NOTIFY && c.notifyId != 0 ? reinterpret_cast<LPARAM>(&header) : 0;
        EXPECT_EQ(window.SendMessage(c.message, c.wParam, lParam), c.expectedResult);
        EXPECT_EQ(window.log, c.expectedLog);
    }
    window.DestroyWindow();
}

// ---------------------------------------------------------------------------------------------
// Chained and alternate maps

class ChainBase {
public:
    // Not a window itself: its map is an ordinary member function that the chaining window calls.
    // The recorder is the ChainWindow, so all the maps write to one log and obey one pass set.
    explicit ChainBase(Recorder& recorder) : m_recorder(recorder) {}
    BEGIN_MSG_MAP(ChainBase)
        MESSAGE_HANDLER(kMsgChain, OnBase)
    END_MSG_MAP()
    LRESULT OnBase(UINT, WPARAM, LPARAM, BOOL& bHandled) { return m_recorder.Record("base", bHandled, 2); }

private:
    Recorder& m_recorder;
};

class ChainMember {
public:
    // Takes the same recorder as ChainBase, but is reached through a data member instead of a base
    // class.
    explicit ChainMember(Recorder& recorder) : m_recorder(recorder) {}
    BEGIN_MSG_MAP(ChainMember)
        MESSAGE_HANDLER(kMsgChain, OnMember)
    ALT_MSG_MAP(1)
        MESSAGE_HANDLER(kMsgChain, OnMemberAlt)  // never reached: chains use the default map
    END_MSG_MAP()
    LRESULT OnMember(UINT, WPARAM, LPARAM, BOOL& bHandled) { return m_recorder.Record("member", bHandled, 3); }
    // Its 30 and "member alt" would show at once that a chain had carried over a map id other than
    // the default.
    LRESULT OnMemberAlt(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        return m_recorder.Record("member alt", bHandled, 30);
    }

private:
    Recorder& m_recorder;
};

// Recorder is the first base, so its log and pass set are constructed before ChainBase and
// m_member take their references to it.
class ChainWindow : public Recorder, public ATL::CWindowImpl<ChainWindow>, public ChainBase {
public:
    // The cast is needed because ChainWindow is also a ChainBase: a bare *this would match
    // ChainBase's copy constructor as well as the one taking a Recorder.
    ChainWindow() : ChainBase(static_cast<Recorder&>(*this)), m_member(*this) {}

    // The two chains stand between two handlers of the window's own for the same message, so the
    // log shows whether a chained map runs at its place in the list. Section 1 is not part of that
    // walk and is entered by a contained window that names it.
    BEGIN_MSG_MAP(ChainWindow)
        MESSAGE_HANDLER(kMsgChain, OnOwnFirst)
        CHAIN_MSG_MAP(ChainBase)
        CHAIN_MSG_MAP_MEMBER(m_member)
        MESSAGE_HANDLER(kMsgChain, OnOwnLast)
    ALT_MSG_MAP(1)
        MESSAGE_HANDLER(kMsgChain, OnAlt)
    END_MSG_MAP()

    LRESULT OnOwnFirst(UINT, WPARAM, LPARAM, BOOL& bHandled) { return Record("own first", bHandled, 1); }
    LRESULT OnOwnLast(UINT, WPARAM, LPARAM, BOOL& bHandled) { return Record("own last", bHandled, 4); }
    LRESULT OnAlt(UINT, WPARAM, LPARAM, BOOL& bHandled) { return Record("alt", bHandled, 9); }

    ChainMember m_member;
};

// Each row lets one more step pass, so the answer climbs 1, 2, 3, 4 along the map. In the last row
// all four pass and default processing gives 0. A chained map that passes must leave the message
// open for the entries after it.
TEST(MessageMap, ChainedMapsRunInPlaceWithTheirOwnFlag)
{
    const struct {
        std::set<std::string> pass;
        Log expectedLog;
        LRESULT expectedResult;
    } cases[] = {
        {{}, {"own first"}, 1},
        {{"own first"}, {"own first", "base"}, 2},
        {{"own first", "base"}, {"own first", "base", "member"}, 3},
        {{"own first", "base", "member"}, {"own first", "base", "member", "own last"}, 4},
        {{"own first", "base", "member", "own last"}, {"own first", "base", "member", "own last"}, 0},
    };
    ChainWindow window;
    ASSERT_NE(window.Create(HWND_MESSAGE), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.expectedLog));
        window.log.clear();
        window.pass = c.pass;
        EXPECT_EQ(window.SendMessage(kMsgChain), c.expectedResult);
        EXPECT_EQ(window.log, c.expectedLog);
    }
    window.DestroyWindow();
}

// A plain window class whose procedure answers kMsgSub and kMsgOther with 77 and records both.
Log g_origLog;
// The 77 tells this procedure's own answer from the 0 of DefWindowProc. Other messages, kMsgChain
// among them, go on to the default without a log entry. The log is global and shared with
// LaterSubclassProc, so tests clear it before they count.
LRESULT CALLBACK OriginalProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == kMsgSub || uMsg == kMsgOther) {
        g_origLog.push_back("orig");
        return 77;
    }
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// Makes a window that no ATL object knows, for the subclassing tests. The caller destroys it.
HWND CreatePlainWindow(HWND hWndParent = HWND_MESSAGE)
{
    // The static initialiser registers the class on the first call and keeps its atom, since
    // registering the same name a second time would fail.
    static ATOM atom = [] {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = OriginalProc;
        wc.hInstance = ::GetModuleHandleW(NULL);
        wc.lpszClassName = L"TessalyPlainTestWnd";
        return ::RegisterClassExW(&wc);
    }();
    // WS_CHILD is set just for a real parent; under HWND_MESSAGE the style is 0.
    return ::CreateWindowExW(0, MAKEINTATOM(atom), L"", hWndParent == HWND_MESSAGE ? 0 : WS_CHILD, 0, 0, 10, 10,
                             hWndParent, NULL, ::GetModuleHandleW(NULL), NULL);
}

// A contained window has no map of its own: it subclasses a child and feeds the child's messages
// to one numbered section of the owner's map. The test changes that section, then lets the child
// die and takes another.
TEST(MessageMap, ContainedWindowRunsTheAlternateMapItNames)
{
    ChainWindow owner;
    ASSERT_NE(owner.Create(HWND_MESSAGE), nullptr);
    HWND hChild = CreatePlainWindow();
    ATL::CContainedWindow contained(&owner, 1);
    ASSERT_TRUE(contained.SubclassWindow(hChild));

    g_origLog.clear();
    // The message goes to the child, yet OnAlt of the owner answers 9. The owner's default section
    // has entries for the same message and none of them may run.
    EXPECT_EQ(::SendMessageW(hChild, kMsgChain, 0, 0), 9);
    EXPECT_EQ(owner.log, (Log{"alt"}));
    EXPECT_TRUE(g_origLog.empty());

    // A map id with no section handles nothing: the child's own procedure answers.
    owner.log.clear();
    contained.SwitchMessageMap(2);
    EXPECT_EQ(::SendMessageW(hChild, kMsgSub, 0, 0), 77);
    // OriginalProc sends kMsgChain on to DefWindowProc, so the answer is 0 and nothing is logged.
    // That is why just one "orig", from kMsgSub, is expected below.
    EXPECT_EQ(::SendMessageW(hChild, kMsgChain, 0, 0), 0);
    EXPECT_TRUE(owner.log.empty());
    EXPECT_EQ(g_origLog, (Log{"orig"}));

    // The window's end lets the contained window go; it can take another one.
    ::DestroyWindow(hChild);
    // The handle has to be null once the child has ended, or the object would not be free to take
    // hOther below.
    EXPECT_EQ(contained.m_hWnd, nullptr);
    HWND hOther = CreatePlainWindow();
    contained.SwitchMessageMap(1);
    ASSERT_TRUE(contained.SubclassWindow(hOther));
    owner.log.clear();
    EXPECT_EQ(::SendMessageW(hOther, kMsgChain, 0, 0), 9);
    EXPECT_EQ(owner.log, (Log{"alt"}));
    // Gives back the handle it lets go and puts the earlier procedure in place again, which the
    // next check reads from the window.
    EXPECT_EQ(contained.UnsubclassWindow(), hOther);
    EXPECT_EQ(::GetWindowLongPtrW(hOther, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&OriginalProc));
    ::DestroyWindow(hOther);
    owner.DestroyWindow();
}

// ---------------------------------------------------------------------------------------------
// Reflection

class ReflectChild : public ATL::CWindowImpl<ReflectChild>, public Recorder {
public:
    // The default handler must stay last: it hands a reflected message to DefWindowProc under its
    // original number and counts it as handled, so specific entries below it would not be reached.
    BEGIN_MSG_MAP(ReflectChild)
        REFLECTED_COMMAND_CODE_HANDLER(kCodeX, OnReflectedCommand)
        MESSAGE_HANDLER(OCM_NOTIFY, OnReflected)
        MESSAGE_HANDLER(OCM_DRAWITEM, OnReflected)
        DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()
    LRESULT OnReflectedCommand(WORD code, WORD id, HWND, BOOL& bHandled)
    {
        return Record("reflected command " + std::to_string(id) + "/" + std::to_string(code), bHandled, 31);
    }
    // Logs the shifted number: WM_NOTIFY is 78 and OCM__BASE 8192, so a reflected notify reads
    // "reflected 8270".
    LRESULT OnReflected(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled)
    {
        return Record("reflected " + std::to_string(uMsg), bHandled, 32);
    }
};

class ReflectParent : public ATL::CWindowImpl<ReflectParent>, public Recorder {
public:
    // Reflection stands first, so a command the child handles does not get to OnParentCommand.
    // With no child to reflect to, the message stays unhandled and the next entry sees it.
    BEGIN_MSG_MAP(ReflectParent)
        REFLECT_NOTIFICATIONS()
        MESSAGE_HANDLER(WM_COMMAND, OnParentCommand)
    END_MSG_MAP()
    LRESULT OnParentCommand(UINT, WPARAM, LPARAM, BOOL& bHandled) { return Record("parent command", bHandled, 40); }
};

// Sends the parent what its controls would send and checks which of the two objects logs it. The
// sender is found in a different place for each kind: lParam for commands and colours, a field of
// the structure for notifications and owner-draw.
TEST(MessageMap, NotificationsAreReflectedToTheChildThatSentThem)
{
    Parent top;
    ReflectParent parent;
    RECT rc = {0, 0, 200, 100};
    ASSERT_NE(parent.Create(top.m_hWnd, rc), nullptr);
    ReflectChild child;
    // The child gets kIdA as its control id, matching the id in the messages built below.
    ASSERT_NE(child.Create(parent.m_hWnd, RECT{0, 0, 50, 20}, NULL, 0, 0, kIdA), nullptr);
    HWND hChild = child.m_hWnd;

    NMHDR fromChild = {hChild, kIdA, kNotifyX};
    // A made-up handle that stands for no window: reflection finds no child there and the
    // notification must end with 0.
    NMHDR fromNowhere = {reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x4321)), kIdA, kNotifyX};
    // Used by two cases that differ in wParam: kIdA is the control's owner-draw, while 0 means a
    // menu. The second must not be reflected even though hwndItem still names the child.
    DRAWITEMSTRUCT drawChild = {};
    drawChild.CtlType = ODT_BUTTON;
    drawChild.CtlID = kIdA;
    drawChild.hwndItem = hChild;
    HDC hdc = ::GetDC(hChild);
    // The expected brush is asked of the system instead of being written down, with the same
    // device context and child that the case sends.
    const LRESULT systemColour = ::DefWindowProcW(hChild, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc),
                                                  reinterpret_cast<LPARAM>(hChild));
    const struct {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        Log childLog;
        Log parentLog;
        LRESULT result;
    } cases[] = {
        {"command from the child", WM_COMMAND, MAKEWPARAM(kIdA, kCodeX), reinterpret_cast<LPARAM>(hChild),
         {"reflected command 100/5"}, {}, 31},
        {"notify from the child", WM_NOTIFY, kIdA, reinterpret_cast<LPARAM>(&fromChild),
         {"reflected " + std::to_string(OCM__BASE + WM_NOTIFY)}, {}, 32},
        {"owner-draw of the child", WM_DRAWITEM, kIdA, reinterpret_cast<LPARAM>(&drawChild),
         {"reflected " + std::to_string(OCM__BASE + WM_DRAWITEM)}, {}, 32},
        {"colour request: the default handler answers as the system", WM_CTLCOLORSTATIC,
         reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hChild), {}, {}, systemColour},
        {"command from a menu stays with the parent", WM_COMMAND, MAKEWPARAM(kIdA, kCodeX), 0, {},
         {"parent command"}, 40},
        {"notify from no window goes on unhandled", WM_NOTIFY, kIdA, reinterpret_cast<LPARAM>(&fromNowhere), {}, {},
         0},
        {"owner-draw of a menu is not reflected", WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&drawChild), {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        child.log.clear();
        parent.log.clear();
        EXPECT_EQ(parent.SendMessage(c.message, c.wParam, c.lParam), c.result);
        EXPECT_EQ(child.log, c.childLog);
        EXPECT_EQ(parent.log, c.parentLog);
    }
    // Guards the colour case: with 0 as the system's answer, it could not be told from a message
    // that nobody answered.
    EXPECT_NE(systemColour, 0);
    ::ReleaseDC(hChild, hdc);
}

// ---------------------------------------------------------------------------------------------
// Subclassing

class SubWindow : public ATL::CWindowImpl<SubWindow>, public Recorder {
public:
    // Answers 5 where OriginalProc answers 77, so the result alone tells which of them had the
    // message.
    BEGIN_MSG_MAP(SubWindow)
        MESSAGE_HANDLER(kMsgSub, OnSub)
    END_MSG_MAP()
    LRESULT OnSub(UINT, WPARAM, LPARAM, BOOL& bHandled) { return Record("sub", bHandled, 5); }
};

// A later subclass that keeps whatever procedure it found.
WNDPROC g_keptProc = nullptr;
// Logs first and then forwards, so "later" stands before whatever the kept procedure logs. It has
// one global for that procedure and so serves one window at a time.
LRESULT CALLBACK LaterSubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == kMsgSub)
        g_origLog.push_back("later");
    return ::CallWindowProcW(g_keptProc, hWnd, uMsg, wParam, lParam);
}
// After the call g_keptProc holds the procedure that was in place, which is the object's own when
// the window is already subclassed.
void SubclassLater(HWND hWnd)
{
    g_keptProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LaterSubclassProc)));
}

// The window and the query both use the wide API, so the value is the real address and can be
// compared with kOriginal.
LONG_PTR ProcOf(HWND hWnd) { return ::GetWindowLongPtrW(hWnd, GWLP_WNDPROC); }
const LONG_PTR kOriginal = reinterpret_cast<LONG_PTR>(&OriginalProc);

// Follows one subclass from attaching to release: the map comes first, unhandled messages fall to
// the earlier procedure, and afterwards the window is as it was.
TEST(Subclass, MapSeesMessagesFirstAndUnsubclassRestoresTheProcedure)
{
    HWND hWnd = CreatePlainWindow();
    SubWindow sub;
    ASSERT_TRUE(sub.SubclassWindow(hWnd));
    EXPECT_EQ(sub.m_hWnd, hWnd);
    EXPECT_NE(ProcOf(hWnd), kOriginal);
    // A refused second attachment must leave the first one working, as the sends below confirm.
    EXPECT_FALSE(sub.SubclassWindow(CreatePlainWindow())) << "already attached";

    g_origLog.clear();
    EXPECT_EQ(::SendMessageW(hWnd, kMsgSub, 0, 0), 5);
    EXPECT_EQ(::SendMessageW(hWnd, kMsgOther, 0, 0), 77) << "unhandled: the previous procedure";
    sub.pass = {"sub"};
    EXPECT_EQ(::SendMessageW(hWnd, kMsgSub, 0, 0), 77);
    // Two kMsgSub reached the map, one handled and one passed on. "orig" also stands twice, once
    // for kMsgOther and once for the kMsgSub that passed.
    EXPECT_EQ(sub.log, (Log{"sub", "sub"}));
    EXPECT_EQ(g_origLog, (Log{"orig", "orig"}));

    EXPECT_EQ(sub.UnsubclassWindow(), hWnd);
    EXPECT_EQ(sub.m_hWnd, nullptr);
    EXPECT_EQ(ProcOf(hWnd), kOriginal);
    sub.log.clear();
    EXPECT_EQ(::SendMessageW(hWnd, kMsgSub, 0, 0), 77);
    EXPECT_TRUE(sub.log.empty());
    EXPECT_EQ(sub.UnsubclassWindow(), nullptr) << "nothing left to undo";
    ::DestroyWindow(hWnd);
    // The handle is stale after DestroyWindow, so attaching has to be refused and the object stays
    // free.
    EXPECT_FALSE(sub.SubclassWindow(hWnd)) << "not a window";
}

// With another subclass on top, restoring the old procedure would throw that subclass out as well.
// So the plain call refuses, and the forced one does it knowingly.
TEST(Subclass, UnsubclassOverALaterSubclassNeedsForce)
{
    HWND hWnd = CreatePlainWindow();
    SubWindow sub;
    ASSERT_TRUE(sub.SubclassWindow(hWnd));
    SubclassLater(hWnd);

    // Saved now, because after the forced release the test still calls this procedure, as a
    // careless later subclass might.
    WNDPROC keptByLater = g_keptProc;  // the object's procedure

    // A refusal changes nothing: the object keeps its handle, and the send below still passes
    // through "later" to the map, which answers 5.
    EXPECT_EQ(sub.UnsubclassWindow(FALSE), nullptr);
    EXPECT_EQ(sub.m_hWnd, hWnd);
    g_origLog.clear();
    EXPECT_EQ(::SendMessageW(hWnd, kMsgSub, 0, 0), 5);
    EXPECT_EQ(g_origLog, (Log{"later"}));
    EXPECT_EQ(sub.log, (Log{"sub"}));

    // Writes the original procedure straight into the window, past both subclasses.
    EXPECT_EQ(sub.UnsubclassWindow(TRUE), hWnd);
    EXPECT_EQ(sub.m_hWnd, nullptr);
    EXPECT_EQ(ProcOf(hWnd), kOriginal) << "the later subclass is cut off too";

    // The cut-off subclass may still call the procedure it kept: that reaches the original
    // procedure, never the object.
    g_origLog.clear();
    sub.log.clear();
    // The kept procedure must remain callable after the object has let go, so its code cannot be
    // released at that moment. It answers 77 from OriginalProc where the map would have answered
    // 5.
    EXPECT_EQ(::CallWindowProcW(keptByLater, hWnd, kMsgSub, 0, 0), 77);
    EXPECT_EQ(g_origLog, (Log{"orig"}));
    EXPECT_TRUE(sub.log.empty());
    ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(keptByLater));  // its end passes there
    ::DestroyWindow(hWnd);
}

// Three ways for an object to die before its window: as the topmost subclass, beneath another
// subclass, and as the creator of the window. In none of them may a later message reach the freed
// memory.
TEST(Subclass, WindowOutlivingItsObjectIsNeverCalledBack)
{
    // Alone: the object puts the previous procedure back.
    HWND hAlone = CreatePlainWindow();
    auto sub = std::make_unique<SubWindow>();
    ASSERT_TRUE(sub->SubclassWindow(hAlone));
    sub.reset();
    EXPECT_EQ(ProcOf(hAlone), kOriginal);

    // Under a later subclass: the later subclass's kept procedure now forwards to the original.
    HWND hUnder = CreatePlainWindow();
    sub = std::make_unique<SubWindow>();
    ASSERT_TRUE(sub->SubclassWindow(hUnder));
    SubclassLater(hUnder);
    // The destructor cannot restore the procedure here, since LaterSubclassProc is on top and
    // still holds the object's one. That one has to be turned into a plain forwarder instead.
    sub.reset();
    g_origLog.clear();
    EXPECT_EQ(::SendMessageW(hUnder, kMsgSub, 0, 0), 77);
    // The path is LaterSubclassProc, then the kept procedure, then OriginalProc; "sub" is missing
    // because the map is gone.
    EXPECT_EQ(g_origLog, (Log{"later", "orig"}));

    // A window the object created goes on with the default procedure.
    auto created = std::make_unique<MapWindow>();
    HWND hCreated = created->Create(HWND_MESSAGE);
    ASSERT_NE(hCreated, nullptr);
    created.reset();
    // With the object alive OnFirst would answer 1; the 0 comes from default processing.
    EXPECT_EQ(::SendMessageW(hCreated, kMsgTwoEntries, 0, 0), 0);

    // Destruction sends the windows their last messages through these same procedures, so it also
    // checks that nothing still points at the dead objects.
    for (HWND hWnd : {hAlone, hUnder, hCreated})
        EXPECT_TRUE(::DestroyWindow(hWnd));
}

// ---------------------------------------------------------------------------------------------
// The final message

class FinalWindow : public ATL::CWindowImpl<FinalWindow> {
public:
    // The log belongs to the test and is held by reference, because it is read after the object
    // has deleted itself.
    FinalWindow(Log& log, bool handleNcDestroy) : m_log(log), m_handleNcDestroy(handleNcDestroy) {}

    BEGIN_MSG_MAP(FinalWindow)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_NCDESTROY, OnNcDestroy)
        MESSAGE_HANDLER(kMsgDestroySelf, OnDestroySelf)
    END_MSG_MAP()

    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        m_log.push_back("destroy");
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnNcDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        m_log.push_back("ncdestroy");
        // When TRUE, the map keeps WM_NCDESTROY from default processing. The final message must
        // come all the same, since it may not depend on what the map decides.
        bHandled = m_handleNcDestroy;
        return 0;
    }
    LRESULT OnDestroySelf(UINT, WPARAM, LPARAM, BOOL&)
    {
        m_log.push_back("begin");
        // Runs WM_DESTROY and WM_NCDESTROY before it returns, while this handler is still on the
        // stack. Had the final message come here, the object would be deleted and the next line
        // would read freed memory.
        DestroyWindow();
        m_log.push_back(m_hWnd != NULL ? "end, handle kept" : "end, handle lost");
        return 0;
    }
    void OnFinalMessage(HWND hWnd) override
    {
        // By now m_hWnd is cleared, so the parameter is the one place left with the handle.
        // Anything else adds "(wrong state)" to the entry and fails the comparison.
        m_log.push_back(std::string("final") + (m_hWnd == NULL && hWnd == m_created ? "" : " (wrong state)"));
        // Calls for an object made with new, and nothing may touch a member after it.
        delete this;
    }

    // Filled in by the test after Create returns, so a final message during creation would be
    // logged as a wrong state.
    HWND m_created = NULL;

private:
    Log& m_log;
    bool m_handleNcDestroy;
};

// The final message may delete the object, so it has to wait until no call on the window is left
// on the stack. The cases destroy the window from different depths and compare the whole order of
// events.
TEST(FinalMessage, ComesOnceAfterNcDestroyAndOnlyWhenTheOutermostMessageIsDone)
{
    enum Trigger { FromOutside, FromItsOwnHandler, ByClose };
    const struct {
        const char* what;
        Trigger trigger;
        bool handleNcDestroy;
        Log expected;
    } cases[] = {
        {"destroyed from outside", FromOutside, false, {"destroy", "ncdestroy", "final"}},
        {"WM_NCDESTROY handled by the map", FromOutside, true, {"destroy", "ncdestroy", "final"}},
        {"destroyed inside a handler", FromItsOwnHandler, false,
         {"begin", "destroy", "ncdestroy", "end, handle kept", "final"}},
        {"destroyed by WM_CLOSE's default processing", ByClose, false, {"destroy", "ncdestroy", "final"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Log log;
        auto* window = new FinalWindow(log, c.handleNcDestroy);  // deletes itself in OnFinalMessage
        HWND hWnd = window->Create(HWND_MESSAGE);
        ASSERT_NE(hWnd, nullptr);
        window->m_created = hWnd;
        switch (c.trigger) {
        case FromOutside:
            ::DestroyWindow(hWnd);
            break;
        // The outermost message is kMsgDestroySelf, so "final" follows the handler's "end" entry
        // although WM_NCDESTROY was done earlier.
        case FromItsOwnHandler:
            ::SendMessageW(hWnd, kMsgDestroySelf, 0, 0);
            break;
        // No entry takes WM_CLOSE, so DefWindowProc destroys the window from within it; the final
        // message waits for WM_CLOSE to finish.
        case ByClose:
            ::SendMessageW(hWnd, WM_CLOSE, 0, 0);
            break;
        }
        // The window pointer is dangling from here on; the checks use the log and the handle
        // alone.
        EXPECT_EQ(log, c.expected);
        EXPECT_FALSE(::IsWindow(hWnd));
    }
}

// Its -1 to WM_CREATE makes the system destroy the half-made window, so WM_NCDESTROY arrives while
// Create is still running and Create returns null.
class CreateFailsWindow : public ATL::CWindowImpl<CreateFailsWindow> {
public:
    explicit CreateFailsWindow(int& finals) : m_finals(finals) {}
    BEGIN_MSG_MAP(CreateFailsWindow)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
    END_MSG_MAP()
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&) { return -1; }
    // Counts and does not delete: the object lives on the stack and is used for a second attempt.
    void OnFinalMessage(HWND) override { ++m_finals; }

private:
    int& m_finals;
};

// A failed creation must still bring exactly one final message and clear the handle, or the second
// attempt would start from a stale state.
TEST(FinalMessage, FailedCreationEndsCleanlyAndTheObjectCanTryAgain)
{
    int finals = 0;
    CreateFailsWindow window(finals);
    EXPECT_EQ(window.Create(HWND_MESSAGE), nullptr);
    EXPECT_EQ(window.m_hWnd, nullptr);
    EXPECT_EQ(finals, 1);
    EXPECT_EQ(window.Create(HWND_MESSAGE), nullptr);
    EXPECT_EQ(finals, 2);

    // Nothing of the failed creations is left pending for the next window of this thread.
    MapWindow next;
    ASSERT_NE(next.Create(HWND_MESSAGE), nullptr);
    // The 1 comes from OnFirst, so the new window was tied to its own object and not to the one
    // whose creation failed.
    EXPECT_EQ(next.SendMessage(kMsgTwoEntries), 1);
    next.DestroyWindow();
}

// ---------------------------------------------------------------------------------------------
// Window classes

class NamedWindow : public ATL::CWindowImpl<NamedWindow> {
public:
    // The macro fills in the redraw and double-click styles, which the test reads back from the
    // registered class.
    DECLARE_WND_CLASS(L"TessalyNamedTestWnd")
    BEGIN_MSG_MAP(NamedWindow)
    END_MSG_MAP()
};

class UnnamedWindow
    : public ATL::CWindowImpl<UnnamedWindow, ATL::CWindow, ATL::CWinTraitsOR<WS_BORDER, 0, ATL::CControlWinTraits>> {
public:
    // With NULL for the name a unique one is generated. The macro adds 1 to the colour, as a
    // window class needs to tell a system colour from a brush handle.
    DECLARE_WND_CLASS_EX(NULL, CS_HREDRAW, COLOR_BTNFACE)
    BEGIN_MSG_MAP(UnnamedWindow)
    END_MSG_MAP()
};

class SuperEdit : public ATL::CWindowImpl<SuperEdit>, public Recorder {
public:
    // Registers a new class built on EDIT: the map sees messages first and EDIT's procedure gets
    // the rest.
    DECLARE_WND_SUPERCLASS(L"TessalySuperEdit", L"EDIT")
    BEGIN_MSG_MAP(SuperEdit)
        MESSAGE_HANDLER(kMsgSub, OnSub)
    END_MSG_MAP()
    LRESULT OnSub(UINT, WPARAM, LPARAM, BOOL& bHandled) { return Record("sub", bHandled, 5); }
};

// A window wrapper that names its system class: a CWindowImpl over it superclasses that class.
class EditWrapper : public ATL::CWindow {
public:
    static LPCTSTR GetWndClassName() { return L"EDIT"; }
};
// Declares no class of its own, so the name given by its base decides which class it is built on.
class ImplicitSuperEdit : public ATL::CWindowImpl<ImplicitSuperEdit, EditWrapper> {
public:
    BEGIN_MSG_MAP(ImplicitSuperEdit)
    END_MSG_MAP()
};

// The buffer starts zeroed, so a failed call gives an empty string; longer names are cut at 127
// characters.
std::wstring ClassNameOf(HWND hWnd)
{
    wchar_t name[128] = {};
    ::GetClassNameW(hWnd, name, 128);
    return name;
}

// Within one process GetWindowTextW asks the window by message, so the answer shows that its
// procedure works.
std::wstring TextOf(HWND hWnd)
{
    wchar_t text[64] = {};
    ::GetWindowTextW(hWnd, text, 64);
    return text;
}

// Creates a window of each kind and reads the result back from the system, so it checks what was
// really registered. All are children of one hidden parent.
TEST(WindowClass, DeclaredClassesRegisterAsDeclared)
{
    Parent top;
    NamedWindow named;
    ASSERT_NE(named.Create(top.m_hWnd), nullptr);
    EXPECT_EQ(ClassNameOf(named.m_hWnd), L"TessalyNamedTestWnd");
    EXPECT_EQ(::GetClassLongPtrW(named.m_hWnd, GCL_STYLE), static_cast<ULONG_PTR>(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS));
    EXPECT_EQ(named.GetStyle() & (WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS),
              static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS))
        << "default traits";

    UnnamedWindow unnamed;
    ASSERT_NE(unnamed.Create(top.m_hWnd), nullptr);
    // Searching backwards from position 0 can match nowhere but at the start, so this tests for a
    // prefix.
    EXPECT_EQ(ClassNameOf(unnamed.m_hWnd).rfind(L"ATL:", 0), 0u);
    // Compared after Create, because registration is what settles the generated name.
    EXPECT_EQ(ClassNameOf(unnamed.m_hWnd), UnnamedWindow::GetWndClassInfo().m_wc.lpszClassName);
    EXPECT_EQ(::GetClassLongPtrW(unnamed.m_hWnd, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
    EXPECT_TRUE(unnamed.GetStyle() & WS_BORDER) << "traits that add a style";
    EXPECT_TRUE(unnamed.GetStyle() & WS_CHILD);

    SuperEdit edit;
    ASSERT_NE(edit.Create(top.m_hWnd, NULL, L"abc"), nullptr);
    EXPECT_EQ(ClassNameOf(edit.m_hWnd), L"TessalySuperEdit");
    EXPECT_EQ(TextOf(edit.m_hWnd), L"abc") << "the edit procedure serves what the map leaves";
    // An edit control answers with the length of its line, 3 for "abc"; DefWindowProc would answer
    // 0.
    EXPECT_EQ(edit.SendMessage(EM_LINELENGTH, 0, 0), 3);
    EXPECT_EQ(edit.SendMessage(kMsgSub), 5);

    ImplicitSuperEdit implicitEdit;
    ASSERT_NE(implicitEdit.Create(top.m_hWnd, NULL, L"xy"), nullptr);
    EXPECT_EQ(implicitEdit.SendMessage(EM_LINELENGTH, 0, 0), 2);

    // A window of a registered class made without an object behaves as its class's base.
    HWND hOrphan = ::CreateWindowExW(0, L"TessalySuperEdit", L"orphan", WS_CHILD, 0, 0, 50, 20, top.m_hWnd, NULL,
                                     ::GetModuleHandleW(NULL), NULL);
    // This works because edit.Create above has already registered the class. There is no object
    // for the window, so the class procedure has to manage alone.
    ASSERT_NE(hOrphan, nullptr);
    EXPECT_EQ(TextOf(hOrphan), L"orphan");
    // EDIT does not know kMsgSub and answers 0; a 5 would mean that the window had been tied to
    // some SuperEdit.
    EXPECT_EQ(::SendMessageW(hOrphan, kMsgSub, 0, 0), 0);
    // The one entry comes from the send to edit itself, so the orphan's message did not land
    // there.
    EXPECT_TRUE(edit.log.size() == 1);
}

// ---------------------------------------------------------------------------------------------
// Thunks

class IndexWindow : public ATL::CWindowImpl<IndexWindow> {
public:
    BEGIN_MSG_MAP(IndexWindow)
        MESSAGE_HANDLER(kMsgIndex, OnIndex)
    END_MSG_MAP()
    LRESULT OnIndex(UINT, WPARAM, LPARAM, BOOL&) { return m_index; }
    LRESULT m_index = 0;
};

// Each window needs its own small piece of code that leads to its object. Mixed-up or wrongly
// reused pieces would bring back another object's index.
TEST(Thunk, ManyWindowsEachReachTheirOwnObjectAcrossReuse)
{
    constexpr int kCount = 1100;  // more than one block of thunks
    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<IndexWindow>> windows;
        for (int i = 0; i < kCount; ++i) {
            windows.push_back(std::make_unique<IndexWindow>());
            // Numbers run from 0 to 1099 in the first round and from 1100 to 2199 in the second,
            // so a piece still tied to an old object gives a wrong number.
            windows.back()->m_index = i + round * kCount;
            ASSERT_NE(windows.back()->Create(HWND_MESSAGE), nullptr) << i;
        }
        // Asked after all the windows exist, so that a later creation that damaged an earlier
        // window shows up.
        for (int i = 0; i < kCount; ++i)
            ASSERT_EQ(windows[i]->SendMessage(kMsgIndex), i + round * kCount);
        // Ends the windows while their objects are alive; the vector then frees the objects, and
        // the next round can take up what was released.
        for (auto& window : windows)
            window->DestroyWindow();
    }
}

}  // namespace
