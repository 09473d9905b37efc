// The web-mail login page of a mail domain (the text after the at sign of an address), so that
// the program can open the user's mailbox. Domains are compared without regard to case. The table
// never changes after it is built, so it may be read from any thread.
#pragma once

#include "zorna/nocasestring.h"

#include <atlstr.h>

#include <map>

class MailLoginUrlMap {
public:
    MailLoginUrlMap();

    // The domain's login page; "http://www." and the domain for a domain the table lacks; "Error"
    // (logged as an assertion) for a null domain.
    CString GetUrl(LPCWSTR szDomain) const;

private:
    std::map<CNoCaseString, CString> m_map;
};

// MailLoginUrlMap::GetUrl on the program's one table.
CString GetMailLoginUrl(LPCWSTR szDomain);
