/*
 * Keeps the accounts an item is shared with and turns the user's edits into server calls made on
 * pooled worker threads. Init loads the cached recent friends and LoadShares the current shares;
 * edits then only move rows between m_shares and m_removed until Apply sorts them into calls and
 * collects the answers in m_results. Load, apply and invite block the caller while pumping
 * messages; the recent-friends fetch reports by a posted message, and the final report runs
 * unattended. One stop event is shared by all of them. The lists own their friends through raw
 * pointers, so moving a row means moving its ownership.
 */
#include "dlg/share/sharemodel.h"

#include "errorcheck/errorcheck.h"
#include "recordtreehelper/xml_helper.h"
#include "zorna/exportdef/export_help.h"
#include "zorna/zorna_hlp.h"

#include <atlbase.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace {

const wchar_t kKeyEmail[] = L"email";
const wchar_t kKeyNickname[] = L"nickname";
const wchar_t kKeyUserId[] = L"userid";
const wchar_t kKeyEmailStatus[] = L"emailstatus";
const wchar_t kKeyAddType[] = L"addtype";
const wchar_t kKeyRight[] = L"right";
const wchar_t kRightWrite[] = L"write";
const wchar_t kKeyUserName[] = L"userName";
const wchar_t kKeyResult[] = L"result";
const wchar_t kResultOk[] = L"ok";
const wchar_t kResultOverSpace[] = L"overSpace";
const wchar_t kFriendNode[] = L"friend";
const wchar_t kShareListFile[] = L"file";
const wchar_t kShareListSharer[] = L"sharer";

const wchar_t kFriendsFile[] = L"\\.velta\\.friends.xml";
const wchar_t kTempSuffix[] = L".tmp";
// The friends file holds a few hundred accounts at most; anything far larger is not ours.
constexpr DWORD kMaxFriendsFileBytes = 16 * 1024 * 1024;

const wchar_t kRequestRoot[] = L"zOrna";
const wchar_t kRequestToken[] = L"token";
const wchar_t kRecentPath[] = L"/zsvr/asmGetRecentReceiver";
const wchar_t kReportPath[] = L"/tpoints/submit/task/";
const wchar_t kReportRule[] = L"share";
const wchar_t kReportCount[] = L"0";
const wchar_t kPostMode[] = L"2";  // the body is posted unchanged
// Both web requests carry the session text: they go to the https address only.
constexpr BOOL kTokenRequestsHttps = TRUE;

// The engine's meaning; the same in every share, end-share and invitation call.
constexpr int kShareFlag = 1;
constexpr int kInviteFlag = 0;

// The blocking waits alternate between 10 ms on the worker and a round of message pumping, so the
// window keeps repainting while a call runs.
constexpr DWORD kWaitStepMs = 10;
constexpr int kPumpCount = 10;

// The length is passed explicitly, so the counts exclude a terminator: the two UTF-8 bytes of "é"
// give cch = 1. ReleaseBuffer then sets exactly that length. Empty input returns early because the
// API treats a zero length as an error.
CString Utf8ToWide(const std::string& text)
{
    CString strWide;
    if (text.empty())
        return strWide;
    int cch = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (cch <= 0)
        return strWide;
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), strWide.GetBuffer(cch), cch);
    strWide.ReleaseBuffer(cch);
    return strWide;
}

std::string WideToUtf8(const CString& text)
{
    std::string strUtf8;
    if (text.IsEmpty())
        return strUtf8;
    int cb = ::WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
    if (cb <= 0)
        return strUtf8;
    strUtf8.resize(static_cast<size_t>(cb));
    ::WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), &strUtf8[0], cb, nullptr, nullptr);
    return strUtf8;
}

struct FileCloser {
    void operator()(HANDLE h) const { ::CloseHandle(h); }
};
// unique_ptr skips its deleter only for null, whereas CreateFileW reports failure as
// INVALID_HANDLE_VALUE. OpenFile maps one to the other, so a failed open tests false and is never
// passed to CloseHandle.
typedef std::unique_ptr<void, FileCloser> UniqueFile;

