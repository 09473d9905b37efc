/*
 * Creates folders under an access list built from the current user's SID. CreateSecuredDirectory
 * asks GetSecuredDirectorySddl for the text form, turns it into a security descriptor and passes
 * that to the shell, which makes the missing levels.
 */
#include "common/securedir.h"

#include "errorcheck/errorcheck.h"

#include <atlpath.h>
#include <sddl.h>
#include <shlobj.h>

#include <memory>
#include <vector>

namespace {

// Frees a descriptor that the SDDL conversion allocated with LocalAlloc, on each way out of the
// function.
struct LocalFreer {
    void operator()(void* p) const { ::LocalFree(p); }
};

CString CurrentUserSid()
{
    CString strSid;
    HANDLE hToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &hToken))
        return strSid;
    DWORD cbNeeded = 0;
    ::GetTokenInformation(hToken, TokenUser, nullptr, 0, &cbNeeded);
    // The first call only reports the size needed. The SID read below points into this buffer, so
    // the buffer must outlive the conversion to text.
    std::vector<BYTE> buffer(cbNeeded);
    LPWSTR szSid = nullptr;
    if (cbNeeded && ::GetTokenInformation(hToken, TokenUser, buffer.data(), cbNeeded, &cbNeeded) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &szSid)) {
        strSid = szSid;
        ::LocalFree(szSid);
    }
    ::CloseHandle(hToken);
    return strSid;
}

}  // namespace

CString GetSecuredDirectorySddl()
{
    CString strSid = CurrentUserSid();
    if (strSid.IsEmpty())
        return CString();
    CString strSddl;
    strSddl.Format(L"D:P(A;OICI;GA;;;%s)(A;OICI;GA;;;SY)(A;OICI;GA;;;BA)", strSid.GetString());
    return strSddl;
}

HRESULT CreateSecuredDirectory(LPCWSTR szPath)
{
    HRESULT hr = S_OK;
    int nRet = 0;
    PSECURITY_DESCRIPTOR pSd = nullptr;
    std::unique_ptr<void, LocalFreer> sdOwner;
    SECURITY_ATTRIBUTES sa = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    CString strSddl;
    // PathIsRoot takes "D:\" for a root but not "D:", hence the backslash is added first.
    CPath path(szPath ? szPath : L"");
    path.AddBackslash();
    if (path.IsRoot())
        goto Exit0;
    strSddl = GetSecuredDirectorySddl();
    if (!strSddl.IsEmpty() &&
        ::ConvertStringSecurityDescriptorToSecurityDescriptorW(strSddl, SDDL_REVISION_1, &pSd, nullptr)) {
        sdOwner.reset(pSd);
        sa.lpSecurityDescriptor = pSd;
    }
    nRet = ::SHCreateDirectoryExW(nullptr, path, &sa);
    // The shell call also returns an error code for a folder that already exists, so success is
    // judged by whether the folder is there; nRet is only logged.
    ERROR_CHECK_BOOLEX_FMT(path.IsDirectory(), E_FAIL, L"szFilePath = %s, errorcode = %d", szPath ? szPath : L"",
                           nRet);
Exit0:
    return hr;
}

