// The extension's requests to the running program: one function per "/synccenter/" method of the
// engine's pipe, and the sync-folder path rules that go with them.
//
// Every function returns the HRESULT of its request (the method's result, or a transport code of
// ClientCall: RPC_E_SERVER_DIED means no program serves the pipe) and never throws. Out values are
// emptied first and filled only from a reply that carries them: a reply that ends before its out
// values gives E_FAIL with the out values empty. They keep no state and may be
// called from any thread at once; each request has its own connection.
//
// Requests made on Explorer's threads (badges, menus, commands) are bounded in total by
// kShellThreadRequestMs; the questions that build a menu are bounded all together by the same
// bound (CShellRequestDeadline), while a command the user chose from it has a bound of its own.
// The three made on the extension's own workers (ending a share, ejecting, the space query) have
// only the client's own bounds, since the program may run slow web requests before it answers
// them.
#pragma once

#include <atlstr.h>

#include <windows.h>

// The bound of a request on Explorer's threads: the waits for a free pipe instance, the write and
// the read together. A request normally takes about a millisecond; half a second rides out a
// program busy with other clients. When it runs out the badge or item is simply not shown.
constexpr DWORD kShellThreadRequestMs = 500;

// After a request on Explorer's threads has waited its whole bound without an answer, every badge
// and menu question fails at once with SHELLRPC_E_PAUSED for this long, then the next one goes to
// the program again. A request cut short by its menu's deadline proves nothing about the program
// and starts no pause; a command the user chose is sent whatever the pause.
// A program that takes requests and does not answer would otherwise cost each badge question its
// whole bound (Explorer asks three per item, one item after another on one thread: a folder of 100
// files held its badges back for minutes). Three seconds cover the burst of questions of a folder
// that Explorer asks at once, so a hung program costs at most one bound in three seconds of
// Explorer's time, while a program that was only busy for a moment is asked again soon.
constexpr DWORD kShellThreadPauseMs = 3000;
// The result of a question of Explorer's threads that was not sent: the pause is on, or the
// menu's deadline has run out. Callers take it like any other failed request.
constexpr HRESULT SHELLRPC_E_PAUSED = RPC_E_TIMEOUT;

// One deadline for every request that Explorer's calling thread makes while the object lives: a
// context menu asks about each selected item in turn, and all of them together get
// kShellThreadRequestMs, however many items there are; a request made once it has run out fails
// at once with SHELLRPC_E_PAUSED. Made on the stack of the calling thread; an inner one while an
// outer lives on that thread adds nothing.
class CShellRequestDeadline {
public:
    CShellRequestDeadline();
    ~CShellRequestDeadline();
    CShellRequestDeadline(const CShellRequestDeadline&) = delete;
    CShellRequestDeadline& operator=(const CShellRequestDeadline&) = delete;

    // What is left of the deadline, in milliseconds (0 once it has run out).
    DWORD Left() const;

private:
    DWORD m_dwStart;
    bool m_bOuter;
};

// The clock of the bounds and the pause of Explorer's threads (tests move it on); null restores
// GetTickCount.
void SetShellRequestClock(DWORD(WINAPI* pfnTickCount)());
// The waits of Explorer's requests, measured against that clock (tests give forms that move it on
// by what a wait ran out, so a bound is checked whatever the machine's load); null restores the
// system's.
void SetShellRequestWaits(DWORD(WINAPI* pfnWaitForObject)(HANDLE, DWORD), BOOL(WINAPI* pfnWaitNamedPipe)(LPCWSTR, DWORD));

// File-state flags of "/synccenter/queryfilestate" (the engine sets them, the extension tests them).
constexpr int FILESTATE_TRACKED = 0x1;       // the item belongs to the synchronised set
constexpr int FILESTATE_TRANSFERRING = 0x2;  // a transfer of the item is under way
constexpr int FILESTATE_ONSERVER = 0x4;      // the item exists in the online space
constexpr int FILESTATE_NOSYNCEDMARK = 0x8;  // the item is not to be shown as synchronised

inline bool IsSyncedState(int nFlags)
{
    return (nFlags & (FILESTATE_TRACKED | FILESTATE_ONSERVER)) == (FILESTATE_TRACKED | FILESTATE_ONSERVER) &&
           !(nFlags & (FILESTATE_TRANSFERRING | FILESTATE_NOSYNCEDMARK));
}
inline bool IsSyncingState(int nFlags)
{
    return ((nFlags & FILESTATE_TRACKED) && !(nFlags & FILESTATE_ONSERVER)) || (nFlags & FILESTATE_TRANSFERRING);
}
inline bool IsOnServerState(int nFlags)
{
    return (nFlags & (FILESTATE_TRACKED | FILESTATE_ONSERVER)) == (FILESTATE_TRACKED | FILESTATE_ONSERVER);
}
inline bool IsOutsideSyncState(int nFlags) { return !(nFlags & (FILESTATE_TRACKED | FILESTATE_TRANSFERRING)); }

// Share states: the result of "/synccenter/queryinfoforsharefile".
constexpr HRESULT SHARESTATE_SHAREABLE = S_OK;
constexpr HRESULT SHARESTATE_NOTONSERVER = static_cast<HRESULT>(0x80048001);  // not in the online space yet
constexpr HRESULT SHARESTATE_RESTRICTED = static_cast<HRESULT>(0x80049002);   // lies in or holds a shared folder
constexpr HRESULT SHARESTATE_SHARED = static_cast<HRESULT>(0x80049003);       // shared by this user
constexpr HRESULT SHARESTATE_UNREGISTERED = static_cast<HRESULT>(0x80049006); // the address has no account yet

HRESULT RpcSnapshotSync(LPCWSTR szText);
HRESULT RpcPriorityTask(LPCWSTR szPath);
HRESULT RpcIsFilterPath(LPCWSTR szPath, int& nFiltered);
HRESULT RpcShowHistoryDlg(LPCWSTR szPath);
// nFlags is 0 unless the request answers exactly S_OK.
HRESULT RpcQueryFileState(LPCWSTR szRelPath, int& nFlags);
HRESULT RpcShareFileSetting(LPCWSTR szFileId, LPCWSTR szSid, LPCWSTR szEmail);
HRESULT RpcExitShare(LPCWSTR szFileId);  // on a worker
// The three strings are emptied first; a path outside the sync folder answers S_OK without a
// request.
HRESULT RpcQueryInfoForShareFile(LPCWSTR szPath, CString& strFileId, CString& strSid, CString& strEmail);
HRESULT RpcGetUserSpaceInfo(CString& strTotal, CString& strUsed);  // on a worker
HRESULT RpcPopupDisk();                                              // on a worker
HRESULT RpcPubOutLink(LPCWSTR szPath);
HRESULT RpcSyncHelper();
HRESULT RpcFindDelFile();

// The "SyncRoot" setting, read again whenever the key has changed: a change the program makes counts
// at the next use.
CString ReadSyncRoot();
// TRUE when the "SyncRoot" setting is not empty and the path lies in it (with bTrailing the sync
// folder itself counts, without it only what is inside).
BOOL IsUnderSyncRoot(LPCWSTR szPath, BOOL bTrailing);
// The path relative to the sync folder ("\dir\file.txt", "\" for the folder itself); a path
// outside it unchanged. The second form takes the setting as the caller has just read it.
CString MakeSyncRootRelativePath(LPCWSTR szPath);
CString MakeSyncRootRelativePath(LPCWSTR szPath, CString strSyncRoot);
HRESULT QueryFileStateByPath(LPCWSTR szPath, int& nFlags);
