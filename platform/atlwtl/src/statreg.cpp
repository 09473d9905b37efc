// The registrar of statreg.h: a script is read whole into a tree of keys first, so a script with a
// syntax error changes nothing; then the tree is written or removed.
#include "statreg.h"

#include "atlbase.h"

#include <shlwapi.h>

#include <cerrno>
#include <cwchar>
#include <cwctype>

namespace ATL {

namespace {

// A LONG because the interlocked functions work on one. CRegObject copies it when constructed, so
// a change does not reach existing objects.
volatile LONG g_scope = static_cast<LONG>(AtlRegScope::Machine);

// Stands in for HKEY_CLASSES_ROOT, below HKEY_CURRENT_USER, when the scope is not Machine.
constexpr wchar_t kUserClassesKey[] = L"Software\\Classes";

bool EqualNoCase(const std::wstring& a, const wchar_t* b) { return _wcsicmp(a.c_str(), b) == 0; }

// The type and bytes exactly as they go to the registry; a string's bytes include its terminating
// zero.
struct ScriptValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// NoRemove keeps the key when unregistering. ForceRemove deletes the key with its contents before
// it is written, and again when unregistering. Delete removes it when registering and does nothing
// when unregistering.
enum class Mark { None, NoRemove, ForceRemove, Delete };

// One key of the script with everything below it. Values and children keep the order of the
// script, which is the order they are written in.
struct ScriptKey {
    std::wstring name;
    Mark mark = Mark::None;
    // Tells a key without a default value from one whose default is an empty text.
    bool hasDefault = false;
    ScriptValue defaultValue;
    std::vector<std::pair<std::wstring, ScriptValue>> values;
    std::vector<ScriptKey> children;
};

enum class RootKind { ClassesRoot, CurrentUser, LocalMachine, Users };

struct ScriptRoot {
    RootKind kind;
    std::vector<ScriptKey> keys;
};

const struct {
    const wchar_t* name;
    RootKind kind;
} kRoots[] = {
    {L"HKCR", RootKind::ClassesRoot},  {L"HKEY_CLASSES_ROOT", RootKind::ClassesRoot},
    {L"HKCU", RootKind::CurrentUser},  {L"HKEY_CURRENT_USER", RootKind::CurrentUser},
    {L"HKLM", RootKind::LocalMachine}, {L"HKEY_LOCAL_MACHINE", RootKind::LocalMachine},
    {L"HKU", RootKind::Users},         {L"HKEY_USERS", RootKind::Users},
};

// End is a normal result with S_OK, not an error; whether the script may end at that point is for
// the parser to decide.
enum class TokenKind { End, LeftBrace, RightBrace, Equals, Word, Quoted };

struct Token {
    TokenKind kind = TokenKind::End;
    std::wstring text;
};

// In the order they were added; a name may occur more than once.
typedef std::vector<std::pair<std::wstring, std::wstring>> Replacements;

// Splits a script into tokens with one token of look-ahead, applying the replacements on the way.
// It keeps the script pointer and a reference to the replacements, so both must outlive it.
class Lexer {
public:
    Lexer(LPCWSTR szScript, const Replacements& replacements) : m_p(szScript), m_replacements(replacements) {}

    // The next token without taking it.
    HRESULT Peek(Token& token)
    {
        // A failed read is not kept as the peeked token. The position may have moved by then, so
        // callers give up at the first error.
        if (!m_bPeeked) {
            HRESULT hr = Read(m_peeked);
            if (FAILED(hr))
                return hr;
            m_bPeeked = true;
        }
        token = m_peeked;
        return S_OK;
    }

