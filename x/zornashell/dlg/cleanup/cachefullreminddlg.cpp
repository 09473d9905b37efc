/*
 * A modeless reminder window fills in its controls and text when it is initialised, shows itself,
 * and passes its button and link clicks on to the maintenance host. Neither click closes it;
 * cancel and close both destroy the window. What OnInitDialog attaches or loads is released in
 * OnDestroy, except the two subclassed controls, which have no release there.
 */
#include "dlg/cleanup/cachefullreminddlg.h"

#include "dlg/cleanup/cleanupres.h"
#include "dlg/cleanup/maintenancehost.h"
#include "dlg/cleanup/texturepaint.h"
#include "skingui/layoutdpi.h"
#include "zorna/config.h"
#include "zorna/zornashell_hlp.h"
#include "zornashell_hlp.h"

namespace {

constexpr int kBackgroundHeight = 300;
// Not underlined unless hovered, the click reported to the parent as NM_CLICK, no tooltip.
constexpr DWORD kLinkStyle = 0x4F;

}  // namespace

BEGIN_MSG_MAP_IN_SOURCE(CCacheFullRemindDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_ID_HANDLER(kClearId, OnClear)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    NOTIFY_HANDLER(kSettingsLinkId, NM_CLICK, OnSettingsLink)
    CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<CCacheFullRemindDlg>)
END_MSG_MAP()

CCacheFullRemindDlg::CCacheFullRemindDlg() = default;
CCacheFullRemindDlg::~CCacheFullRemindDlg() = default;

HWND CCacheFullRemindDlg::Create(HWND hOwner, LPARAM lParam)
{
    return ATL::CDialogImpl<CCacheFullRemindDlg>::Create(hOwner, lParam);
}

LRESULT CCacheFullRemindDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, SKINGUI::kLayoutDpi);
    m_Background.Load(IDR_CACHE_BACKGROUND, RT_RCDATA);
    m_Message.SubclassWindow(GetDlgItem(kMessageId));
    m_Message.SetBkColor(SKINGUI::VSP_NOCOLOR);
    m_SettingsLink.SetHyperLinkExtendedStyle(kLinkStyle);
    m_SettingsLink.SubclassWindow(GetDlgItem(kSettingsLinkId));

    // The number shown is read each time the window is created. Without the setting it is 500.
    const int nThreshold = CConfig::Instance().GetInt(L"VeltaShell", L"CacheThreshold", kDefaultThreshold);
    CString strMessage;
    // The value travels as a variable argument, so its type has to stay the one that the resource
    // string's format expects.
    strMessage.Format(LoadResString(IDS_CACHE_REMIND), static_cast<long>(nThreshold));
    m_Message.SetWindowText(strMessage);

    CenterWindow(GetParent());
    ForceForegroundWindow(m_hWnd);
    ShowWindow(SW_SHOWNORMAL);
    return TRUE;
}

LRESULT CCacheFullRemindDlg::OnClear(WORD, WORD, HWND, BOOL&)
{
    MaintenanceHost().OpenClearCache();
    return 0;
}

LRESULT CCacheFullRemindDlg::OnSettingsLink(int, LPNMHDR, BOOL&)
{
    MaintenanceHost().OpenNotifySetting(0);
    return 0;
}

LRESULT CCacheFullRemindDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    // The window is modeless, so it is ended with DestroyWindow; EndDialog is meant for modal
    // dialogs only.
    DestroyWindow();
    return 0;
}

LRESULT CCacheFullRemindDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    DestroyWindow();
    return 0;
}

LRESULT CCacheFullRemindDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_Background.Empty();
    m_fontScaler.Detach();
    // Leaving the message unhandled lets the chained map and the default processing see WM_DESTROY
    // as well.
    bHandled = FALSE;
    return 0;
}

void CCacheFullRemindDlg::DoPaint(WTL::CDCHandle dc)
{
    PaintTextureBand(m_hWnd, dc, m_Background, kBackgroundHeight);
}
