// Resource and control ids of the settings tool.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_MAIN 102
#define IDI_MAIN 128
#define IDD_PANEL 129
#define IDR_CATALOG 130
#define IDD_PICTURE 131
#define IDD_STATION 132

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
#define IDC_STATION 1015
#define IDC_ABOUT_NAME 1020
#define IDC_ABOUT_COPYRIGHT 1021
// The main window's labels and frames, so that their texts can be set in the user's language.
#define IDC_PARAMS_GROUP 1022
#define IDC_PORT_LABEL 1023
#define IDC_BAUD_LABEL 1024
#define IDC_STATUS_GROUP 1025
#define IDC_COPYRIGHT 1026

// The picture conversion dialog.
#define IDC_PIC_ORIGINAL 1030
#define IDC_PIC_SOURCE 1031
#define IDC_PIC_WIDTH 1032
#define IDC_PIC_METHOD 1033
#define IDC_PIC_THRESHOLD 1034
#define IDC_PIC_THRESHOLD_VALUE 1035
#define IDC_PIC_DARKNESS 1036
#define IDC_PIC_DARKNESS_VALUE 1037
#define IDC_PIC_INVERT 1038
#define IDC_PIC_RESULT 1039
#define IDC_PIC_SIZE 1040
#define IDC_PIC_FIT 1041
#define IDC_PIC_THRESHOLD_LABEL 1042
#define IDC_PIC_ORIGINAL_GROUP 1043
#define IDC_PIC_WIDTH_LABEL 1044
#define IDC_PIC_METHOD_LABEL 1045
#define IDC_PIC_DARKNESS_LABEL 1046
#define IDC_PIC_RESULT_GROUP 1047

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
