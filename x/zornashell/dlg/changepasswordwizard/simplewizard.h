// A light frame for dialogs made of pages, without the property sheet: a modal frame dialog keeps
// child-dialog pages by an integer id, creates them hidden, shows one at a time on its client
// area, lets the page in front refuse to be left (switching and closing alike), and takes its
// caption from the page in front. Frame and pages talk only through the messages below, so a page
// needs no pointer to the frame object.
//
// The frame class T derives from CSimpleWizardImpl<T, IDD>, owns its pages as members and adds
// them (AddPage) before DoModal or from its own WM_INITDIALOG, which runs before the template's
// (chain the template's map after T's own handlers and leave bHandled FALSE there). The first page
// added is shown first unless SetStartPage chose another. The frame ends only through WM_CLOSE,
// with 0. A page class T derives from CSimpleWizardPageImpl<T, IDD>; its IDD is its page id. It
// sets the frame's caption when it is activated (WM_SWP_SETACTIVE) and may answer
// WM_SWP_QUERYLEAVE with 0 to stay in front. Page templates are child dialogs without a border.
//
// User-interface thread only.
#pragma once

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"

#include <atlbase.h>
#include <atlhost.h>
#include <atlwin.h>

#include <windows.h>

#include <map>

// To the frame.
constexpr UINT WM_SW_ADDPAGE = WM_USER + 256;        // wParam page id, lParam CSimpleWizardPageWindow*; TRUE when added
constexpr UINT WM_SW_SETACTIVEPAGE = WM_USER + 257;  // wParam page id
constexpr UINT WM_SW_SETTITLE = WM_USER + 258;       // wParam LPCWSTR title; TRUE when set
// To a page.
constexpr UINT WM_SWP_QUERYLEAVE = WM_USER + 512;    // nonzero: the page may be left or closed
constexpr UINT WM_SWP_SETACTIVE = WM_USER + 513;

// The frame's window, as a page sees it.
class CSimpleWizardWindow : public ATL::CWindow {
public:
    CSimpleWizardWindow(HWND hWnd = nullptr) : ATL::CWindow(hWnd) {}
    CSimpleWizardWindow& operator=(HWND hWnd)
    {
        m_hWnd = hWnd;
        return *this;
    }

    BOOL SetTitle(LPCWSTR szTitle)
    {
        ASSERT(::IsWindow(m_hWnd));
        return static_cast<BOOL>(::SendMessageW(m_hWnd, WM_SW_SETTITLE, reinterpret_cast<WPARAM>(szTitle), 0));
    }
    void Close()
    {
        ASSERT(::IsWindow(m_hWnd));
        ::SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
    }
};

// A page's window, as the frame sees it.
class CSimpleWizardPageWindow : public ATL::CWindow {
public:
    virtual ~CSimpleWizardPageWindow() = default;

    // Creates the page as a modeless child of hParent; the page template supplies it.
    virtual HWND Create(HWND /*hParent*/, LPARAM /*lParam*/)
    {
        ASSERT(0);
        return nullptr;
    }
    BOOL QueryLeave()
    {
        ASSERT(::IsWindow(m_hWnd));
        return static_cast<BOOL>(::SendMessageW(m_hWnd, WM_SWP_QUERYLEAVE, 0, 0));
    }
    void Activate()
    {
        ASSERT(::IsWindow(m_hWnd));
        ::SendMessageW(m_hWnd, WM_SWP_SETACTIVE, 0, 0);
    }
};

template <class T, int t_nIDD, class TBase = CSimpleWizardWindow>
class CSimpleWizardImpl : public ATL::CAxDialogImpl<T, TBase> {
public:
    enum { IDD = t_nIDD };

