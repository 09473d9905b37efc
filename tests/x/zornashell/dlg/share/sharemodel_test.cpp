// The share model against the engine stand-in (a thread pool of the test's own): the current
// sharers, the calls a commit makes per row, invitations, the recent recipients from a canned web
// reply with the friends file they keep, the points report; and the friends file itself.
#include "dlg/share/sharemodel.h"

#include "enginesession.h"
#include "loglines.h"
#include "support/testsupport.h"
#include "threadmanage/threadmanage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string U(const CString& text) { return logtest::Utf8(text); }

// Two of these elements are meant to be dropped: the sharer with an empty address and the "other"
// element. The three that remain stand in the order Carol, alice, Bob, so the tests can see the
// model sort them. Alice has an empty nickname and shows by her address; Bob's right is spelled
// "Write" to test that the comparison minds the case.
const char kShareList[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?><zOrna><file>"
    "<sharer><email>carol@example.com</email><nickname>Carol</nickname><right>read</right></sharer>"
    "<sharer><email>alice@example.com</email><nickname></nickname><right>write</right></sharer>"
    "<sharer><email></email><nickname>nobody</nickname></sharer>"
    "<other><email>x@example.com</email></other>"
    "<sharer><email>bob@example.com</email><nickname>Bob</nickname><userid>7</userid><right>Write</right></sharer>"
    "</file></zOrna>";

// Builds what a share, end-share or invitation call answers: one user element per (address,
// result) pair, in the order given. The root's own result element is written only when
// szRootResult is not null, since Register looks at it apart from the rows. The texts go in
// unescaped, so they must not contain XML markup characters.
std::string ResultsReply(const std::vector<std::pair<const char*, const char*>>& results,
                         const char* szRootResult = nullptr)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><reply>";
    if (szRootResult)
        xml += std::string("<result>") + szRootResult + "</result>";
    for (const auto& r : results)
        xml += std::string("<user><userName>") + r.first + "</userName><result>" + r.second + "</result></user>";
    return xml + "</reply>";
}

