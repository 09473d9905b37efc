/*
 * Hands texts and pointers to the main window through messages and lets the receiver check that
 * they came from this process. One registry behind a single mutex serves both kinds: PostOwnedText
 * enters a text and TakePostedText removes it, while a CSentPointer enters its pointer for its own
 * lifetime and IsSentPointer looks it up. A failed post and DiscardPostedTexts also release their
 * texts through TakePostedText.
 */
#include "dlg/mainwndmsg.h"

#include "errorcheck/errorcheck.h"

#include <wincrypt.h>

#include <mutex>
#include <new>
#include <set>

// A new message that carries an owned text must be added here too, or a discard driven by this
// list leaves its text allocated.
const UINT kOwnedTextMessages[] = {WM_MAIN_CMDLINE,       WM_MAIN_SHARE,      WM_MAIN_PUBLINK,
                                   WM_MAIN_HISTORY,       WM_MAIN_COMPRESSEDFIX, WM_MAIN_CLEARCACHE,
                                   WM_MAIN_REBINDPATH,    WM_MAIN_ASKENGINE,  WM_MAIN_UPDATEBALLOON};
const size_t kOwnedTextMessageCount = sizeof(kOwnedTextMessages) / sizeof(kOwnedTextMessages[0]);

namespace {

// The pointers this process handed out: owned texts until taken, sent pointers for the send.
struct PointerRegistry {
    std::mutex lock;
    std::set<const void*> owned;
    // A multiset, because the same address may be registered by several live CSentPointer objects
    // at once.
    std::multiset<const void*> sent;
};

PointerRegistry& Registry()
{
    static PointerRegistry registry;
    return registry;
}

}  // namespace

BOOL PostOwnedText(HWND hWnd, UINT uMsg, WPARAM wParam, LPCWSTR szText)
{
    // A null window would make the post a message of the calling thread, which nobody handles.
    if (!hWnd)
        return FALSE;
    CString* pText = new (std::nothrow) CString(szText ? szText : L"");
    if (!pText)
        return FALSE;
    {
        std::lock_guard<std::mutex> guard(Registry().lock);
        // Registered before the post: the receiving thread may take the text before PostMessageW
        // returns, and would find it unknown otherwise.
        Registry().owned.insert(pText);
    }
    if (!::PostMessageW(hWnd, uMsg, wParam, reinterpret_cast<LPARAM>(pText))) {
        TakePostedText(reinterpret_cast<LPARAM>(pText));
        return FALSE;
    }
    return TRUE;
}

std::unique_ptr<CString> TakePostedText(LPARAM lParam)
{
    CString* pText = reinterpret_cast<CString*>(lParam);
    if (!pText)
        return nullptr;
    {
        std::lock_guard<std::mutex> guard(Registry().lock);
        // Lookup and removal are one step under the lock, so a second take of the same value gets
        // null instead of freeing the text twice.
        if (Registry().owned.erase(pText) == 0)
            pText = nullptr;
    }
    if (!pText)
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOLEX:an owned text of this process");
    return std::unique_ptr<CString>(pText);
}

void DiscardPostedTexts(HWND hWnd, const UINT* puMsgs, size_t nMsgs)
{
    for (size_t i = 0; i < nMsgs; ++i) {
        MSG msg;
        // The unique_ptr returned for each removed message is dropped at once, which frees the
        // text.
        while (::PeekMessageW(&msg, hWnd, puMsgs[i], puMsgs[i], PM_REMOVE | PM_NOYIELD))
            TakePostedText(msg.lParam);
    }
}

CSentPointer::CSentPointer(const void* p) : m_p(p)
{
    std::lock_guard<std::mutex> guard(Registry().lock);
    Registry().sent.insert(m_p);
}

CSentPointer::~CSentPointer()
{
    std::lock_guard<std::mutex> guard(Registry().lock);
    // Erasing through the iterator removes one entry; erasing by value would also end the
    // registrations of other senders.
    auto it = Registry().sent.find(m_p);
    if (it != Registry().sent.end())
        Registry().sent.erase(it);
}

BOOL IsSentPointer(const void* p)
{
    if (!p)
        return FALSE;
    std::lock_guard<std::mutex> guard(Registry().lock);
    return Registry().sent.count(p) != 0;
}

WPARAM SilentLogoutCookie()
{
    // Drawn once from the system's random source; never 0 or 1 (the values that ask first).
    static const WPARAM cookie = [] {
        WPARAM value = 0;
        HCRYPTPROV hProv = 0;
        if (::CryptAcquireContextW(&hProv, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
            ::CryptGenRandom(hProv, sizeof(value), reinterpret_cast<BYTE*>(&value));
            ::CryptReleaseContext(hProv, 0);
        }
        if (value <= 1)
            value = static_cast<WPARAM>(::GetTickCount()) * 2654435761u + 2;
        return value;
    }();
    return cookie;
}

BOOL PostSilentLogout(HWND hWnd)
{
    return hWnd && ::PostMessageW(hWnd, WM_MAIN_LOGOUT, SilentLogoutCookie(), 0);
}