UniqueFile OpenFile(LPCWSTR szPath, DWORD dwAccess, DWORD dwDisposition)
{
    HANDLE h = ::CreateFileW(szPath, dwAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, dwDisposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    return UniqueFile(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

// Writes in pieces of at most 1 MiB and advances by what was really written: 2,500,000 bytes go
// out as 1,048,576, 1,048,576 and 402,848 if no write falls short. A successful write of zero
// bytes counts as failure, since the loop would otherwise never end.
BOOL WriteAll(HANDLE hFile, const std::string& bytes)
{
    size_t nDone = 0;
    while (nDone < bytes.size()) {
        DWORD dwWritten = 0;
        DWORD dwChunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - nDone, 1 << 20));
        if (!::WriteFile(hFile, bytes.data() + nDone, dwChunk, &dwWritten, nullptr) || dwWritten == 0)
            return FALSE;
        nDone += dwWritten;
    }
    return TRUE;
}

// Gives a null BSTR as an empty string, so the callers can pass on a reply that was never filled
// in.
LPCWSTR Text(const CComBSTR& bstr) { return bstr ? static_cast<LPCWSTR>(bstr) : L""; }

bool EqualNoCase(const CString& a, const CString& b) { return a.CompareNoCase(b) == 0; }

}  // namespace

// ---- CShareFriend ----

