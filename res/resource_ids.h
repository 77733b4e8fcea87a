// Ids of the program's dialogs, their controls and its icons, shared by
// terminal.rc and the C++ code. Plain #defines: windres reads this file too.
#ifndef BRENKO_RES_RESOURCE_IDS_H
#define BRENKO_RES_RESOURCE_IDS_H

// Dialogs.
#define IDD_RECIPIENT 101
#define IDD_STATIONS 102
#define IDD_ABOUT 106
#define IDD_SETTINGS 107

// Icons. Frames 2..11 are the inbox alert's blinking cycle (16 x 16); the
// others are 32 x 32. An icon and a dialog may share a number (107).
#define IDI_ABOUT 1
#define IDI_BLINK_FIRST 2
#define IDI_BLINK_LAST 11
#define IDI_KEY 103
#define IDI_MAIN 104
#define IDI_MODEM 105
#define IDI_DIAL 107
#define IDI_SERVICE 109

// Labels, group boxes and icon pictures that the code never addresses.
#define IDC_STATIC -1

// Settings dialog (IDD_SETTINGS).
#define IDC_PORT_NAME 1001
#define IDC_KEY_CONFIRM 1004
#define IDC_PORT_SETUP 1005
#define IDC_TONE_DIAL 1009
#define IDC_PULSE_DIAL 1010
#define IDC_KEY 1015
#define IDC_AUTOSTART 1016
#define IDC_KEEP_LOG 1017
#define IDC_CHECK_INTERVAL 1018
#define IDC_ANSWER_RINGS 1019
#define IDC_ALWAYS_ON_TOP 1020
#define IDC_DIAL_ATTEMPTS 1021
#define IDC_HIDE_TO_TRAY 1022
#define IDC_RETRY_PAUSE 1023
#define IDC_STATIONS 1034

// Stations dialog (IDD_STATIONS).
#define IDC_LOGIN 1000
#define IDC_PASSWORD 1002
#define IDC_PASSWORD_CONFIRM 1003
#define IDC_INBOX_DIR 1006
#define IDC_OUTBOX_DIR 1007
#define IDC_PHONE 1011
#define IDC_BROWSE_INBOX 1012
#define IDC_BROWSE_OUTBOX 1013
#define IDC_STATION_NAME 1015
#define IDC_START_HOUR 1025
#define IDC_START_MINUTE 1026
#define IDC_END_HOUR 1027
#define IDC_END_MINUTE 1028
#define IDC_PREVIOUS 1029
#define IDC_NEXT 1030
#define IDC_DELETE 1031
#define IDC_ADD 1032
#define IDC_STORE 1033

// Recipient dialog (IDD_RECIPIENT).
#define IDC_RECIPIENT_LIST 1000

#endif
