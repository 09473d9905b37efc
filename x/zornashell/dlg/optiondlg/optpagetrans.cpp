/*
 * Carries the transfer settings between CConfig, the page's members and its controls. OnInitDialog
 * fills the members from the settings and Exchange(FALSE) shows them; OnApply reads the controls
 * back, checks the values and writes the settings only when all checks have passed. A refused
 * value goes through Refuse, which shows the reason, moves the focus and keeps the sheet on this
 * page. EnableSpeeds works from m_nNoLimit, so that member must be up to date before the call.
 */
#include "dlg/optiondlg/optpagetrans.h"

#include "mainwndhlp.h"
#include "zorna/config.h"

namespace {

constexpr UINT IDS_BAD_COUNT = 853;
constexpr UINT IDS_BAD_SPEED = 230;
constexpr UINT IDS_SPEED_TOO_HIGH = 10162;
const wchar_t kSection[] = L"Velta";
const wchar_t kDebugSection[] = L"Debug";
const wchar_t kLimitEnableValue[] = L"SpeedLimitEnable";
const wchar_t kUploadValue[] = L"UploadSpeed";
const wchar_t kDownloadValue[] = L"DownloadSpeed";
const wchar_t kCountValue[] = L"TreadCounts";
constexpr int kDefaultSpeed = 10485760;  // bytes per second (10,240 KB/s)
constexpr int kNoDebugSpeed = -1;

// Bytes per second as the page shows them: the "Debug" value when one is set, else the stored one.
int LoadSpeedKB(LPCWSTR szKey)
{
    CConfig& config = CConfig::Instance();
    int nBytes = config.GetInt(kDebugSection, szKey, kNoDebugSpeed);
    if (nBytes == kNoDebugSpeed)
        nBytes = config.GetInt(kSection, szKey, kDefaultSpeed);
    // The shift divides by 1024: the default of 10485760 bytes is shown as 10240.
    return nBytes >> 10;
}

}  // namespace

COptPageTrans::COptPageTrans() : CPropertyPageImpl(L"伝送") {}

BOOL COptPageTrans::Exchange(BOOL bSave)
{
    return DDX_Check(kNoLimit, m_nNoLimit, bSave) && DDX_Check(kCountInUse, m_nCountInUse, bSave) &&
           DDX_Int(kUpload, m_nUploadKB, bSave) && DDX_Int(kDownload, m_nDownloadKB, bSave) &&
           DDX_Int(kCount, m_nCount, bSave);
}

void COptPageTrans::EnableSpeeds()
{
    GetDlgItem(kUpload).EnableWindow(m_nNoLimit == 0);
    GetDlgItem(kDownload).EnableWindow(m_nNoLimit == 0);
}

LRESULT COptPageTrans::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    CConfig& config = CConfig::Instance();
    // The setting says that limits are on while the box says that there are none, so the value is
    // turned round here and again in OnApply.
    m_nNoLimit = config.GetInt(kSection, kLimitEnableValue, 0) == 0 ? 1 : 0;
    m_nUploadKB = LoadSpeedKB(kUploadValue);
    m_nDownloadKB = LoadSpeedKB(kDownloadValue);
    m_nCount = config.GetInt(kSection, kCountValue, IsMultiProcessor() ? 5 : 3);
    EnableSpeeds();
    GetDlgItem(kCount).EnableWindow(m_nCountInUse != 0);
    Exchange(FALSE);
    return TRUE;
}

LRESULT COptPageTrans::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_fontScaler.Detach();
    bHandled = FALSE;
    return 0;
}

LRESULT COptPageTrans::OnNoLimit(WORD, WORD, HWND, BOOL&)
{
    Exchange(TRUE);
    EnableSpeeds();
    return 0;
}

int COptPageTrans::Refuse(UINT nText, int nFocus)
{
    Message(m_hWnd, LoadText(nText), MB_OK | kWarning);
    GetDlgItem(nFocus).SetFocus();
    return PSNRET_INVALID_NOCHANGEPAGE;
}

int COptPageTrans::OnApply()
{
    Exchange(TRUE);
    // The count is checked only while its box is ticked.
    if (m_nCountInUse != 0 && (m_nCount < kMinCount || m_nCount > kMaxCount))
        return Refuse(IDS_BAD_COUNT, kCount);
    if (m_nNoLimit == 0) {
        if (m_nUploadKB < 1 || m_nDownloadKB < 1)
            return Refuse(IDS_BAD_SPEED, kUpload);
    }
    // Above this the limit in bytes per second no longer fits and would be stored negative.
    if (m_nUploadKB > kMaxSpeedKB || m_nUploadKB < -kMaxSpeedKB)
        return Refuse(IDS_SPEED_TOO_HIGH, kUpload);
    if (m_nDownloadKB > kMaxSpeedKB || m_nDownloadKB < -kMaxSpeedKB)
        return Refuse(IDS_SPEED_TOO_HIGH, kDownload);

    Exchange(TRUE);
    CConfig& config = CConfig::Instance();
    // The range check above keeps the product in an int: 2,097,151 * 1024 is 2,147,482,624.
    config.SetInt(kSection, kUploadValue, m_nUploadKB * 1024);
    config.SetInt(kSection, kDownloadValue, m_nDownloadKB * 1024);
    config.SetInt(kSection, kLimitEnableValue, m_nNoLimit == 0 ? 1 : 0);
    config.SetInt(kSection, kCountValue, m_nCount);
    return PSNRET_NOERROR;
}