BOOL CShareFriend::FromRecord(const CRecordTree& node, BOOL bReadRight)
{
    // A record without an email is refused, because the email is the key for every lookup and
    // server call here. On FALSE some fields may already be set, so the callers discard the
    // object.
    try {
        email = node.GetValue(kKeyEmail);
        nickname = node.GetValue(kKeyNickname);
        userid = node.GetValue(kKeyUserId);
        emailstatus = node.GetValue(kKeyEmailStatus);
        addtype = node.GetValue(kKeyAddType);
        if (email.IsEmpty())
            return FALSE;
        // Any value other than "write" reads as view only. Without bReadRight the right keeps what
        // the object already had; friend lists use that, as their records carry no right for the
        // item.
        if (bReadRight)
            right = node.GetValue(kKeyRight) == kRightWrite ? RIGHT_VIEW_EDIT : RIGHT_VIEW;
        // The right as loaded becomes the baseline that later edits are measured against, so a
        // freshly read row does not count as changed.
        oldRight = right;
        isNew = false;
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// Leaves out the right and the new mark: they belong to one item's share, not to the cached
// friend.
BOOL CShareFriend::ToRecord(CRecordTree& node) const
{
    if (email.IsEmpty())
        return FALSE;
    node.AddItem(kKeyEmail, email);
    node.AddItem(kKeyNickname, nickname);
    node.AddItem(kKeyUserId, userid);
    node.AddItem(kKeyEmailStatus, emailstatus);
    node.AddItem(kKeyAddType, addtype);
    return TRUE;
}

// Granting view keeps an edit right already held, but taking view away clears everything, since
// editing without viewing makes no sense here.
void CShareFriend::SetViewRight(BOOL bView)
{
    if (bView)
        right |= RIGHT_VIEW;
    else
        right = RIGHT_NONE;
}

// Granting edit brings view with it; taking edit away clears only that bit, so a row that could do
// both can still view.
void CShareFriend::SetEditRight(BOOL bEdit)
{
    if (bEdit)
        right = RIGHT_VIEW_EDIT;
    else
        right &= ~RIGHT_EDIT;
}

// Nickname "Bob" with email "b" gives "Bob(b)"; a missing nickname, or one identical to the email,
// gives the email alone. SortFriends uses the same text as its key, so a change here also changes
// the list order.
CString CShareFriend::GetDisplayName() const
{
    if (nickname.IsEmpty() || nickname == email)
        return email;
    return nickname + L"(" + email + L")";
}

// Compares the identity fields without regard to case and ignores the rights and the new mark. A
// nickname that changes only from "bob" to "Bob" is therefore equal, and the recent friends are
// not replaced for it.
bool CShareFriend::operator==(const CShareFriend& other) const
{
    return EqualNoCase(userid, other.userid) && EqualNoCase(email, other.email) &&
           EqualNoCase(nickname, other.nickname) && EqualNoCase(emailstatus, other.emailstatus) &&
           EqualNoCase(addtype, other.addtype);
}

// The sort is stable, so friends with the same display name stay in the order they arrived and
// equal input gives equal output. OnRecentReceiversDone relies on this when it compares by
// position.
void SortFriends(ShareFriendList& vecFriends)
{
    std::stable_sort(vecFriends.begin(), vecFriends.end(), [](const CShareFriend* a, const CShareFriend* b) {
        return a->GetDisplayName().CompareNoCase(b->GetDisplayName()) < 0;
    });
}

// ---- CShareResult ----

BOOL CShareResult::FromRecord(const CRecordTree& node, int nKind)
{
    try {
        kind = nKind;
        userName = node.GetValue(kKeyUserName);
        result = node.GetValue(kKeyResult);
        return !userName.IsEmpty();
    } catch (...) {
        return FALSE;
    }
}

BOOL CShareResult::IsOk() const { return EqualNoCase(result, kResultOk); }

// ---- CFriendFile ----

BOOL CFriendFile::Load(LPCWSTR szPath, ShareFriendList& vecFriends)
{
    CTraceStack trace(__FILE__, __LINE__, L"CFriendFile::Load", nullptr, nullptr, TRUE);
    UniqueFile file = OpenFile(szPath, GENERIC_READ, OPEN_EXISTING);
    if (!file)
        return FALSE;
    LARGE_INTEGER size = {};
    // A file of exactly 16,777,216 bytes still passes; one byte more is refused before memory is
    // allocated for it.
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > kMaxFriendsFileBytes)
        return FALSE;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD dwRead = 0;
    if (!bytes.empty() && (!::ReadFile(file.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &dwRead, nullptr)))
        return FALSE;
    // Cuts the buffer to what was actually read, so a file that shrank after the size query leaves
    // no trailing zero bytes in the XML.
    bytes.resize(dwRead);

    CRecordTree tree(L"");
    if (FAILED(RecordTreeFromXml(tree, Utf8ToWide(bytes))))
        return FALSE;
    for (int i = 0; i < tree.GetChildCount(); ++i) {
        std::unique_ptr<CShareFriend> pFriend(new CShareFriend);
        if (pFriend->FromRecord(tree.GetChild(i), FALSE))
            vecFriends.push_back(pFriend.release());
    }
    return TRUE;
}

BOOL CFriendFile::Save(LPCWSTR szPath, const ShareFriendList& vecFriends)
{
    CTraceStack trace(__FILE__, __LINE__, L"CFriendFile::Save", nullptr, nullptr, TRUE);
    // An empty list writes nothing and leaves the file on disk as it is; the FALSE becomes S_FALSE
    // in FriendsFile.
    if (vecFriends.empty())
        return FALSE;
    CRecordTree tree(L"");
    for (const CShareFriend* pFriend : vecFriends)
        pFriend->ToRecord(tree.AddChild(kFriendNode));
    const std::string bytes = WideToUtf8(RecordTreeToXml(tree));

    // The whole text goes to a file beside the list first; only a complete copy replaces it.
    const CString strTemp = CString(szPath) + kTempSuffix;
    {
        // The inner block closes the handle before the move below. It was opened without
        // FILE_SHARE_DELETE, so renaming or deleting the file while it is open would fail with a
        // sharing violation; the reset before the delete has the same reason.
        UniqueFile file = OpenFile(strTemp, GENERIC_WRITE, CREATE_ALWAYS);
        if (!file)
            return FALSE;
        if (!WriteAll(file.get(), bytes) || !::FlushFileBuffers(file.get())) {
            file.reset();
            ::DeleteFileW(strTemp);
            return FALSE;
        }
    }
    if (!::MoveFileExW(strTemp, szPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:MoveFileExW lasterror = %u",
                  ::GetLastError());
        ::DeleteFileW(strTemp);
        return FALSE;
    }
    return TRUE;
}

// ---- CShareModel ----

CShareModel::CShareModel() : CShareModel(CZornahelper::Instance(), CThreadManage::Instance()) {}

// The constructing thread is recorded as the owner, and OnRecentReceiversDone asserts that it runs
// there. The stop event is manual-reset, so one Stop stays visible to every poll until a new
// operation resets it.
CShareModel::CShareModel(CZornahelper& gateway, CThreadManage& pool)
    : m_gateway(gateway),
      m_pool(pool),
      m_dwOwnerThreadId(::GetCurrentThreadId()),
      m_recentReply(L""),
      m_loadCaller(pool),
      m_recentCaller(pool),
      m_applyCaller(pool),
      m_reportCaller(pool),
      m_stopEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    ASSERT(m_stopEvent);
}

