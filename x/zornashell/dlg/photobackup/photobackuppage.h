// The photo backup wizard's page contract: IPhotoBackupNavigator (what a page asks of the wizard),
// CPhotoBackupNavigatorPage (the interface base of every page) and CPhotoBackupPage<T> (the page
// dialog: background picture, the header band that drags the wizard, the close button at the top
// right, static texts in grey on white). User-interface thread only, except SetAwardInfo, which the
// wizard's award query calls on a pool thread (the page base hands the two figures over by message).
#pragma once

#include "ctrl/blendctrl.h"
#include "dlg/photobackup/photobackupmsgs.h"

#include <skingui/gdiplusbitmap.h>
#include <skingui/picturecache.h>

#include <atlapp.h>
#include <atlframe.h>
#include <atlstr.h>
#include <atlwin.h>

#include <memory>
#include <mutex>
#include <utility>

struct IPhotoBackupNavigator {
    virtual ~IPhotoBackupNavigator() = default;
    virtual void GoTo(int nPage) = 0;
    virtual void Close(int nResult) = 0;
    virtual void SetErrorText(CString strText) = 0;
    virtual void SetLinkText(CString strText) = 0;
};

class CPhotoBackupNavigatorPage {
public:
    enum { PAGE_INTRO = 0, PAGE_TASK = 1, PAGE_FINISH = 2 };

    virtual ~CPhotoBackupNavigatorPage() { m_pNavigator = nullptr; }
    virtual void SetNavigator(IPhotoBackupNavigator* pNavigator) { m_pNavigator = pNavigator; }
    virtual void SetErrorText(CString strText);
    virtual void SetLinkText(CString strText);
    // A network failure's text as the error line (0x80044001, 0x80044002, 0x80044006, others).
    virtual void OnError(HRESULT hr);
    virtual BOOL Show(int nCmdShow);
    virtual HWND GetHWND() { return nullptr; }
    virtual BOOL CanClose() { return TRUE; }
    // The award figures (decimal byte counts: the bonus in all, the bonus earned).
    virtual void SetAwardInfo(CString /*strTotal*/, CString /*strEarned*/) {}

    void GoTo(int nPage);

protected:
    IPhotoBackupNavigator* m_pNavigator = nullptr;
};

// Posted by SetAwardInfo to the page's own window, which then takes the figures (WM_USER + 60).
constexpr UINT WM_PHOTOBACKUP_AWARDINFO = WM_USER + 60;

template <class T>
class CPhotoBackupPage : public ATL::CDialogImpl<T>, public WTL::CDoubleBufferImpl<T>, public CPhotoBackupNavigatorPage {
public:
    static constexpr UINT kCloseId = 13000;
    static constexpr int kDragBand = 81;

    // The pages show the same picture: decoded once for all of them.
    explicit CPhotoBackupPage(UINT nBackground) : m_pBackground(SharePicture(nBackground, RT_RCDATA)) {}

    BOOL Show(int nCmdShow) override { return ::ShowWindow(this->m_hWnd, nCmdShow); }
    HWND GetHWND() override { return this->m_hWnd; }
    virtual BOOL IsTransparentCtl(HWND) { return TRUE; }

    // Any thread: the figures go to the page's window, which stores them (OnAwardInfo).
    void SetAwardInfo(CString strTotal, CString strEarned) override
    {
        {
            std::lock_guard<std::mutex> guard(m_awardLock);
            m_pendingAward = std::make_pair(strTotal, strEarned);
            m_bAwardPending = true;
        }
        if (::IsWindow(this->m_hWnd))
            ::PostMessage(this->m_hWnd, WM_PHOTOBACKUP_AWARDINFO, 0, 0);
    }
    const CString& GetAwardTotal() const { return m_strAwardTotal; }
    const CString& GetAwardEarned() const { return m_strAwardEarned; }
    BOOL IsFirstBackup() const { return m_bFirstBackup; }

    BEGIN_MSG_MAP(CPhotoBackupPage)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnButton)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnButton)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_AWARDINFO, OnAwardInfoPosted)
        COMMAND_ID_HANDLER(kCloseId, OnCloseButton)
        CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<T>)
    END_MSG_MAP()

protected:
    // The pages' own WM_INITDIALOG calls this first: the close button.
    void InitPage()
    {
        RECT rc = {};
        this->GetClientRect(&rc);
        RECT rcClose = {rc.right - 24, rc.top + 8, rc.right - 8, rc.top + 24};
        m_btnClose.Create(this->m_hWnd, rcClose, nullptr, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, kCloseId);
        m_btnClose.SetTransparent(TRUE);
        for (UINT nImage : {782u, 783u, 784u})
            m_btnClose.AddImage(nImage, RT_RCDATA);
        m_btnClose.SetImages(0, 1, 2);
    }
    // The page's background: picture stretched over the page, or white; drawn once for the
    // page's size and copied on every paint.
    void PaintBackground(HDC hDC)
    {
        RECT rc = {};
        this->GetClientRect(&rc);
        m_background.Paint(hDC, rc.right, rc.bottom, [this, &rc](HDC hTarget) {
            ::FillRect(hTarget, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
            DrawPicture(hTarget, m_pBackground->GetBitmap(), 0, 0, rc.right, rc.bottom);
        });
    }
    // Called on the page's thread once the figures are stored.
    virtual void OnAwardInfo() {}

    WTL::Blend::CImageButton m_btnClose;
    std::shared_ptr<CGdiPlusBitmapResource> m_pBackground;
    CPaintCache m_background;
    CString m_strAwardTotal;
    CString m_strAwardEarned;
    BOOL m_bFirstBackup = TRUE;

private:
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
    {
        if (m_btnClose.IsWindow())
            m_btnClose.SetWindowPos(nullptr, LOWORD(lParam) - 24, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
    {
        const HDC hDC = reinterpret_cast<HDC>(wParam);
        const HWND hCtl = reinterpret_cast<HWND>(lParam);
        ::SetBkMode(hDC, TRANSPARENT);
        if (!IsTransparentCtl(hCtl)) {
            bHandled = FALSE;
            return 0;
        }
        RECT rc = {};
        ::GetClientRect(hCtl, &rc);
        ::FillRect(hDC, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::SetTextColor(hDC, RGB(102, 102, 102));
        return reinterpret_cast<LRESULT>(::GetStockObject(HOLLOW_BRUSH));
    }
    LRESULT OnButton(UINT uMsg, WPARAM, LPARAM lParam, BOOL& bHandled)
    {
        const POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        RECT rc = {};
        this->GetClientRect(&rc);
        rc.bottom = rc.top + kDragBand;
        if (!::PtInRect(&rc, pt)) {
            bHandled = FALSE;
            return 0;
        }
        ::PostMessage(this->GetParent(), uMsg == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP, HTCAPTION, lParam);
        return 0;
    }
    LRESULT OnAwardInfoPosted(UINT, WPARAM, LPARAM, BOOL&)
    {
        {
            std::lock_guard<std::mutex> guard(m_awardLock);
            if (!m_bAwardPending)
                return 0;
            m_bAwardPending = false;
            m_strAwardTotal = m_pendingAward.first;
            m_strAwardEarned = m_pendingAward.second;
        }
        OnAwardInfo();
        return 0;
    }
    LRESULT OnCloseButton(WORD, WORD, HWND, BOOL&)
    {
        ::PostMessage(this->GetParent(), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }

    std::mutex m_awardLock;
    std::pair<CString, CString> m_pendingAward;
    bool m_bAwardPending = false;
};
