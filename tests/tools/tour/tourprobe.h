// The tour's probe: measures, inside the process that owns a window, whether each control's text
// fits the control as a user's machine lays it out (a control of a dialog template as wide as its
// dialog units are there). A font handle means nothing outside its process (another process asking a
// control for its font gets none), so the tour hooks the window's thread with tourprobe.dll and
// sends it kProbeMessageName; the hook measures with the controls' own fonts, has the window
// repaint to measure the texts it draws itself in the fonts it draws them with (the probe stays in
// the process from then on, see tourprobe.cpp), and writes one line per text that does not fit
// into the file named by the environment variable kProbeFileVariable of the probed process
// (UTF-16, replaced on each probe).
#pragma once

#include <windows.h>

namespace tour {

constexpr wchar_t kProbeMessageName[] = L"TessalyTourProbe";
constexpr wchar_t kProbeFileVariable[] = L"TESSALY_TOUR_PROBE";
constexpr char kProbeHookExport[] = "TourProbeHook";

// The Explorer window the probe shows in the probed process (tourexplorer.h): the message's
// wParam is the command, its lParam a global atom of the command's text (the folder, the item).
constexpr wchar_t kExplorerMessageName[] = L"TessalyTourExplorer";
enum ExplorerCommand : WPARAM { kExplorerOpen = 1, kExplorerSelect, kExplorerClose };

}  // namespace tour