// Zed stands before Amy so that sorting shows, "&amp;amp;" in Amy's nickname must come back as a
// plain ampersand, and the friend without an address must be dropped. Two friends remain of the
// three.
const char kRecentReply[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?><zOrna result=\"ok\">"
    "<friend><email>zed@example.com</email><nickname>山田 太郎</nickname><userid>3</userid>"
    "<emailstatus>1</emailstatus><addtype>2</addtype></friend>"
    "<friend><email>amy@example.com</email><nickname>Amy &amp; Co</nickname></friend>"
    "<friend><nickname>no address</nickname></friend>"
    "</zOrna>";

// Keeps the list's order, so that one comparison in a test checks which rows there are, how they
// show and how they are sorted.
std::vector<std::string> Names(const ShareFriendList& list)
{
    std::vector<std::string> names;
    for (const CShareFriend* p : list)
        names.push_back(U(p->GetDisplayName()));
    return names;
}

class ShareModelTest : public ::testing::Test {
protected:
    // replies: the members of the scenario's "replies"; web: its "web" array.
    void Start(const Json::Value& replies, const Json::Value& web = Json::Value(Json::arrayValue))
    {
        // The friends file lives in this folder, and saving into a folder that does not exist
        // fails (see AFailedOrEmptySaveLeavesTheOldFile), so it is made before the model exists.
        CreateDirectoryW((m_sync.Path() + L".velta").c_str(), nullptr);
        Json::Value scenario;
        scenario["account"]["userName"] = "me@example.com";
        scenario["account"]["bindPath"] = U(m_sync.Path().c_str());
        scenario["replies"] = replies;
        scenario["web"] = web;
        // The scenario is turned into text here, so a test has to fill in its replies completely
        // before it calls Start; a later change to its Json values has no effect on the session.
        m_session.reset(new EngineSession(Json::FastWriter().write(scenario)));
        ASSERT_EQ(S_OK, m_session->Bind());
        // The model's background work, the recent-receivers query and the points report, runs on
        // these threads.
        m_pool.Init(2);
        m_model.reset(new CShareModel(m_session->Gateway(), m_pool));
        // The id and token given here come back in the recorded calls: "fid-1" as the first
        // argument of the share calls, "tok-1" inside the bodies of the web requests. The address
        // is the one IsOwnAccount compares with.
        m_model->Init(L"fid-1", L"tok-1", L"me@example.com");
    }
    void TearDown() override
    {
        // The model goes first because its destruction waits for its background work, which needs
        // the pool's threads. With the pool ended first, that work might have no thread left to
        // finish on.
        m_model.reset();
        m_pool.TerminateAll();
    }
    // Picks the recorded calls of one name and keeps their order. The records add up over the
    // whole test and are not reset between steps, so a count checked after a second commit
    // includes the calls of the first. The result is a copy made at this moment; ask again after
    // each step.
    std::vector<Json::Value> Calls(const char* szName) const
    {
        std::vector<Json::Value> calls;
        for (const Json::Value& call : m_session->Calls("adapter"))
            if (call["name"] == szName)
                calls.push_back(call);
        return calls;
    }
    std::wstring FriendsFile() const { return m_sync.Path() + L".velta\\.friends.xml"; }

    testsupport::TempFolder m_sync;
    std::unique_ptr<EngineSession> m_session;
    CThreadManage m_pool;
    std::unique_ptr<CShareModel> m_model;
};

// One scripted answer of the engine: its text and, if szHr is given, the HRESULT of the call,
// written as a name ("E_FAIL") or as hexadecimal text ("0x80044001"). Without szHr the tests
// expect the call to succeed. Set directly under a call's name it answers repeated calls; in a
// "sequence" array the answers are used one after the other.
Json::Value Reply(const std::string& result, const char* szHr = nullptr)
{
    Json::Value reply;
    reply["result"] = result;
    if (szHr)
        reply["hr"] = szHr;
    return reply;
}

TEST_F(ShareModelTest, SharersAreReadWithTheirRightsAndSortedByName)
{
    Json::Value replies;
    replies["GetShareList"] = Reply(kShareList);
    Start(replies);
    // Init alone does not fetch the sharers; the list counts as loaded after a successful
    // LoadShares.
    EXPECT_FALSE(m_model->IsLoaded());
    ASSERT_EQ(S_OK, m_model->LoadShares());
    EXPECT_TRUE(m_model->IsLoaded());

    // Only "sharer" rows with an address; "write" exactly gives the edit right.
    const ShareFriendList& shares = m_model->GetShares();
    // Alice comes first although a plain byte comparison would put her last: 'a' is 0x61, 'B' 0x42
    // and 'C' 0x43. The sort key is the display name, which for her is the bare address.
    EXPECT_EQ(std::vector<std::string>({"alice@example.com", "Bob(bob@example.com)", "Carol(carol@example.com)"}),
              Names(shares));
    EXPECT_TRUE(shares[0]->CanEdit());
    EXPECT_FALSE(shares[1]->CanEdit()) << "\"Write\" is not \"write\"";
    EXPECT_TRUE(shares[1]->CanView());
    EXPECT_EQ("7", U(shares[1]->userid));
    // Filling the list from the server must not count as an edit, or a commit right after opening
    // would send calls.
    EXPECT_FALSE(m_model->IsModified());

    std::vector<Json::Value> calls = Calls("GetShareList");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("fid-1", calls[0]["args"][0].asString());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m_model.get()), calls[0]["args"][3].asUInt64()) << "the model as context";
}

TEST_F(ShareModelTest, AReplyWithoutTheFileElementChangesNothing)
{
    Json::Value replies;
    // Three answers in turn: a complete list, one that parses but lacks the file element, and a
    // failed call. The second and third must leave the rows of the first in place.
    replies["GetShareList"]["sequence"].append(Reply(kShareList));
    replies["GetShareList"]["sequence"].append(Reply("<?xml version=\"1.0\" ?><zOrna><nofile/></zOrna>"));
    replies["GetShareList"]["sequence"].append(Reply("", "E_FAIL"));
    Start(replies);
    ASSERT_EQ(S_OK, m_model->LoadShares());
    // Remembers where the log stands, so that the comparison below covers the second load alone
    // and not the lines of the first.
    size_t firstLine = m_session->Log().Lines().size();
    // The call itself went through, so the result is S_OK even though there was nothing to read;
    // the logged warning is the one sign of it.
    EXPECT_EQ(S_OK, m_model->LoadShares());
    EXPECT_EQ(3u, m_model->GetShares().size());
    EXPECT_EQ(std::vector<std::string>({"W ERROR_CHECK_BOOL:rtSharer != NULL"}),
              LogLines(m_session->Log(), firstLine, TraceLines::DropAll));
    // A failure of the call, unlike an unusable reply, reaches the caller. Neither takes back the
    // loaded state or the three rows.
    EXPECT_EQ(E_FAIL, m_model->LoadShares());
    EXPECT_TRUE(m_model->IsLoaded());
    EXPECT_EQ(3u, m_model->GetShares().size());
}

