// The tool library zornatool.dll as the program calls it. velta.exe imports it by name (linked
// against the library's import library), so the library must be present beside the program for it
// to start. Built with the same compiler and runtime as the program: C++ classes, std::shared_ptr
// and ATL::CTime cross the boundary as they are.
//
// - Plain C functions (cdecl): the IE-favourites and messenger-history switches.
// - Photo albums: CFolder (one album), IFolderSearcher (finds albums on the computer and reports
//   them to an ISearchHandler), IReplicator (copies albums into a target folder and reports to an
//   IReplicatorHandler), CSetFileFilter (folders the search leaves out). The library calls the
//   handlers on threads of its own, between the start call and the end report.
#pragma once

#include <atlstr.h>
#include <atltime.h>

#include <windows.h>

#include <cstddef>
#include <map>
#include <memory>

#ifdef ZORNATOOL_BUILD
#define ZORNATOOL_API extern "C" __declspec(dllexport)
#define ZORNATOOL_CLASS __declspec(dllexport)
#else
#define ZORNATOOL_API extern "C" __declspec(dllimport)
#define ZORNATOOL_CLASS __declspec(dllimport)
#endif

// Starts the tools: 0 = usable; anything else means the tool library did not start.
ZORNATOOL_API int __cdecl zOrnaTool_Run();
// Once at shutdown.
ZORNATOOL_API void __cdecl zOrnaTool_Exit();
// Whether the switch of the favourites or messenger-history sync can be used.
ZORNATOOL_API bool __cdecl zOrnaTool_CanSyncIEFavorite();
ZORNATOOL_API bool __cdecl zOrnaTool_CanSyncMsnMessage();
// Switch the sync on or off: 0 = done, other = failed.
ZORNATOOL_API int __cdecl zOrnaTool_SyncIEFavorite(bool bOn);
ZORNATOOL_API int __cdecl zOrnaTool_SyncMsnMessage(bool bOn);

// ---- Photo albums ----

// One picture of an album as the library records it. The library's own fields come first; the
// program reads only the picture path, which starts at byte offset 106.
struct CSampleFileInfo {
    BYTE abLibrary[106];
    WCHAR szPath[MAX_PATH];  // zero-terminated
};
static_assert(offsetof(CSampleFileInfo, szPath) == 106, "the picture path starts at byte 106");
static_assert(sizeof(CSampleFileInfo) == 106 + MAX_PATH * sizeof(WCHAR), "no padding after the path");

// What the library knows of a file when it asks a filter.
struct CFileInfo {
    DWORD dwAttributes;
    ULONGLONG ullSize;
};

// One album: a folder with pictures. Copies are independent.
class ZORNATOOL_CLASS CFolder {
public:
    CFolder();
    CFolder(const CFolder& other);
    virtual ~CFolder();
    CFolder& operator=(const CFolder& other);

    LPCWSTR GetPath() const;
    unsigned GetFileCount() const;
    // Bytes of all the album's pictures.
    unsigned long long GetSize() const;
    // When the album's folder was created.
    ATL::CTime GetCTime() const;
    // Picture nIndex (0 to GetFileCount() - 1), valid while the album lives; null outside.
    const CSampleFileInfo* GetFileInfo(unsigned nIndex) const;

    // The library's own record behind the album.
    struct Data;
    Data* m_pData;
};

// A filter the search asks about each folder it would enter.
class CFileFilter {
public:
    virtual ~CFileFilter() = default;
    // true: leave the path out.
    virtual bool Filter(LPCWSTR szPath, const CFileInfo& info) = 0;
    virtual void SetProperties(const std::map<CStringW, CStringW>& properties) = 0;
};

// A set of folders to leave out: a path is filtered when it is one of them or lies inside one
// (letters compared without case).
class ZORNATOOL_CLASS CSetFileFilter : public CFileFilter {
public:
    explicit CSetFileFilter(int nMode);
    ~CSetFileFilter() override;
    CSetFileFilter(const CSetFileFilter&) = delete;
    CSetFileFilter& operator=(const CSetFileFilter&) = delete;
    // false for an empty path.
    bool Add(LPCWSTR szPath);
    bool Filter(LPCWSTR szPath, const CFileInfo& info) override;
    void SetProperties(const std::map<CStringW, CStringW>& properties) override;

private:
    struct Data;
    Data* m_pData;
};

// What the search reports, on the library's thread. Derive and override.
class ZORNATOOL_CLASS ISearchHandler {
public:
    ISearchHandler();
    virtual ~ISearchHandler();
    virtual void OnBegin(int nValue) = 0;
    // A found album (valid during the call) and whether it is already backed up.
    virtual void OnFolderFound(CFolder* pFolder, bool bBackuped) = 0;
    virtual void OnProgress(int nDone, int nTotal) = 0;
    virtual void OnEnd(int nResult) = 0;
};

class ZORNATOOL_CLASS IFolderSearcher {
public:
    // A new searcher (null when none can be made); Release ends it and nulls the pointer.
    static IFolderSearcher* Create();
    static void Release(IFolderSearcher** ppSearcher);
    // Adds the places the search walks (1: the computer's picture places).
    void AppendFolders(int nKind);

    // Returns the previous handler; the caller owns both.
    virtual ISearchHandler* SetHandler(ISearchHandler* pHandler) = 0;
    virtual int Start(int nMode) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() = 0;
    // WAIT_OBJECT_0 when the search has ended (or never started), WAIT_TIMEOUT otherwise.
    virtual DWORD Wait(DWORD dwTimeout) = 0;
    virtual void SetOption(int nOption, int nValue) = 0;
    virtual void SetFilter(std::shared_ptr<CFileFilter> pFilter) = 0;
    virtual void AddExcludeFolder(LPCWSTR szPath) = 0;

protected:
    IFolderSearcher() = default;
    ~IFolderSearcher() = default;
};

// What the copy reports, on the library's thread. Derive and override.
class ZORNATOOL_CLASS IReplicatorHandler {
public:
    IReplicatorHandler();
    virtual ~IReplicatorHandler();
    virtual void OnBegin() = 0;
    // Files done and in all, percent done, albums done.
    virtual void OnProgress(int nFiles, int nTotalFiles, float fPercent, int nFolders) = 0;
    // A copied album (valid during the call; flag set: an album handed as already backed up);
    // null when the list is finished.
    virtual void OnFolderDone(CFolder* pFolder, bool bBackuped) = 0;
    // The end: a result and a Windows error code (ERROR_DISK_FULL: the target is full).
    virtual void OnEnd(int nResult, int nError) = 0;
};

class ZORNATOOL_CLASS IReplicator {
public:
    static IReplicator* Create();
    static void Release(IReplicator** ppReplicator);

    virtual void SetTarget(LPCWSTR szPath) = 0;
    virtual IReplicatorHandler* SetHandler(IReplicatorHandler* pHandler) = 0;
    virtual void AddFolder(const CFolder* pFolder) = 0;
    virtual int Start(int nMode) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() = 0;
    virtual DWORD Wait(DWORD dwTimeout) = 0;
    virtual void SetOption(int nOption, int nValue) = 0;
    virtual void AddBackupedFolder(const CFolder* pFolder) = 0;

protected:
    IReplicator() = default;
    ~IReplicator() = default;
};
