// The text fields of the login, registration, option and share pages: system edits subclassed
// with two mix-ins.
//
// CEditExImpl<T> gives the edit its look: the text line centred vertically in a taller control,
// a white ring inside the border, and a grey cue text while the field is empty, enabled and not
// focused. T may replace DoPaint(HDC) to paint the cue its own way (CEditExImpl calls T's).
//
// CValidateImpl<T> holds a list of validators that it owns; when the owner asks (IsValid), it tests
// the edit's text against them in order and shows the first failure as the edit's error balloon.
// No message triggers validation.
//
// CEditEx is the edit of the login pages with both mix-ins. A final class over an edit wrapper
// names CValidateImpl's ShowBalloonTip (using), since the wrapper has one of its own.
// User-interface thread only.
#pragma once

#include <atlctrls.h>
#include <atlgdi.h>
#include <atlstr.h>
#include <atlwin.h>

#include "skingui/paintdc.h"

#include <windows.h>

#include <commctrl.h>

#include <vector>

// ---- Validators ----

struct CValidator {
    virtual ~CValidator() = default;
    // TRUE when strText passes; a failure copies its message into strError.
    virtual BOOL Validate(const CString& strText, CString& strError);
};

struct CValidatorBase : public CValidator {
    // The failure message: a string-table text (loaded now; empty when missing) or a ready one.
    explicit CValidatorBase(UINT nMessageId);
    explicit CValidatorBase(LPCWSTR szMessage) : m_strMessage(szMessage) {}
    // Never used as is: logs the assertion and passes.
    BOOL Validate(const CString& strText, CString& strError) override;

    CString m_strMessage;

protected:
    BOOL Fail(CString& strError) const;
};

// Fails for an empty text.
struct CRequiredValidator : public CValidatorBase {
    using CValidatorBase::CValidatorBase;
    BOOL Validate(const CString& strText, CString& strError) override;
};

// Passes when nMin <= length <= nMax (UTF-16 code units).
struct CLengthValidator : public CValidatorBase {
    CLengthValidator(int nMin, int nMax, UINT nMessageId) : CValidatorBase(nMessageId), m_nMin(nMin), m_nMax(nMax) {}
    BOOL Validate(const CString& strText, CString& strError) override;

    int m_nMin;
    int m_nMax;
};

// An e-mail address by the regular expression (MatchEmailPattern).
struct CAccountValidator : public CValidatorBase {
    using CValidatorBase::CValidatorBase;
    BOOL Validate(const CString& strText, CString& strError) override;
};

// An e-mail address by the quick plausibility test (IsValidEmail).
struct CAccountValidator2 : public CValidatorBase {
    using CValidatorBase::CValidatorBase;
    BOOL Validate(const CString& strText, CString& strError) override;
};

// TRUE when the whole text matches ^[\w-]+(\.[\w-]+)*@[\w-]+(\.[\w-]+)+$ (ECMAScript grammar).
BOOL MatchEmailPattern(LPCWSTR szText);

// ---- The validation mix-in ----

// Shows szText as the error balloon of the edit hWnd (after giving it the focus); the result of
// EM_SHOWBALLOONTIP.
LRESULT ShowEditErrorBalloon(HWND hWnd, LPCWSTR szTitle, LPCWSTR szText);

template <class T>
class CValidateImpl {
public:
    CValidateImpl() = default;
    virtual BOOL Validate()
    {
        if (m_vecValidators.empty())
            return TRUE;
        CString strText;
        static_cast<T*>(this)->GetWindowText(strText);
        for (CValidator* pValidator : m_vecValidators) {
            CString strError;
            if (pValidator != nullptr && !pValidator->Validate(strText, strError)) {
                ShowErrorTip(strError);
                return FALSE;
            }
        }
        return TRUE;
    }
    virtual ~CValidateImpl() { RemoveAllValidators(); }
    CValidateImpl(const CValidateImpl&) = delete;
    CValidateImpl& operator=(const CValidateImpl&) = delete;

    // Takes ownership; the validator's index.
    int AddValidator(CValidator* pValidator)
    {
        m_vecValidators.push_back(pValidator);
        return static_cast<int>(m_vecValidators.size()) - 1;
    }
    void RemoveAllValidators()
    {
        for (CValidator* pValidator : m_vecValidators)
            delete pValidator;
        m_vecValidators.clear();
    }
    BOOL IsValid() { return Validate(); }