// One commit: a server account loses its edit right, one gains it, one is removed, two are added
// (one of them removed again before the commit).
TEST_F(ShareModelTest, ApplySendsOneCallPerKindOfChangeAndKeepsEveryResult)
{
    Json::Value replies;
    replies["GetShareList"] = Reply(kShareList);
    // Apply sends the read-only accounts first and those with the edit right second, so the
    // sequence has to be in that order; the end-share call comes last and has its own reply.
    replies["AddShare"]["sequence"].append(
        Reply(ResultsReply({{"alice@example.com", "ok"}, {"dan@example.com", "notRegistered"}})));
    replies["AddShare"]["sequence"].append(Reply(ResultsReply({{"carol@example.com", "ok"}})));
    replies["CancelShare"] = Reply(ResultsReply({{"bob@example.com", "ok"}}));
    Json::Value web(Json::arrayValue);
    web.append(Json::Value());
    // Answers the points report, which goes out as a web request and not through AddShare or
    // CancelShare.
    web[0]["url"] = "/tpoints/submit/task/";
    web[0]["reply"] = "<zOrna result=\"ok\"/>";
    Start(replies, web);
    ASSERT_EQ(S_OK, m_model->LoadShares());

    ShareFriendList& shares = m_model->GetShares();  // alice (edit), Bob, Carol
    // The rights are changed before Bob is removed because a removal shifts the indexes: after
    // Remove(1) Carol would be row 1 and not row 2.
    shares[0]->SetEditRight(FALSE);
    shares[2]->SetEditRight(TRUE);
    ASSERT_TRUE(m_model->Remove(1));
    // Alice and Carol are left as rows 0 and 1, so Dan is appended as 2 and Eve as 3.
    EXPECT_EQ(2, m_model->AddByEmail(L"dan@example.com"));
    EXPECT_EQ(3, m_model->AddByEmail(L"eve@example.com"));
    // Eve was never on the server, so removing her row cancels the addition completely: her
    // address must turn up neither in an AddShare nor in a CancelShare call.
    ASSERT_TRUE(m_model->Remove(3));
    EXPECT_TRUE(m_model->IsModified());

    ASSERT_EQ(S_OK, m_model->Apply(L"見てください"));

    std::vector<Json::Value> adds = Calls("AddShare");
    // The edit right is an argument of the whole call, so the accounts are grouped by it and each
    // group's addresses are joined with semicolons. Alice, who lost the right, and Dan, who is new
    // and starts with view alone, go into the first call with 0; Carol goes alone into the second
    // with 1.
    ASSERT_EQ(2u, adds.size());
    EXPECT_EQ(Args({"fid-1", "alice@example.com;dan@example.com", 0, 1, "見てください"}),
              Args({adds[0]["args"][0], adds[0]["args"][1], adds[0]["args"][2], adds[0]["args"][3],
                    adds[0]["args"][4]}));
    EXPECT_EQ(15, adds[0]["args"][7].asInt());
    EXPECT_EQ("carol@example.com", adds[1]["args"][1].asString());
    EXPECT_TRUE(adds[1]["args"][2].asBool()) << "with the edit right";
    std::vector<Json::Value> ends = Calls("CancelShare");
    ASSERT_EQ(1u, ends.size());
    EXPECT_EQ(Args({"fid-1", "bob@example.com", 1, 1}),
              Args({ends[0]["args"][0], ends[0]["args"][1], ends[0]["args"][2], ends[0]["args"][3]}));

    const std::vector<CShareResult>& results = m_model->GetResults();
    // Two results come from the first AddShare reply, one from the second and one from
    // CancelShare, kept in the order of the calls. So index 1 is Dan, 2 is Carol and 3 is Bob.
    ASSERT_EQ(4u, results.size());
    EXPECT_EQ(CShareResult::KIND_SHARE_READ, results[1].kind);
    EXPECT_EQ(CShareResult::KIND_SHARE_EDIT, results[2].kind);
    EXPECT_EQ(CShareResult::KIND_END, results[3].kind);
    EXPECT_TRUE(m_model->HasSuccessfulShare());
    // Dan's "notRegistered" is what an invitation can cure. He is also the one failed friend, as
    // the other three rows answered "ok".
    EXPECT_TRUE(m_model->HasInvitableFailure());
    ShareFriendList failed;
    m_model->GetFailedFriends(failed);
    EXPECT_EQ(std::vector<std::string>({"dan@example.com"}), Names(failed));

    // The points report runs in the background after a successful share; the model waits for it.
    m_model.reset();
    std::vector<Json::Value> reports = Calls("HttpRequest");
    ASSERT_EQ(1u, reports.size());
    // find gives 0 only if the address begins with the prefix; a match further on or none at all
    // would fail the comparison.
    EXPECT_EQ(0u, reports[0]["args"][0].asString().find("https://")) << reports[0]["args"][0].asString();
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" ?><zOrna><token>tok-1</token><rule>share</rule>"
              "<count>0</count></zOrna>",
              reports[0]["args"][1].asString());
    EXPECT_EQ(30, reports[0]["args"][3].asInt());
}

