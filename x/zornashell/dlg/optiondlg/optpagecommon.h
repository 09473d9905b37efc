// What every page of the option sheet shares: its message boxes (through a sink that tests
// replace) and the font scaler that gives the page its template's layout at 96 dots per inch.
#pragma once

#include "ctrl/dlgfontscaler.h"
#include "dlg/optiondlg/optiondlghlp.h"

#include <atlctrlx.h>

#include <windows.h>

#include <utility>

class COptPageCommon {
public:
    // The style of the pages' warnings and notices: the icon, on top and in front.
    static constexpr UINT kWarning = MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST;
    static constexpr UINT kInformation = MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST;
    // The pages' links: a click sends a command and an NM_CLICK; the underline shows while the
    // mouse is over the link.
    static constexpr DWORD kLinkStyle = HLINK_NOTOOLTIP | HLINK_NOTIFYBUTTON | HLINK_COMMANDBUTTON |
                                        HLINK_UNDERLINEHOVER | HLINK_NOTUNDERLINED;

    void SetMessageSink(OptionMessageSink fnSink) { m_fnMessage = std::move(fnSink); }

protected:
    int Message(HWND hOwner, LPCWSTR szText, UINT uStyle) const
    {
        return m_fnMessage ? m_fnMessage(hOwner, szText, uStyle) : ShowOptionMessage(hOwner, szText, uStyle);
    }

    CDlgFontScaler m_fontScaler;

private:
    OptionMessageSink m_fnMessage;
};
