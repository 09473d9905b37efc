#include "balloon/balloontrack.h"

#include "errorcheck/errorcheck.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// The least the lookup needs of Explorer's process: a buffer there, reading and writing it, and
// the process's bitness.
constexpr DWORD kExplorerAccess =
    PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION;

// How long one message to Explorer's toolbar may take; a hung Explorer counts as no toolbar.
constexpr UINT kToolbarTimeoutMs = 1000;

// The strip that stands for the icon when only the notification area is known.
constexpr int kStripWidth = 20;

// TBBUTTON as Explorer's toolbar writes it: its size, the bytes the lookup reads, and where the
// state byte and the data field are.
struct ButtonLayout {
    SIZE_T cbRecord;  // what TB_GETBUTTON writes into the buffer
    SIZE_T cbRead;
    size_t nStateOffset;
    size_t nDataOffset;
    size_t cbData;
};
constexpr ButtonLayout kButton32 = {20, 20, 8, 12, 4};
constexpr ButtonLayout kButton64 = {32, 24, 8, 16, 8};
// Explorer's record of an icon begins with the owner window (and, 32-bit, the icon's id).
constexpr SIZE_T kIconRecordRead = 8;

CBalloonTrack::TaskbarFinder g_pfnFindTaskbar = nullptr;

HWND FindSystemTaskbar()
{
    return ::FindWindowW(L"Shell_TrayWnd", nullptr);
}

struct ProcessCloser {
    void operator()(HANDLE h) const { ::CloseHandle(h); }
};

// A buffer in another process, released with it.
class CRemoteBuffer {
public:
    CRemoteBuffer(HANDLE hProcess, SIZE_T cb)
        : m_hProcess(hProcess), m_pAddress(::VirtualAllocEx(hProcess, nullptr, cb, MEM_COMMIT, PAGE_READWRITE))
    {
    }
    ~CRemoteBuffer()
    {
        if (m_pAddress)
            ::VirtualFreeEx(m_hProcess, m_pAddress, 0, MEM_RELEASE);
    }
    CRemoteBuffer(const CRemoteBuffer&) = delete;
    CRemoteBuffer& operator=(const CRemoteBuffer&) = delete;

    LPVOID Get() const { return m_pAddress; }
    // TRUE when all cb bytes were read.
    BOOL Read(LPCVOID pFrom, void* pTo, SIZE_T cb) const
    {
        SIZE_T cbRead = 0;
        return ::ReadProcessMemory(m_hProcess, pFrom, pTo, cb, &cbRead) && cbRead == cb;
    }

private:
    HANDLE m_hProcess;
    LPVOID m_pAddress;
};

typedef BOOL(WINAPI* PFN_IsWow64Process)(HANDLE hProcess, PBOOL pbWow64);

BOOL IsWow64(HANDLE hProcess)
{
    // Windows XP before SP2 has no such function: no process runs under WOW64 there.
    static const PFN_IsWow64Process pfn = reinterpret_cast<PFN_IsWow64Process>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
    BOOL bWow64 = FALSE;
    return pfn && pfn(hProcess, &bWow64) && bWow64;
}

// Explorer is a 64-bit process on 64-bit Windows unless it runs under WOW64 itself.
const ButtonLayout& LayoutOf(HANDLE hExplorer)
{
    const bool bWindows64 = sizeof(void*) == 8 || IsWow64(::GetCurrentProcess());
    return bWindows64 && !IsWow64(hExplorer) ? kButton64 : kButton32;
}

BOOL SendToToolbar(HWND hToolbar, UINT uMsg, WPARAM wParam, LPARAM lParam, DWORD_PTR* pResult)
{
    return ::SendMessageTimeoutW(hToolbar, uMsg, wParam, lParam, SMTO_ABORTIFHUNG, kToolbarTimeoutMs, pResult) != 0;
}

int Width(const RECT& rc)
{
    return rc.right - rc.left;
}

int Height(const RECT& rc)
{
    return rc.bottom - rc.top;
}

}  // namespace

void CBalloonTrack::SetTaskbarFinder(TaskbarFinder pfnFind)
{
    g_pfnFindTaskbar = pfnFind;
}

CBalloonTrack::CBalloonTrack() = default;

void CBalloonTrack::Init(HWND hTrayWnd, UINT nIconId, int xFallback, int yFallback)
{
    m_hTrayWnd = hTrayWnd;
    m_nIconId = nIconId;
    m_ptFallback.x = xFallback;
    m_ptFallback.y = yFallback;
}

void CBalloonTrack::FindTrayWindows()
{
    m_hTaskbar = g_pfnFindTaskbar ? g_pfnFindTaskbar() : FindSystemTaskbar();
    m_hToolbar = nullptr;
    HWND hNotify = m_hTaskbar ? ::FindWindowExW(m_hTaskbar, nullptr, L"TrayNotifyWnd", nullptr) : nullptr;
    HWND hPager = hNotify ? ::FindWindowExW(hNotify, nullptr, L"SysPager", nullptr) : nullptr;
    if (hPager)
        m_hToolbar = ::FindWindowExW(hPager, nullptr, L"ToolbarWindow32", nullptr);
}