    // Goes through Peek, so a token that was looked at before is the one handed out.
    HRESULT Next(Token& token)
    {
        HRESULT hr = Peek(token);
        m_bPeeked = false;
        return hr;
    }

private:
    // Tokens are separated by white space, as in the platform's scripts ("{GUID}" is a name, a
    // lone "{" opens a block); a quoted text is one token.
    HRESULT Read(Token& token)
    {
        // The readers append to the text, so what the previous token left in it must go first.
        token = Token();
        while (*m_p && std::iswspace(*m_p))
            ++m_p;
        if (!*m_p)
            return S_OK;
        if (*m_p == L'\'') {
            token.kind = TokenKind::Quoted;
            return ReadQuoted(token.text);
        }
        const wchar_t* pStart = m_p;
        HRESULT hr = ReadWord(token.text);
        if (FAILED(hr))
            return hr;
        // The kind depends on what the script itself says, not on the replaced text: with X
        // replaced by "{", the word "%X%" has length 3 in the script and stays a Word.
        const size_t nLength = static_cast<size_t>(m_p - pStart);
        token.kind = TokenKind::Word;
        if (nLength == 1 && *pStart == L'{')
            token.kind = TokenKind::LeftBrace;
        else if (nLength == 1 && *pStart == L'}')
            token.kind = TokenKind::RightBrace;
        else if (nLength == 1 && *pStart == L'=')
            token.kind = TokenKind::Equals;
        return S_OK;
    }

    // Reads up to the closing quote; two quotes in a row stand for one, so 'it''s' gives it's.
    // White space and line breaks inside are kept.
    HRESULT ReadQuoted(std::wstring& text)
    {
        ++m_p;  // the opening quote
        for (;;) {
            if (!*m_p)
                return E_ATL_REGISTRAR_SYNTAX;  // never closed
            if (*m_p == L'\'') {
                if (m_p[1] != L'\'') {
                    ++m_p;
                    return S_OK;
                }
                m_p += 2;
                text += L'\'';
            } else if (*m_p == L'%') {
                HRESULT hr = Replace(text);
                if (FAILED(hr))
                    return hr;
            } else {
                text += *m_p++;
            }
        }
    }

    // A quote also ends a word, so s'abc' is read as the word s followed by a quoted text.
    HRESULT ReadWord(std::wstring& text)
    {
        while (*m_p && !std::iswspace(*m_p) && *m_p != L'\'') {
            // The replacement is appended without being scanned again: spaces, quotes or percent
            // signs in it stay part of this token.
            if (*m_p == L'%') {
                HRESULT hr = Replace(text);
                if (FAILED(hr))
                    return hr;
            } else {
                text += *m_p++;
            }
        }
        return S_OK;
    }

    // At a '%': "%%" is a percent sign, "%NAME%" its replacement.
    HRESULT Replace(std::wstring& text)
    {
        // The name runs to the next '%', wherever that is; without one the script is rejected.
        const wchar_t* pEnd = std::wcschr(m_p + 1, L'%');
        if (!pEnd)
            return E_ATL_REGISTRAR_SYNTAX;
        const std::wstring name(m_p + 1, pEnd);
        m_p = pEnd + 1;
        if (name.empty()) {
            text += L'%';
            return S_OK;
        }
        // The last replacement added for a name wins.
        for (auto it = m_replacements.rbegin(); it != m_replacements.rend(); ++it) {
            if (EqualNoCase(it->first, name.c_str())) {
                text += it->second;
                return S_OK;
            }
        }
        // An unknown name is an error, so a forgotten replacement cannot end up in the registry as
        // literal text.
        return E_ATL_REGISTRAR_SYNTAX;
    }

