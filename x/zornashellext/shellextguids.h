// The extension's class, library and application ids, and the interface ids the toolchain's
// headers give no __uuidof for (declared once, here).
#pragma once

#include <windows.h>
#include <shlobj.h>

__CRT_UUID_DECL(IShellIconOverlayIdentifier, 0x0c6c4200, 0xc589, 0x11d0, 0x99, 0x9a, 0x00, 0xc0, 0x4f, 0xd6, 0x55,
                0xe1)

// {81B8D096-30CB-4033-8F56-B9AC0B6658D4}: the type library zornashellextLib.
inline constexpr GUID LIBID_zornashellextLib = {0x81b8d096, 0x30cb, 0x4033, {0x8f, 0x56, 0xb9, 0xac, 0x0b, 0x66, 0x58, 0xd4}};
// The module's AppID (its registry script is IDR_APPID).
inline constexpr wchar_t kShellExtAppId[] = L"{9135BBB0-173B-41E9-B1F0-7C704032328D}";

// {2A301372-EF60-4a54-9071-E93655AF2377}
inline constexpr CLSID CLSID_OverlayIconImpl_ForbidSync = {0x2a301372, 0xef60, 0x4a54, {0x90, 0x71, 0xe9, 0x36, 0x55, 0xaf, 0x23, 0x77}};
// {7EE556A7-CACD-4a70-8C73-FCFD5BD487F9}
inline constexpr CLSID CLSID_OverlayIconImpl_Synced = {0x7ee556a7, 0xcacd, 0x4a70, {0x8c, 0x73, 0xfc, 0xfd, 0x5b, 0xd4, 0x87, 0xf9}};
// {72F4CD64-93FD-42da-BEBC-F516496A1C44}
inline constexpr CLSID CLSID_OverlayIconImpl_Syncing = {0x72f4cd64, 0x93fd, 0x42da, {0xbe, 0xbc, 0xf5, 0x16, 0x49, 0x6a, 0x1c, 0x44}};
// {680CF4BD-3E40-4DC0-B91D-243DF54DE733}
inline constexpr CLSID CLSID_ContextMenuImpl = {0x680cf4bd, 0x3e40, 0x4dc0, {0xb9, 0x1d, 0x24, 0x3d, 0xf5, 0x4d, 0xe7, 0x33}};
inline constexpr wchar_t kContextMenuClassKey[] = L"CLSID\\{680CF4BD-3E40-4DC0-B91D-243DF54DE733}";
// {BC557FA8-771E-4914-B13C-75E3F965B0DC}
inline constexpr CLSID CLSID_PropertySheetExtImpl = {0xbc557fa8, 0x771e, 0x4914, {0xb1, 0x3c, 0x75, 0xe3, 0xf9, 0x65, 0xb0, 0xdc}};
