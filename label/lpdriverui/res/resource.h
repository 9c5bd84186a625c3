// Resource identifiers of the plug-in's pages and dialogs.
#pragma once

#define IDD_STATUS_PAGE 109
#define IDD_LABEL_PAGE 110
// The advanced settings page for every user language but Chinese (PRC): the controls of
// IDD_LABEL_PAGE with English texts.
#define IDD_LABEL_PAGE_EN 113
#define IDD_QUERY_ID 115
#define IDD_ABOUT_PAGE 116

// Advanced settings page.
#define IDC_EDIT_HOR 1036
#define IDC_EDIT_VER 1037
#define IDC_LABEL_PAPER 1045
#define IDC_LABEL_SPEED 1046
#define IDC_LABEL_DENSITY 1047
#define IDC_RAD_GAP 1049
#define IDC_RAD_SERIAL 1050
#define IDC_RAD_BLACK 1051
#define IDC_COMBO_SPEED 1052
#define IDC_COMBO_DENSITY 1053
#define IDC_RAD_SYS 1054
#define IDC_SPIN_HOR 1059
#define IDC_SPIN_VER 1060
#define IDC_ROTATE_0 1064
#define IDC_ROTATE_90 1065
#define IDC_ROTATE_180 1066
#define IDC_ROTATE_270 1067

// Status page and device query dialog.
#define IDC_LABEL_QUERY_ID 1034
#define IDC_LABEL_RIBBON 1035
#define IDC_LABEL_BATTERY 1036
#define IDC_LABEL_WIRELESS 1037
#define IDC_LABEL_STATUS 1038
#define IDC_BTN_RIBBON 1048
#define IDC_BTN_QUERY_ID 1049
#define IDC_BTN_BATTERY 1051
#define IDC_BTN_WIRELESS 1052
#define IDC_BTN_STATUS 1053
#define IDC_COMBO_ITEM 1053

// About page.
#define IDC_ABOUT_TEXT 1056

#ifndef IDC_STATIC
#define IDC_STATIC -1
#endif