// The workers capture this and use the lists, so they must have ended before anything is freed.
// Stop shortens the calls that poll the event; the report does not poll it and is simply waited
// for.
CShareModel::~CShareModel()
{
    CTraceStack trace(__FILE__, __LINE__, L"CShareModel::~CShareModel()", nullptr, nullptr, TRUE);
    if (IsBusy()) {
        Stop();
        WaitAll();
    }
    FreeList(m_shares);
    FreeList(m_removed);
    FreeList(m_friends);
}

// Drops all rows, so friend pointers obtained earlier are invalid afterwards. The lists must be
// empty before LoadFriends, which appends.
void CShareModel::Init(LPCWSTR szFileId, LPCWSTR szToken, LPCWSTR szUserName)
{
    FreeList(m_shares);
    FreeList(m_removed);
    FreeList(m_friends);
    ++m_nFriendsVersion;
    m_strFileId = szFileId;
    m_strToken = szToken;
    m_strUserName = szUserName;
    LoadFriends();
}

// With no user name set, no account counts as the user's own, not even an empty one.
BOOL CShareModel::IsOwnAccount(LPCWSTR szEmail) const
{
    return !m_strUserName.IsEmpty() && m_strUserName.CompareNoCase(szEmail) == 0;
}

// The way a stop reaches a gateway call in progress: the callback answers E_FAIL once the event is
// set. A null context never stops.
HRESULT CALLBACK CShareModel::ProgressProc(LPVOID pContext, double, double, LONGLONG, LONGLONG, LONGLONG)
{
    const CShareModel* pModel = static_cast<const CShareModel*>(pContext);
    return pModel != nullptr && pModel->IsStopped() ? E_FAIL : S_OK;
}

// Runs work on the pool and returns its result, pumping messages meanwhile. Window handlers can
// therefore run before this returns, and the calling code must recheck any window or row it held
// across the call. A start that yields 0 gives E_FAIL without waiting.
HRESULT CShareModel::RunBlocking(CAsyncCaller<long>& caller, CAsyncCaller<long>::WorkFunc work)
{
    ::ResetEvent(m_stopEvent.get());
    if (caller.StartWithStop(std::move(work), [this]() { Stop(); }) == 0)
        return E_FAIL;
    WaitCaller(caller);
    return caller.GetResult();
}

void CShareModel::WaitCaller(CAsyncCaller<long>& caller)
{
    while (!caller.Wait(kWaitStepMs))
        PumpMessages(nullptr, kPumpCount);
}

HRESULT CShareModel::LoadShares()
{
    // FALSE while the worker may be replacing m_shares, since handlers run during the wait. It
    // turns TRUE after a failed load too: it marks the attempt as finished, not as successful.
    m_bLoaded = FALSE;
    HRESULT hr = RunBlocking(m_loadCaller, [this]() { return LoadSharesWork(); });
    m_bLoaded = TRUE;
    return hr;
}

long CShareModel::LoadSharesWork()
{
    HRESULT hr = E_FAIL;
    CComBSTR bstrReply;
    CRecordTree reply(L"");
    // Declared ahead of the first check because a failed check jumps to Exit0, and C++ forbids a
    // jump past an initialization.
    const CRecordTree* pFile = nullptr;
    ERROR_CHECK_COM(m_gateway.GetShareList(m_strFileId, &bstrReply, ProgressProc, this));
    ERROR_CHECK_COM(RecordTreeFromXml(reply, Text(bstrReply)));
    pFile = reply.FindChild(kShareListFile);
    // A reply without the file node is logged but counts as success, and m_shares stays as it was.
    if (pFile == nullptr) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:rtSharer != NULL");
        return S_OK;
    }
    // The old rows are freed only once the reply has been parsed, so a failed request leaves the
    // previous list intact.
    FreeList(m_shares);
    for (int i = 0; i < pFile->GetChildCount(); ++i) {
        const CRecordTree& sharer = pFile->GetChild(i);
        if (sharer.GetName().CompareNoCase(kShareListSharer) != 0)
            continue;
        std::unique_ptr<CShareFriend> pFriend(new CShareFriend);
        if (pFriend->FromRecord(sharer, TRUE))
            m_shares.push_back(pFriend.release());
    }
    SortFriends(m_shares);
