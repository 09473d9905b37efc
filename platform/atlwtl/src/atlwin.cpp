// Out-of-line parts of atlwin.h: handing new windows to their objects, window-class registration,
// reflection and a few CWindow members.
#include "atlwin.h"
#include "winlock.h"

#include <cstdint>
#include <vector>

namespace ATL {
namespace {

using winimpl::CriticalSection;

// The record of the window or dialog this thread is about to create. It is per thread because the
// system calls a new window's procedure on the thread that creates it, so creations on other
// threads cannot take each other's record.
thread_local winimpl::CreateRecord* t_pendingRecord = nullptr;

// Classes this module registered, with the procedure their windows pass unhandled messages to.
// They are unregistered when the module goes (a DLL can be unloaded and loaded again elsewhere,
// and a class left behind would point into the old code).
class ClassRegistry {
public:
    ClassRegistry() = default;
    ~ClassRegistry()
    {
        for (const Entry& entry : m_entries)
            ::UnregisterClass(MAKEINTATOM(entry.atom), _AtlBaseModule.GetModuleInstance());
    }
    ClassRegistry(const ClassRegistry&) = delete;
    ClassRegistry& operator=(const ClassRegistry&) = delete;

    // Add does not lock by itself: the caller holds this lock from its check for an existing class
    // until the entry is in. SuperProcOf takes the lock on its own.
    CriticalSection& Lock() { return m_lock; }
    void Add(ATOM atom, WNDPROC pfnSuper) { m_entries.push_back({atom, pfnSuper}); }

    // Finds the procedure by the window's class atom; a class that is not in the list gets
    // DefWindowProc.
    WNDPROC SuperProcOf(HWND hWnd)
    {
        auto atom = static_cast<ATOM>(::GetClassWord(hWnd, GCW_ATOM));
        CriticalSection::Lock lock(m_lock);
        for (const Entry& entry : m_entries) {
            if (entry.atom == atom)
                return entry.pfnSuper;
        }
        return ::DefWindowProc;
    }

private:
    struct Entry {
        ATOM atom;
        WNDPROC pfnSuper;
    };
    CriticalSection m_lock;
    std::vector<Entry> m_entries;
};

// Built on first use; its destructor runs with the module's other static objects and unregisters
// the classes.
ClassRegistry& Registry()
{
    static ClassRegistry registry;
    return registry;
}

// The messages that reflection sends back to the child that sent them.
const UINT kReflectedMessages[] = {
    WM_COMMAND,     WM_NOTIFY,         WM_PARENTNOTIFY,    WM_DRAWITEM,      WM_MEASUREITEM,
    WM_COMPAREITEM, WM_DELETEITEM,     WM_VKEYTOITEM,      WM_CHARTOITEM,    WM_HSCROLL,
    WM_VSCROLL,     WM_CTLCOLORMSGBOX, WM_CTLCOLOREDIT,    WM_CTLCOLORLISTBOX, WM_CTLCOLORBTN,
    WM_CTLCOLORDLG, WM_CTLCOLORSCROLLBAR, WM_CTLCOLORSTATIC,
};

// The child under the point of a mouse event that WM_PARENTNOTIFY reports.
HWND ChildAtEventPoint(HWND hWndParent, WPARAM wParam, LPARAM lParam)
{
    // The low word of wParam names the event. The coordinates go through short so that a negative
    // one keeps its sign. The result can be the parent itself when no child lies under the point;
    // ReflectionTarget filters that out.
    switch (LOWORD(wParam)) {
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_XBUTTONDOWN: {
        POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        return ::ChildWindowFromPointEx(hWndParent, pt, CWP_SKIPINVISIBLE);
    }
    default:
        return NULL;
    }
}

// Writes the prefix and the address as fixed-width hexadecimal: 0x00401A2C gives "ATL:00401A2C" in
// a 32-bit build. The buffer needs 13 characters there and 21 in a 64-bit build, terminator
// included.
void FormatAutoName(TCHAR* buffer, const void* address)
{
    static const TCHAR kDigits[] = TEXT("0123456789ABCDEF");
    const TCHAR kPrefix[] = TEXT("ATL:");
    TCHAR* p = buffer;
    for (const TCHAR* q = kPrefix; *q != 0; ++q)
        *p++ = *q;
    auto value = reinterpret_cast<std::uintptr_t>(address);
    // Starts at the highest four bits (shift 28 or 60) and keeps leading zeros.
    for (int shift = static_cast<int>(sizeof(value) * 8) - 4; shift >= 0; shift -= 4)
        *p++ = kDigits[(value >> shift) & 0xF];
    *p = 0;
}

}  // namespace

namespace winimpl {

// Hands back the record that was pending, so that a caller can restore it after its own creation
// has ended.
CreateRecord* ExchangeCreateRecord(CreateRecord* pRecord)
{
    CreateRecord* pOld = t_pendingRecord;
    t_pendingRecord = pRecord;
    return pOld;
}

namespace {
// Takes the pending record if it is of the wanted kind; a record of the other kind stays for the
// window it is meant for.
CreateRecord* TakeCreateRecord(CreateRecord::Kind kind, HWND hWnd)
{
    CreateRecord* pRecord = t_pendingRecord;
    if (pRecord == nullptr || pRecord->kind != kind)
        return nullptr;
    // Cleared before the first message is handled: a window created from inside that handler would
    // otherwise take the same record. The handle is stored here too, so the object already knows
    // its window when that message arrives.
    t_pendingRecord = nullptr;
    *pRecord->phWnd = hWnd;
    return pRecord;
}
}  // namespace

// Serves just the first message of a window. It puts the object's thunk, or the superclass
// procedure, in its own place, and later messages go there directly.
LRESULT CALLBACK StartWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc;
    if (CreateRecord* pRecord = TakeCreateRecord(CreateRecord::Window, hWnd))
        proc = reinterpret_cast<WNDPROC>(pRecord->pThunkCode);
    else
        proc = Registry().SuperProcOf(hWnd);  // made without an object: a plain window of its class
    ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    // The new procedure takes effect from the next message on, so the current one is passed on by
    // hand.
    return ::CallWindowProc(proc, hWnd, uMsg, wParam, lParam);
}

// The dialog counterpart of StartWindowProc: it replaces the dialog procedure, not the window
// procedure, which stays the dialog manager's. The first message to arrive takes the record,
// whichever message that is.
INT_PTR CALLBACK StartDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    CreateRecord* pRecord = TakeCreateRecord(CreateRecord::Dialog, hWnd);
    // A dialog made without an object gets a procedure that handles nothing.
    if (pRecord == nullptr) {
        ::SetWindowLongPtr(hWnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&InertDialogProc));
        return FALSE;
    }
    auto proc = reinterpret_cast<DLGPROC>(pRecord->pThunkCode);
    ::SetWindowLongPtr(hWnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    return proc(hWnd, uMsg, wParam, lParam);
}

