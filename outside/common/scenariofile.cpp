/*
 * Reads the JSON scenario named by an environment variable and converts its values for the
 * callers. LoadScenarioFile goes from the variable to the file's bytes to a parsed root;
 * ScenarioMember repeats that on each call and picks one member, so nothing is cached. MemberOf
 * gives null for a missing member, which the typed readers turn into the caller's default.
 * ScenarioMember and ParseHr report bad input to the call log as records of kind "error".
 */
#include "scenariofile.h"

#include "calllog.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace outside {

namespace {

bool ReadWholeFile(const std::wstring& path, std::string* pBytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Closes the handle on each return below.
    std::unique_ptr<void, decltype(&CloseHandle)> owner(file, &CloseHandle);
    LARGE_INTEGER size;
    // A scenario is a small hand-written file: refuse anything that is plainly not one.
    const LONGLONG kMaxScenarioBytes = 16 * 1024 * 1024;
    if (!GetFileSizeEx(file, &size) || size.QuadPart > kMaxScenarioBytes)
        return false;
    pBytes->assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // A short read counts as failure. An empty file skips the read and succeeds with no bytes;
    // LoadScenarioFile then rejects it, as it holds no object.
    if (size.QuadPart > 0 && (!ReadFile(file, &(*pBytes)[0], static_cast<DWORD>(size.QuadPart), &read, nullptr) ||
                              read != static_cast<DWORD>(size.QuadPart)))
        return false;
    return true;
}

}  // namespace

HRESULT LoadScenarioFile(Json::Value* pRoot, std::string* pError)
{
    *pRoot = Json::Value(Json::objectValue);
    pError->clear();
    wchar_t path[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(kScenarioVariable, path, MAX_PATH);
    // An unset variable is no error: the root stays an empty object, so lookups in it give null.
    if (length == 0)
        return S_OK;
    if (length >= MAX_PATH) {
        *pError = "scenario path too long";
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    }
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) {
        *pError = "cannot read the scenario " + Utf8(path);
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(bytes.data(), bytes.data() + bytes.size(), &root, &errors) || !root.isObject()) {
        *pError = "scenario " + Utf8(path) + " is not a JSON object: " + errors;
        return E_INVALIDARG;
    }
    *pRoot = std::move(root);
    return S_OK;
}

// After a failed load the root is an empty object, so the caller gets null and the reason is found
// only in the log. The result is returned by value because the root it comes from is local.
Json::Value ScenarioMember(const char* name)
{
    Json::Value root;
    std::string error;
    if (FAILED(LoadScenarioFile(&root, &error))) {
        Json::Value record(Json::objectValue);
        record["kind"] = "error";
        record["name"] = "scenario";
        record["message"] = error;
        WriteCallLog(record);
    }
    return MemberOf(root, name);
}

HRESULT ParseHr(const Json::Value& value, HRESULT hrDefault)
{
    if (value.isNull())
        return hrDefault;
    if (value.isInt())
        return static_cast<HRESULT>(value.asInt());
    // Failure codes written as positive decimals exceed the int range and arrive here: 2147942405
    // becomes 0x80070005.
    if (value.isUInt())
        return static_cast<HRESULT>(value.asUInt());
    if (!value.isString())
        return E_INVALIDARG;
    const std::string text = value.asString();
    static const struct {
        const char* name;
        HRESULT hr;
    } kNames[] = {
        {"S_OK", S_OK},         {"S_FALSE", S_FALSE},         {"E_FAIL", E_FAIL},
        {"E_ABORT", E_ABORT},   {"E_INVALIDARG", E_INVALIDARG}, {"E_NOTIMPL", E_NOTIMPL},
    };
    for (const auto& entry : kNames)
        if (text == entry.name)
            return entry.hr;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        char* end = nullptr;
        // Parsing in 64 bits lets a value of more than 32 bits be told apart and refused; the end
        // check refuses trailing characters, as in "0x12z".
        unsigned long long parsed = std::strtoull(text.c_str() + 2, &end, 16);
        if (end && *end == '\0' && parsed <= 0xFFFFFFFFull)
            return static_cast<HRESULT>(static_cast<unsigned long>(parsed));
    }
    Json::Value record(Json::objectValue);
    record["kind"] = "error";
    record["name"] = "scenario";
    record["message"] = "not an HRESULT: " + text;
    WriteCallLog(std::move(record));
    return E_INVALIDARG;
}

const Json::Value& MemberOf(const Json::Value& parent, const char* name)
{
    // The result is a reference, so the null needs static lifetime. A found member lives only as
    // long as its parent.
    static const Json::Value s_null;
    if (!parent.isObject())
        return s_null;
    const Json::Value* found = parent.find(name, name + std::strlen(name));
    return found ? *found : s_null;
}

std::string AsText(const Json::Value& value)
{
    if (value.isString())
        return value.asString();
    if (value.isBool())
        return value.asBool() ? "true" : "false";
    // This test must precede isDouble, which also holds for integers and would turn 5 into
    // "5.000000".
    if (value.isIntegral())
        return value.isInt64() ? std::to_string(value.asInt64()) : std::to_string(value.asUInt64());
    if (value.isDouble())
        return std::to_string(value.asDouble());
    return std::string();
}

int AsInt(const Json::Value& value, int nDefault)
{
    if (value.isBool())
        return value.asBool() ? 1 : 0;
    // The numeric test keeps null from converting to 0. A number outside the int range, such as
    // 3000000000, gives the default; 2.7 is cut to 2.
    return value.isNumeric() && value.isConvertibleTo(Json::intValue) ? value.asInt() : nDefault;
}

double AsDouble(const Json::Value& value, double dDefault) { return value.isNumeric() ? value.asDouble() : dDefault; }

// With "|" as separator, ["a", 2, true] gives "a|2|true". A value that is no array is converted
// alone, without a separator, and an empty array gives empty text.
std::wstring JoinList(const Json::Value& list, wchar_t chSeparator)
{
    if (!list.isArray())
        return Wide(AsText(list));
    std::wstring joined;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        if (i)
            joined += chSeparator;
        joined += Wide(AsText(list[i]));
    }
    return joined;
}

int IntOf(const Json::Value& parent, const char* name, int nDefault) { return AsInt(MemberOf(parent, name), nDefault); }

double DoubleOf(const Json::Value& parent, const char* name, double dDefault)
{
    return AsDouble(MemberOf(parent, name), dDefault);
}

bool BoolOf(const Json::Value& parent, const char* name, bool bDefault)
{
    const Json::Value& v = MemberOf(parent, name);
    if (v.isBool())
        return v.asBool();
    // Any number but zero counts as true; a text, even "true", gives the default.
    return v.isNumeric() ? v.asDouble() != 0 : bDefault;
}

std::wstring TextOf(const Json::Value& parent, const char* name, const wchar_t* szDefault)
{
    const Json::Value& v = MemberOf(parent, name);
    // Only a string is taken; a number gives the default, which must not be null because a
    // std::wstring is built from it.
    return v.isString() ? Wide(v.asString()) : std::wstring(szDefault);
}

}  // namespace outside
