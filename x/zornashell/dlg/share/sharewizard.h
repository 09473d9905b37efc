// The share wizard: the modal share-settings window for one file or folder of the sync folder.
//
// CShareWizard owns the share model and its pages (0 welcome, 1 share list, 2 finish) and shows one
// at a time over its client area; pages reach it only through IShareNavigator. Two tips at the
// wizard's bottom right carry an error text (status) and a progress text (link). The per-user
// counter "ShowShareWelcome" (default 3) says how many more wizards start on the welcome page.
//
// Opened with the text "file id|session|user name" (the application object joins them). A text
// with fewer than three fields is refused: logged, and the wizard ends at once with 2.
// User-interface thread only; the model's blocking calls pump messages, so the wizard can receive
// WM_CLOSE while one runs (it then stops the model and waits for it).
#pragma once

#include "ctrl/blendctrl.h"
#include "ctrl/dlgfontscaler.h"
#include "ctrl/normalbtn.h"
#include "dlg/share/sharemodel.h"
#include "skingui/gdiplusbitmap.h"
#include "skingui/skinbutton.h"

#include <atlapp.h>
#include <atlframe.h>
#include <atlstr.h>
#include <atluser.h>
#include <atlwin.h>

#include <windows.h>

#include <functional>
#include <map>
#include <memory>

class CShareModel;

// What a page asks of the wizard.
struct IShareNavigator {
    virtual ~IShareNavigator() = default;
    virtual void GoTo(int nPage) = 0;
    virtual void Close(int nResult) = 0;
    virtual void SetStatusText(LPCWSTR szText) = 0;
    virtual void SetLinkText(LPCWSTR szText) = 0;
    virtual CShareModel* GetModel() = 0;
};

// The base of every page.
class CShareNavigatorPage {
public:
    enum { PAGE_WELCOME = 0, PAGE_LIST = 1, PAGE_FINISH = 2 };

    virtual ~CShareNavigatorPage() = default;
    virtual void SetNavigator(IShareNavigator* pNavigator) { m_pNavigator = pNavigator; }
    virtual void SetStatusText(LPCWSTR szText);
    virtual void SetLinkText(LPCWSTR szText);
    virtual void Show(int nCmdShow) { ::ShowWindow(GetHWND(), nCmdShow); }
    virtual HWND GetHWND() = 0;
    // The message of a network failure (0x80044001 time-out, 0x80044002 no access, 0x80044006
    // Internet error, anything else a general one) as the status text.
    virtual void OnError(HRESULT hr);
    // The page's window, a hidden child of the wizard; NULL when it cannot be made.
    virtual HWND CreatePage(HWND hParent) = 0;

    void GoTo(int nPage);
    void Close(int nResult);
    CShareModel* GetModel();

protected:
    IShareNavigator* m_pNavigator = nullptr;
};

class CShareWizard : public ATL::CDialogImpl<CShareWizard>, public WTL::CMessageFilter, public IShareNavigator {
public:
    // The control-less popup template that the desktop tip uses too.
    enum { IDD = 505 };
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 425;
    static constexpr int kTipMargin = 5;
    static constexpr int kTipRight = 10;
    static constexpr int kTipBottom = 55;
    typedef std::function<std::unique_ptr<CShareNavigatorPage>(int nPage)> PageFactory;

    // The program's gateway and pool unless given.
    CShareWizard();
    CShareWizard(CZornahelper& gateway, CThreadManage& pool);
    ~CShareWizard() override;

    // Modal over the owner: 1 closed from the finish page, 2 from the list page or the close box.
    INT_PTR DoModal(HWND hOwner, LPCWSTR szInitText);
    // The same without a modal loop (tests): the window, or NULL.
    HWND Create(HWND hOwner, LPCWSTR szInitText);
    int GetEndResult() const { return m_nEndResult; }
    // The pages the wizard makes (tests put in their own).
    void SetPageFactory(PageFactory factory) { m_factory = std::move(factory); }
    int GetCurrentPage() const { return m_nCurrent; }
    // The page of an id; null when the wizard has none.
    CShareNavigatorPage* GetPage(int nPage) const
    {
        auto it = m_pages.find(nPage);
        return it != m_pages.end() ? it->second.get() : nullptr;
    }
    WTL::Blend::CMsgTipCtrl& GetErrorTip() { return m_tipError; }
    WTL::Blend::CMsgTipCtrl& GetLinkTip() { return m_tipLink; }

