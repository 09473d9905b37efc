// Headers that nearly every translation unit of the project parses. Compiled once per build tree
// and reused by every target (see cmake/buildspeed.cmake); a source never includes this file.
// Only system and standard headers belong here: a target's own include folders do not reach it.
#pragma once

// winsock2.h must come before windows.h, which would otherwise pull in the old winsock.h.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>
