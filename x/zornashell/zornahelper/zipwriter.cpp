#include "zornahelper/zipwriter.h"

// zip.h first: iowin32.h relies on what zip.h brings in.
#include <zip.h>
// clang-format off
#include <iowin32.h>
// clang-format on

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD kReadChunk = 64 * 1024;
constexpr ULONGLONG kZip64From = 0xffffffffULL;  // entries this large need the format's 64-bit fields
constexpr uLong kUtf8NameFlag = 1 << 11;          // general purpose bit 11: the name is UTF-8
constexpr int kDefaultMemLevel = 8;

struct FileCloser {
    typedef HANDLE pointer;
    void operator()(HANDLE h) const { CloseHandle(h); }
};
typedef std::unique_ptr<HANDLE, FileCloser> FileHandle;

FileHandle OpenForReading(LPCWSTR szPath)
{
    // Shared for writing too: the log writer of another process may append to today's file.
    HANDLE h = CreateFileW(szPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    return FileHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

std::string Utf8(LPCWSTR szText)
{
    int nBytes = WideCharToMultiByte(CP_UTF8, 0, szText, -1, nullptr, 0, nullptr, nullptr);
    if (nBytes <= 1)
        return std::string();
    std::string text(static_cast<size_t>(nBytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, szText, -1, &text[0], nBytes, nullptr, nullptr);
    text.resize(static_cast<size_t>(nBytes - 1));
    return text;
}

bool IsAscii(const std::string& text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// The entry's time stamp: the file's last write time in local time, as the format stores it.
void FillFileInfo(HANDLE hFile, zip_fileinfo& info)
{
    BY_HANDLE_FILE_INFORMATION fileInfo = {};
    FILETIME localTime = {};
    WORD wDate = 0;
    WORD wTime = 0;
    if (GetFileInformationByHandle(hFile, &fileInfo) && FileTimeToLocalFileTime(&fileInfo.ftLastWriteTime, &localTime)
        && FileTimeToDosDateTime(&localTime, &wDate, &wTime))
        info.dosDate = (static_cast<uLong>(wDate) << 16) | wTime;
    info.external_fa = fileInfo.dwFileAttributes;
}

}  // namespace

CZipWriter::~CZipWriter()
{
    Close();
}

BOOL CZipWriter::Create(LPCWSTR szZipPath)
{
    Close();
    if (!szZipPath || !*szZipPath)
        return FALSE;
    // Through the wide file functions: the proposed name holds Japanese text, which the ANSI code
    // page may not even be able to spell.
    zlib_filefunc64_def fileFuncs = {};
    fill_win32_filefunc64W(&fileFuncs);
    m_zip = zipOpen2_64(szZipPath, APPEND_STATUS_CREATE, nullptr, &fileFuncs);
    return m_zip != nullptr;
}

ZRESULT CZipWriter::Add(LPCWSTR szNameInZip, LPCWSTR szSourcePath)
{
    if (!m_zip || !szNameInZip || !szSourcePath)
        return ZR_ARGS;
    const std::string name = Utf8(szNameInZip);
    if (name.empty() || name.size() > static_cast<size_t>(kMaxNameBytes))
        return ZR_ARGS;
    FileHandle file = OpenForReading(szSourcePath);
    if (!file)
        return ZR_NOFILE;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.get(), &size))
        return ZR_READ;
    zip_fileinfo info = {};
    FillFileInfo(file.get(), info);
    const int nZip64 = static_cast<ULONGLONG>(size.QuadPart) >= kZip64From ? 1 : 0;
    if (zipOpenNewFileInZip4_64(m_zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, kDefaultMemLevel, Z_DEFAULT_STRATEGY, nullptr,
                                0, 0, IsAscii(name) ? 0 : kUtf8NameFlag, nZip64)
        != ZIP_OK)
        return ZR_WRITE;
    ZRESULT zRet = ZR_OK;
    std::vector<char> buffer(kReadChunk);
    for (;;) {
        DWORD dwRead = 0;
        if (!ReadFile(file.get(), buffer.data(), kReadChunk, &dwRead, nullptr)) {
            zRet = ZR_READ;
            break;
        }
        if (dwRead == 0)
            break;
        if (zipWriteInFileInZip(m_zip, buffer.data(), dwRead) != ZIP_OK) {
            zRet = ZR_WRITE;
            break;
        }
    }
    // The entry is closed in every case, so that the archive stays readable.
    if (zipCloseFileInZip(m_zip) != ZIP_OK && zRet == ZR_OK)
        zRet = ZR_WRITE;
    return zRet;
}

ZRESULT CZipWriter::Close()
{
    if (!m_zip)
        return ZR_OK;
    int nRet = zipClose(m_zip, nullptr);
    m_zip = nullptr;
    return nRet == ZIP_OK ? ZR_OK : ZR_WRITE;
}
