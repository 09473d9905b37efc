// Resource ids shared by controls_test.cpp and controls_test.rc.
#pragma once

#define IDD_CONTROLS 200
#define IDC_LIST 2001
#define IDC_TREE 2002
#define IDC_COMBO 2003
#define IDC_LISTBOX 2004
#define IDC_EDIT 2005