Exit0:
    return hr;
}

HRESULT CShareModel::LoadRecentReceivers()
{
    ::ResetEvent(m_stopEvent.get());
    // The handle is copied so that the callback does not read the member from another thread. The
    // callback only posts; the reply is handled later in OnRecentReceiversDone, with the caller's
    // address as WPARAM to identify the sender.
    const HWND hNotifyWnd = m_hNotifyWnd;
    m_recentCaller.SetCallback([hNotifyWnd](CAsyncCaller<long>* pCaller) {
        ::PostMessageW(hNotifyWnd, WM_SHARE_RECENTDONE, reinterpret_cast<WPARAM>(pCaller), 0);
    });
    m_recentCaller.StartWithStop([this]() { return RecentReceiversWork(); }, [this]() { Stop(); });
    return S_OK;
}

long CShareModel::RecentReceiversWork()
{
    CRecordTree request(kRequestRoot);
    request.AddItem(kRequestToken, m_strToken);
    const std::vector<CString> vecParams = {GetApiServerUrl(kRecentPath, kTokenRequestsHttps), kPostMode,
                                            RecordTreeToXml(request)};
    // The result if a stop arrives before the first try.
    HRESULT hr = E_ABORT;
    // A try succeeds only if the request, the parsing and the server's own result code all
    // succeed; any failure uses up one of kRecentTries. The reply tree is cleared before each
    // parse so that nothing from an earlier try is left in it.
    for (int nTry = 0; nTry < kRecentTries && !IsStopped(); ++nTry) {
        CComBSTR bstrReply;
        hr = m_gateway.HttpRequestByParams(vecParams, &bstrReply, kRecentTimeoutSeconds, ProgressProc, this);
        if (SUCCEEDED(hr)) {
            m_recentReply.Clear();
            hr = RecordTreeFromXml(m_recentReply, Text(bstrReply));
            if (SUCCEEDED(hr))
                hr = ServerResultToHResult(m_recentReply.GetAttr(kKeyResult));
        }
        if (SUCCEEDED(hr))
            break;
    }
    if (FAILED(hr))
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_COM hr = %x: hr", hr);
    return hr;
}

HRESULT CShareModel::OnRecentReceiversDone(CAsyncCaller<long>* pCaller, bool& bChanged)
{
    ASSERT(::GetCurrentThreadId() == m_dwOwnerThreadId);
    bChanged = false;
    // Accepts only the model's own caller, so a message carrying another pointer is refused before
    // it is dereferenced.
    if (pCaller != &m_recentCaller)
        return E_INVALIDARG;
    // The worker fills m_recentReply, so it is read only now that the fetch has reported its end,
    // and only if it succeeded.
    HRESULT hr = pCaller->GetResult();
    if (FAILED(hr))
        return hr;

    ShareFriendList vecNew;
    for (int i = 0; i < m_recentReply.GetChildCount(); ++i) {
        std::unique_ptr<CShareFriend> pFriend(new CShareFriend);
        if (pFriend->FromRecord(m_recentReply.GetChild(i), FALSE))
            vecNew.push_back(pFriend.release());
    }
    SortFriends(vecNew);
    // The sizes are compared first because this form of std::equal would run past the end of a
    // shorter m_friends. The comparison is by position, so a different order also counts as a
    // change.
    if (vecNew.size() == m_friends.size() &&
        std::equal(vecNew.begin(), vecNew.end(), m_friends.begin(),
                   [](const CShareFriend* a, const CShareFriend* b) { return *a == *b; })) {
        FreeList(vecNew);
        return hr;
    }
    // After the swap vecNew holds the old friends, and freeing it invalidates pointers taken from
    // m_friends before. The raised version number lets holders of such pointers notice. Rows in
    // m_shares are unaffected, being copies.
    m_friends.swap(vecNew);
    FreeList(vecNew);
    ++m_nFriendsVersion;
    SaveFriends();
    bChanged = true;
    return hr;
}

HRESULT CShareModel::Apply(LPCWSTR szMessage)
{
    m_strMessage = szMessage;
    m_results.clear();
    HRESULT hr = RunBlocking(m_applyCaller, [this]() { return ApplyWork(); });
    // The report goes out only if nothing failed or was stopped and at least one account was
    // really shared; ending shares alone does not trigger it. Apply does not wait for it, and its
    // outcome does not alter hr.
    if (hr == S_OK && !IsStopped() && HasSuccessfulShare() && !m_reportCaller.IsRunning())
        m_reportCaller.Start([this]() { return ReportWork(); });
    return hr;
}

