// COptPageTrans: the option sheet's transfer page: how many files move at the same time and the
// upload and download speed limits. The page shows KB/s and stores bytes per second in the
// settings file, where the engine reads them at its next start. User-interface thread only.
#pragma once

#include "dlg/optiondlg/optpagecommon.h"

#include <atldlgs.h>
#include <atlwin.h>

#include <windows.h>

class COptPageTrans : public WTL::CPropertyPageImpl<COptPageTrans>,
                      public WTL::CWinDataExchange<COptPageTrans>,
                      public COptPageCommon {
public:
    enum { IDD = 516 };
    enum Control { kCount = 1247, kNoLimit = 1153, kUpload = 1151, kDownload = 1152, kCountInUse = 1115 };
    // The largest limit whose value in bytes per second fits the stored 32-bit number.
    static constexpr int kMaxSpeedKB = 0x7FFFFFFF / 1024;  // 2,097,151
    static constexpr int kMinCount = 1;
    static constexpr int kMaxCount = 10;

    COptPageTrans();

    int OnApply();

    BEGIN_MSG_MAP(COptPageTrans)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        COMMAND_ID_HANDLER(kNoLimit, OnNoLimit)
        CHAIN_MSG_MAP(WTL::CPropertyPageImpl<COptPageTrans>)
    END_MSG_MAP()

private:
    BOOL Exchange(BOOL bSave);
    void EnableSpeeds();
    int Refuse(UINT nText, int nFocus);

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNoLimit(WORD, WORD, HWND, BOOL&);

    int m_nUploadKB = 1024;
    int m_nDownloadKB = 1024;
    int m_nNoLimit = 1;
    int m_nCountInUse = 1;
    int m_nCount = 0;
};
