// CMessageDlg: the program's own message box. A small modal dialog with a question, error,
// information or success picture, a message that wraps over as many lines as it needs, optional
// detail lines and a third text under it, and one or two rounded buttons, in the program's light
// blue and white look. The window is sized to the text when it opens; every paint lays out the
// texts and buttons from the stored values again.
//
// Results: button 1 (right) IDOK, or IDYES in button mode 2; button 3 (left) IDCANCEL, or IDNO in
// mode 2; Escape and closing the box (WM_CLOSE, also posted from outside) IDCANCEL.
//
// A caller constructs it (or keeps one and reuses it), calls one of the setters, optionally
// SetButtonTexts, then DoModal. User-interface thread only.
#pragma once

#include "ctrl/dlgfontscaler.h"
#include "ctrl/normalbtn.h"
#include "skingui/gdiplusbitmap.h"

#include <atlstr.h>
#include <atluser.h>
#include <atlwin.h>

#include <windows.h>

#include <vector>

class CMessageDlg : public ATL::CDialogImpl<CMessageDlg> {
public:
    enum { IDD = 496 };
    enum IconKind { kQuestion = 0, kError = 1, kInformation = 2, kSuccess = 3 };
    enum ButtonMode { kOk = 0, kOkCancel = 1, kYesNo = 2 };
    static constexpr int kFirstButtonId = 1;
    static constexpr int kSecondButtonId = 3;

    CMessageDlg();

    // Message, title, icon kind and button mode; the detail lines are emptied.
    void SetMessage(LPCWSTR szMessage, LPCWSTR szTitle, int nIconKind, int nButtonMode);
    // The same with a copy of the detail lines.
    void SetMessageWithLines(LPCWSTR szMessage, LPCWSTR szTitle, const std::vector<CString>& vecLines, int nIconKind,
                             int nButtonMode);
    // Message, title, icon kind and button mode; a detail text that is not empty replaces the
    // detail lines by its pieces between line feeds (a last piece after the final one included).
    void SetMessageWithDetail(LPCWSTR szMessage, LPCWSTR szTitle, LPCWSTR szDetail, int nIconKind, int nButtonMode);
    // A third text, shown on one line under the detail lines (empty: none).
    void SetExtraText(LPCWSTR szText) { m_strExtraText = szText; }
    // Captions of button 1 and button 3, for the next DoModal.
    void SetButtonTexts(LPCWSTR szFirst, LPCWSTR szSecond);
    // Where the picture sits and the text starts (the defaults 60 and 30); they stay set.
    void SetTextLeft(int nLeft) { m_nIconLeft = nLeft; }
    void SetTextTop(int nTop) { m_nIconTop = nTop; }

    BEGIN_MSG_MAP(CMessageDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        COMMAND_ID_HANDLER(kFirstButtonId, OnFirstButton)
        COMMAND_ID_HANDLER(kSecondButtonId, OnSecondButton)
        COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    END_MSG_MAP()

    CGdiPlusBitmapResource m_Icon;
    int m_nBaseWidth = 340;
    int m_nBaseHeight = 138;
    int m_nIconLeft = 60;
    int m_nRightMargin = 30;
    int m_nIconTop = 30;
    int m_nIconKind = kQuestion;
    int m_nButtonMode = kOk;
    int m_nButtonBand = 40;
    int m_nIconGap = 10;
    int m_nDetailGap = 5;
    int m_nLineGap = 1;
    CString m_strMessage;
    CString m_strTitle;
    CString m_strFirstCaption;
    CString m_strSecondCaption;
    std::vector<CString> m_vecLines;
    CString m_strExtraText;
    WTL::CIcon m_BigIcon;
    WTL::CIcon m_SmallIcon;
    CNormalBtn m_btnFirst;
    CNormalBtn m_btnSecond;
    CDlgFontScaler m_FontScaler;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFirstButton(WORD, WORD, HWND, BOOL&);
    LRESULT OnSecondButton(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

    // Lets go of the buttons and the font scaler, then ends the dialog.
    void End(int nResult);
    // The window size for the stored texts.
    SIZE CalcWindowSize();
    void PaintAll(HDC hDC);
    // Picture size (0 x 0 without one).
    SIZE IconSize() const;
    // The lines under the message: the detail lines, then the third text when there is one.
    std::vector<CString> LinesUnderMessage() const;
};