    const wchar_t* m_p;
    const Replacements& m_replacements;
    Token m_peeked;
    bool m_bPeeked = false;
};

// Either form can be a name; the quoted one allows spaces and the words that are otherwise
// keywords.
bool IsName(const Token& token) { return token.kind == TokenKind::Word || token.kind == TokenKind::Quoted; }

HRESULT ParseNumber(const std::wstring& text, DWORD& dwValue)
{
    if (text.empty())
        return E_ATL_REGISTRAR_SYNTAX;
    wchar_t* pEnd = nullptr;
    // wcstoull sets errno on overflow but does not clear it, so an old error would be taken for
    // this one.
    errno = 0;
    // Base 0 reads the prefix: "0x10" is 16, "010" is 8 and "10" is 10. Text left after the digits
    // is an error, and "-1" wraps to a huge number that the range check turns away.
    const unsigned long long ull = std::wcstoull(text.c_str(), &pEnd, 0);
    if (*pEnd || errno || ull > 0xFFFFFFFFull)
        return E_ATL_REGISTRAR_SYNTAX;
    dwValue = static_cast<DWORD>(ull);
    return S_OK;
}

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// Two digits make a byte, the high one first: "0AFF" gives 0x0A and 0xFF. An odd count is an
// error; an empty text succeeds with no bytes.
HRESULT ParseHexBytes(const std::wstring& text, std::vector<BYTE>& data)
{
    if (text.size() % 2)
        return E_ATL_REGISTRAR_SYNTAX;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int nHigh = HexDigit(text[i]);
        const int nLow = HexDigit(text[i + 1]);
        if (nHigh < 0 || nLow < 0)
            return E_ATL_REGISTRAR_SYNTAX;
        data.push_back(static_cast<BYTE>(nHigh * 16 + nLow));
    }
    return S_OK;
}

// After the '=': a type letter and its data.
HRESULT ParseValue(Lexer& lexer, ScriptValue& value)
{
    Token type;
    Token data;
    HRESULT hr = lexer.Next(type);
    if (SUCCEEDED(hr))
        hr = lexer.Next(data);
    if (FAILED(hr))
        return hr;
    // The type letter must be unquoted; the data may be either form, but not a lone brace or
    // equals sign.
    if (type.kind != TokenKind::Word || !IsName(data))
        return E_ATL_REGISTRAR_SYNTAX;
    if (EqualNoCase(type.text, L"s")) {
        value.type = REG_SZ;
        const BYTE* p = reinterpret_cast<const BYTE*>(data.text.c_str());
        // The size counts the terminator, as REG_SZ data should: "abc" takes 8 bytes.
        value.data.assign(p, p + (data.text.size() + 1) * sizeof(wchar_t));
        return S_OK;
    }
    if (EqualNoCase(type.text, L"d")) {
        DWORD dwValue = 0;
        hr = ParseNumber(data.text, dwValue);
        value.type = REG_DWORD;
        const BYTE* p = reinterpret_cast<const BYTE*>(&dwValue);
        value.data.assign(p, p + sizeof(dwValue));
        // The value is filled in even when the number was bad; the error in hr makes the callers
        // drop it.
        return hr;
    }
    if (EqualNoCase(type.text, L"b")) {
        value.type = REG_BINARY;
        return ParseHexBytes(data.text, value.data);
    }
    return E_ATL_REGISTRAR_SYNTAX;
}

// Takes the next token even when it is of the wrong kind, so a mismatch cannot be retried.
HRESULT Expect(Lexer& lexer, TokenKind kind)
{
    Token token;
    HRESULT hr = lexer.Next(token);
    return FAILED(hr) ? hr : token.kind == kind ? S_OK : E_ATL_REGISTRAR_SYNTAX;
}

// The entries of a block up to and including its closing brace.
HRESULT ParseBlock(Lexer& lexer, std::vector<ScriptKey>& keys, std::vector<std::pair<std::wstring, ScriptValue>>* pValues)
{
    // The opening brace has already been taken by the caller. Nested blocks recurse, one level for
    // each level of keys.
    for (;;) {
        Token token;
        HRESULT hr = lexer.Next(token);
        if (FAILED(hr))
            return hr;
        if (token.kind == TokenKind::RightBrace)
            return S_OK;
        // This also catches the end of the script, so a missing closing brace is a syntax error.
        if (token.kind != TokenKind::Word && token.kind != TokenKind::Quoted)
            return E_ATL_REGISTRAR_SYNTAX;
        // Quoting turns a keyword into a plain name: 'Delete' is a key called Delete.
        const bool bKeyword = token.kind == TokenKind::Word;
        if (bKeyword && EqualNoCase(token.text, L"val")) {
            if (!pValues)
                return E_ATL_REGISTRAR_SYNTAX;  // values belong to a key, not to a root
            Token name;
            ScriptValue value;
            hr = lexer.Next(name);
            if (SUCCEEDED(hr))
                hr = IsName(name) ? Expect(lexer, TokenKind::Equals) : E_ATL_REGISTRAR_SYNTAX;
            if (SUCCEEDED(hr))
                hr = ParseValue(lexer, value);
            if (FAILED(hr))
                return hr;
            // Repeated names are all kept; written in this order, the last one stands in the
            // registry.
            pValues->emplace_back(name.text, std::move(value));
            continue;
        }
        ScriptKey key;
        if (bKeyword) {
            if (EqualNoCase(token.text, L"NoRemove"))
                key.mark = Mark::NoRemove;
            else if (EqualNoCase(token.text, L"ForceRemove"))
                key.mark = Mark::ForceRemove;
            else if (EqualNoCase(token.text, L"Delete"))
                key.mark = Mark::Delete;
            // The token after a mark is the key's name, whatever it says: "NoRemove val" means a
            // key called val.
            if (key.mark != Mark::None) {
                hr = lexer.Next(token);
                if (FAILED(hr))
                    return hr;
                if (!IsName(token))
                    return E_ATL_REGISTRAR_SYNTAX;
            }
        }
        key.name = token.text;
        if (key.name.empty())
            return E_ATL_REGISTRAR_SYNTAX;  // an empty name would stand for the parent itself
        // Only looked at, because the token after a name may already belong to the next entry.
        hr = lexer.Peek(token);
        if (SUCCEEDED(hr) && token.kind == TokenKind::Equals) {
            lexer.Next(token);
            key.hasDefault = true;
            hr = ParseValue(lexer, key.defaultValue);
            // Looked at again because a block may follow the default value, as in: Name = s 'text'
            // { }.
            if (SUCCEEDED(hr))
                hr = lexer.Peek(token);
        }
        if (SUCCEEDED(hr) && token.kind == TokenKind::LeftBrace) {
            lexer.Next(token);
            hr = ParseBlock(lexer, key.children, &key.values);
        }
        if (FAILED(hr))
            return hr;
        keys.push_back(std::move(key));
    }
}

// Collects the root blocks in script order; the same root may occur several times. After an error
// the list may hold the blocks read so far, and Run discards it.
HRESULT ParseScript(LPCWSTR szScript, const Replacements& replacements, std::vector<ScriptRoot>& roots)
{
    Lexer lexer(szScript, replacements);
    for (;;) {
        Token token;
        HRESULT hr = lexer.Next(token);
        if (FAILED(hr))
            return hr;
        if (token.kind == TokenKind::End)
            return S_OK;
        // A root must be an unquoted word from kRoots, in upper or lower case.
        if (token.kind != TokenKind::Word)
            return E_ATL_REGISTRAR_SYNTAX;
        ScriptRoot root = {RootKind::ClassesRoot, {}};
        bool bKnown = false;
        for (const auto& entry : kRoots) {
            if (EqualNoCase(token.text, entry.name)) {
                root.kind = entry.kind;
                bKnown = true;
            }
        }
        if (!bKnown)
            return E_ATL_REGISTRAR_SYNTAX;
        hr = Expect(lexer, TokenKind::LeftBrace);
        if (SUCCEEDED(hr))
            hr = ParseBlock(lexer, root.keys, nullptr);
        if (FAILED(hr))
            return hr;
        roots.push_back(std::move(root));
    }
}

HRESULT FromWin32(LONG lResult) { return lResult == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(lResult); }

// Deletes a key with everything under it; a missing key is no failure.
HRESULT DeleteTree(HKEY hParent, const std::wstring& name)
{
    const LONG lResult = static_cast<LONG>(::SHDeleteKeyW(hParent, name.c_str()));
    return lResult == ERROR_FILE_NOT_FOUND ? S_OK : FromWin32(lResult);
}

HRESULT SetValue(CRegKey& key, LPCWSTR szName, const ScriptValue& value)
{
    return FromWin32(key.SetValue(szName, value.type, value.data.data(), static_cast<ULONG>(value.data.size())));
}

// Writes the key first, then its values, then its children, and stops at the first failure. What
// was written up to then stays; nothing is rolled back.
HRESULT RegisterKey(HKEY hParent, const ScriptKey& node)
{
    // ForceRemove clears old contents so that the key holds just what the script gives it. For
    // Delete the work ends here, and any values or children of the node are not looked at.
    if (node.mark == Mark::Delete || node.mark == Mark::ForceRemove) {
        HRESULT hr = DeleteTree(hParent, node.name);
        if (FAILED(hr) || node.mark == Mark::Delete)
            return hr;
    }
    CRegKey key;
    HRESULT hr = FromWin32(key.Create(hParent, node.name.c_str(), nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE));
    if (SUCCEEDED(hr) && node.hasDefault)
        hr = SetValue(key, nullptr, node.defaultValue);
    for (size_t i = 0; SUCCEEDED(hr) && i < node.values.size(); ++i)
        hr = SetValue(key, node.values[i].first.c_str(), node.values[i].second);
    for (size_t i = 0; SUCCEEDED(hr) && i < node.children.size(); ++i)
        hr = RegisterKey(key, node.children[i]);
    return hr;
}

// Removes as much as it can; the first failure is returned.
HRESULT UnregisterKey(HKEY hParent, const ScriptKey& node)
{
    // Registration deleted this key, so there is nothing of the script's own to take away.
    if (node.mark == Mark::Delete)
        return S_OK;
    if (node.mark == Mark::ForceRemove)
        return DeleteTree(hParent, node.name);
    CRegKey key;
    // Write access is asked for only when there are values to delete, so a key the user may merely
    // read can still be passed through to its children.
    const LONG lOpen = key.Open(hParent, node.name.c_str(), KEY_READ | (node.values.empty() ? 0 : KEY_SET_VALUE));
    if (lOpen == ERROR_FILE_NOT_FOUND)
        return S_OK;
    HRESULT hr = FromWin32(lOpen);
    if (FAILED(hr))
        return hr;
    // Children go before their parent, because RegDeleteKeyW refuses a key that has subkeys. A
    // failure in one child does not stop the others.
    for (const ScriptKey& child : node.children) {
        const HRESULT hrChild = UnregisterKey(key, child);
        if (SUCCEEDED(hr))
            hr = hrChild;
    }
    for (const auto& value : node.values) {
        const LONG lResult = key.DeleteValue(value.first.c_str());
        if (SUCCEEDED(hr) && lResult != ERROR_FILE_NOT_FOUND)
            hr = FromWin32(lResult);
    }
    // The mark protects the key itself; the children and values the script lists have been handled
    // by now.
    if (node.mark == Mark::NoRemove)
        return hr;
    // Counted after the children are gone, so what is left comes from elsewhere or could not be
    // removed.
    DWORD dwSubKeys = 0;
    const LONG lInfo = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &dwSubKeys, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    // Closed before the deletion, since a deleted key lingers until its last handle is closed.
    key.Close();
    if (lInfo != ERROR_SUCCESS)
        return SUCCEEDED(hr) ? FromWin32(lInfo) : hr;
    // Only subkeys hold the key back; values that are still in it go with it.
    if (dwSubKeys == 0) {  // something else lives beneath it otherwise: the key stays
        const LONG lResult = ::RegDeleteKeyW(hParent, node.name.c_str());
        if (SUCCEEDED(hr) && lResult != ERROR_FILE_NOT_FOUND)
            hr = FromWin32(lResult);
    }
    return hr;
}

// The open root of a script block in the given scope; S_FALSE: the block is skipped.
HRESULT OpenRoot(RootKind kind, AtlRegScope scope, bool bRegister, CRegKey& root)
{
    // Predefined handles are attached rather than opened, and Run detaches them again. The keys
    // opened or created here belong to root and are closed with it.
    switch (kind) {
    case RootKind::ClassesRoot:
        if (scope == AtlRegScope::Machine) {
            root.Attach(HKEY_CLASSES_ROOT);
            return S_OK;
        }
        // Registering creates the per-user classes key if need be. Unregistering just opens it,
        // and when it is missing there is nothing to remove, hence S_FALSE.
        if (bRegister)
            return FromWin32(root.Create(HKEY_CURRENT_USER, kUserClassesKey, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_READ | KEY_WRITE));
        {
            const LONG lResult = root.Open(HKEY_CURRENT_USER, kUserClassesKey, KEY_READ);
            return lResult == ERROR_FILE_NOT_FOUND ? S_FALSE : FromWin32(lResult);
        }
    case RootKind::CurrentUser:
        root.Attach(HKEY_CURRENT_USER);
        return S_OK;
    case RootKind::LocalMachine:
        // PerUserOnly drops the block without an error; PerUser still writes to
        // HKEY_LOCAL_MACHINE.
        if (scope == AtlRegScope::PerUserOnly)
            return S_FALSE;
        root.Attach(HKEY_LOCAL_MACHINE);
        return S_OK;
    case RootKind::Users:
        root.Attach(HKEY_USERS);
        return S_OK;
    }
    return E_UNEXPECTED;
}

// The per-user classes key is an opened handle and does not count, so it gets closed.
bool IsPredefined(HKEY hKey)
{
    return hKey == HKEY_CLASSES_ROOT || hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_USERS;
}

}  // namespace

