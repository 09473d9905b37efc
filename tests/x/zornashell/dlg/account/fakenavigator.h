// A frame for login pages under test: records what the pages ask of it and hands out the model
// it was given.
#pragma once

#include "dlg/account/loginnavigatorpage.h"

#include <atlstr.h>

#include <string>
#include <vector>

namespace logintest {

class FakeNavigator : public ILoginNavigator {
public:
    explicit FakeNavigator(CLoginModel* pModel = nullptr) : m_pModel(pModel) {}

    void GoTo(int nPageId) override { pages.push_back(nPageId); }
    void Close(int nResult) override { closes.push_back(nResult); }
    void OnLoginSucceeded() override { ++succeeded; }
    void SetErrorText(LPCWSTR szText) override { errorText = szText; }
    void SetLinkText(LPCWSTR szText) override { linkText = szText; }
    CLoginModel* GetModel() override { return m_pModel; }
    CLoginModel* GetLoginModel() override { return m_pModel; }
    HRESULT MountVirtualDisk(LPCWSTR szPassword, int nNextPage, int nPasswordPage) override
    {
        mounts.push_back({szPassword, nNextPage, nPasswordPage});
        return S_OK;
    }

    struct Mount {
        CString password;
        int nextPage, passwordPage;
    };
    std::vector<int> pages;
    std::vector<int> closes;
    std::vector<Mount> mounts;
    int succeeded = 0;
    CString errorText, linkText;

private:
    CLoginModel* m_pModel;
};

}  // namespace logintest