// FALSE leaves the message to the dialog manager's default handling.
INT_PTR CALLBACK InertDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Finds the child that a parent's message is about. NULL means there is nobody to reflect to: a
// menu, the window's own scroll bar, an unlisted message or a window that no longer exists.
HWND ReflectionTarget(HWND hWndParent, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    HWND hWndChild = NULL;
    switch (uMsg) {
    case WM_COMMAND:  // lParam is 0 for menus and accelerators
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_HSCROLL:  // lParam is 0 for the window's own scroll bars
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // These messages carry the child's handle in lParam; a 0 there is turned into NULL by the
        // IsWindow test at the end.
        hWndChild = reinterpret_cast<HWND>(lParam);
        break;
    case WM_NOTIFY:
        if (lParam != 0)
            hWndChild = reinterpret_cast<LPNMHDR>(lParam)->hwndFrom;
        break;
    case WM_PARENTNOTIFY:
        // Creation and destruction pass the child's handle in lParam; the mouse events pass a
        // point there, which has to be looked up.
        if (LOWORD(wParam) == WM_CREATE || LOWORD(wParam) == WM_DESTROY)
            hWndChild = reinterpret_cast<HWND>(lParam);
        else
            hWndChild = ChildAtEventPoint(hWndParent, wParam, lParam);
        break;
    // The owner-draw messages come with wParam 0 for menus, which have no window.
    case WM_DRAWITEM:
        if (wParam != 0)
            hWndChild = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->hwndItem;
        break;
    // MEASUREITEMSTRUCT has no window handle, just the control's id, so the child is looked up by
    // that id.
    case WM_MEASUREITEM:
        if (wParam != 0)
            hWndChild = ::GetDlgItem(hWndParent, static_cast<int>(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->CtlID));
        break;
    case WM_COMPAREITEM:
        if (wParam != 0)
            hWndChild = reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)->hwndItem;
        break;
    case WM_DELETEITEM:
        if (wParam != 0)
            hWndChild = reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)->hwndItem;
        break;
    default:
        break;
    }
    // A window's message about itself (WM_CTLCOLORDLG of a dialog) is not sent back to it.
    if (hWndChild == hWndParent || !::IsWindow(hWndChild))
        return NULL;
    return hWndChild;
}

