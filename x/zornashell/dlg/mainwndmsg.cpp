#include "dlg/mainwndmsg.h"

#include <new>

const UINT kOwnedTextMessages[] = {WM_MAIN_CMDLINE,       WM_MAIN_SHARE,      WM_MAIN_PUBLINK,
                                   WM_MAIN_HISTORY,       WM_MAIN_COMPRESSEDFIX, WM_MAIN_CLEARCACHE,
                                   WM_MAIN_REBINDPATH,    WM_MAIN_ASKENGINE,  WM_MAIN_UPDATEBALLOON};
const size_t kOwnedTextMessageCount = sizeof(kOwnedTextMessages) / sizeof(kOwnedTextMessages[0]);

BOOL PostOwnedText(HWND hWnd, UINT uMsg, WPARAM wParam, LPCWSTR szText)
{
    // A null window would make the post a message of the calling thread, which nobody handles.
    if (!hWnd)
        return FALSE;
    CString* pText = new (std::nothrow) CString(szText ? szText : L"");
    if (!pText)
        return FALSE;
    if (!::PostMessageW(hWnd, uMsg, wParam, reinterpret_cast<LPARAM>(pText))) {
        delete pText;
        return FALSE;
    }
    return TRUE;
}

std::unique_ptr<CString> TakePostedText(LPARAM lParam)
{
    return std::unique_ptr<CString>(reinterpret_cast<CString*>(lParam));
}

void DiscardPostedTexts(HWND hWnd, const UINT* puMsgs, size_t nMsgs)
{
    for (size_t i = 0; i < nMsgs; ++i) {
        MSG msg;
        while (::PeekMessageW(&msg, hWnd, puMsgs[i], puMsgs[i], PM_REMOVE | PM_NOYIELD))
            TakePostedText(msg.lParam);
    }
}
