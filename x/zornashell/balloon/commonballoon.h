// CBalloon: the native balloon window: the layered frame of CBalloonImpl with a word-wrapped
// message in the body and up to two text links in its bottom-right corner. Link 2 stands at the
// right end and answers 2, link 1 to its left answers 1 (CloseBalloon with the link's number).
//
// The window keeps the width it is created with (m_nWidth); its height follows the text: the
// caption, the message, 16 pixels, the link area and the bottom margin.
#pragma once

#include "balloon/balloon.h"

#include <atlctrlx.h>
#include <atltypes.h>

class CBalloon : public CWindowImpl<CBalloon, CWindow, CControlWinTraits>, public CBalloonImpl<CBalloon> {
public:
    // No double clicks: a second press on the close button is a press like the first.
    DECLARE_WND_CLASS_EX(nullptr, CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW)

    static constexpr UINT kLink1Id = 1;
    static constexpr UINT kLink2Id = 2;
    static constexpr int kDefaultWidth = 200;
    static constexpr UINT kIconId = 128;  // the program's icon, shown small in the caption

    CBalloon();
    ~CBalloon() override;

    BEGIN_MSG_MAP(CBalloon)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SETFONT, OnSetFont)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        COMMAND_ID_HANDLER(kLink1Id, OnLink)
        COMMAND_ID_HANDLER(kLink2Id, OnLink)
        CHAIN_MSG_MAP(CBalloonImpl<CBalloon>)
    END_MSG_MAP()

    // Stores the message and the link texts (null: none); a link shows only with a text. A visible
    // balloon is laid out again and its content repainted.
    void SetTexts(LPCWSTR szMessage, LPCWSTR szSecondLink, LPCWSTR szFirstLink);
    // Title and texts, then shows the window without activating it, creating it on first use
    // (owned by hParent); a window still showing an earlier request starts over. Returns 1.
    int ShowBalloon(HWND hParent, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szSecondLink, LPCWSTR szFirstLink);

    // The operations CBalloonImpl calls.
    virtual void DrawBackground(HDC hDC);
    virtual void DrawContent(HDC hDC);
    virtual void LayoutControls(int cx, int cy);
    virtual void Popup();
    virtual void GetContentSize(SIZE* pSize);
    virtual int GetLinkAreaHeight();
    virtual void CloseBalloon(int nResult);

    CString m_strMessage;
    WTL::CHyperLink m_link1;
    WTL::CHyperLink m_link2;
    int m_nWidth = kDefaultWidth;

protected:
    LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSetFont(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnCtlColorStatic(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnLink(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);

    static CString LinkText(const WTL::CHyperLink& link);
    // The size of a text in the body font.
    SIZE MeasureText(const CString& strText);
    // The content's size for a content width: the message's height (wrapped in the width less the
    // margins), 16 pixels and the link area.
    void MeasureContent(int nContentWidth, SIZE* pSize);
    // Shows a link window when it has a text, hides it otherwise.
    static void ShowLink(WTL::CHyperLink& link);
    // Both links' normal and link font.
    void SetLinkFonts(HFONT hFont);
};