// A reflected message is the original number plus OCM__BASE: WM_COMMAND, 0x0111, comes back as
// 0x2111. A message missing from the table is not recognised here, even if ReflectionTarget knows
// it, so the two lists have to agree.
BOOL IsReflectedMessage(UINT uMsg)
{
    for (UINT message : kReflectedMessages) {
        if (uMsg == OCM__BASE + message)
            return TRUE;
    }
    return FALSE;
}

namespace {
// True while the thunk is the outermost procedure of the window. After a later subclass it is
// merely called from that one, and the window's procedure is a different address.
bool IsCurrentProc(HWND hWnd, const CWndProcThunk& thunk)
{
    return ::GetWindowLongPtr(hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(thunk.GetWNDPROC());
}
}  // namespace

// The thunk is filled in before it is installed, because messages can reach it from then on.
// pfnSuper is written on success alone; on failure the window keeps its procedure.
BOOL Subclass(HWND hWnd, CWndProcThunk& thunk, WNDPROC proc, void* pThis, WNDPROC& pfnSuper)
{
    if (!::IsWindow(hWnd) || !thunk.Init(proc, pThis))
        return FALSE;
    auto pfnOld = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(thunk.GetWNDPROC())));
    if (pfnOld == NULL) {  // another process's window
        thunk.Release();
        return FALSE;
    }
    pfnSuper = pfnOld;
    return TRUE;
}

// Returns the window it let go. NULL with hWnd unchanged means the object is still attached: a
// later subclass sits on top and bForce is not set, or the procedure could not be changed.
HWND Unsubclass(HWND& hWnd, CWndProcThunk& thunk, WNDPROC& pfnSuper, BOOL bForce)
{
    if (hWnd == NULL)
        return NULL;
    if (!::IsWindow(hWnd)) {  // destroyed without its WM_NCDESTROY reaching the object
        thunk.Release();
        hWnd = NULL;
        return NULL;
    }
    // Has to be read before the procedure is replaced; afterwards the thunk would not be found on
    // the window in either case.
    bool current = IsCurrentProc(hWnd, thunk);
    if (!current && !bForce)
        return NULL;
    if (!::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfnSuper)))
        return NULL;
    // A thunk on top goes straight back to the pool. One below another subclass keeps its slot,
    // which then forwards to pfnSuper without the object.
    if (current)
        thunk.Release();
    else
        thunk.Retire(hWnd, pfnSuper);  // a cut-off later subclass may still call it
    // Messages the object still passes on afterwards find a valid procedure.
    pfnSuper = ::DefWindowProc;
    HWND hWndOld = hWnd;
    hWnd = NULL;
    return hWndOld;
}

// Acts only while the thunk is on top; writing pfnSuper over a later subclass would cut that one
// out of the chain. The thunk stays allocated.
void RestoreSuperProc(HWND hWnd, const CWndProcThunk& thunk, WNDPROC pfnSuper)
{
    if (IsCurrentProc(hWnd, thunk))
        ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfnSuper));
}

// Parts object and window for good, whatever state the window is in. Unlike Unsubclass it leaves a
// later subclass in place and retires the thunk beneath it.
void LeaveWindow(HWND& hWnd, CWndProcThunk& thunk, WNDPROC pfnSuper)
{
    if (hWnd != NULL && ::IsWindow(hWnd)) {
        if (IsCurrentProc(hWnd, thunk))
            ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfnSuper));
        else
            thunk.Retire(hWnd, pfnSuper);
    }
    // Does nothing after Retire, which has already taken the code pointer out of the thunk; in the
    // other cases it frees the slot.
    thunk.Release();
    hWnd = NULL;
}

