// The byte stream of a pipe request or reply, and the small bag of values of a balloon's context.
//
// Values go in at the back in call order and come off the front in the same order; the stream
// knows no types, so sender and receiver agree on the sequence. Encoding (little endian, no
// padding, no tags):
//   32-bit integer   4 bytes
//   wide string      int32 byte count B = 2 * characters + 2, then the UTF-16LE text and its
//                    terminating zero character (B bytes)
//   raw bytes        as given, without a count
// The method header that the pipe client puts in front is different: int32 N = 2 * characters + 1,
// then the UTF-16LE path followed by ONE zero byte.
//
// Popping past the end: PopBuffer returns E_FAIL and leaves the stream as it was; PopInt and
// PopString throw CParamStreamException (E_FAIL) after logging, and also leave the stream as it
// was. ClientCall catches it for everything inside a call; whoever pops reply values after a call
// pops only after a successful call, or catches it.
//
// Not thread-safe: one stream belongs to one call.
#pragma once

#include <atlstr.h>

#include <windows.h>

#include <deque>

class CParamStreamException {
public:
    explicit CParamStreamException(HRESULT hr = E_FAIL) : m_hr(hr) {}
    HRESULT GetResult() const { return m_hr; }

private:
    HRESULT m_hr;
};

class CParamStream {
public:
    CParamStream();
    ~CParamStream();
    CParamStream(const CParamStream&) = delete;
    CParamStream& operator=(const CParamStream&) = delete;

    CParamStream& PushInt(int nValue);
    // A null text is pushed as the empty string.
    CParamStream& PushString(LPCWSTR szText);
    CParamStream& PushBuffer(const void* pData, int nCount);
    // Puts the method header (see above) in front of everything already in the stream.
    CParamStream& PushFrontFuncName(LPCWSTR szPath);

    // Copies every byte, front first, into the stream's own flat buffer and returns their number;
    // *ppBuf points at that buffer until the next Flatten or the stream's end. The stream keeps
    // its bytes. 0 for an empty stream (logged, *ppBuf untouched) or when no buffer could be had.
    int Flatten(BYTE** ppBuf);
    void Clear();
    int GetSize() const { return static_cast<int>(m_deqBytes.size()); }

    HRESULT PopBuffer(void* pBuffer, int nCount);
    CParamStream& PopInt(int& nValue);
    CParamStream& PopString(CString& strValue);

private:
    void _CheckThrowException(HRESULT hr);

    std::deque<BYTE> m_deqBytes;
    BYTE* m_pBuf;
    int m_nBufSize;
};