void AtlSetRegistrationScope(AtlRegScope scope) { ::InterlockedExchange(&g_scope, static_cast<LONG>(scope)); }

// Exchanging 0 for 0 changes nothing and serves as an atomic read.
AtlRegScope AtlGetRegistrationScope() { return static_cast<AtlRegScope>(::InterlockedCompareExchange(&g_scope, 0, 0)); }

HRESULT AtlSetPerUserRegistration(bool bEnable)
{
    // The bool form chooses between two of the scopes; PerUserOnly can be set through
    // AtlSetRegistrationScope, and AtlGetPerUserRegistration reports it as enabled too.
    AtlSetRegistrationScope(bEnable ? AtlRegScope::PerUser : AtlRegScope::Machine);
    return S_OK;
}

HRESULT AtlGetPerUserRegistration(bool* pbEnabled)
{
    if (!pbEnabled)
        return E_POINTER;
    *pbEnabled = AtlGetRegistrationScope() != AtlRegScope::Machine;
    return S_OK;
}

CRegObject::CRegObject() : m_scope(AtlGetRegistrationScope()) {}

HRESULT CRegObject::AddReplacement(LPCWSTR szKey, LPCWSTR szItem)
{
    // An empty name could not be used in a script, where "%%" means a percent sign.
    if (!szKey || !*szKey)
        return E_INVALIDARG;
    // A null item is stored as empty text, so the name is known and replaced by nothing.
    m_replacements.emplace_back(szKey, szItem ? szItem : L"");
    return S_OK;
}

