// Resource ids shared by dialog_test.cpp and dialog_test.rc.
#pragma once

#define IDD_TEST_DIALOG 100
#define IDD_TEST_PAGE 101
#define IDC_TEST_EDIT 1001
