/*
 * Keeps the bytes in a deque, because values are appended at the back while pops and the method
 * header work on the front. Flatten makes the contiguous copy in a malloc buffer that the stream
 * reuses and the destructor frees. Both typed pops go through PopBuffer, which checks the
 * remaining size, and _CheckThrowException turns its failure into an exception.
 */
#include "rpc/paramstream.h"

#include "errorcheck/errorcheck.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

void AppendInt(std::deque<BYTE>& bytes, int nValue)
{
    BYTE raw[sizeof(int)];
    std::memcpy(raw, &nValue, sizeof(raw));
    bytes.insert(bytes.end(), raw, raw + sizeof(raw));
}

}  // namespace

CParamStream::CParamStream() : m_pBuf(nullptr), m_nBufSize(0) {}

CParamStream::~CParamStream()
{
    std::free(m_pBuf);
}

CParamStream& CParamStream::PushInt(int nValue)
{
    AppendInt(m_deqBytes, nValue);
    return *this;
}

CParamStream& CParamStream::PushString(LPCWSTR szText)
{
    if (!szText)
        szText = L"";
    const int nChars = static_cast<int>(wcslen(szText));
    // The terminating zero is counted and copied with the text: L"abc" gives 3 * 2 + 2 = 8, so 4 +
    // 8 = 12 bytes enter the stream.
    const int nBytes = nChars * 2 + 2;
    AppendInt(m_deqBytes, nBytes);
    const BYTE* pText = reinterpret_cast<const BYTE*>(szText);
    m_deqBytes.insert(m_deqBytes.end(), pText, pText + nBytes);
    return *this;
}

CParamStream& CParamStream::PushBuffer(const void* pData, int nCount)
{
    if (pData && nCount > 0) {
        const BYTE* pBytes = static_cast<const BYTE*>(pData);
        m_deqBytes.insert(m_deqBytes.end(), pBytes, pBytes + nCount);
    }
    return *this;
}

CParamStream& CParamStream::PushFrontFuncName(LPCWSTR szPath)
{
    if (!szPath)
        szPath = L"";
    const int nChars = static_cast<int>(wcslen(szPath));
    const int nBytes = nChars * 2 + 1;  // the path's UTF-16 and one zero byte, not two
    // The vector starts zeroed, so the last byte, which the copies leave alone, is the single
    // terminator: L"a.b" gives nBytes 7 and a header of 11 bytes.
    std::vector<BYTE> header(sizeof(int) + nBytes, 0);
    std::memcpy(header.data(), &nBytes, sizeof(int));
    std::memcpy(header.data() + sizeof(int), szPath, nChars * 2);
    m_deqBytes.insert(m_deqBytes.begin(), header.begin(), header.end());
    return *this;
}

int CParamStream::Flatten(BYTE** ppBuf)
{
    HRESULT hr = E_FAIL;
    const int len = GetSize();
    int nResult = 0;
    ASSERT(len> 0);
    if (len <= 0)
        return 0;
    // The buffer only grows. Its size is set to 0 before malloc, so that after a failure the null
    // pointer and the size still agree and the next Flatten allocates again.
    if (m_nBufSize < len) {
        std::free(m_pBuf);
        m_nBufSize = 0;
        m_pBuf = static_cast<BYTE*>(std::malloc(len));
        ERROR_CHECK_BOOL(m_pBuf);
        m_nBufSize = len;
    }
    std::copy(m_deqBytes.begin(), m_deqBytes.end(), m_pBuf);
    nResult = len;
    hr = S_OK;
Exit0:
    if (ppBuf)
        *ppBuf = SUCCEEDED(hr) ? m_pBuf : nullptr;
    return nResult;
}

void CParamStream::Clear()
{
    m_deqBytes.clear();
}

HRESULT CParamStream::PopBuffer(void* pBuffer, int nCount)
{
    // The count is checked before anything moves, so a pop takes all its bytes or none.
    if (nCount < 0 || nCount > GetSize()) {
        ASSERT(!L"CParamStream::PopBuffer Outof Params!");
        return E_FAIL;
    }
    std::copy_n(m_deqBytes.begin(), nCount, static_cast<BYTE*>(pBuffer));
    m_deqBytes.erase(m_deqBytes.begin(), m_deqBytes.begin() + nCount);
    return S_OK;
}

void CParamStream::_CheckThrowException(HRESULT hr)
{
    if (hr != S_OK) {
        ASSERT(!L"CParamStream::_CheckThrowException Throw!");
        throw CParamStreamException(E_FAIL);
    }
}

CParamStream& CParamStream::PopInt(int& nValue)
{
    // Popped into a local first, so that nValue keeps its old value when the pop throws.
    int nPopped = 0;
    _CheckThrowException(PopBuffer(&nPopped, sizeof(int)));
    nValue = nPopped;
    return *this;
}

CParamStream& CParamStream::PopString(CString& strValue)
{
    int nBytes = 0;
    PopInt(nBytes);
    // The count comes from the peer: room is made only for a count that the stream can satisfy;
    // PopBuffer refuses any other (negative, or beyond what is left) before touching the buffer.
    std::vector<wchar_t> text;
    // Rounded up, so that an odd count has room too: 7 bytes need 4 characters, and one more zero
    // is added behind them.
    const int nChars = nBytes > 0 ? (nBytes + 1) / 2 : 0;
    if (nBytes >= 0 && nBytes <= GetSize())
        text.assign(nChars + 1, L'\0');
    const HRESULT hr = PopBuffer(text.empty() ? nullptr : text.data(), nBytes);
    if (hr != S_OK) {
        // Put the count back, so that a failed pop leaves the stream as it was.
        BYTE raw[sizeof(int)];
        std::memcpy(raw, &nBytes, sizeof(raw));
        m_deqBytes.insert(m_deqBytes.begin(), raw, raw + sizeof(raw));
    }
    _CheckThrowException(hr);
    // The text ends at its first zero character: a count of 8 gives nChars 4, and "abc" with its
    // terminator yields length 3.
    strValue = CString(text.data(), static_cast<int>(wcsnlen(text.data(), nChars)));
    return *this;
}