TEST_F(ShareModelTest, ApplyCallsOnlyWhatChanged)
{
    Json::Value replies;
    replies["GetShareList"] = Reply(kShareList);
    // Not a sequence, so an AddShare call made at any point of this test would fail. The first two
    // commits succeed because they must not reach it.
    replies["AddShare"] = Reply("", "0x80044001");
    replies["CancelShare"] = Reply(ResultsReply({{"bob@example.com", "ok"}}));
    Start(replies);
    ASSERT_EQ(S_OK, m_model->LoadShares());

    EXPECT_EQ(S_OK, m_model->Apply(L"")) << "nothing changed";
    EXPECT_TRUE(Calls("AddShare").empty());
    EXPECT_TRUE(Calls("CancelShare").empty());

    // Clearing the view right of a server account ends its share; nothing is shared.
    m_model->GetShares()[1]->SetViewRight(FALSE);
    // Edit cannot stand without view, so clearing view takes both away and leaves Bob with no
    // right; Apply treats that like a removal.
    EXPECT_FALSE(m_model->GetShares()[1]->CanEdit());
    EXPECT_EQ(S_OK, m_model->Apply(L""));
    EXPECT_TRUE(Calls("AddShare").empty());
    EXPECT_EQ(1u, Calls("CancelShare").size());
    // Bob's "ok" belongs to an ended share and must not be taken for a successful one.
    EXPECT_FALSE(m_model->HasSuccessfulShare());

    // A failed share call ends the commit: no end-share call follows.
    m_model->AddByEmail(L"new@example.com");
    // The cast is needed because the literal does not fit a signed 32-bit value and is unsigned,
    // while HRESULT is signed.
    EXPECT_EQ(static_cast<HRESULT>(0x80044001), m_model->Apply(L""));
    EXPECT_EQ(1u, Calls("AddShare").size());
    // This one call is the one from the commit before; the failed commit added none.
    EXPECT_EQ(1u, Calls("CancelShare").size());
    // Results belong to a single commit. Those of the end-share commit above must not still be
    // there after this one failed.
    EXPECT_TRUE(m_model->GetResults().empty());
}

