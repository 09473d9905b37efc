// The main window's private messages and the command ids that other parts of the program send to
// it: the one way every other part asks the main window to do something on the main thread.
//
// A message that carries a text carries its own heap copy (PostOwnedText): the handler takes it
// over with TakePostedText, so two requests in a row never share one buffer and nothing points at
// a text that a later request has replaced or freed. A window that is destroyed with such
// messages still queued frees their texts with DiscardPostedTexts.
#pragma once

#include <atlstr.h>

#include <windows.h>

#include <cstddef>
#include <memory>

constexpr UINT WM_MAIN_CMDLINE = WM_USER + 1;         // lParam: owned text, the forwarded switch
constexpr UINT WM_MAIN_SHOWBALLOON = WM_USER + 2;     // the balloon manager's own hand-over
constexpr UINT WM_MAIN_SHARE = WM_USER + 3;           // lParam: owned text "file id|session|user name"
constexpr UINT WM_MAIN_PUBLINK = WM_USER + 5;         // lParam: owned text, the path
constexpr UINT WM_MAIN_OPTIONS = WM_USER + 8;         // sent; lParam: std::vector<int>* holding the page
constexpr UINT WM_MAINWND_NOTIFY = WM_USER + 14;      // not handled
constexpr UINT WM_MAIN_BINDEMAIL = WM_USER + 15;      // sent; result 0 after OK
constexpr UINT WM_MAIN_ACCOUNTSETUP = WM_USER + 18;   // sent
constexpr UINT WM_MAIN_HISTORY = WM_USER + 19;        // lParam: owned text
constexpr UINT WM_MAIN_COMPRESSEDFIX = WM_USER + 20;  // lParam: owned text
constexpr UINT WM_MAIN_CLEARCACHE = WM_USER + 21;     // lParam: owned text
constexpr UINT WM_MAIN_CACHEFULL = WM_USER + 22;      // sent; lParam: int
constexpr UINT WM_MAIN_REBINDPATH = WM_USER + 23;     // lParam: owned text, the path
constexpr UINT WM_MAIN_LOGOUT = WM_USER + 24;         // wParam 1: the account is to be unbound
constexpr UINT WM_MAIN_LOGIN = WM_USER + 25;
constexpr UINT WM_MAIN_SELECTIVE = WM_USER + 30;
constexpr UINT WM_MAIN_ASKENGINE = WM_USER + 34;      // lParam: owned text, the path; the answer goes to the engine
constexpr UINT WM_MAIN_UPDATEBALLOON = WM_USER + 35;  // lParam: owned text, the message
constexpr UINT WM_MAIN_NEEDRELOGIN = WM_USER + 37;    // sent; wParam, lParam: the two values of the state
constexpr UINT WM_MAIN_DISKFULL = WM_USER + 38;
constexpr UINT WM_MAIN_SPACEFULL = WM_USER + 39;
constexpr UINT WM_MAIN_SHOWFIRSTGUIDE = WM_USER + 40; // wParam: int

// WM_COMMAND ids of the tray menu and the side window.
constexpr WORD kCmdPauseResume = 10006;    // side window's pause/resume button
constexpr WORD kCmdChooseDlg = 10011;      // two-button choice dialog
constexpr WORD kCmdRecycleBin = 10012;     // online recycle bin
constexpr WORD kCmdPhotoBackup = 10021;
constexpr WORD kCmdSettings = 32803;
constexpr WORD kCmdResume = 32830;
constexpr WORD kCmdAutoShutdown = 32860;

// Posts uMsg with wParam and a heap copy of szText (null: an empty text) as lParam. The post's
// own result: TRUE posted (the receiver owns the copy), FALSE not posted (no window, or the post
// failed: the copy is freed).
BOOL PostOwnedText(HWND hWnd, UINT uMsg, WPARAM wParam, LPCWSTR szText);
// The handler's side: takes over the text that PostOwnedText sent (null lParam: null).
std::unique_ptr<CString> TakePostedText(LPARAM lParam);
// Removes every queued message of the given kinds for hWnd and frees its text. Called on the
// window's thread while the window is being destroyed.
void DiscardPostedTexts(HWND hWnd, const UINT* puMsgs, size_t nMsgs);

// The messages above that carry an owned text.
extern const UINT kOwnedTextMessages[];
extern const size_t kOwnedTextMessageCount;
