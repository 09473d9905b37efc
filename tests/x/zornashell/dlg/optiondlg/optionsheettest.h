// The option sheet run modally against the engine stand-in, with the user's registry key and the
// settings file of the test's own: a script runs inside the sheet's modal loop once its window
// exists, answers the pages' messages through the sink and closes the sheet.
#pragma once

#include "dlg/optiondlg/optionsheet.h"

#include "enginesession.h"
#include "modalrun.h"
#include "skingui/gdiplusstartup.h"
#include "support/testsupport.h"
#include "zorna/config.h"
#include "zorna/zorna_hlp.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class OptionSheetTest : public ::testing::Test {
protected:
    struct ShownMessage {
        std::wstring text;
        UINT uStyle;
    };

    void SetUp() override { CConfig::Instance().SetRootPath(m_config.Path().c_str()); }
    void TearDown() override
    {
        m_sheet.reset();
        CConfig::Instance().SetRootPath(L"");
    }

    // A bound engine (logged in unless told otherwise) and a sheet over it.
    void Start(const std::string& replies = "", bool bLoggedIn = true)
    {
        // One engine at a time: the stand-in's files belong to the session.
        m_sheet.reset();
        m_session.reset();
        m_session.reset(new EngineSession(std::string(R"({"account": {"userName": "demo@example.com", "userId": "10001",)") +
                                          R"( "loggedIn": )" + (bLoggedIn ? "true" : "false") + m_accountExtra +
                                          R"(}, "replies": {)" + replies + "}}"));
        ASSERT_EQ(S_OK, m_session->Bind());
        m_sheet.reset(new COptionSheet(m_session->Gateway()));
        m_sheet->SetMessageSink([this](HWND, LPCWSTR szText, UINT uStyle) {
            m_messages.push_back({szText, uStyle});
            return m_nAnswer;
        });
    }

    // Runs the sheet in the mode at the page; after the script, the sheet is closed with OK when
    // it is still open (and with Cancel when OK was refused).
    INT_PTR Run(int nMode, int nPage, std::function<void(COptionSheet&)> script)
    {
        COptionSheet& sheet = *m_sheet;
        m_bAccepted = false;
        sheet.SetPageMode(nMode);
        sheet.SetTitle(L"設定");
        modalrun::detail::Script() = [this, &sheet, script] {
            EXPECT_TRUE(sheet.IsWindow());
            uitest::PumpMessages();
            if (script)
                script(sheet);
            if (sheet.IsWindow() && !m_bAccepted && !PressOk())
                sheet.SendMessage(PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        };
        const UINT_PTR idTimer = ::SetTimer(nullptr, 0, 20, modalrun::detail::OnTimer);
        const INT_PTR nResult = sheet.Run(nullptr, nPage);
        ::KillTimer(nullptr, idTimer);
        modalrun::detail::Script() = nullptr;
        return nResult;
    }

    // Presses OK: false when a page refused it (every refusal says why in a message).
    bool PressOk()
    {
        const size_t nBefore = m_messages.size();
        m_sheet->SendMessage(PSM_PRESSBUTTON, PSBTN_OK, 0);
        m_bAccepted = m_messages.size() == nBefore;
        return m_bAccepted;
    }
    static HWND CurrentPage(COptionSheet& sheet)
    {
        return reinterpret_cast<HWND>(sheet.SendMessage(PSM_GETCURRENTPAGEHWND, 0, 0));
    }
    static void SelectPage(COptionSheet& sheet, int nIndex)
    {
        sheet.SendMessage(WM_COMMAND, MAKEWPARAM(COptionSheet::kFirstButtonId + nIndex, BN_CLICKED),
                          reinterpret_cast<LPARAM>(sheet.GetSideButton(nIndex)));
    }
    static std::wstring Text(HWND hWnd)
    {
        wchar_t sz[512] = {};
        ::GetWindowTextW(hWnd, sz, 512);
        return sz;
    }
    static std::wstring ItemText(HWND hDlg, int nId) { return Text(::GetDlgItem(hDlg, nId)); }
    static void SetItemText(HWND hDlg, int nId, const std::wstring& text) { ::SetDlgItemTextW(hDlg, nId, text.c_str()); }
    static void Click(HWND hDlg, int nId)
    {
        ::SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, nId)));
    }
    static void SetCheck(HWND hDlg, int nId, bool bTicked)
    {
        ::CheckDlgButton(hDlg, nId, bTicked ? BST_CHECKED : BST_UNCHECKED);
        Click(hDlg, nId);
    }

    // The settings file's value, or "<missing>".
    std::wstring Ini(LPCWSTR szSection, LPCWSTR szKey) const
    {
        wchar_t sz[64] = {};
        ::GetPrivateProfileStringW(szSection, szKey, L"<missing>", sz, 64, (m_config.Path() + L"velta.ini").c_str());
        return sz;
    }
    void WriteIni(LPCWSTR szSection, LPCWSTR szKey, LPCWSTR szValue) const
    {
        ::WritePrivateProfileStringW(szSection, szKey, szValue, (m_config.Path() + L"velta.ini").c_str());
    }
    std::vector<std::wstring> Texts() const
    {
        std::vector<std::wstring> texts;
        for (const ShownMessage& message : m_messages)
            texts.push_back(message.text);
        return texts;
    }

    CGdiPlusStartup m_gdiplus;
    testsupport::UserKeyOverride m_userKey;
    testsupport::TempFolder m_config;
    std::unique_ptr<EngineSession> m_session;
    std::unique_ptr<COptionSheet> m_sheet;
    std::vector<ShownMessage> m_messages;
    std::string m_accountExtra;  // more fields of the engine's account, each after a comma
    int m_nAnswer = IDOK;
    bool m_bAccepted = false;
};