HRESULT CRegObject::ClearReplacements()
{
    m_replacements.clear();
    return S_OK;
}

HRESULT CRegObject::ResourceRegister(HINSTANCE hInst, UINT nID, LPCWSTR szType)
{
    return RunResource(hInst, nID, szType, true);
}

HRESULT CRegObject::ResourceUnregister(HINSTANCE hInst, UINT nID, LPCWSTR szType)
{
    return RunResource(hInst, nID, szType, false);
}

HRESULT CRegObject::StringRegister(LPCWSTR szScript) { return Run(szScript, true); }

HRESULT CRegObject::StringUnregister(LPCWSTR szScript) { return Run(szScript, false); }

// Turns the resource into wide text and runs it. The first bytes decide the encoding: UTF-16 or
// UTF-8 by their byte order marks, otherwise the thread's code page.
HRESULT CRegObject::RunResource(HINSTANCE hInst, UINT nID, LPCWSTR szType, bool bRegister)
{
    HRSRC hResource = ::FindResourceW(hInst, MAKEINTRESOURCEW(nID), szType);
    HGLOBAL hData = hResource ? ::LoadResource(hInst, hResource) : nullptr;
    const BYTE* pBytes = hData ? static_cast<const BYTE*>(::LockResource(hData)) : nullptr;
    if (!pBytes)
        return HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND);
    const int cb = static_cast<int>(::SizeofResource(hInst, hResource));
    std::wstring script;
    if (cb >= 2 && pBytes[0] == 0xFF && pBytes[1] == 0xFE) {
        // The mark is skipped and an odd last byte is dropped: 7 bytes give (7 - 2) / 2 = 2
        // characters.
        script.assign(reinterpret_cast<const wchar_t*>(pBytes + 2), (cb - 2) / sizeof(wchar_t));
    } else {
        UINT uCodePage = CP_THREAD_ACP;
        if (cb >= 3 && pBytes[0] == 0xEF && pBytes[1] == 0xBB && pBytes[2] == 0xBF) {
            uCodePage = CP_UTF8;
            pBytes += 3;
        }
        // pBytes has moved past the three-byte mark but cb still counts it.
        const int cbText = uCodePage == CP_UTF8 ? cb - 3 : cb;
        const char* pText = reinterpret_cast<const char*>(pBytes);
        // The first call measures and the second converts. A length of 0 is left out because
        // MultiByteToWideChar treats it as an error.
        const int nChars = cbText > 0 ? ::MultiByteToWideChar(uCodePage, 0, pText, cbText, nullptr, 0) : 0;
        script.resize(static_cast<size_t>(nChars));
        if (nChars > 0)
            ::MultiByteToWideChar(uCodePage, 0, pText, cbText, &script[0], nChars);
    }
    // A resource may carry a terminating zero or padding: the script ends at the first zero.
    script.resize(std::wcslen(script.c_str()));
    return Run(script.c_str(), bRegister);
}

