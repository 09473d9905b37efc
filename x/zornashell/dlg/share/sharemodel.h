// What the share wizard knows about the one file or folder it was opened for, and every server
// operation of sharing: who the item is shared with, the user's edits to that list, committing
// them (read-only, with edit right, end sharing), invitations to addresses without an account, the
// recently used recipients from the web service (kept in the friends file of the sync folder) and
// the points report of a completed share.
//
// Threads: every operation of CShareModel runs on the thread that made the model (the main
// thread), except the work functions, which run on pool threads through the four callers. No lock
// is taken: while a caller runs, the main thread touches nothing its work writes (the list pages
// read no shares while IsLoaded() is false and disable their editing controls during Apply and
// Register). The recent-receivers query reports only by a posted message (WM_SHARE_RECENTDONE).
#pragma once

#include "recordtree/recordtree.h"
#include "threadmanage/asynccaller.h"
#include "threadmanage/threadmanage.h"
#include "zornahelper/zornahelper.h"

#include <atlstr.h>

#include <windows.h>

#include <memory>
#include <vector>

// Posted to the notify window when the recent-receivers query ended; wParam: the caller
// (CAsyncCaller<long>*) to hand to OnRecentReceiversDone.
constexpr UINT WM_SHARE_RECENTDONE = WM_USER + 2;

// One account of a share list or of the friends list. The e-mail address is its identity.
class CShareFriend {
public:
    enum { RIGHT_NONE = 0, RIGHT_VIEW = 1, RIGHT_EDIT = 2, RIGHT_VIEW_EDIT = RIGHT_VIEW | RIGHT_EDIT };

    // Fills the five strings from the node's items; with bReadRight, "right" equal to "write" gives
    // view and edit, anything else view. The record is then unchanged and not new. FALSE when the
    // e-mail address is empty.
    BOOL FromRecord(const CRecordTree& node, BOOL bReadRight);
    // Appends "email", "nickname", "userid", "emailstatus", "addtype" in this order (never the
    // rights); FALSE without an e-mail address.
    BOOL ToRecord(CRecordTree& node) const;

    // Removing view removes edit too; giving edit gives view too.
    void SetViewRight(BOOL bView);
    void SetEditRight(BOOL bEdit);
    BOOL CanView() const { return right != RIGHT_NONE; }
    BOOL CanEdit() const { return (right & RIGHT_EDIT) != 0; }
    BOOL IsNew() const { return isNew; }
    void SetNew(BOOL bNew) { isNew = bNew != FALSE; }
    BOOL IsChanged() const { return isNew || right != oldRight; }

    // The address alone when there is no nickname (or it is the address), else "nickname(address)".
    CString GetDisplayName() const;
    // The same account as far as the server knows it: ids, address, nickname, status and kind,
    // without case; the rights are not compared.
    bool operator==(const CShareFriend& other) const;
    bool operator!=(const CShareFriend& other) const { return !(*this == other); }

    CString email;
    CString nickname;
    CString userid;
    CString emailstatus;
    CString addtype;
    int right = RIGHT_NONE;
    int oldRight = RIGHT_NONE;
    bool isNew = false;
};

typedef std::vector<CShareFriend*> ShareFriendList;

// Ascending by display name, without case.
void SortFriends(ShareFriendList& vecFriends);

// The outcome of one engine call for one account.
class CShareResult {
public:
    enum { KIND_SHARE_READ = 0, KIND_SHARE_EDIT = 1, KIND_END = 2, KIND_INVITE = 3 };

    // Items "userName" and "result"; FALSE without a user name.
    BOOL FromRecord(const CRecordTree& node, int nKind);
    // "ok", without case.
    BOOL IsOk() const;

    int kind = KIND_SHARE_READ;
    CString userName;
    CString result;
};

// The friends file ".velta\.friends.xml" of the sync folder: UTF-8 without byte-order mark, the
// record tree's XML form of an unnamed tree holding one "friend" per account.
class CFriendFile {
public:
    virtual ~CFriendFile() = default;
    // Appends the accounts of the file (entries without an e-mail address are skipped); FALSE when
    // the file cannot be read or parsed.
    BOOL Load(LPCWSTR szPath, ShareFriendList& vecFriends);
    // Replaces the file with the accounts. The text goes to a temporary file beside it first, which
    // then takes the file's place: a failed write leaves the old file as it was. FALSE (nothing
    // written) for an empty list or when the folder ".velta" is missing.
    BOOL Save(LPCWSTR szPath, const ShareFriendList& vecFriends);
};

class CShareModel {
public:
    // The one gateway and pool of the program unless a test gives its own.
    CShareModel();
    CShareModel(CZornahelper& gateway, CThreadManage& pool);
    // Stops and waits for any running work, then deletes every record.
    virtual ~CShareModel();
    CShareModel(const CShareModel&) = delete;
    CShareModel& operator=(const CShareModel&) = delete;