// Turns a handler's result into what a dialog procedure must return. A WM_CTLCOLOREDIT brush is
// returned as it is; a WM_NOTIFY result of 5 is stored in DWLP_MSGRESULT and TRUE is returned.
INT_PTR DialogResult(HWND hWnd, UINT uMsg, LRESULT lResult)
{
    switch (uMsg) {
    // The messages whose result a dialog procedure returns itself.
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_VKEYTOITEM:
        return static_cast<INT_PTR>(lResult);
    default:
        // Everything else: TRUE says "handled", the result travels in DWLP_MSGRESULT.
        ::SetWindowLongPtr(hWnd, DWLP_MSGRESULT, lResult);
        return TRUE;
    }
}

}  // namespace winimpl

// The first successful call registers the class, later ones return the stored atom and procedure.
// On failure it returns 0, leaves *pProc alone and keeps m_atom at 0, so the next call tries
// again.
ATOM CWndClassInfo::Register(WNDPROC* pProc)
{
    ClassRegistry& registry = Registry();
    // Held to the end, so two threads creating the first window of a class cannot both register
    // it.
    CriticalSection::Lock lock(registry.Lock());
    if (m_atom == 0) {
        HINSTANCE hInstance = _AtlBaseModule.GetModuleInstance();
        WNDCLASSEX wc = m_wc;
        WNDPROC pfnSuper = ::DefWindowProc;
        if (m_lpszOrigName != NULL) {
            // A superclass keeps everything of the original class but its name, procedure and
            // module; the original procedure serves the messages the new class leaves.
            WNDCLASSEX orig = {};
            orig.cbSize = sizeof(orig);
            // The system's classes are searched first, then those of this module.
            if (!::GetClassInfoEx(NULL, m_lpszOrigName, &orig) &&
                !::GetClassInfoEx(hInstance, m_lpszOrigName, &orig))
                return 0;
            pfnSuper = orig.lpfnWndProc;
            orig.lpszClassName = m_wc.lpszClassName;
            orig.lpfnWndProc = m_wc.lpfnWndProc;
            wc = orig;
        }
        wc.cbSize = sizeof(wc);
        wc.hInstance = hInstance;
        // A style copied from the original class may carry this bit, which would make the class
        // visible to the whole process instead of this module.
        wc.style &= ~static_cast<UINT>(CS_GLOBALCLASS);
        if (wc.hCursor == NULL && m_lpszCursorID != NULL)
            wc.hCursor = ::LoadCursor(m_bSystemCursor ? NULL : _AtlBaseModule.GetResourceInstance(), m_lpszCursorID);
        if (wc.lpszClassName == NULL) {
            FormatAutoName(m_szAutoName, this);
            wc.lpszClassName = m_szAutoName;
        }
        WNDCLASSEX existing = {};
        existing.cbSize = sizeof(existing);
        // GetClassInfoEx returns the atom of a class it finds. Such a class is used as it stands
        // and is not added to the registry here.
        auto atom = static_cast<ATOM>(::GetClassInfoEx(hInstance, wc.lpszClassName, &existing));
        if (atom == 0) {
            atom = ::RegisterClassEx(&wc);
            if (atom == 0)
                return 0;
            registry.Add(atom, pfnSuper);
        }
        // Written back because the name may have been generated above; m_wc then names the class
        // as registered.
        m_wc.lpszClassName = wc.lpszClassName;
        m_wc.hInstance = hInstance;
        pWndProc = pfnSuper;
        m_atom = atom;
    }
    *pProc = pWndProc;
    return m_atom;
}

