// zornatool.dll stand-in: photo albums. An album is a folder that directly holds pictures (.jpg,
// .jpeg, .png, .bmp, .gif). The search walks the folders of the scenario and the copy writes into
// the target folder; both run on a thread of their own and report to the program's handlers.
//   "tool": {"photoRoots": ["C:\\Users\\me\\Pictures"], "diskFullAfter": 3}
// photoRoots: where AppendFolders(1) makes the search look (default: none). diskFullAfter: the
// copy finds the disk full when it starts file N + 1 (counted over the whole copy; default: never).
// generatedAlbums: {"root": "C:\\Pictures", "count": 10000, "pictures": ["C:\\p.jpg"]}: after the
// photo roots the search also reports that many albums root\album00001, ... that exist only in
// the scenario, each holding the pictures named (real files, so that thumbnails and copies can
// read them), created one minute apart with the newest album reported in the middle of the run;
// a large account without thousands of folders on disk.
// searchHoldEvent: the name of an event (made by the test) that a search waits for before it walks,
// until it is stopped, for 30 s at most ("IFolderSearcher::Held" in the call log when it begins to
// wait), so that a test can look at the program while a search runs. Release is logged too.
// Albums inside an excluded folder are reported as backed up, and an album outside whose folder
// name is among them is not reported again. A copy never replaces a file: a name already taken in
// the target gets " (2)", " (3)", ... before its extension; each file is written under a temporary
// name and renamed when complete, so a failed copy leaves nothing that looks complete. Each album
// copied is reported with the record it was handed (its source path), by which the program finds
// it among the albums it offered.
#include "zornahelper/zornatool.h"

#include "calllog.h"
#include "scenariofile.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <vector>

struct CFolder::Data {
    std::wstring strPath;
    std::vector<CSampleFileInfo> files;
    unsigned long long ullSize = 0;
    __time64_t tmCreate = 0;
};