    // Frees the three lists, keeps the item's id, the session text and the signed-in account,
    // then reads the friends file.
    void Init(LPCWSTR szFileId, LPCWSTR szToken, LPCWSTR szUserName);
    void SetNotifyWindow(HWND hWnd) { m_hNotifyWnd = hWnd; }

    BOOL IsLoaded() const { return m_bLoaded; }
    ShareFriendList& GetShares() { return m_shares; }
    ShareFriendList& GetFriends() { return m_friends; }
    // Changes whenever the friends list is replaced and its old records are deleted: a view that
    // keeps pointers into the list compares it before reading them.
    unsigned GetFriendsVersion() const { return m_nFriendsVersion; }
    const std::vector<CShareResult>& GetResults() const { return m_results; }
    const CString& GetUserName() const { return m_strUserName; }
    // The signed-in account, however its letters are cased.
    BOOL IsOwnAccount(LPCWSTR szEmail) const;

    // The current sharers, read through the engine; blocks, pumping messages.
    HRESULT LoadShares();
    // Starts the recent-receivers query and returns at once (S_OK); its end is WM_SHARE_RECENTDONE.
    HRESULT LoadRecentReceivers();
    // The handling of WM_SHARE_RECENTDONE: the caller's result; on success a reply that differs
    // from the friends list replaces it, is saved to the friends file and sets bChanged.
    HRESULT OnRecentReceiversDone(CAsyncCaller<long>* pCaller, bool& bChanged);
    // Commits every edit with the note; blocks, pumping messages. After a successful share the
    // points report is started in the background.
    HRESULT Apply(LPCWSTR szMessage);
    // Invitation mails for the accounts with the note of the last Apply; blocks, pumping messages.
    HRESULT Register(const ShareFriendList& vecFriends);

    // The new row's index, or -1 when the account is in the list already (or the pointer is null).
    int AddByEmail(LPCWSTR szEmail);
    int AddFriend(const CShareFriend* pFriend);
    BOOL Remove(int nIndex);
    BOOL IsModified() const;

    BOOL HasSuccessfulShare() const;
    BOOL HasInvitableFailure() const;
    // The rows of the accounts whose share or invitation failed, in result order.
    void GetFailedFriends(ShareFriendList& vecFriends) const;

    BOOL IsBusy() const;
    // Asks the running work to end: the engine's progress callback then answers a failure.
    void Stop();
    // Waits for each running caller, without a time limit, pumping messages.
    void WaitAll();
    BOOL IsStopped() const;

    HRESULT LoadFriends();
    HRESULT SaveFriends();

    // The time limits of the engine and web calls, in seconds.
    static constexpr int kShareTimeoutSeconds = 15;
    static constexpr int kRecentTimeoutSeconds = 15;
    static constexpr int kReportTimeoutSeconds = 30;
    static constexpr int kRecentTries = 3;

private:
    static HRESULT CALLBACK ProgressProc(LPVOID pContext, double, double, LONGLONG, LONGLONG, LONGLONG);

    HRESULT RunBlocking(CAsyncCaller<long>& caller, CAsyncCaller<long>::WorkFunc work);
    void WaitCaller(CAsyncCaller<long>& caller);
    HRESULT FriendsFilePath(CString& strPath);
    // Reads the friends file into m_friends, or writes m_friends to it.
    HRESULT FriendsFile(bool bSave);

    // Work functions (pool threads).
    long LoadSharesWork();
    long RecentReceiversWork();
    long ApplyWork();
    long ShareCall(const ShareFriendList& vecList, BOOL bEdit);
    long EndShareCall(const ShareFriendList& vecList);
    long InviteCall(const ShareFriendList& vecList);
    long ReportWork();
    // Appends the reply root's children as results of the kind.
    void AppendResults(const CRecordTree& reply, int nKind);

    static void FreeList(ShareFriendList& vecList);
    static CShareFriend* FindByEmail(const ShareFriendList& vecList, LPCWSTR szEmail);
    static CString JoinEmails(const ShareFriendList& vecList);

    CZornahelper& m_gateway;
    CThreadManage& m_pool;
    DWORD m_dwOwnerThreadId;

    HWND m_hNotifyWnd = NULL;
    CString m_strFileId;
    CString m_strToken;
    CString m_strUserName;
    CString m_strMessage;
    std::vector<CShareResult> m_results;
    BOOL m_bLoaded = FALSE;
    ShareFriendList m_shares;
    ShareFriendList m_removed;
    ShareFriendList m_friends;
    unsigned m_nFriendsVersion = 0;
    CRecordTree m_recentReply;

    CAsyncCaller<long> m_loadCaller;
    CAsyncCaller<long> m_recentCaller;
    CAsyncCaller<long> m_applyCaller;
    CAsyncCaller<long> m_reportCaller;
    struct HandleCloser {
        void operator()(HANDLE h) const { ::CloseHandle(h); }
    };
    std::unique_ptr<void, HandleCloser> m_stopEvent;  // manual reset; signalled while a stop is asked
};
