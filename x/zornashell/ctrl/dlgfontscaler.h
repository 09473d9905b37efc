// CDlgFontScaler: gives a dialog and its template's controls a font made from the template's own
// font description at a given resolution, and lays them out anew in dialog units measured with
// that font, so that the dialog has the pixel layout its template has at that resolution (the
// program always asks for 96 dots per inch).
//
// A dialog holds one as a member, attaches it in WM_INITDIALOG with its own template id and
// detaches it in WM_DESTROY (or leaves that to the destructor). The created font lives until
// Detach, which first gives the dialog and its controls their previous font back; positions and
// sizes stay as the scaler made them. User-interface thread only.
#pragma once

#include <windows.h>

class CDlgFontScaler {
public:
    CDlgFontScaler() = default;
    ~CDlgFontScaler();
    CDlgFontScaler(const CDlgFontScaler&) = delete;
    CDlgFontScaler& operator=(const CDlgFontScaler&) = delete;

    // Re-fonts and re-lays hDlg from template nTemplateId of hInstance at dDpi dots per inch. An
    // attached scaler detaches first. FALSE (nothing done) when the template cannot be read.
    BOOL Attach(HINSTANCE hInstance, HWND hDlg, UINT nTemplateId, double dDpi);
    // Gives the dialog and its template's controls the previous font back and deletes the created
    // one. Nothing when not attached.
    void Detach();

private:
    UINT m_nTemplateId = 0;
    HINSTANCE m_hInstance = nullptr;
    HWND m_hWnd = nullptr;
    HFONT m_hFont = nullptr;     // created here, owned
    HFONT m_hOldFont = nullptr;  // the dialog's font before, not owned
};

// The size of the dialog unit a dialog's template controls are laid out in, in thousandths of a
// pixel across and down: the scaler keeps it on the dialog as two window properties while it is
// attached (FitControlsIntoArea changes it when it brings the controls closer together). The
// dialog manager's own units (MapDialogRect) are those of the font the dialog was made with, at
// the system's resolution, and tell nothing about a layout the scaler made.
constexpr wchar_t kLayoutUnitXProp[] = L"Tessaly.LayoutUnitX";
constexpr wchar_t kLayoutUnitYProp[] = L"Tessaly.LayoutUnitY";

// A dialog laid out in dialog units over a client area of a fixed pixel size (a picture's): where
// the dialog's font makes the units larger than the area was made for (a substituted font with
// wider Latin letters) the controls reach past the area and are cut off at its edge. Brings the
// direct child controls back into the area in proportion, once, after the layout; the texts keep
// their font (Japanese characters are as wide whatever the units). A drop-down list keeps the
// height of its open list. The template is measured in the units the layout was made in (the
// scaler's; the dialog manager's for a dialog without one). Nothing when the template fits.
void FitControlsIntoArea(HWND hDlg, SIZE templateUnits, SIZE area);

// The dialog unit a user's machine gives the templates' fonts at 96 dots per inch, in thousandths
// of a pixel each way: 1.5 pixels (base units of 6 by 12 pixels).
constexpr int kUsersDialogUnit1000 = 1500;

// FitControlsIntoArea for a layout made for hArea's client area (the dialog's own, or its parent's
// for a page that fills a window of a fixed pixel size) in a user's dialog units: the area is as
// many of them as its pixels hold.
void FitControlsIntoUsersArea(HWND hDlg, HWND hArea);