    // FALSE, nothing changed, when the id is taken. A page added while the frame exists is
    // created at once.
    BOOL AddPage(int nId, CSimpleWizardPageWindow* pPageWindow)
    {
        ASSERT(!pPageWindow->IsWindow());
        if (m_mapPages.find(nId) != m_mapPages.end())
            return FALSE;
        if (this->IsWindow())
            CreatePage(pPageWindow);
        m_mapPages[nId] = pPageWindow;
        if (m_bFirstPage)
            SetStartPage(nId);
        return TRUE;
    }
    void SetStartPage(int nId)
    {
        m_nCurPage = nId;
        m_bFirstPage = FALSE;
    }
    // Brings the page forward unless the page in front refuses to be left; an unknown id does
    // nothing.
    void SetActivePage(int nId)
    {
        T* pT = static_cast<T*>(this);
        ASSERT(pT->IsWindow());
        if (m_mapPages.find(nId) == m_mapPages.end())
            return;
        auto itCur = m_mapPages.find(m_nCurPage);
        if (itCur != m_mapPages.end() && itCur->second->IsWindow() && !itCur->second->QueryLeave())
            return;
        for (auto& entry : m_mapPages) {
            CSimpleWizardPageWindow* pPageWin = entry.second;
            if (!pPageWin->IsWindow())
                continue;
            if (entry.first == nId) {
                ::SetWindowPos(pPageWin->m_hWnd, nullptr, m_rcPage.left, m_rcPage.top, m_rcPage.right - m_rcPage.left,
                               m_rcPage.bottom - m_rcPage.top, SWP_NOZORDER | SWP_NOACTIVATE);
                pPageWin->Activate();
                pPageWin->ShowWindow(SW_SHOW);
                ASSERT(pPageWin);
                ::SetFocus(pPageWin->m_hWnd);
                m_nCurPage = nId;
            } else {
                pPageWin->ShowWindow(SW_HIDE);
            }
        }
    }
    BOOL SetTitle(LPCWSTR pwszTitle)
    {
        HRESULT hr = E_FAIL;
        ERROR_CHECK_BOOL(!IsStrEmpty(pwszTitle));
        this->SetWindowText(pwszTitle);
        hr = S_OK;
    Exit0:
        return SUCCEEDED(hr);
    }
    int GetActivePage() const { return m_nCurPage; }

    BEGIN_MSG_MAP(CSimpleWizardImpl)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SW_ADDPAGE, OnAddPage)
        MESSAGE_HANDLER(WM_SW_SETACTIVEPAGE, OnSetActivePage)
        MESSAGE_HANDLER(WM_SW_SETTITLE, OnSetTitle)
    END_MSG_MAP()

protected:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        this->CenterWindow(this->GetParent());
        this->GetClientRect(&m_rcPage);
        for (auto& entry : m_mapPages) {
            if (!entry.second->IsWindow())
                CreatePage(entry.second);
        }
        return TRUE;
    }
    LRESULT OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        if (wParam)
            SetActivePage(m_nCurPage);
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&)
    {
        auto itCur = m_mapPages.find(m_nCurPage);
        if (itCur == m_mapPages.end() || !itCur->second->IsWindow() || itCur->second->QueryLeave()) {
            m_bFirstPage = TRUE;
            this->EndDialog(0);
        }
        return 0;
    }
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        for (auto iter = m_mapPages.begin(); iter != m_mapPages.end(); ++iter) {
            ASSERT(iter->second->IsWindow());
            if (iter->second->IsWindow())
                iter->second->DestroyWindow();
        }
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnAddPage(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        return AddPage(static_cast<int>(wParam), reinterpret_cast<CSimpleWizardPageWindow*>(lParam));
    }
    LRESULT OnSetActivePage(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        SetActivePage(static_cast<int>(wParam));
        return 0;
    }
    LRESULT OnSetTitle(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        return SetTitle(reinterpret_cast<LPCWSTR>(wParam));
    }

    std::map<int, CSimpleWizardPageWindow*> m_mapPages;  // owned by T
    RECT m_rcPage = {};
    int m_nCurPage = 0;
    BOOL m_bFirstPage = TRUE;

private:
    void CreatePage(CSimpleWizardPageWindow* pPageWindow)
    {
        pPageWindow->Create(this->m_hWnd, 0);
        ASSERT(pPageWindow->IsWindow());
        if (!pPageWindow->IsWindow())
            return;
        const DWORD dwStyle = static_cast<DWORD>(::GetWindowLongW(pPageWindow->m_hWnd, GWL_STYLE));
        ASSERT(0 != (dwStyle & 0x40000000L));
        ASSERT(0 == (dwStyle & 0x00800000L));
        pPageWindow->ShowWindow(SW_HIDE);
    }
};

template <class T, int t_nIDD, class TBase = CSimpleWizardPageWindow>
class CSimpleWizardPageImpl : public ATL::CAxDialogImpl<T, TBase> {
public:
    enum { IDD = t_nIDD };

    HWND Create(HWND hParent, LPARAM lParam) override { return ATL::CAxDialogImpl<T, TBase>::Create(hParent, lParam); }

    BEGIN_MSG_MAP(CSimpleWizardPageImpl)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SWP_QUERYLEAVE, OnQueryLeave)
    END_MSG_MAP()

protected:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        // Tab and mnemonics of the frame reach into the page.
        this->ModifyStyle(0, DS_CONTROL);
        this->ModifyStyleEx(0, WS_EX_CONTROLPARENT);
        return TRUE;
    }
    LRESULT OnQueryLeave(UINT, WPARAM, LPARAM, BOOL&) { return TRUE; }
};
