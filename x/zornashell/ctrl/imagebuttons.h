// The program's concrete image buttons: instances of WTL::Blend::CImageButtonT that add their own
// pictures and indexes at set-up. What they do beyond that (the side window's splitter and panel
// state, the switches' on/off painting, the account button's menu) belongs to their windows.
#pragma once

#include "ctrl/blendctrl.h"

// The splitter button of the side window: pictures 647, 676, 648, 645, 675, 646 (when it has
// none yet), a light blue background and a tooltip; indexes (0, 1, 2, 0) "hide the panel" while
// the panel flag is clear, (3, 4, 5, 3) "show the panel" while it is set.
class CSplitterButton2 : public WTL::Blend::CImageButtonT<CSplitterButton2> {
public:
    void Init();
    // Stores the panel flag and shows the matching pictures and tooltip text.
    void SetPanelHidden(BOOL bHidden);
    void UpdateState();

    WTL::CToolTipCtrl m_ToolTip;
    BOOL m_bPanelHidden = FALSE;
};

// The on/off switch of the sync page: pictures 682, 685, 683, 684, indexes (1, 2, 3, 1); the
// size of picture 1 is the thumb's.
class CImageSlideBtn : public WTL::Blend::CImageButtonT<CImageSlideBtn> {
public:
    void Init();

    SIZE m_sizeThumb = {};
    HCURSOR m_hHandCursor = nullptr;
};

// The on/off switches of the assistant: pictures 686 to 692, indexes (1, 2, 3, 1) while on (the
// default) and (4, 5, 6, 4) while off.
class CImageCheckBox : public WTL::Blend::CImageButtonT<CImageCheckBox> {
public:
    void Init();
    void SetOn(BOOL bOn);

    BOOL m_bOn = TRUE;
    SIZE m_sizeImage = {};
    HCURSOR m_hHandCursor = nullptr;
};

// The account button of the user panel: pictures 667, 679, 680, indexes (0, 2, 1, 0).
class CUserInfoButton : public WTL::Blend::CImageButtonT<CUserInfoButton> {
public:
    void Init();

    SIZE m_sizeImage = {};
};
