/*
 * Finds the web page where the user of a mail domain can log in. A static table fills one map on
 * the first call, and GetMailLoginUrl asks that map; a domain it lacks gets an address built from
 * the domain itself.
 */
#include "zorna/mailloginurlmap.h"

#include "errorcheck/errorcheck.h"

namespace {

struct MailLoginEntry {
    const wchar_t* domain;
    const wchar_t* url;
};

// Deployment data: the providers' public login pages. The maker's own company mail lies under a
// reserved example domain until the deployment names the real one.
const wchar_t kQqMailLogin[] = L"https://mail.qq.com/";
const wchar_t kLiveMailLogin[] = L"http://login.live.com/";
const MailLoginEntry kMailLogins[] = {
    {L"sina.com", L"http://mail.sina.com.cn/"},
    {L"sina.cn", L"http://mail.sina.cn/"},
    {L"163.com", L"http://mail.163.com/"},
    {L"vip.163.com", L"http://vip.163.com/"},
    {L"126.com", L"http://www.126.com/"},
    {L"brenmoor.example", L"https://mail.brenmoor.example/"},
    {L"gmail.com", L"https://mail.google.com/"},
    {L"sohu.com", L"http://mail.sohu.com/"},
    {L"live.com", kLiveMailLogin},
    {L"hotmail.com", kLiveMailLogin},
    {L"qq.com", kQqMailLogin},
    {L"qq.com", kQqMailLogin},
    {L"vip.qq.com", kQqMailLogin},
    {L"foxmail.com", kQqMailLogin},
    {L"139.com", L"http://mail.10086.cn/"},
    {L"yeah.net", L"http://www.yeah.net/"},
};

const wchar_t kUnknownDomainFormat[] = L"http://www.%s";
const wchar_t kNoDomain[] = L"Error";

const MailLoginUrlMap& ProgramMailLogins()
{
    static const MailLoginUrlMap s_map;
    return s_map;
}

}  // namespace

MailLoginUrlMap::MailLoginUrlMap()
{
    for (const MailLoginEntry& entry : kMailLogins)
        m_map[entry.domain] = entry.url;
}

CString MailLoginUrlMap::GetUrl(LPCWSTR szDomain) const
{
    if (!szDomain) {
        ASSERT(false);
        return kNoDomain;
    }
    // The whole domain must match, apart from case. "vip.163.com" has its own row for that reason,
    // and a subdomain without a row falls through to the built address.
    const auto found = m_map.find(szDomain);
    if (found != m_map.end())
        return found->second;
    CString url;
    // The domain is inserted as given, without a check, so the result is a guess and the page may
    // not exist.
    url.Format(kUnknownDomainFormat, szDomain);
    return url;
}

CString GetMailLoginUrl(LPCWSTR szDomain)
{
    return ProgramMailLogins().GetUrl(szDomain);
}