// Bits are removed first and added second, so a bit in both sets ends up set: 5 with 4 removed and
// 2 added gives 3. FALSE means the value already was as wanted.
BOOL CWindow::ModifyLong(HWND hWnd, int nIndex, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    auto dwOld = static_cast<DWORD>(::GetWindowLong(hWnd, nIndex));
    DWORD dwNew = (dwOld & ~dwRemove) | dwAdd;
    if (dwNew == dwOld)
        return FALSE;
    ::SetWindowLong(hWnd, nIndex, static_cast<LONG>(dwNew));
    // Position, size and order stay as they are; the call exists for what nFlags asks, such as
    // SWP_FRAMECHANGED after a change of the border styles.
    if (nFlags != 0)
        ::SetWindowPos(hWnd, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

// Picks a reference window, brings it and the permitted area into the coordinates SetWindowPos
// expects, centres, then pushes the result back into the area.
BOOL CWindow::CenterWindow(HWND hWndCenter)
{
    DWORD dwStyle = GetStyle();
    bool child = (dwStyle & WS_CHILD) != 0;
    if (hWndCenter == NULL)
        hWndCenter = child ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);

    RECT rcArea;    // where the window must stay
    RECT rcCenter;  // what it is centred over, in the same coordinates
    // A child is placed in its parent's client coordinates, so the reference rectangle is mapped
    // into them; the other branch works in screen coordinates throughout.
    if (child) {
        HWND hWndParent = ::GetParent(m_hWnd);
        ::GetClientRect(hWndParent, &rcArea);
        if (hWndCenter == NULL || !::GetClientRect(hWndCenter, &rcCenter))
            rcCenter = rcArea;
        else
            ::MapWindowPoints(hWndCenter, hWndParent, reinterpret_cast<LPPOINT>(&rcCenter), 2);
    } else {
        if (hWndCenter != NULL) {
            auto dwCenterStyle = static_cast<DWORD>(::GetWindowLong(hWndCenter, GWL_STYLE));
            if ((dwCenterStyle & WS_VISIBLE) == 0 || (dwCenterStyle & WS_MINIMIZE) != 0)
                hWndCenter = NULL;  // nothing to see there: centre on the screen
        }
        MONITORINFO mi = {};
        mi.cbSize = sizeof(mi);
        // The monitor of the reference window decides, or the window's own if there is none;
        // rcWork leaves out the taskbar.
        HMONITOR hMonitor = ::MonitorFromWindow(hWndCenter != NULL ? hWndCenter : m_hWnd, MONITOR_DEFAULTTONEAREST);
        if (!::GetMonitorInfo(hMonitor, &mi))
            return FALSE;
        rcArea = mi.rcWork;
        if (hWndCenter == NULL || !::GetWindowRect(hWndCenter, &rcCenter))
            rcCenter = rcArea;
    }

    RECT rcWindow;
    if (!::GetWindowRect(m_hWnd, &rcWindow))
        return FALSE;
    int width = rcWindow.right - rcWindow.left;
    int height = rcWindow.bottom - rcWindow.top;
    // A reference from 100 to 500 has its middle at 300; a window 200 wide then starts at 200.
    int x = (rcCenter.left + rcCenter.right) / 2 - width / 2;
    int y = (rcCenter.top + rcCenter.bottom) / 2 - height / 2;
    // The right edge is corrected before the left, and the bottom before the top, so a window too
    // large for the area keeps its upper left corner in view: 1000 wide in 0 to 800 gives -200
    // first, then 0.
    if (x + width > rcArea.right)
        x = rcArea.right - width;
    if (x < rcArea.left)
        x = rcArea.left;
    if (y + height > rcArea.bottom)
        y = rcArea.bottom - height;
    if (y < rcArea.top)
        y = rcArea.top;
    return ::SetWindowPos(m_hWnd, NULL, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The style is tested before each step because GetParent returns the owner for a popup; the climb
// is meant to stop at the window that is not a child.
CWindow CWindow::GetTopLevelParent() const
{
    HWND hWnd = m_hWnd;
    while (hWnd != NULL && (::GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD) != 0) {
        HWND hWndParent = ::GetParent(hWnd);
        if (hWndParent == NULL)
            break;
        hWnd = hWndParent;
    }
    return CWindow(hWnd);
}

// Goes on from the top-level parent through the owners, so a dialog leads to the window that owns
// it, and on to that one's owner.
CWindow CWindow::GetTopLevelWindow() const
{
    HWND hWnd = GetTopLevelParent();
    for (HWND hWndOwner = hWnd != NULL ? ::GetWindow(hWnd, GW_OWNER) : NULL; hWndOwner != NULL;
         hWndOwner = ::GetWindow(hWnd, GW_OWNER))
        hWnd = hWndOwner;
    return CWindow(hWnd);
}

}  // namespace ATL
