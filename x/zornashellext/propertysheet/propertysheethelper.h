// The controller of one space page: the page's dialog procedure and the query of the user's space
// on a worker thread.
//
// Each page has its own controller (made with the page, deleted when the page is released), so a
// second sheet never takes over the first one's window or query. The worker never touches the
// page: it hands its result to a CSpaceQuery that the page and the worker share and posts
// WM_SPACEQUERY_DONE to the page while the page is there. The page lets go of the query when it is
// destroyed and does not wait for the worker; a late result is dropped with the query.
#pragma once

#include <atlstr.h>

#include <windows.h>
#include <prsht.h>

// Posted by the query worker to the page: the result is ready in the page's query.
constexpr UINT WM_SPACEQUERY_DONE = WM_APP + 1;

class CSpaceQuery;

class CPropertySheetHelper {
public:
    CPropertySheetHelper();  // holds the module until the page is released
    virtual ~CPropertySheetHelper();
    CPropertySheetHelper(const CPropertySheetHelper&) = delete;
    CPropertySheetHelper& operator=(const CPropertySheetHelper&) = delete;

    // The page record's procedure and callback (lParam: the controller).
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static UINT CALLBACK PageCallback(HWND hWnd, UINT uMsg, LPPROPSHEETPAGEW ppsp);

private:
    BOOL OnInitDialog();
    void OnQueryDone();
    void OnDestroy();

    HWND m_hWnd;
    BOOL m_bQueryStarted;
    CSpaceQuery* m_pQuery;  // shared with the worker while it runs
};