// Parses the whole script before touching the registry. Registering then stops at the first
// failure, while unregistering carries on to remove what it can; both return the first error.
HRESULT CRegObject::Run(LPCWSTR szScript, bool bRegister)
{
    if (!szScript)
        return E_POINTER;
    std::vector<ScriptRoot> roots;
    HRESULT hr = ParseScript(szScript, m_replacements, roots);
    if (FAILED(hr))
        return hr;
    HRESULT hrFirst = S_OK;
    for (const ScriptRoot& root : roots) {
        CRegKey rootKey;
        hr = OpenRoot(root.kind, m_scope, bRegister, rootKey);
        // S_FALSE matches neither branch, so a skipped block is not counted as a failure.
        if (hr == S_OK) {
            for (const ScriptKey& key : root.keys) {
                hr = bRegister ? RegisterKey(rootKey, key) : UnregisterKey(rootKey, key);
                if (FAILED(hr) && SUCCEEDED(hrFirst))
                    hrFirst = hr;
                if (FAILED(hr) && bRegister)
                    break;
            }
        } else if (FAILED(hr) && SUCCEEDED(hrFirst)) {
            hrFirst = hr;
        }
        // Must come before the early return below, because rootKey closes what it still holds when
        // it goes out of scope.
        if (IsPredefined(rootKey))
            rootKey.Detach();  // predefined handles are not ours to close
        if (FAILED(hrFirst) && bRegister)
            return hrFirst;
    }
    return hrFirst;
}

}  // namespace ATL