BOOL CBalloonTrack::GetTrayIconRect(HWND hOwner, UINT nIconId, RECT* pRect)
{
    FindTrayWindows();
    if (!m_hToolbar || !pRect)
        return FALSE;
    DWORD dwProcessId = 0;
    ::GetWindowThreadProcessId(m_hToolbar, &dwProcessId);
    if (!dwProcessId)
        return FALSE;
    std::unique_ptr<void, ProcessCloser> process(::OpenProcess(kExplorerAccess, FALSE, dwProcessId));
    if (!process)
        return FALSE;
    const ButtonLayout& layout = LayoutOf(process.get());

    DWORD_PTR nButtons = 0;
    if (!SendToToolbar(m_hToolbar, TB_BUTTONCOUNT, 0, 0, &nButtons) || static_cast<int>(nButtons) <= 0)
        return FALSE;
    CRemoteBuffer buffer(process.get(), std::max<SIZE_T>(layout.cbRecord, sizeof(RECT)));
    if (!buffer.Get())
        return FALSE;

    const uint64_t ullOwner = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(hOwner));
    for (int i = 0; i < static_cast<int>(nButtons); ++i) {
        BYTE button[32] = {};
        DWORD_PTR nUnused = 0;
        if (!SendToToolbar(m_hToolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(buffer.Get()), &nUnused) ||
            !buffer.Read(buffer.Get(), button, layout.cbRead))
            continue;
        uint64_t ullData = 0;
        std::memcpy(&ullData, button + layout.nDataOffset, layout.cbData);
        // A 32-bit program cannot reach an address of a 64-bit Explorer above 4 GB: not found,
        // rather than reading whatever its low half points to here.
        if (ullData == 0 || ullData > UINTPTR_MAX)
            continue;
        uint32_t record[2] = {};
        if (!buffer.Read(reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(ullData)), record, kIconRecordRead))
            continue;
        // 32-bit: the window and the icon's id; 64-bit: the 8-byte window handle (the id is not
        // read).
        const bool bMatch = &layout == &kButton32
                                ? record[0] == static_cast<uint32_t>(ullOwner) && record[1] == nIconId
                                : record[0] == static_cast<uint32_t>(ullOwner) && record[1] == 0;
        if (!bMatch)
            continue;
        if (button[layout.nStateOffset] & TBSTATE_HIDDEN)
            return FALSE;
        RECT rc = {};
        if (!SendToToolbar(m_hToolbar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(buffer.Get()), &nUnused) ||
            !buffer.Read(buffer.Get(), &rc, sizeof(rc)))
            continue;
        ::MapWindowPoints(m_hToolbar, nullptr, reinterpret_cast<POINT*>(&rc), 2);
        *pRect = rc;
        return TRUE;
    }
    return FALSE;
}

POINT CBalloonTrack::CalcPosition(const Layout& layout)
{
    const int cx = Width(layout.window);
    const int cy = Height(layout.window);
    POINT pt = {layout.screen.cx - cx, layout.screen.cy - cy};  // nothing found: the screen's corner
    if (!layout.bIconFound && (layout.ptFallback.x != 0 || layout.ptFallback.y != 0)) {
        pt = layout.ptFallback;
        if (layout.screen.cx < cx + pt.x)
            pt.x -= cx;
        if (layout.screen.cy < cy + pt.y)
            pt.y -= cy;
        return pt;
    }
    if (!layout.bIconFound || !layout.bTaskbarFound)
        return pt;
    const RECT& taskbar = layout.taskbar;
    const RECT& icon = layout.icon;
    if (Height(taskbar) < Width(taskbar)) {
        pt.y = taskbar.top > 0 ? taskbar.top - cy : taskbar.bottom;
        const int right = std::min<int>(icon.left + Width(icon) / 2 + cx / 2, layout.screen.cx);
        pt.x = right - cx;
    } else {
        pt.x = taskbar.left > 0 ? layout.screen.cx - Width(taskbar) - cx : Width(taskbar);
        const int bottom = std::min<int>(icon.top + Height(icon) / 2 + cy / 2, layout.screen.cy);
        pt.y = bottom - cy;
    }
    return pt;
}

int CBalloonTrack::Place(HWND hWnd, int cx, int cy)
{
    ASSERT(hWnd && m_hTrayWnd);
    const bool bResize = cx != 0 || cy != 0;
    Layout layout = {};
    layout.screen.cx = ::GetSystemMetrics(SM_CXSCREEN);
    layout.screen.cy = ::GetSystemMetrics(SM_CYSCREEN);
    ::GetWindowRect(hWnd, &layout.window);
    if (cx != 0 && cy != 0) {
        layout.window.right = layout.window.left + cx;
        layout.window.bottom = layout.window.top + cy;
    }
    layout.ptFallback = m_ptFallback;
    layout.bIconFound = GetTrayIconRect(m_hTrayWnd, m_nIconId, &layout.icon);
    RECT rcToolbar = {};
    if (!layout.bIconFound && m_ptFallback.x == 0 && m_ptFallback.y == 0 && m_hToolbar &&
        ::GetWindowRect(m_hToolbar, &rcToolbar)) {
        layout.icon = {rcToolbar.left - kStripWidth, rcToolbar.top, rcToolbar.left, rcToolbar.bottom};
        layout.bIconFound = TRUE;
    }
    layout.bTaskbarFound = m_hTaskbar && ::GetWindowRect(m_hTaskbar, &layout.taskbar);
    const POINT pt = CalcPosition(layout);
    ::SetWindowPos(hWnd, nullptr, pt.x, pt.y, cx, cy,
                   SWP_NOZORDER | SWP_NOACTIVATE | (bResize ? 0 : SWP_NOSIZE));
    return 1;
}