    // IShareNavigator
    void GoTo(int nPage) override;
    void Close(int nResult) override;
    void SetStatusText(LPCWSTR szText) override;
    void SetLinkText(LPCWSTR szText) override;
    CShareModel* GetModel() override { return &m_model; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

    BEGIN_MSG_MAP(CShareWizard)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
        MESSAGE_HANDLER(WM_MOVE, OnMove)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_NCDESTROY, OnNcDestroy)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMove(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcDestroy(UINT, WPARAM, LPARAM, BOOL&);

    void CreatePages();
    void PlaceTip(WTL::Blend::CMsgTipCtrl& tip);
    void StopModel();
    void End(int nResult);

    CShareModel m_model;
    PageFactory m_factory;
    std::map<int, std::unique_ptr<CShareNavigatorPage>> m_pages;
    int m_nCurrent = -1;
    CShareNavigatorPage* m_pCurrent = nullptr;
    WTL::Blend::CMsgTipCtrl m_tipError;
    WTL::Blend::CMsgTipCtrl m_tipLink;
    CString m_strInitText;
    int m_nEndResult = -1;
    BOOL m_bFiltered = FALSE;
    WTL::CIcon m_hIconBig;
    WTL::CIcon m_hIconSmall;
};

// Page 0: a picture show of the share function, "do not show again" and "start sharing".
class CShareWelcomePage : public ATL::CDialogImpl<CShareWelcomePage>,
                          public CShareNavigatorPage,
                          public WTL::CDoubleBufferImpl<CShareWelcomePage> {
public:
    enum { IDD = 507 };
    enum { IDC_NOT_AGAIN = 1333, IDC_START = 3, IDC_PLAYER = 1342 };
    static constexpr UINT kFrameMs = 500;
    static constexpr int kBand = 50;

    HWND GetHWND() override { return m_hWnd; }
    HWND CreatePage(HWND hParent) override { return Create(hParent); }

    // The band under the pictures and its top line.
    void DoPaint(WTL::CDCHandle dc);

    BEGIN_MSG_MAP(CShareWelcomePage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        COMMAND_ID_HANDLER(IDOK, OnStart)
        COMMAND_ID_HANDLER(IDC_START, OnStart)
        CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<CShareWelcomePage>)
    END_MSG_MAP()

    SKINGUI::CSkinButton m_chkNotAgain;
    CNormalBtn m_btnStart;
    WTL::Blend::CImagePlayer m_player;
    DWORD m_dwShowWelcome = 0;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnStart(WORD, WORD, HWND, BOOL&);

    CDlgFontScaler m_fontScaler;
};

// The base of the list and finish pages: the page's dialog over the wizard, painted double-buffered
// on the page background (picture 637, stretched), with static texts drawn transparently over it.
template <class T>
class CShareWizardPage : public ATL::CDialogImpl<T>, public CShareNavigatorPage, public WTL::CDoubleBufferImpl<T> {
public:
    static constexpr UINT kBackground = 637;

    HWND GetHWND() override { return this->m_hWnd; }
    HWND CreatePage(HWND hParent) override { return ATL::CDialogImpl<T>::Create(hParent); }

    // The background; a page paints over it in its own DoPaint.
    void DoPaint(WTL::CDCHandle dc)
    {
        RECT rc = {};
        this->GetClientRect(&rc);
        ::FillRect(dc, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        if (m_bmpBackground.GetBitmap() == nullptr)
            m_bmpBackground.Load(kBackground, RT_RCDATA);
        if (m_bmpBackground.GetBitmap() != nullptr) {
            Gdiplus::Graphics graphics(dc);
            graphics.DrawImage(m_bmpBackground.GetBitmap(), 0, 0, rc.right, rc.bottom);
        }
    }

    BEGIN_MSG_MAP(CShareWizardPage)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<T>)
    END_MSG_MAP()

private:
    LRESULT OnCtlColorStatic(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
    }

    CGdiPlusBitmapResource m_bmpBackground;
};

// Small layout helpers of the pages.
namespace sharepage {

inline SIZE WindowSize(HWND hWnd)
{
    RECT rc = {};
    ::GetWindowRect(hWnd, &rc);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

// Moves a control, keeping its size and z-order.
inline void MoveTo(HWND hWnd, int x, int y)
{
    ::SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Gives a subclassed control its own window procedure back.
template <class TWindow>
void Release(TWindow& window)
{
    if (window.m_hWnd != NULL)
        window.UnsubclassWindow();
}

}  // namespace sharepage

// The registry value and its default.
extern const wchar_t kShowShareWelcome[];
constexpr DWORD kShowShareWelcomeDefault = 3;
