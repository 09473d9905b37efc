// Shared pieces of the controls' tests: a parent window that records what its children send it,
// and the ids of the test pictures (controlstest.rc).
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <vector>

namespace controlstest {

constexpr UINT kPicture16 = 9001;     // 16 x 16
constexpr UINT kPicture24x20 = 9002;  // 24 x 20

// A visible popup that records the WM_COMMAND wParams and WM_NOTIFY records it gets; other
// messages go to OnMessage when set (returning TRUE when it answered), then to the default.
class ParentWindow {
public:
    ParentWindow(int cx = 400, int cy = 300);
    ~ParentWindow();
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;

    operator HWND() const { return m_hWnd; }
    const std::vector<WPARAM>& Commands() const { return m_vecCommands; }
    const std::vector<NMLISTVIEW>& Notifies() const { return m_vecNotifies; }
    void Clear()
    {
        m_vecCommands.clear();
        m_vecNotifies.clear();
    }

    std::function<BOOL(UINT, WPARAM, LPARAM, LRESULT*)> OnMessage;

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    std::vector<WPARAM> m_vecCommands;
    std::vector<NMLISTVIEW> m_vecNotifies;
};

}  // namespace controlstest
