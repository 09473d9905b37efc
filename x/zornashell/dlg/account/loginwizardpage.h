// CLoginWizardPage<T>: the native pages of the login wizard (choose the sync folder, choose what to
// synchronise, finish, and the virtual-disk pages). A page is a modeless child dialog of the wizard
// window, created hidden with T's template (T::IDD), answering the wizard through the page base
// (CLoginNavigatorPage) and painted flicker-free on the flat light grey page background with its
// title. T declares, besides its controls, a CDlgFontScaler and a CTextBlock m_title, and a message
// map of its own that chains to this template's.
//
// Every page of the login wizard (these and the account pages) fills the wizard's page area, a
// fixed pixel size beside the banner: right after its font scaler lays it out, a page brings its
// controls into that area (FitControlsIntoUsersArea), so that a font whose dialog units are wider
// than a user's machine gives cannot push them past the wizard's edge.
//
// The helpers below are what the pages share: the title, the Next and Back image buttons and their
// place in the bottom-right corner, the text-link look, the highlight panels of a group of choices,
// the password boxes and the pages' message boxes. Window thread only.
#pragma once

#include "ctrl/cmdbutton.h"
#include "ctrl/blendctrl.h"
#include "ctrl/controls.h"
#include "ctrl/dlgfontscaler.h"
#include "ctrl/hilightstatic.h"
#include "ctrl/validateedit.h"
#include "dlg/account/loginnavigatorpage.h"
#include "errorcheck/errorcheck.h"
#include "skingui/gdiplusbitmap.h"

#include <atlframe.h>
#include <atlwin.h>

#include <initializer_list>

class CZornahelper;

namespace wizardpage {

constexpr COLORREF kPageBack = RGB(247, 247, 247);
constexpr COLORREF kStaticText = RGB(102, 102, 102);
constexpr UINT kIdNext = 3;
constexpr UINT kIdsProductName = 146;
constexpr int kFontNormal = 0;
constexpr int kFontLarge = 1;

// The theme's font nId.
HFONT Font(int nId);
// The page's title: the string in the theme's title font and the static text colour, sized to its
// text and placed at (x, y).
void SetUpTitle(CTextBlock& title, HWND hPage, UINT nStringId, int x, int y);
// The Next button (3) and a Back button (nBackId) as image buttons sized to their pictures; the
// background colour is the page's where the page asks for it.
void SetUpNextButton(WTL::Blend::CImageButton& button, HWND hPage, bool bPageBack);
void SetUpBackButton(WTL::Blend::CImageButton& button, HWND hPage, UINT nBackId, bool bPageBack);
// Next in the bottom-right corner of a cx by cy client area, Back (when given) 12 pixels left of
// it; nothing before the Next button exists.
void PlaceNextAndBack(HWND hNext, HWND hBack, int cx, int cy);
// The text-link look of a command button: no frame, page background, one text colour.
void InitLinkButton(CCmdButton& button, HFONT hFont, COLORREF crText);
// A highlight panel standing for the radio button nCommandId, with the controls of that choice
// moved onto it.
void SetUpPanel(CHilightStatic& panel, HWND hPage, UINT nPanelId, UINT nCommandId, std::initializer_list<UINT> children);
// Selects one of two choices: its panel selected and its radio button checked, the other's panel
// normal and its button unchecked; the choose button (when given) is usable only with the second.
void SelectChoice(CHilightStatic& firstPanel, HWND hFirst, CHilightStatic& secondPanel, HWND hSecond, HWND hChoose,
                  bool bFirst);
// A password box (or any edit of the disk pages) in the normal font with the pages' margins.
void SetUpEdit(CEditEx& edit, HWND hPage, UINT nId, CValidator* pValidator);
// The error line's text for a virtual disk that could not be mounted; false (nothing shown) for
// success. The repair dialog, the balloon or string 776, each failure logged.
bool ReportMountFailure(ILoginNavigator* pNavigator, CZornahelper& gateway, HRESULT hr, LPCWSTR szImagePath);

// The pages' message boxes: MessageBoxW with the product's name as the caption, or the program's
// own box (CMessageDlg) for an OK/Cancel question. The answer (IDOK, IDCANCEL ...).
int PageMessageBox(HWND hOwner, LPCWSTR szText, UINT uType);
// Replaces the message boxes (tests): null, the real ones again.
typedef int (*PFN_PAGEMESSAGEBOX)(HWND hOwner, LPCWSTR szText, UINT uType);
void SetPageMessageBox(PFN_PAGEMESSAGEBOX pfn);

}  // namespace wizardpage

template <class T>
class ATL_NO_VTABLE CLoginWizardPage : public ATL::CDialogImpl<T>,
                                       public CLoginNavigatorPage,
                                       public WTL::CDoubleBufferImpl<T> {
public:
    // A page given an image id paints that picture (RT_RCDATA) stretched over its client area
    // instead of the flat colour. The type text is kept for the callers' form and not used.
    explicit CLoginWizardPage(int nImageId = -1, LPCWSTR szType = L"RCDATA")
    {
        (void)szType;
        if (nImageId != -1)
            m_background.Load(static_cast<UINT>(nImageId), RT_RCDATA);
    }
    ~CLoginWizardPage() override = default;

    BEGIN_MSG_MAP(CLoginWizardPage)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<T>)
    END_MSG_MAP()

    virtual void OnFinalMessage(HWND) {}
    // Whether the template colours the static: every control, unless a page says otherwise.
    virtual BOOL IsTransparentStatic(HWND) { return TRUE; }

    BOOL Show(int nCmdShow) override { return this->ShowWindow(nCmdShow); }
    // WM_SHOWWINDOW of a page that fills itself from the model once: the model on the first show
    // (bFirstShow cleared then), else null.
    CLoginModel* ModelOnFirstShow(WPARAM wParam, bool& bFirstShow)
    {
        if (!wParam || !bFirstShow || !m_pNavigator)
            return nullptr;
        bFirstShow = false;
        return GetLoginModel();
    }
    HWND GetHWND() override { return this->m_hWnd; }

    void DoPaint(WTL::CDCHandle dc)
    {
        DrawBackground(dc);
        static_cast<T*>(this)->m_title.Draw(dc);
    }

protected:
    // Ends the wizard with the result (reported, nothing done, without a navigator).
    void CloseWizard(int nResult)
    {
        ASSERT(m_pNavigator);
        if (m_pNavigator)
            m_pNavigator->Close(nResult);
    }
    void DrawBackground(HDC hDC)
    {
        RECT rc = {};
        this->GetClientRect(&rc);
        if (Gdiplus::Bitmap* pBitmap = m_background.GetBitmap()) {
            Gdiplus::Graphics graphics(hDC);
            graphics.DrawImage(pBitmap, 0, 0, rc.right - rc.left, rc.bottom - rc.top);
        } else {
            WTL::CDCHandle(hDC).FillSolidRect(&rc, wizardpage::kPageBack);
        }
    }
    LRESULT OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        const HDC hDC = reinterpret_cast<HDC>(wParam);
        const HWND hStatic = reinterpret_cast<HWND>(lParam);
        ::SetBkMode(hDC, TRANSPARENT);
        if (!IsTransparentStatic(hStatic))
            return 0;
        RECT rc = {};
        ::GetClientRect(hStatic, &rc);
        WTL::CDCHandle(hDC).FillSolidRect(&rc, wizardpage::kPageBack);
        ::SetTextColor(hDC, wizardpage::kStaticText);
        return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
    }

    CGdiPlusBitmapResource m_background;
};
