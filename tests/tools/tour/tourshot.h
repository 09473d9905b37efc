// What the tour does with one window of the program: waits until it has painted, saves its picture
// and looks at it as a user would (is it there, is it shown, does it show anything, does every
// control's text fit the control).
#pragma once

#include "tourprobe.h"

#include <windows.h>

#include <string>
#include <vector>

namespace tour {

// Waits dwMs while the windows of this thread (the extension's own) go on working.
void Pause(DWORD dwMs);

// The visible top-level windows of a process, front first.
std::vector<HWND> VisibleWindowsOf(DWORD dwProcessId);

// The picture of a window as it stands on the screen (its frame included), 32 bits a pixel,
// top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;
    bool operator==(const Picture& other) const
    {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
};

// Brings the window to the front and waits, at most dwBoundMs, until two pictures of it in a row
// are the same (it has painted and its animation, if any, has ended). The last picture taken.
Picture SettledPicture(HWND hWnd, DWORD dwBoundMs);

bool SavePng(const Picture& picture, const std::wstring& strPath);

// TRUE when the part of the picture inside the window's client area holds one colour only (a
// window that painted nothing).
bool ClientIsFlat(HWND hWnd, const Picture& picture);

// The texts that do not fit their controls in the window, as the probe (tourprobe.h) measured
// them in the window's own process: "<class> <id>: needs WxH, shows WxH: "<text>"", "Static <id>:
// draws N of M characters: "<text>"", or for a text the window draws itself "drawn text: needs
// WxH, shows WxH: "<text>"". The probe
// writes to strProbeFile, the file the window's process was given; a probe that cannot be set
// up is one line saying so.
std::vector<std::wstring> TextsThatDoNotFit(HWND hWnd, const std::wstring& strProbeFile);

std::wstring TextOf(HWND hWnd);

// The Explorer window that the probe shows in the process of hProgramWnd, on that window's
// thread (tourexplorer.h): opens it on a folder, selects an item of it, or closes it.
bool AskExplorer(HWND hProgramWnd, ExplorerCommand eCommand, const std::wstring& strText);
// The shown Explorer window on that folder, or null.
HWND FindExplorer(const std::wstring& strFolder);
// The window that is not Explorer's own in the frame's view container (the side window), or null.
HWND ExplorerGuest(HWND hFrame);

}  // namespace tour