// Each changed row goes into one group by its new right. Say a now views, b now edits, c lost its
// existing share, d is new without rights and e was removed: the calls are read "a", edit "b" and
// end "c;e", while d is sent nowhere.
long CShareModel::ApplyWork()
{
    ShareFriendList vecRead;
    ShareFriendList vecEdit;
    ShareFriendList vecEnd;
    for (CShareFriend* pFriend : m_shares) {
        if (!pFriend->IsChanged())
            continue;
        if (pFriend->CanEdit())
            vecEdit.push_back(pFriend);
        else if (pFriend->CanView())
            vecRead.push_back(pFriend);
        else if (!pFriend->IsNew())
            vecEnd.push_back(pFriend);
    }
    for (CShareFriend* pFriend : m_removed)
        if (!pFriend->IsNew())
            vecEnd.push_back(pFriend);

    // The first failing call ends the sequence, but those before it have already taken effect on
    // the server and their results stay in m_results.
    HRESULT hr = S_OK;
    if (!vecRead.empty()) {
        hr = ShareCall(vecRead, FALSE);
        if (FAILED(hr))
            return hr;
    }
    if (!vecEdit.empty()) {
        hr = ShareCall(vecEdit, TRUE);
        if (FAILED(hr))
            return hr;
    }
    if (!vecEnd.empty())
        hr = EndShareCall(vecEnd);
    return hr;
}

long CShareModel::ShareCall(const ShareFriendList& vecList, BOOL bEdit)
{
    HRESULT hr = E_FAIL;
    CComBSTR bstrReply;
    CRecordTree reply(L"");
    const CString strAccounts = JoinEmails(vecList);
    ASSERT(!strAccounts.IsEmpty());
    ERROR_CHECK_COM(m_gateway.AddShare(m_strFileId, strAccounts, bEdit, kShareFlag, m_strMessage, ProgressProc,
                                       this, kShareTimeoutSeconds, &bstrReply));
    // The server has accepted the call by this point, so an unreadable reply keeps its success
    // code; only the results per account are missing.
    if (FAILED(RecordTreeFromXml(reply, Text(bstrReply)))) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_COM: RecordTreeFromXml(AddShare reply)");
        return hr;
    }
    AppendResults(reply, bEdit ? CShareResult::KIND_SHARE_EDIT : CShareResult::KIND_SHARE_READ);
Exit0:
    return hr;
}

long CShareModel::EndShareCall(const ShareFriendList& vecList)
{
    HRESULT hr = S_OK;
    CComBSTR bstrReply;
    CRecordTree reply(L"");
    const CString strAccounts = JoinEmails(vecList);
    if (strAccounts.IsEmpty())
        return S_OK;
    ERROR_CHECK_COM(m_gateway.CancelShare(m_strFileId, strAccounts, kShareFlag, kShareFlag, ProgressProc, this,
                                          kShareTimeoutSeconds, &bstrReply));
    ERROR_CHECK_COM(RecordTreeFromXml(reply, Text(bstrReply)));
    AppendResults(reply, CShareResult::KIND_END);
Exit0:
    return hr;
}

HRESULT CShareModel::Register(const ShareFriendList& vecFriends)
{
    m_results.clear();
    // Copies the pointers, not the friends: the caller's vector may change while messages are
    // pumped, but the friends themselves must live until this returns. The invitation carries the
    // note of the last Apply.
    const ShareFriendList vecInvite = vecFriends;
    return RunBlocking(m_applyCaller, [this, vecInvite]() { return InviteCall(vecInvite); });
}

long CShareModel::InviteCall(const ShareFriendList& vecList)
{
    HRESULT hr = S_OK;
    CComBSTR bstrReply;
    CRecordTree reply(L"");
    const CString strAccounts = JoinEmails(vecList);
    if (strAccounts.IsEmpty())
        return S_OK;
    ERROR_CHECK_COM(m_gateway.ShareRegister(m_strFileId, strAccounts, kInviteFlag, kShareFlag, m_strMessage,
                                            ProgressProc, this, kShareTimeoutSeconds, &bstrReply));
    ERROR_CHECK_COM(RecordTreeFromXml(reply, Text(bstrReply)));
    // An invitation reply also has a result for the request as a whole; if that is an error, no
    // account results are added.
    ERROR_CHECK_COM(ServerResultToHResult(reply.GetValue(kKeyResult)));
    AppendResults(reply, CShareResult::KIND_INVITE);
Exit0:
    return hr;
}