TEST_F(ShareModelTest, ListEditsKeepOneRowPerAccount)
{
    Json::Value replies;
    replies["GetShareList"] = Reply(kShareList);
    Start(replies);
    ASSERT_EQ(S_OK, m_model->LoadShares());
    // A reference to the model's live list, so the checks below see every edit without fetching it
    // again.
    ShareFriendList& shares = m_model->GetShares();
    // Kept to compare identity later. The pointer stays valid across Remove because a row known to
    // the server is set aside, not discarded; the commit still has to end its share.
    CShareFriend* pAlice = shares[0];

    // -1 stands for a refused addition; an accepted one gives the index of the new row.
    EXPECT_EQ(-1, m_model->AddByEmail(L"ALICE@example.com")) << "addresses compare without case";
    ASSERT_TRUE(m_model->Remove(0));
    EXPECT_FALSE(m_model->Remove(5));
    // Removing a server account is a pending change, and it disappears again when the same account
    // is added back below.
    EXPECT_TRUE(m_model->IsModified());
    // Added again: the same record, its rights as they were, and no longer a change.
    EXPECT_EQ(2, m_model->AddByEmail(L"alice@example.com"));
    // Bob and Carol moved up to 0 and 1, and the returning row is appended at 2, not sorted in at
    // its old place.
    EXPECT_EQ(pAlice, shares[2]);
    EXPECT_TRUE(pAlice->CanEdit());
    EXPECT_FALSE(m_model->IsModified());

    // A recent friend brings its nickname; a null or listed friend is refused.
    CShareFriend known;
    known.email = L"zed@example.com";
    known.nickname = L"Zed";
    // A heap copy, because the list holds raw pointers and "known" lives on the test's stack.
    m_model->GetFriends().push_back(new CShareFriend(known));
    // Just the address is given; the nickname is found by looking it up among the recent friends.
    EXPECT_EQ(3, m_model->AddByEmail(L"zed@example.com"));
    EXPECT_EQ("Zed(zed@example.com)", U(shares[3]->GetDisplayName()));
    EXPECT_TRUE(shares[3]->IsNew());
    EXPECT_EQ(CShareFriend::RIGHT_VIEW, shares[3]->right);
    // The refusal goes by address, not by pointer: "known" itself is not in the list, but a row
    // with its address is.
    EXPECT_EQ(-1, m_model->AddFriend(&known));
    EXPECT_EQ(-1, m_model->AddFriend(nullptr));
    EXPECT_TRUE(m_model->Remove(3)) << "a new row is discarded";
    // The discarded row leaves no trace, so the same address is accepted again, at the same index
    // 3.
    EXPECT_EQ(3, m_model->AddFriend(&known));
    EXPECT_TRUE(m_model->IsModified());

    EXPECT_TRUE(m_model->IsOwnAccount(L"ME@Example.com"));
    // The address is a beginning of the account's name but not the whole of it; a prefix
    // comparison would wrongly accept it.
    EXPECT_FALSE(m_model->IsOwnAccount(L"me@example.co"));
}

TEST_F(ShareModelTest, InvitationsReportPerAccountAndTheServersResult)
{
    Json::Value replies;
    // Both replies succeed as calls. The difference is in the root's result: "ok" in the first,
    // "shared" in the second, although the user row of the second says "ok".
    replies["ShareRegister"]["sequence"].append(
        Reply(ResultsReply({{"dan@example.com", "ok"}, {"eve@example.com", "overSpace"}}, "ok")));
    replies["ShareRegister"]["sequence"].append(Reply(ResultsReply({{"dan@example.com", "ok"}}, "shared")));
    Start(replies);
    // The sharers were not loaded; rows can be added and invited without that.
    m_model->AddByEmail(L"dan@example.com");
    m_model->AddByEmail(L"eve@example.com");
    ASSERT_EQ(S_OK, m_model->Register(m_model->GetShares()));
    std::vector<Json::Value> calls = Calls("ShareRegister");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(Args({"fid-1", "dan@example.com;eve@example.com", 0, 1}),
              Args({calls[0]["args"][0], calls[0]["args"][1], calls[0]["args"][2], calls[0]["args"][3]}));
    // One result per invited account, whether its invitation succeeded or not.
    ASSERT_EQ(2u, m_model->GetResults().size());
    EXPECT_EQ(CShareResult::KIND_INVITE, m_model->GetResults()[0].kind);
    EXPECT_FALSE(m_model->HasInvitableFailure()) << "overSpace cannot be cured by an invitation";

    // The root's "shared" turns into this error code and outweighs the "ok" of Dan's row, which is
    // why no results are left to read.
    EXPECT_EQ(static_cast<HRESULT>(0x80041040), m_model->Register(m_model->GetShares()));
    EXPECT_TRUE(m_model->GetResults().empty());
    EXPECT_EQ(S_OK, m_model->Register(ShareFriendList())) << "nobody to invite: no call";
    // The two calls are those of the two Registers above; the empty list added none.
    EXPECT_EQ(2u, Calls("ShareRegister").size());
}

