// Size and place of the balloon windows whose body is a page (the web balloon and the update
// balloon): the page tells its size ("adjustcontainer", "width:height"); the window takes it with
// rounded corners and stands at the bottom-right corner of the screen, 12 pixels from the right
// edge and 2 above the bottom, moved off a taskbar at the right or bottom, topmost.
#pragma once

#include <atlstr.h>

#include <oaidl.h>
#include <windows.h>

#include <functional>

// How long a page balloon waits for its page to give its size before it ends: a page that never
// loads, or that the origin check keeps from reaching the program, never leaves it waiting.
constexpr UINT kWebBalloonPageTimeout = 30000;  // ms

// The window takes the size at its present top-left corner, a rounded-rectangle region (6 x 6
// corner ellipse) and the browser control nCtrlId fills it.
void ResizeWebBalloon(HWND hWnd, UINT nCtrlId, int cx, int cy);
// The window moves to the screen's bottom-right corner, dy pixels lower (500: out of sight).
void PlaceWebBalloonAtCorner(HWND hWnd, int dy);
// The page's "adjustcontainer" content: exactly two pieces at ':' (an empty last piece dropped),
// each read as the number it starts with (0 without digits): resize, then place at the corner.
// E_FAIL (logged) for another number of pieces, the window unchanged.
HRESULT AdjustWebBalloonContainer(HWND hWnd, UINT nCtrlId, LPCWSTR szContent);

// The page balloons' "ClickNotify"(type, content): exactly two arguments and a type that is not
// empty (else logged, E_FAIL); the call is traced (the content without its query) and fnCommand
// gets the lower-cased type and the content; its answer goes back to the page.
HRESULT HandleClickNotify(UINT cArgs, VARIANTARG* pArgs,
                          const std::function<HRESULT(const CString& strType, const CString& strContent)>& fnCommand);