    // The message as the error balloon under the balloon title.
    void ShowError(LPCWSTR szMessage) { ShowErrorTip(szMessage); }
    void ShowError(UINT nMessageId)
    {
        CString strMessage;
        strMessage.LoadString(nMessageId);
        ShowErrorTip(strMessage);
    }
    LRESULT ShowErrorTip(LPCWSTR szMessage) { return ShowBalloonTip(m_strBalloonTitle, szMessage); }
    LRESULT ShowErrorTip(LPCWSTR szTitle, LPCWSTR szText) { return ShowBalloonTip(szTitle, szText); }
    // The balloon itself: focus to the edit, then EM_SHOWBALLOONTIP with the error icon.
    LRESULT ShowBalloonTip(LPCWSTR szTitle, LPCWSTR szText)
    {
        return ShowEditErrorBalloon(static_cast<T*>(this)->m_hWnd, szTitle, szText);
    }

    std::vector<CValidator*> m_vecValidators;
    CString m_strBalloonTitle;
};

// ---- The look mix-in ----

namespace editex {

// WM_NCCALCSIZE of an edit: the window inside its border left and right (at least one pixel in),
// with one line of its font centred vertically.
LRESULT CalcCentredClient(HWND hWnd, WPARAM wParam, LPARAM lParam);
// WM_NCPAINT after the edit's own: the ring between the border and the client area, white
// (enabled) or light grey (disabled).
void PaintRing(HWND hWnd);
// Whether the cue text shows: there is one, the edit is enabled, unfocused and empty.
BOOL ShowsCue(HWND hWnd, const CString& strCue);
// The cue text over a white client area, inside the edit's margins.
void DrawCue(HWND hWnd, HDC hDC, const CString& strCue, COLORREF crCue);

}  // namespace editex

template <class T>
class CEditExImpl {
public:
    CEditExImpl() : m_crCue(::GetSysColor(COLOR_GRAYTEXT)) {}

    void SetCueText(LPCWSTR szText) { m_strCueText = szText; }
    // Makes the system compute the non-client area again (call once after subclassing).
    void UpdateFrame()
    {
        ::SetWindowPos(static_cast<T*>(this)->m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }

    // The cue text's painting; T may replace it.
    void DoPaint(HDC hDC) { editex::DrawCue(static_cast<T*>(this)->m_hWnd, hDC, m_strCueText, m_crCue); }

    BEGIN_MSG_MAP(CEditExImpl)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_NCCALCSIZE, OnNcCalcSize)
        MESSAGE_HANDLER(WM_NCPAINT, OnNcPaint)
    END_MSG_MAP()

    CString m_strCueText;
    COLORREF m_crCue;

private:
    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        T* pT = static_cast<T*>(this);
        if (!editex::ShowsCue(pT->m_hWnd, m_strCueText)) {
            bHandled = FALSE;
            return 0;
        }
        SKINGUI::CWParamPaintDC dc(pT->m_hWnd, wParam);
        pT->DoPaint(dc);
        return 0;
    }
    LRESULT OnNcCalcSize(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        return editex::CalcCentredClient(static_cast<T*>(this)->m_hWnd, wParam, lParam);
    }
    LRESULT OnNcPaint(UINT, WPARAM, LPARAM, BOOL&)
    {
        T* pT = static_cast<T*>(this);
        pT->DefWindowProc();
        editex::PaintRing(pT->m_hWnd);
        return 0;
    }
};

// The edit of the login pages.
class CEditEx : public ATL::CWindowImpl<CEditEx, WTL::CEditT<ATL::CWindow>,
                                        ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>>,
                public CValidateImpl<CEditEx>,
                public CEditExImpl<CEditEx> {
public:
    // The mix-in's balloon, not the edit wrapper's.
    using CValidateImpl<CEditEx>::ShowBalloonTip;

    BEGIN_MSG_MAP(CEditEx)
        CHAIN_MSG_MAP(CEditExImpl<CEditEx>)
    END_MSG_MAP()
};

// The plain validating edit of the password and virtual-disk pages: no look of its own, the edit
// commands (cut, copy, paste, select all, undo, clear) answered when it is subclassed or created.
// Assigning a handle (operator=) only names the edit: it keeps its own window procedure, and
// destroying the object leaves the window alone.
class CValidateEdit : public ATL::CWindowImpl<CValidateEdit, WTL::CEditT<ATL::CWindow>,
                                              ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>>,
                      public CValidateImpl<CValidateEdit>,
                      public WTL::CEditCommands<CValidateEdit> {
public:
    using CValidateImpl<CValidateEdit>::ShowBalloonTip;

    CValidateEdit& operator=(HWND hWnd)
    {
        m_hWnd = hWnd;
        return *this;
    }

    BEGIN_MSG_MAP(CValidateEdit)
        CHAIN_MSG_MAP_ALT(WTL::CEditCommands<CValidateEdit>, 1)
    END_MSG_MAP()
};