long CShareModel::ReportWork()
{
    HRESULT hr = E_FAIL;
    CComBSTR bstrReply;
    CRecordTree request(kRequestRoot);
    request.AddItem(kRequestToken, m_strToken);
    request.AddItem(L"rule", kReportRule);
    request.AddItem(L"count", kReportCount);
    ERROR_CHECK_COM(m_gateway.HttpRequestByParams(
        {GetPointServerUrl(kReportPath, kTokenRequestsHttps), kPostMode, RecordTreeToXml(request)}, &bstrReply,
        kReportTimeoutSeconds, nullptr, nullptr));
Exit0:
    return hr;
}

// Adds to what earlier calls left, so one Apply collects its read, edit and end answers together.
// Records without a user name are skipped.
void CShareModel::AppendResults(const CRecordTree& reply, int nKind)
{
    for (int i = 0; i < reply.GetChildCount(); ++i) {
        CShareResult result;
        if (result.FromRecord(reply.GetChild(i), nKind))
            m_results.push_back(result);
    }
}

// Returns the new row's index, so with 3 rows present it gives 3, or -1 if the account is already
// listed. A row removed earlier is taken back as the same object, with its baseline right, so it
// is not treated as a new share.
int CShareModel::AddByEmail(LPCWSTR szEmail)
{
    if (FindByEmail(m_shares, szEmail) != nullptr)
        return -1;
    CShareFriend* pFriend = FindByEmail(m_removed, szEmail);
    if (pFriend != nullptr) {
        m_removed.erase(std::find(m_removed.begin(), m_removed.end(), pFriend));
    } else {
        pFriend = new CShareFriend;
        const CShareFriend* pKnown = FindByEmail(m_friends, szEmail);
        // A known friend is copied for its nickname and id; the row must not share the object,
        // which m_friends owns and may free.
        if (pKnown != nullptr)
            *pFriend = *pKnown;
        else
            pFriend->email = szEmail;
        pFriend->SetNew(TRUE);
        pFriend->SetViewRight(TRUE);
    }
    m_shares.push_back(pFriend);
    return static_cast<int>(m_shares.size()) - 1;
}

int CShareModel::AddFriend(const CShareFriend* pFriend)
{
    if (pFriend == nullptr || FindByEmail(m_shares, pFriend->email) != nullptr)
        return -1;
    CShareFriend* pRow = FindByEmail(m_removed, pFriend->email);
    if (pRow != nullptr) {
        m_removed.erase(std::find(m_removed.begin(), m_removed.end(), pRow));
    } else {
        pRow = new CShareFriend(*pFriend);
        pRow->SetNew(TRUE);
    }
    if (!pRow->CanView())
        pRow->SetViewRight(TRUE);
    m_shares.push_back(pRow);
    return static_cast<int>(m_shares.size()) - 1;
}

// A new row is unknown to the server and is deleted at once; an existing one moves to m_removed so
// that Apply can end its share. Later rows shift down: after Remove(1) on a, b, c, index 1 is c.
BOOL CShareModel::Remove(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_shares.size()))
        return FALSE;
    CShareFriend* pFriend = m_shares[static_cast<size_t>(nIndex)];
    if (pFriend->IsNew())
        delete pFriend;
    else
        m_removed.push_back(pFriend);
    m_shares.erase(m_shares.begin() + nIndex);
    return TRUE;
}

BOOL CShareModel::IsModified() const
{
    if (!m_removed.empty())
        return TRUE;
    for (const CShareFriend* pFriend : m_shares) {
        // A new row without any right would send nothing, so it does not count as a modification.
        if (pFriend->IsNew() ? pFriend->right != CShareFriend::RIGHT_NONE : pFriend->IsChanged())
            return TRUE;
    }
    return FALSE;
}

