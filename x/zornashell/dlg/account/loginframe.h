// What the two frames of the login pages share, the login wizard and the re-login window: the
// frame picture and its size, the window icons, the two message lines below the pages, and the
// Enter key that goes to the page shown.
//
// The message lines are pop-up tips owned by the frame, so they float over the pages at the
// frame's lower right corner; the frame places them again whenever it moves. Only one line shows
// at a time: a text in one empties the other. User-interface thread only.
#pragma once

#include "ctrl/blendctrl.h"
#include "skingui/zmdialogimpl.h"

#include <atlstr.h>

#include <windows.h>

#include <initializer_list>
#include <memory>

class CLoginNavigatorPage;

namespace loginframe {

// The frame picture (RCDATA): the window is its width plus the page area wide, its height high.
constexpr UINT kFrameImage = 732;
constexpr int kPageAreaWidth = 535;
constexpr UINT kProgramIcon = 128;
// Where a visible line stands: this far from the right and the bottom of the frame's client area.
constexpr int kLineRight = 10;
constexpr int kLineBottom = 60;
constexpr int kLineMargin = 5;

// Loads the frame picture into the frame; when it loaded, sizes the window (not moved) to the
// picture's width plus the page area by its height. TRUE when the picture loaded.
BOOL LoadFrameImage(HWND hWnd, CZMFrame& frame, UINT nImageId);

// The program icon at the system's large and small sizes, set as the window's icons and owned
// here until the window goes.
class CFrameIcons {
public:
    CFrameIcons() = default;
    ~CFrameIcons() { Destroy(); }
    CFrameIcons(const CFrameIcons&) = delete;
    CFrameIcons& operator=(const CFrameIcons&) = delete;

    void Set(HWND hWnd);
    // Inline, as the destructor: the main window's tests hold the frames without this library.
    void Destroy()
    {
        for (HICON* phIcon : {&m_hBig, &m_hSmall}) {
            if (*phIcon != nullptr)
                ::DestroyIcon(*phIcon);
            *phIcon = nullptr;
        }
    }

private:
    HICON m_hBig = nullptr;
    HICON m_hSmall = nullptr;
};

// The look of one line.
struct LineLook {
    Gdiplus::ARGB crBk;
    Gdiplus::ARGB crFrame;  // 0: the tip's own
    LPCWSTR szBody;         // the mark-up styles, null: the tip's own
    LPCWSTR szLink;
    LPCWSTR szHover;
};

class CMessageLines {
public:
    // Both lines as pop-ups owned by hOwner (margin 5).
    void Create(HWND hOwner, const LineLook& error, const LineLook& link);
    // A non-empty text empties the other line first; an empty text hides only its own line. With
    // hLinkTarget a click on a link in the line sends it message 1057 (WM_LOGIN_ERRORLINK).
    void SetError(LPCWSTR szText, HWND hLinkTarget);
    void SetLink(LPCWSTR szText, HWND hLinkTarget);
    // Places the visible lines at the owner's lower right corner.
    void Place();
    void Destroy();

    WTL::Blend::CMsgTipCtrl& ErrorLine() { return m_error; }
    WTL::Blend::CMsgTipCtrl& LinkLine() { return m_link; }

private:
    void Show(WTL::Blend::CMsgTipCtrl& line, LPCWSTR szText, HWND hLinkTarget);

    HWND m_hOwner = nullptr;
    WTL::Blend::CMsgTipCtrl m_error;
    WTL::Blend::CMsgTipCtrl m_link;
};

// A page of class TPage with its window made as a child of the frame; null when the window could
// not be made.
template <class TPage>
std::unique_ptr<CLoginNavigatorPage> MakePage(HWND hFrame)
{
    std::unique_ptr<TPage> pPage(new TPage);
    if (pPage->Create(hFrame) == nullptr)
        return nullptr;
    return std::unique_ptr<CLoginNavigatorPage>(pPage.release());
}

// The frame's message filter: Enter pressed in the frame or its pages while a page is current is
// sent to that page as IDOK and consumed; everything else of the frame goes through its dialog
// navigation. FALSE for messages of other windows.
BOOL FilterFrameMessage(HWND hFrame, CLoginNavigatorPage* pCurrent, MSG* pMsg);

}  // namespace loginframe
