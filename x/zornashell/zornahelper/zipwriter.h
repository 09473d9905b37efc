// The ZIP writer of the error report: zlib's minizip behind three calls (create, add a file,
// close). Entries are deflated; an archive has no password.
//
// Names inside the archive are stored as UTF-8 (with the format's UTF-8 flag when they are not
// plain ASCII) and are limited to kMaxNameBytes. The trap: the minizip we build from does not check
// the lengths it is given against the format's 16-bit header fields, and a name, comment or extra
// field over 0xFFFF bytes overflows its header buffer. So every length is bounded here, before
// minizip sees it: names by kMaxNameBytes, and the writer passes no comment and no extra field.
#pragma once

#include <windows.h>

typedef int ZRESULT;
constexpr ZRESULT ZR_OK = 0;
constexpr ZRESULT ZR_ARGS = 1;     // no open archive, or an empty or too long name (nothing written)
constexpr ZRESULT ZR_NOFILE = 2;   // the file to add cannot be opened
constexpr ZRESULT ZR_READ = 3;     // reading the file failed
constexpr ZRESULT ZR_WRITE = 4;    // writing the archive failed

class CZipWriter {
public:
    static constexpr int kMaxNameBytes = 1024;
    static_assert(kMaxNameBytes <= 0xFFFF, "a name's length is a 16-bit field of the format");

    CZipWriter() = default;
    ~CZipWriter();  // closes an archive that is still open
    CZipWriter(const CZipWriter&) = delete;
    CZipWriter& operator=(const CZipWriter&) = delete;

    // Creates (or overwrites) the archive at the path. FALSE when it cannot be created; no file is
    // left then.
    BOOL Create(LPCWSTR szZipPath);
    // Adds the file at szSourcePath under szNameInZip. A file that cannot be opened adds nothing.
    ZRESULT Add(LPCWSTR szNameInZip, LPCWSTR szSourcePath);
    // Completes the archive. ZR_OK also when nothing was open.
    ZRESULT Close();

    explicit operator bool() const { return m_zip != nullptr; }

private:
    void* m_zip = nullptr;  // minizip's zipFile
};
