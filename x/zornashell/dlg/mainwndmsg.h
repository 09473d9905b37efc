// The main window's private messages and the command ids that other parts of the program send to
// it: the one way every other part asks the main window to do something on the main thread.
//
// A message that carries a text carries its own heap copy (PostOwnedText): the handler takes it
// over with TakePostedText, so two requests in a row never share one buffer and nothing points at
// a text that a later request has replaced or freed. A window that is destroyed with such
// messages still queued frees their texts with DiscardPostedTexts.
//
// Any program of the session can post or send to the main window (its title is known). A pointer
// in a message is therefore honoured only when this process issued it: every owned text is
// registered until it is taken, and a pointer sent for the time of a SendMessage is registered by
// a CSentPointer on the sender's stack. A message from elsewhere finds its pointer unknown: it is
// logged and read as a null pointer, never dereferenced or freed. The silent log-out likewise
// needs this process's cookie (PostSilentLogout); a bare wParam of 1 only asks the question.
#pragma once

#include <atlstr.h>

#include <windows.h>

#include <cstddef>
#include <memory>

constexpr UINT WM_MAIN_CMDLINE = WM_USER + 1;         // lParam: owned text, the forwarded switch
constexpr UINT WM_MAIN_SHOWBALLOON = WM_USER + 2;     // the balloon manager's own hand-over
constexpr UINT WM_MAIN_SHARE = WM_USER + 3;           // lParam: owned text "file id|session|user name"
constexpr UINT WM_MAIN_NOP = WM_USER + 4;             // no effect
constexpr UINT WM_MAIN_PUBLINK = WM_USER + 5;         // lParam: owned text, the path
constexpr UINT WM_MAIN_1031 = WM_USER + 7;            // accepted, no effect
constexpr UINT WM_MAIN_OPTIONS = WM_USER + 8;         // sent; lParam: std::vector<int>* holding the page
constexpr UINT WM_MAINWND_NOTIFY = WM_USER + 14;      // not handled
constexpr UINT WM_MAIN_BINDEMAIL = WM_USER + 15;      // sent; result 0 after OK
constexpr UINT WM_MAIN_SHOWTRAYARROW = WM_USER + 16;
constexpr UINT WM_MAIN_HIDETRAYARROW = WM_USER + 17;
constexpr UINT WM_MAIN_ACCOUNTSETUP = WM_USER + 18;   // sent
constexpr UINT WM_MAIN_HISTORY = WM_USER + 19;        // lParam: owned text
constexpr UINT WM_MAIN_COMPRESSEDFIX = WM_USER + 20;  // lParam: owned text
constexpr UINT WM_MAIN_CLEARCACHE = WM_USER + 21;     // lParam: owned text
constexpr UINT WM_MAIN_CACHEFULL = WM_USER + 22;      // sent; lParam: int
constexpr UINT WM_MAIN_REBINDPATH = WM_USER + 23;     // lParam: owned text, the path
constexpr UINT WM_MAIN_LOGOUT = WM_USER + 24;         // wParam: SilentLogoutCookie() unbinds at once, else asks first
constexpr UINT WM_MAIN_LOGIN = WM_USER + 25;
constexpr UINT WM_MAIN_SELECTIVE = WM_USER + 30;
constexpr UINT WM_MAIN_BALLOONTEXT = WM_USER + 32;    // sent; wParam: the message, lParam: the title (CSentPointer each)
constexpr UINT WM_MAIN_ASKENGINE = WM_USER + 34;      // lParam: owned text, the path; the answer goes to the engine
constexpr UINT WM_MAIN_UPDATEBALLOON = WM_USER + 35;  // lParam: owned text, the message
constexpr UINT WM_MAIN_NEEDRELOGIN = WM_USER + 37;    // sent; wParam, lParam: the two values of the state
constexpr UINT WM_MAIN_DISKFULL = WM_USER + 38;
constexpr UINT WM_MAIN_SPACEFULL = WM_USER + 39;
constexpr UINT WM_MAIN_SHOWFIRSTGUIDE = WM_USER + 40; // wParam: int

