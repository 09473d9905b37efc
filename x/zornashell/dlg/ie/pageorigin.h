// Which page addresses are the program's own, and may therefore reach it through window.external:
// the program's own resources (res:// with the program file's full path), files under the
// install folder (file: addresses or full paths), and the service's hosts over https. Plain http,
// other hosts and other schemes are not.
#pragma once

#include <atlstr.h>

#include <vector>

struct PageOrigins {
    CString strModulePath;           // the program file, for res:// addresses
    std::vector<CString> vecFolders;  // install folders, with or without a trailing backslash
    std::vector<CString> vecHosts;    // service hosts (lower case, no port)
};

// The program's own: its file, the folder it runs from and the "BinPath" folder, and the hosts of
// the web, points and download servers of the settings.
PageOrigins DefaultPageOrigins();
BOOL IsOurPageAddress(LPCWSTR szUrl, const PageOrigins& origins);


// The address a page hands over to be opened in the user's browser is opened only when it is an
// absolute http or https address; TRUE when it was handed to the shell.
BOOL OpenWebAddress(LPCWSTR szUrl);
// What opens a web address (tests record; null: the shell's "open", shown normally).
typedef void (*WebAddressOpener)(LPCWSTR szUrl);
void SetWebAddressOpener(WebAddressOpener pfnOpen);
// The host of the maker's download server (settings: [VeltaShell] "DownloadServerRoot").
CString GetDownloadServerUrl(LPCWSTR szPath);
