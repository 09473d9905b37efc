// Pending form of the program's message dialog (the skinned controls): until it lands, the
// system's message box asks the same question with the same buttons.
#include "dlg/maindlgmembers.h"
#include "pending/pendingform.h"

#include <map>
#include <mutex>

namespace {

// What each dialog object was given, until it runs.
struct PendingMessage {
    CString strText;
    CString strTitle;
    int nIconKind = 0;
    int nButtonMode = 0;
};

std::mutex g_lock;
std::map<const CMessageDlg*, PendingMessage> g_messages;

constexpr UINT kIcons[] = {MB_ICONQUESTION, MB_ICONWARNING, MB_ICONINFORMATION, MB_ICONERROR};
constexpr UINT kButtons[] = {MB_OK, MB_OKCANCEL, MB_YESNO};

}  // namespace

void CMessageDlg::SetMessage(LPCWSTR szText, LPCWSTR szTitle, int nIconKind, int nButtonMode)
{
    SetMessageWithDetail(szText, szTitle, nullptr, nIconKind, nButtonMode);
}

void CMessageDlg::SetMessageWithDetail(LPCWSTR szText, LPCWSTR szTitle, LPCWSTR szDetail, int nIconKind,
                                       int nButtonMode)
{
    std::lock_guard<std::mutex> guard(g_lock);
    PendingMessage& message = g_messages[this];
    message.strText = szText ? szText : L"";
    if (szDetail && *szDetail)
        message.strText += CString(L"\n\n") + szDetail;
    message.strTitle = szTitle ? szTitle : L"";
    message.nIconKind = nIconKind;
    message.nButtonMode = nButtonMode;
}

void CMessageDlg::SetButtonTexts(LPCWSTR, LPCWSTR)
{
}

void CMessageDlg::SetExtraText(LPCWSTR)
{
}

INT_PTR CMessageDlg::DoModal(HWND hOwner)
{
    PendingMessage message;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        message = g_messages[this];
        g_messages.erase(this);
    }
    UINT uIcon = kIcons[message.nIconKind >= 0 && message.nIconKind < 4 ? message.nIconKind : 0];
    UINT uButtons = kButtons[message.nButtonMode >= 0 && message.nButtonMode < 3 ? message.nButtonMode : 0];
    return ::MessageBoxW(hOwner, message.strText, message.strTitle, uIcon | uButtons);
}