namespace {

constexpr const wchar_t* kPictureExtensions[] = {L".jpg", L".jpeg", L".png", L".bmp", L".gif"};
constexpr const wchar_t kPartSuffix[] = L".part";
constexpr DWORD kHoldLimitMs = 30000;
constexpr DWORD kHoldSliceMs = 10;  // how often a held search looks whether it was stopped

void LogPhotoCall(const char* name, Json::Value args = Json::Value(Json::arrayValue))
{
    Json::Value record(Json::objectValue);
    record["kind"] = "tool";
    record["name"] = name;
    record["args"] = std::move(args);
    outside::WriteCallLog(record);
}

Json::Value PathArg(LPCWSTR szPath)
{
    Json::Value args(Json::arrayValue);
    args.append(outside::Utf8(szPath != nullptr ? szPath : L""));
    return args;
}

std::wstring Lower(std::wstring str)
{
    for (wchar_t& ch : str)
        ch = static_cast<wchar_t>(::towlower(ch));
    return str;
}

std::wstring WithoutTrailingSlash(std::wstring str)
{
    while (str.size() > 3 && (str.back() == L'\\' || str.back() == L'/'))
        str.pop_back();
    return str;
}

std::wstring Join(const std::wstring& strFolder, const std::wstring& strName)
{
    if (!strFolder.empty() && strFolder.back() == L'\\')
        return strFolder + strName;
    return strFolder + L"\\" + strName;
}

std::wstring LeafName(const std::wstring& strPath)
{
    const size_t nSlash = strPath.find_last_of(L"\\/");
    return nSlash == std::wstring::npos ? strPath : strPath.substr(nSlash + 1);
}

// path lies in folder, or is it.
bool IsUnder(const std::wstring& strPath, const std::wstring& strFolder)
{
    const std::wstring path = Lower(WithoutTrailingSlash(strPath));
    const std::wstring folder = Lower(WithoutTrailingSlash(strFolder));
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == L'\\' || folder.back() == L'\\';
}

bool IsPicture(const std::wstring& strName)
{
    const size_t nDot = strName.find_last_of(L'.');
    if (nDot == std::wstring::npos)
        return false;
    const std::wstring ext = Lower(strName.substr(nDot));
    return std::find_if(std::begin(kPictureExtensions), std::end(kPictureExtensions),
                        [&](const wchar_t* sz) { return ext == sz; }) != std::end(kPictureExtensions);
}

__time64_t TimeOf(const FILETIME& ft)
{
    ULARGE_INTEGER value;
    value.LowPart = ft.dwLowDateTime;
    value.HighPart = ft.dwHighDateTime;
    constexpr unsigned long long kEpochDifference = 116444736000000000ULL;  // 1601 to 1970 in 100 ns
    return value.QuadPart < kEpochDifference ? 0 : static_cast<__time64_t>((value.QuadPart - kEpochDifference) / 10000000ULL);
}

// Reads a folder: its pictures (by name) and sub-folders. False when it cannot be listed.
bool ReadFolder(const std::wstring& strPath, CFolder::Data* pAlbum, std::vector<std::wstring>* pSubFolders)
{
    WIN32_FIND_DATAW data = {};
    const HANDLE hFind = ::FindFirstFileW(Join(strPath, L"*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return false;
    std::vector<std::pair<std::wstring, unsigned long long>> pictures;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            pSubFolders->push_back(Join(strPath, name));
        else if (IsPicture(name))
            pictures.emplace_back(name, (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    } while (::FindNextFileW(hFind, &data));
    ::FindClose(hFind);
    std::sort(pictures.begin(), pictures.end());
    std::sort(pSubFolders->begin(), pSubFolders->end());
    pAlbum->strPath = strPath;
    pAlbum->files.clear();
    pAlbum->ullSize = 0;
    for (const auto& picture : pictures) {
        const std::wstring full = Join(strPath, picture.first);
        if (full.size() >= MAX_PATH)
            continue;
        CSampleFileInfo info = {};
        wcscpy(info.szPath, full.c_str());
        pAlbum->files.push_back(info);
        pAlbum->ullSize += picture.second;
    }
    WIN32_FILE_ATTRIBUTE_DATA attributes = {};
    pAlbum->tmCreate = ::GetFileAttributesExW(strPath.c_str(), GetFileExInfoStandard, &attributes)
                           ? TimeOf(attributes.ftCreationTime)
                           : 0;
    return true;
}

// Sent messages reach this thread while it waits, so that a worker blocked in a SendMessage to
// one of its windows can finish.
DWORD WaitDispatchingSent(HANDLE hThread, DWORD dwTimeout)
{
    const DWORD dwStart = ::GetTickCount();
    for (;;) {
        DWORD dwLeft = INFINITE;
        if (dwTimeout != INFINITE) {
            const DWORD dwSpent = ::GetTickCount() - dwStart;
            dwLeft = dwSpent >= dwTimeout ? 0 : dwTimeout - dwSpent;
        }
        const DWORD dwResult = ::MsgWaitForMultipleObjects(1, &hThread, FALSE, dwLeft, QS_SENDMESSAGE);
        if (dwResult != WAIT_OBJECT_0 + 1)
            return dwResult == WAIT_OBJECT_0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// The one worker thread of a searcher or a copy.
class CWorker {
public:
    ~CWorker() { Join(); }
    bool Run(std::function<void()> work)
    {
        if (IsRunning())
            return false;
        Join();
        m_work = std::move(work);
        m_bStop = false;
        m_bRunning = true;
        m_hThread = ::CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
        if (m_hThread == nullptr)
            m_bRunning = false;
        return m_hThread != nullptr;
    }
    void Stop() { m_bStop = true; }
    bool Stopping() const { return m_bStop; }
    bool IsRunning() const { return m_bRunning; }
    DWORD Wait(DWORD dwTimeout)
    {
        if (m_hThread == nullptr)
            return WAIT_OBJECT_0;
        const DWORD dwResult = WaitDispatchingSent(m_hThread, dwTimeout);
        if (dwResult == WAIT_OBJECT_0) {
            ::CloseHandle(m_hThread);
            m_hThread = nullptr;
        }
        return dwResult;
    }
    void Join()
    {
        Stop();
        Wait(INFINITE);
    }

private:
    static DWORD WINAPI ThreadProc(LPVOID pParam)
    {
        auto* pThis = static_cast<CWorker*>(pParam);
        pThis->m_work();
        pThis->m_bRunning = false;
        return 0;
    }

    std::function<void()> m_work;
    HANDLE m_hThread = nullptr;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bRunning{false};
};

class CFolderSearcherImpl final : public IFolderSearcher {
public:
    ~CFolderSearcherImpl() { m_worker.Join(); }

    ISearchHandler* SetHandler(ISearchHandler* pHandler) override
    {
        ISearchHandler* pOld = m_pHandler;
        m_pHandler = pHandler;
        return pOld;
    }
    int Start(int nMode) override
    {
        LogPhotoCall("IFolderSearcher::Start", Json::Value(Json::arrayValue).append(nMode));
        return m_worker.Run([this]() { Search(); }) ? 0 : 1;
    }
    void Stop() override
    {
        LogPhotoCall("IFolderSearcher::Stop");
        m_worker.Stop();
    }
    bool IsRunning() override { return m_worker.IsRunning(); }
    DWORD Wait(DWORD dwTimeout) override { return m_worker.Wait(dwTimeout); }
    void SetOption(int, int) override {}
    void SetFilter(std::shared_ptr<CFileFilter> pFilter) override { m_pFilter = std::move(pFilter); }
    void AddExcludeFolder(LPCWSTR szPath) override
    {
        LogPhotoCall("IFolderSearcher::AddExcludeFolder", PathArg(szPath));
        if (szPath != nullptr && *szPath != 0)
            m_excluded.push_back(szPath);
    }
    void AppendRoots()
    {
        const Json::Value roots = outside::ScenarioMember("tool")["photoRoots"];
        if (roots.isArray()) {
            for (const Json::Value& root : roots)
                m_roots.push_back(outside::Wide(outside::AsText(root)));
        }
    }

private:
    void Search()
    {
        m_pHandler->OnBegin(0);
        HoldWhileAsked();
        // The albums already backed up: those in the excluded folders.
        std::set<std::wstring> backedUp;
        for (const std::wstring& strFolder : m_excluded)
            Walk(strFolder, false, [&](CFolder& album) {
                backedUp.insert(Lower(LeafName(album.GetPath())));
                m_pHandler->OnFolderFound(&album, true);
            });
        int nFound = 0;
        for (const std::wstring& strRoot : m_roots)
            Walk(strRoot, true, [&](CFolder& album) {
                if (IsExcluded(album.GetPath()) || backedUp.count(Lower(LeafName(album.GetPath()))) != 0)
                    return;
                m_pHandler->OnFolderFound(&album, false);
                m_pHandler->OnProgress(++nFound, 0);
            });
        ReportGenerated(nFound);
        m_pHandler->OnEnd(m_worker.Stopping() ? 1 : 0);
    }
    void ReportGenerated(int& nFound)
    {
        const Json::Value generated = outside::ScenarioMember("tool")["generatedAlbums"];
        if (!generated.isObject())
            return;
        const std::wstring strRoot = outside::Wide(outside::AsText(generated["root"]));
        const int nCount = outside::IntOf(generated, "count", 0);
        CFolder album;
        for (const Json::Value& picture : generated["pictures"]) {
            const std::wstring strPicture = outside::Wide(outside::AsText(picture));
            WIN32_FILE_ATTRIBUTE_DATA attributes = {};
            if (strPicture.size() >= MAX_PATH ||
                !::GetFileAttributesExW(strPicture.c_str(), GetFileExInfoStandard, &attributes))
                continue;
            CSampleFileInfo info = {};
            wcscpy(info.szPath, strPicture.c_str());
            album.m_pData->files.push_back(info);
            album.m_pData->ullSize += (static_cast<unsigned long long>(attributes.nFileSizeHigh) << 32) |
                                      attributes.nFileSizeLow;
        }
        constexpr __time64_t kFirstCreated = 1700000000;  // November 2023
        for (int i = 1; i <= nCount && !m_worker.Stopping(); ++i) {
            wchar_t szName[32];
            swprintf(szName, 32, L"album%05d", i);
            album.m_pData->strPath = Join(strRoot, szName);
            // Older and newer albums alternate around the middle of the run.
            const int nOrder = i % 2 == 0 ? nCount / 2 + i / 2 : nCount / 2 - i / 2;
            album.m_pData->tmCreate = kFirstCreated + 60 * static_cast<__time64_t>(nOrder);
            m_pHandler->OnFolderFound(&album, false);
            m_pHandler->OnProgress(++nFound, 0);
        }
    }
    void HoldWhileAsked()
    {
        const std::wstring name = outside::Wide(outside::AsText(outside::ScenarioMember("tool")["searchHoldEvent"]));
        const HANDLE hEvent = name.empty() ? nullptr : ::OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
        if (hEvent == nullptr)
            return;
        LogPhotoCall("IFolderSearcher::Held");
        const DWORD dwStart = ::GetTickCount();
        while (!m_worker.Stopping() && ::GetTickCount() - dwStart < kHoldLimitMs &&
               ::WaitForSingleObject(hEvent, kHoldSliceMs) == WAIT_TIMEOUT) {
        }
        ::CloseHandle(hEvent);
    }
    bool IsExcluded(const std::wstring& strPath) const
    {
        return std::any_of(m_excluded.begin(), m_excluded.end(),
                           [&](const std::wstring& strFolder) { return IsUnder(strPath, strFolder); });
    }
    // Every album in and under the folder; with bFiltered, the filter leaves folders out.
    template <class F>
    void Walk(const std::wstring& strFolder, bool bFiltered, F onAlbum)
    {
        if (m_worker.Stopping())
            return;
        WIN32_FILE_ATTRIBUTE_DATA attributes = {};
        if (bFiltered && m_pFilter && ::GetFileAttributesExW(strFolder.c_str(), GetFileExInfoStandard, &attributes)) {
            const CFileInfo info = {attributes.dwFileAttributes, 0};
            if (m_pFilter->Filter(strFolder.c_str(), info))
                return;
        }
        CFolder album;
        std::vector<std::wstring> subFolders;
        if (!ReadFolder(strFolder, album.m_pData, &subFolders))
            return;
        if (album.GetFileCount() > 0)
            onAlbum(album);
        for (const std::wstring& strSub : subFolders)
            Walk(strSub, bFiltered, onAlbum);
    }

    CWorker m_worker;
    ISearchHandler* m_pHandler = nullptr;
    std::shared_ptr<CFileFilter> m_pFilter;
    std::vector<std::wstring> m_roots;
    std::vector<std::wstring> m_excluded;
};

class CReplicatorImpl final : public IReplicator {
public:
    ~CReplicatorImpl() { m_worker.Join(); }

    void SetTarget(LPCWSTR szPath) override
    {
        LogPhotoCall("IReplicator::SetTarget", PathArg(szPath));
        m_strTarget = szPath != nullptr ? szPath : L"";
    }
    IReplicatorHandler* SetHandler(IReplicatorHandler* pHandler) override
    {
        IReplicatorHandler* pOld = m_pHandler;
        m_pHandler = pHandler;
        return pOld;
    }
    void AddFolder(const CFolder* pFolder) override
    {
        if (pFolder == nullptr)
            return;
        LogPhotoCall("IReplicator::AddFolder", PathArg(pFolder->GetPath()));
        m_albums.push_back(*pFolder);
    }
    int Start(int nMode) override
    {
        LogPhotoCall("IReplicator::Start", Json::Value(Json::arrayValue).append(nMode));
        if (m_strTarget.empty())
            return 1;
        m_nDiskFullAfter = outside::IntOf(outside::ScenarioMember("tool"), "diskFullAfter", -1);
        return m_worker.Run([this]() { Copy(); }) ? 0 : 1;
    }
    void Stop() override
    {
        LogPhotoCall("IReplicator::Stop");
        m_worker.Stop();
    }
    bool IsRunning() override { return m_worker.IsRunning(); }
    DWORD Wait(DWORD dwTimeout) override { return m_worker.Wait(dwTimeout); }
    void SetOption(int, int) override {}
    void AddBackupedFolder(const CFolder* pFolder) override
    {
        if (pFolder != nullptr)
            LogPhotoCall("IReplicator::AddBackupedFolder", PathArg(pFolder->GetPath()));
    }

private:
    void Copy()
    {
        m_pHandler->OnBegin();
        int nTotal = 0;
        for (const CFolder& album : m_albums)
            nTotal += static_cast<int>(album.GetFileCount());
        int nDone = 0;
        int nFolders = 0;
        ::CreateDirectoryW(m_strTarget.c_str(), nullptr);
        for (const CFolder& album : m_albums) {
            const std::wstring strFolder = Join(m_strTarget, LeafName(WithoutTrailingSlash(album.GetPath())));
            ::CreateDirectoryW(strFolder.c_str(), nullptr);
            for (unsigned i = 0; i < album.GetFileCount(); ++i) {
                if (m_worker.Stopping()) {
                    m_pHandler->OnEnd(1, ERROR_CANCELLED);
                    return;
                }
                const DWORD dwError = CopyOne(album.GetFileInfo(i)->szPath, strFolder, nDone);
                if (dwError != ERROR_SUCCESS) {
                    m_pHandler->OnEnd(1, static_cast<int>(dwError));
                    return;
                }
                ++nDone;
                m_pHandler->OnProgress(nDone, nTotal, nTotal == 0 ? 100.0f : nDone * 100.0f / nTotal, nFolders);
            }
            ++nFolders;
            CFolder done(album);
            m_pHandler->OnFolderDone(&done, false);
        }
        m_pHandler->OnFolderDone(nullptr, false);
        m_pHandler->OnEnd(0, ERROR_SUCCESS);
    }

    // Copies one picture into the folder under a name not yet taken there.
    DWORD CopyOne(const std::wstring& strSource, const std::wstring& strFolder, int nIndex)
    {
        const std::wstring name = LeafName(strSource);
        const size_t nDot = name.find_last_of(L'.');
        const std::wstring stem = nDot == std::wstring::npos ? name : name.substr(0, nDot);
        const std::wstring ext = nDot == std::wstring::npos ? L"" : name.substr(nDot);
        const std::wstring strPart = Join(strFolder, name + kPartSuffix);
        const bool bFull = m_nDiskFullAfter >= 0 && nIndex >= m_nDiskFullAfter;
        if (bFull) {
            // A full disk as a real one shows: part of the file written, then the failure.
            const HANDLE hFile = ::CreateFileW(strPart.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                               FILE_ATTRIBUTE_NORMAL, nullptr);
            if (hFile != INVALID_HANDLE_VALUE) {
                DWORD dwWritten = 0;
                ::WriteFile(hFile, "partial", 7, &dwWritten, nullptr);
                ::CloseHandle(hFile);
            }
        } else if (!::CopyFileW(strSource.c_str(), strPart.c_str(), FALSE)) {
            const DWORD dwError = ::GetLastError();
            ::DeleteFileW(strPart.c_str());
            return dwError;
        }
        if (bFull) {
            ::DeleteFileW(strPart.c_str());
            return ERROR_DISK_FULL;
        }
        for (int nNumber = 1;; ++nNumber) {
            const std::wstring strName =
                nNumber == 1 ? name : stem + L" (" + std::to_wstring(nNumber) + L")" + ext;
            if (::MoveFileExW(strPart.c_str(), Join(strFolder, strName).c_str(), 0))
                return ERROR_SUCCESS;
            const DWORD dwError = ::GetLastError();
            if (dwError != ERROR_ALREADY_EXISTS && dwError != ERROR_FILE_EXISTS) {
                ::DeleteFileW(strPart.c_str());
                return dwError;
            }
        }
    }

    CWorker m_worker;
    IReplicatorHandler* m_pHandler = nullptr;
    std::wstring m_strTarget;
    std::vector<CFolder> m_albums;
    int m_nDiskFullAfter = -1;
};

}  // namespace

// ---- CFolder ----

CFolder::CFolder() : m_pData(new Data) {}

CFolder::CFolder(const CFolder& other) : m_pData(new Data(*other.m_pData)) {}

CFolder::~CFolder()
{
    delete m_pData;
}

CFolder& CFolder::operator=(const CFolder& other)
{
    if (this != &other)
        *m_pData = *other.m_pData;
    return *this;
}

LPCWSTR CFolder::GetPath() const
{
    return m_pData->strPath.c_str();
}

unsigned CFolder::GetFileCount() const
{
    return static_cast<unsigned>(m_pData->files.size());
}

unsigned long long CFolder::GetSize() const
{
    return m_pData->ullSize;
}

ATL::CTime CFolder::GetCTime() const
{
    return ATL::CTime(m_pData->tmCreate);
}

const CSampleFileInfo* CFolder::GetFileInfo(unsigned nIndex) const
{
    return nIndex < m_pData->files.size() ? &m_pData->files[nIndex] : nullptr;
}

// ---- CSetFileFilter ----

struct CSetFileFilter::Data {
    std::vector<std::wstring> folders;
};

CSetFileFilter::CSetFileFilter(int) : m_pData(new Data) {}

CSetFileFilter::~CSetFileFilter()
{
    delete m_pData;
}

bool CSetFileFilter::Add(LPCWSTR szPath)
{
    if (szPath == nullptr || *szPath == 0)
        return false;
    m_pData->folders.push_back(szPath);
    return true;
}

bool CSetFileFilter::Filter(LPCWSTR szPath, const CFileInfo&)
{
    return szPath != nullptr && std::any_of(m_pData->folders.begin(), m_pData->folders.end(),
                                            [&](const std::wstring& strFolder) { return IsUnder(szPath, strFolder); });
}

void CSetFileFilter::SetProperties(const std::map<CStringW, CStringW>&) {}

// ---- Handlers' bases ----

ISearchHandler::ISearchHandler() = default;
ISearchHandler::~ISearchHandler() = default;
IReplicatorHandler::IReplicatorHandler() = default;
IReplicatorHandler::~IReplicatorHandler() = default;

// ---- Searcher and copy ----

IFolderSearcher* IFolderSearcher::Create()
{
    return new CFolderSearcherImpl;
}

void IFolderSearcher::Release(IFolderSearcher** ppSearcher)
{
    if (ppSearcher == nullptr)
        return;
    LogPhotoCall("IFolderSearcher::Release");
    delete static_cast<CFolderSearcherImpl*>(*ppSearcher);
    *ppSearcher = nullptr;
}

void IFolderSearcher::AppendFolders(int nKind)
{
    if (nKind == 1)
        static_cast<CFolderSearcherImpl*>(this)->AppendRoots();
}

IReplicator* IReplicator::Create()
{
    return new CReplicatorImpl;
}

void IReplicator::Release(IReplicator** ppReplicator)
{
    if (ppReplicator == nullptr)
        return;
    delete static_cast<CReplicatorImpl*>(*ppReplicator);
    *ppReplicator = nullptr;
}