// Waits for the completion message of the recent-receivers query on a window of the test.
class RecentReceiversTest : public ShareModelTest {
protected:
    void SetUp() override
    {
        // A message-only window: it is not shown and exists to have messages posted to it. Using
        // the system's STATIC class saves registering one.
        m_hWnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_hWnd != nullptr);
    }
    void TearDown() override
    {
        // The base class ends the model and the pool first. The background query may still post to
        // this window, so the window has to outlive it.
        ShareModelTest::TearDown();
        DestroyWindow(m_hWnd);
    }
    // Runs one complete query: names the window to notify, starts the query on the pool, then
    // polls for the completion message and passes its caller object to the model. The reply is
    // therefore taken in on the test's thread, not on the worker's. bChanged is written by the
    // model alone and keeps its old value if no message comes.
    HRESULT Query(bool& bChanged)
    {
        m_model->SetNotifyWindow(m_hWnd);
        EXPECT_EQ(S_OK, m_model->LoadRecentReceivers());
        MSG msg = {};
        // 3000 rounds of 5 milliseconds give the query at least 15 seconds before the test reports
        // a missing message.
        for (int i = 0; i < 3000; ++i) {
            if (PeekMessageW(&msg, m_hWnd, WM_SHARE_RECENTDONE, WM_SHARE_RECENTDONE, PM_REMOVE))
                return m_model->OnRecentReceiversDone(reinterpret_cast<CAsyncCaller<long>*>(msg.wParam), bChanged);
            Sleep(5);
        }
        ADD_FAILURE() << "no completion message";
        return E_FAIL;
    }
    HWND m_hWnd = nullptr;
};

TEST_F(RecentReceiversTest, ANewReplyReplacesTheFriendsAndTheFileAnEqualOneNeither)
{
    Json::Value web(Json::arrayValue);
    web.append(Json::Value());
    web[0]["url"] = "/zsvr/asmGetRecentReceiver";
    web[0]["reply"] = kRecentReply;
    Start(Json::Value(Json::objectValue), web);

    bool bChanged = false;
    ASSERT_EQ(S_OK, Query(bChanged));
    EXPECT_TRUE(bChanged);
    // The address-less friend is gone, "Amy &amp;amp; Co" was decoded, and the order is by name
    // although the reply had Zed first.
    EXPECT_EQ(std::vector<std::string>({"Amy & Co(amy@example.com)", "山田 太郎(zed@example.com)"}),
              Names(m_model->GetFriends()));
    std::vector<Json::Value> calls = Calls("HttpRequest");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(0u, calls[0]["args"][0].asString().find("https://"));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" ?><zOrna><token>tok-1</token></zOrna>",
              calls[0]["args"][1].asString());
    EXPECT_EQ(15, calls[0]["args"][3].asInt());
    // The changed list was written to disk as part of handling the reply; the test has not called
    // SaveFriends yet.
    ASSERT_FALSE(testsupport::ReadFileBytes(FriendsFile()).empty());

    // The same list again: the file is not written (it stays deleted), nothing changes.
    ASSERT_TRUE(DeleteFileW(FriendsFile().c_str()));
    ASSERT_EQ(S_OK, Query(bChanged));
    EXPECT_FALSE(bChanged);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(FriendsFile().c_str()));

    // A new wizard starts from the friends file.
    m_model->SaveFriends();
    CShareModel second(m_session->Gateway(), m_pool);
    // Init reads the friends file: no query runs for this second model, yet it has the same
    // friends as the first.
    second.Init(L"fid-2", L"tok-1", L"me@example.com");
    EXPECT_EQ(Names(m_model->GetFriends()), Names(second.GetFriends()));
}

