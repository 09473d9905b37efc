/*
 * Converts text between UTF-16 and UTF-8 and appends JSON records to the call log. LogCall builds
 * a record and passes it to WriteCallLog, which adds the thread id, makes one line of it and
 * writes it. The file is opened and closed for each record, so no handle is kept between calls.
 */
#include "calllog.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace outside {

std::string Utf8(LPCWSTR text)
{
    if (!text || !*text)
        return std::string();
    // With -1 the count includes the terminating null: a text of one two-byte character gives 3,
    // and the last byte is cut off again below.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], bytes, nullptr, nullptr);
    out.resize(static_cast<size_t>(bytes - 1));
    return out;
}

std::string Utf8(const std::wstring& text) { return Utf8(text.c_str()); }

std::wstring Wide(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    // An explicit length is passed, so no terminator is counted and nothing has to be trimmed.
    int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (units <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], units);
    return out;
}

Json::Value TextArg(LPCWSTR text) { return text ? Json::Value(Utf8(text)) : Json::Value(Json::nullValue); }

std::string HrText(HRESULT hr)
{
    char buf[16];
    std::snprintf(buf, sizeof(buf), "0x%08lx", static_cast<unsigned long>(hr));
    return buf;
}

void WriteCallLog(Json::Value record)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(kCallLogVariable, path, MAX_PATH);
    // Zero means unset or empty; a value that does not fit returns the size needed, which is at
    // least MAX_PATH.
    if (length == 0 || length >= MAX_PATH)
        return;
    record["tid"] = static_cast<Json::UInt>(GetCurrentThreadId());

    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    std::string line = Json::writeString(builder, record) + "\n";

    // One write per line on a handle opened for appending: lines of other threads and of the
    // other stand-in library never interleave within a line.
    static std::mutex s_lock;
    std::lock_guard<std::mutex> guard(s_lock);
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

void LogCall(const char* kind, int pos, const char* name, Json::Value args)
{
    Json::Value record(Json::objectValue);
    record["kind"] = kind;
    // A negative position leaves "pos" out of the record.
    if (pos >= 0)
        record["pos"] = pos;
    record["name"] = name;
    // Null arguments become an empty array, so "args" is present either way.
    record["args"] = args.isNull() ? Json::Value(Json::arrayValue) : std::move(args);
    WriteCallLog(std::move(record));
}

}  // namespace outside
