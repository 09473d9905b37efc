// Basic definitions shared by every header of the ATL/WTL layer.
//
// This folder is a minimal stand-in for the platform's ATL and WTL class libraries: the same class
// and header names, written here, holding only what the program uses.
#pragma once

#include <windows.h>

#include <cassert>

// GCC has no "novtable" attribute and warns about it; the hint only saves a little code anyway.
#if defined(_MSC_VER)
#define ATL_NO_VTABLE __declspec(novtable)
#else
#define ATL_NO_VTABLE
#endif

// A broken assumption inside the layer itself (not the program's own *ASSERT* check).
#ifndef ATLASSERT
#define ATLASSERT(expr) assert(expr)
#endif
#ifndef ATLVERIFY
#define ATLVERIFY(expr) ((void)(expr))
#endif
#ifndef ATLTRACE
#define ATLTRACE(...) ((void)0)
#endif

namespace ATL {}
namespace WTL {}