TEST_F(RecentReceiversTest, AFailingServiceIsAskedThreeTimesAndChangesNothing)
{
    Json::Value web(Json::arrayValue);
    web.append(Json::Value());
    web[0]["url"] = "/zsvr/asmGetRecentReceiver";
    // The web request itself succeeds and the body parses; the failure lies in the root's result
    // attribute, which has to be checked too.
    web[0]["reply"] = "<zOrna result=\"badToken\"/>";
    Start(Json::Value(Json::objectValue), web);
    // Starts as true so that the check below proves the failed query set it to false.
    bool bChanged = true;
    EXPECT_TRUE(FAILED(Query(bChanged)));
    EXPECT_FALSE(bChanged);
    // The three attempts belong to one query: Query started it once and took one completion
    // message.
    EXPECT_EQ(3u, Calls("HttpRequest").size());
    EXPECT_TRUE(m_model->GetFriends().empty());
}

// ---- The friends file ----

class FriendFileTest : public ::testing::Test {
protected:
    void SetUp() override { CreateDirectoryW((m_folder.Path() + L".velta").c_str(), nullptr); }
    void TearDown() override
    {
        // m_list holds raw pointers and owns them, both those made by Add and those a test loads
        // into the list.
        for (CShareFriend* p : m_list)
            delete p;
    }
    // The record belongs to m_list from here on; the returned pointer is for setting further
    // fields and must not be deleted.
    CShareFriend* Add(const wchar_t* szEmail, const wchar_t* szNick)
    {
        CShareFriend* p = new CShareFriend;
        p->email = szEmail;
        p->nickname = szNick;
        m_list.push_back(p);
        return p;
    }
    std::wstring Path() const { return m_folder.Path() + L".velta\\.friends.xml"; }

    testsupport::TempFolder m_folder;
    ShareFriendList m_list;
};

