// While an XpLinks lives, the folder-identity check takes the way of a system that cannot name a
// folder's final path (Windows XP) and resolves links by their reparse data. The test machine
// makes its links in another way (FolderLink), so the reparse data of each link the test names is
// given here as Windows gives it; any other path is read from the system.
#pragma once

#include "common/folderidentity.h"

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class XpLinks {
public:
    XpLinks() : m_links(std::make_shared<Links>())
    {
        FolderLinkQueries queries = SystemFolderLinkQueries();
        queries.pfnFinalPath = nullptr;
        const std::shared_ptr<Links> links = m_links;
        const auto fnSystem = queries.fnReadReparsePoint;
        queries.fnReadReparsePoint = [links, fnSystem](LPCWSTR szPath, std::vector<BYTE>* pData) -> HRESULT {
            const auto it = links->find(Key(szPath));
            if (it == links->end())
                return fnSystem(szPath, pData);
            *pData = it->second.data;
            return it->second.hr;
        };
        SetFolderLinkQueries(queries);
    }
    ~XpLinks() { SetFolderLinkQueries(SystemFolderLinkQueries()); }
    XpLinks(const XpLinks&) = delete;
    XpLinks& operator=(const XpLinks&) = delete;

    // The reparse data of the link at szLink (or the failure reading it gives).
    void Set(const std::wstring& link, std::vector<BYTE> data, HRESULT hr = S_OK) { (*m_links)[Key(link)] = {std::move(data), hr}; }

private:
    struct Answer {
        std::vector<BYTE> data;
        HRESULT hr;
    };
    typedef std::map<std::wstring, Answer> Links;

    static std::wstring Key(std::wstring path)
    {
        while (path.size() > 3 && path.back() == L'\\')
            path.pop_back();
        for (wchar_t& c : path)
            c = static_cast<wchar_t>(towlower(c));
        return path;
    }

    std::shared_ptr<Links> m_links;
};

}  // namespace testsupport