// WM_COMMAND ids of the tray menu and the main window (TrayCommand) and of the side window's
// buttons (PanelCommand).
constexpr WORD kCmdResumeItem = 102;       // the account submenu's usage line; also a resume command
constexpr WORD kCmdAccountMenu = 103;      // the account submenu itself
constexpr WORD kCmdPauseResume = 10006;    // side window's pause/resume button
constexpr WORD kCmdShowSyncList = 10007;
constexpr WORD kCmdShareSelected = 10008;
constexpr WORD kCmdHistorySelected = 10009;
constexpr WORD kCmdPublinkSelected = 10010;
constexpr WORD kCmdChooseDlg = 10011;      // the sync assistant
constexpr WORD kCmdRecycleBin = 10012;     // online recycle bin
constexpr WORD kCmdPanelSettings = 10013;
constexpr WORD kCmdPanelFeedback = 10014;
constexpr WORD kCmdCheckin = 10015;
constexpr WORD kCmdSpaceInfo = 10017;
constexpr WORD kCmdPhotoBackup = 10021;
constexpr WORD kCmdExit = 32777;
constexpr WORD kCmdLogin = 32778;          // "log in or open"; the raw menu's first item
constexpr WORD kCmdOpenSyncFolder = 32780;
constexpr WORD kCmdAbout = 32794;
constexpr WORD kCmdFeedback = 32797;
constexpr WORD kCmdSettings = 32803;
constexpr WORD kCmdNoEffect1 = 32809;
constexpr WORD kCmdAccountEmail = 32810;
constexpr WORD kCmdInvite = 32812;
constexpr WORD kCmdRecycleWeb = 32814;
constexpr WORD kCmdChangePassword = 32817;
constexpr WORD kCmdNoEffect2 = 32820;
constexpr WORD kCmdLogout = 32827;
constexpr WORD kCmdSyncNow = 32828;
constexpr WORD kCmdPause = 32829;
constexpr WORD kCmdResume = 32830;
constexpr WORD kCmdWebPage = 32832;
constexpr WORD kCmdOnlineSpace = 32843;
constexpr WORD kCmdCancelShutdown = 32850;
constexpr WORD kCmdRecentFirst = 32853;
constexpr WORD kCmdRecentLast = 32857;
constexpr WORD kCmdAutoShutdown = 32860;
constexpr WORD kCmdGetLogFile = 32861;
constexpr WORD kCmdCheckUpdate = 32862;
constexpr WORD kCmdMoreSpace = 32863;

// Posts uMsg with wParam and a heap copy of szText (null: an empty text) as lParam. The post's
// own result: TRUE posted (the receiver owns the copy), FALSE not posted (no window, or the post
// failed: the copy is freed).
BOOL PostOwnedText(HWND hWnd, UINT uMsg, WPARAM wParam, LPCWSTR szText);
// The handler's side: takes over the text that PostOwnedText sent. Null for a null lParam and for
// any value this process did not post (logged): such a value is never read or freed.
std::unique_ptr<CString> TakePostedText(LPARAM lParam);
// Removes every queued message of the given kinds for hWnd and frees its text. Called on the
// window's thread while the window is being destroyed.
void DiscardPostedTexts(HWND hWnd, const UINT* puMsgs, size_t nMsgs);

// Registers a pointer that the main window may read for the time of one SendMessage of this
// process: the handler asks IsSentPointer. Lives on the sender's stack around the send.
class CSentPointer {
public:
    explicit CSentPointer(const void* p);
    ~CSentPointer();
    CSentPointer(const CSentPointer&) = delete;
    CSentPointer& operator=(const CSentPointer&) = delete;

private:
    const void* m_p;
};
// TRUE when p is registered by a live CSentPointer of this process (null: FALSE).
BOOL IsSentPointer(const void* p);

// This process's random cookie of the silent log-out, and the post that carries it.
WPARAM SilentLogoutCookie();
BOOL PostSilentLogout(HWND hWnd);

// The messages above that carry an owned text.
extern const UINT kOwnedTextMessages[];
extern const size_t kOwnedTextMessageCount;
