// CWndShadow: a soft drop shadow around a top-level window that has no system frame.
//
// The shadow is a layered, click-through popup of its own, owned by the window it shadows (the
// parent), so it sits above the parent in the z-order: its pixels over the parent are fully
// transparent and only a ring around the parent shows. The object subclasses the parent's window
// procedure and follows it: it moves with the parent, is redrawn when the parent is resized or
// shown, hides while the parent is hidden, maximised or minimised (or while desktop composition,
// which draws shadows of its own, is switched on), and is destroyed with the parent.
//
// The shadow never takes the activation: it is shown with SW_SHOWNA, moved with SWP_NOACTIVATE,
// and WS_EX_TRANSPARENT sends every click to the windows below it.
//
// Initialize runs once per process (the program's start-up); until it has succeeded Create does
// nothing, and without UpdateLayeredWindow (looked up at run time) there are no shadows at all.
// GDI+ must run for the module while a shadow is drawn. User-interface thread only: the process-
// wide state is unguarded.
#pragma once

#include <windows.h>

class CWndShadow {
public:
    static constexpr int kMaxSize = 20;  // size and offsets lie in -kMaxSize..kMaxSize

    // Status bits.
    static constexpr BYTE SS_ENABLED = 0x1;
    static constexpr BYTE SS_VISIBLE = 0x2;
    static constexpr BYTE SS_PARENTVISIBLE = 0x4;
    static constexpr BYTE SS_DISABLEDBYAERO = 0x8;

    CWndShadow() = default;
    // Destroys the shadow window; a parent that lives on keeps running on its own procedure.
    virtual ~CWndShadow();
    CWndShadow(const CWndShadow&) = delete;
    CWndShadow& operator=(const CWndShadow&) = delete;

    // Once per process. FALSE when it already succeeded, or when USER32 has no
    // UpdateLayeredWindow (then nothing is done). Otherwise looks up DwmIsCompositionEnabled in the
    // system's dwmapi.dll when there is one and registers the shadow's window class.
    static BOOL Initialize(HINSTANCE hInstance);

    // Makes the shadow of hParentWnd and starts following it. Nothing before Initialize succeeded
    // or when the object already shadows a window.
    void Create(HWND hParentWnd);
    // Destroys the shadow window when it exists.
    void Destroy();

    // Margin beyond the parent on every side; FALSE (nothing changed) outside -20..20.
    BOOL SetSize(int nSize);
    // Shift relative to the parent; FALSE (nothing changed) when either lies outside -20..20.
    BOOL SetPosition(int nX, int nY);

    HWND GetShadowWindow() const { return m_hWnd; }
    BYTE GetStatus() const { return m_Status; }
    int GetSize() const { return m_nSize; }
    int GetXOffset() const { return m_nxOffset; }
    int GetYOffset() const { return m_nyOffset; }

    // Renders the shadow of hParent (window rectangle rcParent, screen coordinates) into pBits: a
    // bottom-up 32-bit premultiplied ARGB buffer of the shadow window's size (rcParent grown by the
    // size on every side). The ring around the parent's shape gets black whose alpha rises from 0
    // at the outer rounded edge; the parent's own area stays fully transparent. The buffer is
    // expected to be zeroed.
    void MakeShadow(DWORD* pBits, HWND hParent, const RECT& rcParent) const;

private:
    static LRESULT CALLBACK ParentProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    // Shows or hides the shadow after the parent's state (style, composition).
    void Show(HWND hParent);
    // Redraws the shadow around the parent's current window rectangle.
    void Update(HWND hParent);
    void ShowShadowWindow(int nCmdShow);
    bool IsActive() const { return (m_Status & SS_ENABLED) && !(m_Status & SS_DISABLEDBYAERO); }

    HWND m_hWnd = static_cast<HWND>(INVALID_HANDLE_VALUE);
    HWND m_hParent = nullptr;
    BYTE m_Status = 0;
    signed char m_nSize = 0;
    signed char m_nxOffset = 5;
    signed char m_nyOffset = 5;
    LPARAM m_WndSize = 0;  // the parent's client size at its last WM_SIZE
    bool m_bUpdate = false;
};
