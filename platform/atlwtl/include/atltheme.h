// Visual styles: CTheme (the theme data of one window and class list) and the mix-in CThemeImpl.
//
// Without visual styles (the classic look, or a system without themes) OpenThemeData gives NULL
// and the drawing calls fail: callers test IsThemeNull and draw the classic way instead.
#pragma once

#include "atldef.h"
#include "atlstr.h"
#include "atlwin.h"

#include <uxtheme.h>

namespace WTL {

// Owns the theme data it opened: it is closed when another is opened and when the object goes.
class CTheme {
public:
    HTHEME m_hTheme;

    CTheme() : m_hTheme(NULL) {}
    ~CTheme() { CloseThemeData(); }
    CTheme(const CTheme&) = delete;
    CTheme& operator=(const CTheme&) = delete;

    operator HTHEME() const { return m_hTheme; }
    bool IsThemeNull() const { return m_hTheme == NULL; }

    // The theme of hWnd's visual style for the first class of the list ("BUTTON", "HEADER;LISTVIEW")
    // that the style knows; NULL when none does or no style is active.
    HTHEME OpenThemeData(HWND hWnd, LPCWSTR pszClassList)
    {
        CloseThemeData();
        m_hTheme = ::OpenThemeData(hWnd, pszClassList);
        return m_hTheme;
    }
    HRESULT CloseThemeData()
    {
        if (m_hTheme == NULL)
            return S_OK;
        HRESULT hr = ::CloseThemeData(m_hTheme);
        m_hTheme = NULL;
        return hr;
    }

    HRESULT DrawThemeBackground(HDC hDC, int nPartID, int nStateID, LPCRECT pRect, LPCRECT pClipRect = NULL)
    {
        return ::DrawThemeBackground(m_hTheme, hDC, nPartID, nStateID, pRect, pClipRect);
    }
    HRESULT DrawThemeText(HDC hDC, int nPartID, int nStateID, LPCWSTR pszText, int nCharCount, DWORD dwTextFlags,
                          LPCRECT pRect)
    {
        return ::DrawThemeText(m_hTheme, hDC, nPartID, nStateID, pszText, nCharCount, dwTextFlags, 0, pRect);
    }
    HRESULT GetThemePartSize(HDC hDC, int nPartID, int nStateID, LPCRECT pRect, THEMESIZE eSize, LPSIZE pSize) const
    {
        return ::GetThemePartSize(m_hTheme, hDC, nPartID, nStateID, const_cast<LPRECT>(pRect), eSize, pSize);
    }
    // TRUE where the part lets the parent show through (draw the parent's background first).
    BOOL IsThemeBackgroundPartiallyTransparent(int nPartID, int nStateID) const
    {
        return ::IsThemeBackgroundPartiallyTransparent(m_hTheme, nPartID, nStateID);
    }
};

// The theme of a window T for a class list that T sets (SetThemeClassList): opened when the window
// is created (or when T calls OpenThemeData, as a subclassing control does), opened anew when the
// system's style changes (WM_THEMECHANGED) and closed when the window is destroyed. The messages go
// on to T's other handlers.
template <class T, class TBase = CTheme>
class CThemeImpl : public TBase {
public:
    bool SetThemeClassList(LPCWSTR lpstrThemeClassList)
    {
        m_strThemeClassList = lpstrThemeClassList != NULL ? lpstrThemeClassList : L"";
        return true;
    }
    LPCWSTR GetThemeClassList() const { return m_strThemeClassList.GetString(); }

    // NULL without a class list or without visual styles.
    HTHEME OpenThemeData()
    {
        T* pT = static_cast<T*>(this);
        if (m_strThemeClassList.IsEmpty() || !::IsWindow(pT->m_hWnd)) {
            this->CloseThemeData();
            return NULL;
        }
        return TBase::OpenThemeData(pT->m_hWnd, m_strThemeClassList);
    }
    HTHEME OpenThemeData(LPCWSTR pszClassList)
    {
        SetThemeClassList(pszClassList);
        return OpenThemeData();
    }

    BEGIN_MSG_MAP(CThemeImpl)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_THEMECHANGED, OnThemeChanged)
    END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        OpenThemeData();
        bHandled = FALSE;
        return 1;
    }
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        this->CloseThemeData();
        bHandled = FALSE;
        return 1;
    }
    LRESULT OnThemeChanged(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        OpenThemeData();
        bHandled = FALSE;
        return 1;
    }

private:
    ATL::CStringW m_strThemeClassList;
};

} // namespace WTL