TEST_F(FriendFileTest, SavedBytesAreTheRecordTreesXmlInUtf8WithoutMark)
{
    CShareFriend* p = Add(L"a&b@example.com", L"<山田>");
    p->userid = L"9";
    p->emailstatus = L"1";
    p->addtype = L"2";
    // A right other than the default, so that the check after loading can show that it was not
    // saved.
    p->right = CShareFriend::RIGHT_VIEW_EDIT;
    Add(L"c@example.com", L"");
    CFriendFile file;
    ASSERT_TRUE(file.Save(Path().c_str(), m_list));
    // The markup characters in the address and nickname are escaped, and empty fields are written
    // as empty elements, not left out. The comparison starts at the first byte of the file, so a
    // byte order mark would fail it.
    EXPECT_EQ(u8"<?xml version=\"1.0\" encoding=\"utf-8\" ?><__JSONROOT__><friend><email>a&amp;b@example.com</email>"
              u8"<nickname>&lt;山田&gt;</nickname><userid>9</userid><emailstatus>1</emailstatus>"
              u8"<addtype>2</addtype></friend><friend><email>c@example.com</email><nickname></nickname>"
              u8"<userid></userid><emailstatus></emailstatus><addtype></addtype></friend></__JSONROOT__>",
              testsupport::ReadFileBytes(Path()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((Path() + L".tmp").c_str())) << "no temporary left";

    ShareFriendList loaded;
    ASSERT_TRUE(file.Load(Path().c_str(), loaded));
    ASSERT_EQ(2u, loaded.size());
    // Equality leaves the rights out, which is why they are checked separately on the next line.
    EXPECT_TRUE(*loaded[0] == *m_list[0]);
    EXPECT_EQ(CShareFriend::RIGHT_NONE, loaded[0]->right) << "rights are never stored";
    EXPECT_FALSE(loaded[0]->IsNew());
    // These records are in a local list that TearDown does not know, so the test frees them
    // itself.
    for (CShareFriend* q : loaded)
        delete q;
}

TEST_F(FriendFileTest, LoadKeepsEntriesWithAnAddressWhateverTheirNames)
{
    // Several kilobytes of Japanese nicknames, one entry without an address, other element names.
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><list>";
    // 100 entries here and two more below, one of which has no address, make the 101 rows expected
    // after loading.
    for (int i = 0; i < 100; ++i)
        xml += "<friend><email>u" + std::to_string(i) + u8"@example.com</email><nickname>共有相手の名前その" +
               std::to_string(i) + "</nickname></friend>";
    xml += "<item><nickname>no address</nickname></item><entry><email>last@example.com</email></entry></list>";
    {
        // Opened without sharing, so the file cannot be read while the handle is open. The inner
        // block closes it before Load runs.
        std::unique_ptr<void, decltype(&CloseHandle)> h(
            CreateFileW(Path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), &CloseHandle);
        DWORD dw = 0;
        ASSERT_TRUE(WriteFile(h.get(), xml.data(), static_cast<DWORD>(xml.size()), &dw, nullptr));
    }
    CFriendFile file;
    ASSERT_TRUE(file.Load(Path().c_str(), m_list));
    ASSERT_EQ(101u, m_list.size());
    // Loading keeps the order of the file: entry 42 is at index 42. Sorted by name, "10" would
    // stand before "2" and the indexes would not match.
    EXPECT_EQ(u8"共有相手の名前その42(u42@example.com)", U(m_list[42]->GetDisplayName()));
    EXPECT_EQ("last@example.com", U(m_list[100]->email));

    ShareFriendList none;
    EXPECT_FALSE(file.Load((m_folder.Path() + L"missing.xml").c_str(), none));
    EXPECT_TRUE(none.empty());
}

TEST_F(FriendFileTest, AFailedOrEmptySaveLeavesTheOldFile)
{
    Add(L"old@example.com", L"");
    CFriendFile file;
    ASSERT_TRUE(file.Save(Path().c_str(), m_list));
    // Kept as the reference: each failed save below must leave exactly these bytes.
    const std::string old = testsupport::ReadFileBytes(Path());

    EXPECT_FALSE(file.Save(Path().c_str(), ShareFriendList())) << "an empty list is never written";
    EXPECT_EQ(old, testsupport::ReadFileBytes(Path()));

    // The temporary file cannot be made: the list is not touched.
    ASSERT_TRUE(CreateDirectoryW((Path() + L".tmp").c_str(), nullptr));
    // Makes the list differ from the saved one, so that a write that did go through would show in
    // the bytes. The directory made above has the temporary file's name and keeps that file from
    // being created.
    Add(L"new@example.com", L"");
    EXPECT_FALSE(file.Save(Path().c_str(), m_list));
    EXPECT_EQ(old, testsupport::ReadFileBytes(Path()));

    EXPECT_FALSE(file.Save((m_folder.Path() + L"nofolder\\.friends.xml").c_str(), m_list));
}

TEST(ShareFriendTest, RightsDisplayNamesAndEquality)
{
    CShareFriend f;
    f.email = L"a@example.com";
    f.SetEditRight(TRUE);
    EXPECT_EQ(CShareFriend::RIGHT_VIEW_EDIT, f.right) << "edit brings view";
    // Taking edit away leaves view, while taking view away further down removes both.
    f.SetEditRight(FALSE);
    EXPECT_EQ(CShareFriend::RIGHT_VIEW, f.right);
    f.SetEditRight(TRUE);
    f.SetViewRight(FALSE);
    EXPECT_EQ(CShareFriend::RIGHT_NONE, f.right) << "no view, no edit";
    // Several settings later the rights are where they began, so the record is not a changed one.
    EXPECT_TRUE(f.IsChanged() == FALSE);

    const struct {
        const wchar_t* nickname;
        const char* display;
    } cases[] = {{L"", "a@example.com"}, {L"a@example.com", "a@example.com"},
                 {L"A@example.com", "A@example.com(a@example.com)"}, {L"Al", "Al(a@example.com)"}};
    for (const auto& c : cases) {
        f.nickname = c.nickname;
        EXPECT_EQ(c.display, U(f.GetDisplayName())) << U(c.nickname);
    }
    CShareFriend g = f;
    g.email = L"A@EXAMPLE.COM";
    g.right = CShareFriend::RIGHT_VIEW;
    EXPECT_TRUE(f == g) << "no case, no rights";
    // The other fields do count: one differing addtype makes the records unequal.
    g.addtype = L"1";
    EXPECT_FALSE(f == g);
}

}  // namespace
