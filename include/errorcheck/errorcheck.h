// The program's checks. Each is used inside an operation that has an HRESULT variable `hr` and
// the exit label `Exit0`: a failed check logs a fixed prefix followed by the checked expression's
// own source text (with this file's caller's file and line) and jumps to Exit0, so that clean-up
// runs and the operation returns hr. Operations usually start with hr = E_FAIL so that a plain
// failed condition returns E_FAIL.
//
//     HRESULT Load(LPCWSTR szPath)
//     {
//         HRESULT hr = E_FAIL;
//         ERROR_CHECK_BOOLEX(!IsStrEmpty(szPath), E_INVALIDARG);
//         ERROR_CHECK_COM(Open(szPath));
//     Exit0:
//         return hr;
//     }
//
// ASSERT only logs ("*ASSERT*: " and the expression, level 0) and goes on; ASSERT(!L"text") is the
// way a fixed error message is logged.
//
// The expression text never becomes part of a format: it is passed as an argument, so a "%" in the
// checked code cannot make the formatter read arguments that are not there. Only the format of
// ERROR_CHECK_BOOLEX_FMT is a format, as its name says.
#pragma once

#include "errorcheck/logfile.h"
#include "errorcheck/tickcount.h"
#include "errorcheck/tracestack.h"

// The level of CHECK_BOOL_MSG: warning unless the call site gives one (information where the
// failure is an expected result of the user's choice).
inline int ErrorCheckLevel() { return LOG_LEVEL_WARNING; }
inline int ErrorCheckLevel(int level) { return level; }

#define ERROR_CHECK_COM(expr)                                                                            \
    do {                                                                                                 \
        hr = (expr);                                                                                     \
        if (FAILED(hr)) {                                                                                \
            LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_COM hr = %x: %s",             \
                      hr, L"" #expr);                                                                    \
            goto Exit0;                                                                                  \
        }                                                                                                \
    } while (0)

#define ERROR_CHECK_COMEX(expr, hrNew)                                                                   \
    do {                                                                                                 \
        if (FAILED(expr)) {                                                                              \
            hr = (hrNew);                                                                                \
            LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_COMEX hr = %x: %s", hr,       \
                      L"" #expr);                                                                        \
            goto Exit0;                                                                                  \
        }                                                                                                \
    } while (0)

#define ERROR_CHECK_BOOL(cond)                                                                           \
    do {                                                                                                 \
        if (!(cond)) {                                                                                   \
            LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:" #cond);                 \
            goto Exit0;                                                                                  \
        }                                                                                                \
    } while (0)

#define ERROR_CHECK_BOOLEX(cond, hrNew)                                                                  \
    do {                                                                                                 \
        if (!(cond)) {                                                                                   \
            hr = (hrNew);                                                                                \
            LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOLEX:" #cond);               \
            goto Exit0;                                                                                  \
        }                                                                                                \
    } while (0)

#define CHECK_COM(expr)                                                                                  \
    do {                                                                                                 \
        hr = (expr);                                                                                     \
        if (FAILED(hr)) {                                                                                \
            LogFormat(LOG_LEVEL_TRACE, __FILE__, __LINE__, L"CHECK_COM hr = %x: %s", hr, L"" #expr);     \
            goto Exit0;                                                                                  \
        }                                                                                                \
    } while (0)

#define CHECK_COM_MSG(hrExpr, message) ERRORCHECK_COM_MSG_(L"CHECK_COM", hrExpr, message)
#define ERROR_CHECK_COM_MSG(hrExpr, message) ERRORCHECK_COM_MSG_(L"ERROR_CHECK_COM", hrExpr, message)

#define ERRORCHECK_COM_MSG_(prefix, hrExpr, message)                                                     \
    do {                                                                                                 \
        hr = (hrExpr);                                                                                   \
        if (FAILED(hr)) {                                                                                \
            LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, prefix L": hr = %x MSG: %s", hr, (message));  \
            goto Exit0;                                                                                  \
        }                                                                                                \
    } while (0)

// CHECK_BOOL_MSG(cond, message) or CHECK_BOOL_MSG(cond, message, level).
#define CHECK_BOOL_MSG(cond, message, ...)                                                               \
    do {                                                                                                 \
        if (!(cond)) {                                                                                   \
            LogFormat(ErrorCheckLevel(__VA_ARGS__), __FILE__, __LINE__, L"CHECK_BOOL:%sMSG: %s",         \
                      L"" #cond, (message));                                                             \
            goto Exit0;                                                                                  \
        }                                                                                                \
    } while (0)

#define ERROR_CHECK_BOOLEX_MSG(cond, hrNew, message)                                                     \
    do {                                                                                                 \
        if (!(cond)) {                                                                                   \
            hr = (hrNew);                                                                                \
            LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"ERROR_CHECK_BOOLEX:%sMSG: %s", L"" #cond,   \
                      (message));                                                                        \
            goto Exit0;                                                                                  \
        }                                                                                                \
    } while (0)

// The format's own source text, its L prefix and quotes included, follows the condition in the
// line and serves as the format of the arguments:
//   ERROR_CHECK_BOOLEX_FMT(ZR_OK == zRet, E_FAIL, L"ZipAdd failed:%d,%s ", zRet, szName)
//   logs  ERROR_CHECK_BOOLEX:ZR_OK == zRetL"ZipAdd failed:5,a.log "
#define ERROR_CHECK_BOOLEX_FMT(cond, hrNew, format, ...)                                                 \
    do {                                                                                                 \
        if (!(cond)) {                                                                                   \
            hr = (hrNew);                                                                                \
            LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"ERROR_CHECK_BOOLEX:%s" #format, L"" #cond,  \
                      ##__VA_ARGS__);                                                                    \
            goto Exit0;                                                                                  \
        }                                                                                                \
    } while (0)

#ifdef ASSERT
#undef ASSERT
#endif
#define ASSERT(expr)                                                                                     \
    do {                                                                                                 \
        if (!(expr))                                                                                     \
            LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"*ASSERT*: " #expr);                          \
    } while (0)