BOOL CShareModel::HasSuccessfulShare() const
{
    return std::any_of(m_results.begin(), m_results.end(), [](const CShareResult& result) {
        return result.IsOk() && (result.kind == CShareResult::KIND_SHARE_READ ||
                                 result.kind == CShareResult::KIND_SHARE_EDIT);
    });
}

// Ended shares and accounts refused with "overSpace" do not count, so a result list holding only
// those gives FALSE.
BOOL CShareModel::HasInvitableFailure() const
{
    return std::any_of(m_results.begin(), m_results.end(), [](const CShareResult& result) {
        return !result.IsOk() && result.kind != CShareResult::KIND_END && !EqualNoCase(result.result, kResultOverSpace);
    });
}

// Appends pointers that m_shares still owns, so the caller must not delete them or keep them past
// a change of the rows. Results whose account is no longer listed are skipped.
void CShareModel::GetFailedFriends(ShareFriendList& vecFriends) const
{
    for (const CShareResult& result : m_results) {
        if (result.IsOk() || result.kind == CShareResult::KIND_END)
            continue;
        CShareFriend* pFriend = FindByEmail(m_shares, result.userName);
        if (pFriend != nullptr)
            vecFriends.push_back(pFriend);
    }
}

BOOL CShareModel::IsBusy() const
{
    return m_loadCaller.IsRunning() || m_recentCaller.IsRunning() || m_applyCaller.IsRunning() ||
           m_reportCaller.IsRunning();
}

void CShareModel::Stop() { ::SetEvent(m_stopEvent.get()); }

// Pumps messages while it waits, like the blocking calls, so handlers can run during it.
void CShareModel::WaitAll()
{
    for (CAsyncCaller<long>* pCaller : {&m_loadCaller, &m_recentCaller, &m_applyCaller, &m_reportCaller}) {
        if (pCaller->IsRunning())
            WaitCaller(*pCaller);
    }
}

BOOL CShareModel::IsStopped() const { return ::WaitForSingleObject(m_stopEvent.get(), 0) == WAIT_OBJECT_0; }

HRESULT CShareModel::FriendsFilePath(CString& strPath)
{
    HRESULT hr = E_FAIL;
    CComBSTR bstrBind;
    CHECK_COM_MSG(m_gateway.GetBindPath(&bstrBind), L"CZornahelper::Instance().GetBindPath");
    strPath = Text(bstrBind);
    if (strPath.IsEmpty())
        return E_FAIL;
    // kFriendsFile starts with a backslash, so one at the end of the folder is removed first:
    // "D:\Notes\" becomes "D:\Notes" before the append.
    if (strPath.Right(1) == L"\\")
        strPath.Truncate(strPath.GetLength() - 1);
    strPath += kFriendsFile;
Exit0:
    return hr;
}

HRESULT CShareModel::LoadFriends() { return FriendsFile(false); }

HRESULT CShareModel::SaveFriends() { return FriendsFile(true); }

// An unknown path gives an error code, but a file that could not be read or written gives S_FALSE,
// which still passes SUCCEEDED: the cache is optional. Loading raises the version even if the file
// turns out to be unreadable.
HRESULT CShareModel::FriendsFile(bool bSave)
{
    CString strPath;
    HRESULT hr = FriendsFilePath(strPath);
    if (FAILED(hr))
        return hr;
    CFriendFile file;
    if (!bSave)
        ++m_nFriendsVersion;
    return (bSave ? file.Save(strPath, m_friends) : file.Load(strPath, m_friends)) ? S_OK : S_FALSE;
}

void CShareModel::FreeList(ShareFriendList& vecList)
{
    for (CShareFriend* pFriend : vecList)
        delete pFriend;
    vecList.clear();
}

CShareFriend* CShareModel::FindByEmail(const ShareFriendList& vecList, LPCWSTR szEmail)
{
    for (CShareFriend* pFriend : vecList)
        if (pFriend->email.CompareNoCase(szEmail) == 0)
            return pFriend;
    return nullptr;
}

// Gives "a;b" with no trailing separator. An empty list gives an empty string, which EndShareCall
// and InviteCall take as nothing to send.
CString CShareModel::JoinEmails(const ShareFriendList& vecList)
{
    CString strAccounts;
    for (const CShareFriend* pFriend : vecList) {
        if (!strAccounts.IsEmpty())
            strAccounts += L";";
        strAccounts += pFriend->email;
    }
    return strAccounts;
}
