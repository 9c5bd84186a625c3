// Resource and control ids of the settings tool.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_MAIN 102
#define IDI_MAIN 128
#define IDD_PANEL 129
#define IDR_CATALOG 130

#define IDM_ABOUTBOX 0x0010

#define IDC_TREE 1001
#define IDC_STATUS 1005
#define IDC_SET 1006
#define IDC_PANEL_FRAME 1007
#define IDC_VERSION 1009
#define IDC_PORT 1010
#define IDC_BAUD 1011
#define IDC_CLEAR 1012
#define IDC_SAVE_PROFILE 1013
#define IDC_LOAD_PROFILE 1014
#define IDC_ABOUT_NAME 1020
#define IDC_ABOUT_COPYRIGHT 1021

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
