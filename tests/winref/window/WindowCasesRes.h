// Ids of the window cases' dialog templates and their controls.
#pragma once

#define IDD_BASIC 100
#define IDC_BASIC_EDIT 101
#define IDC_BASIC_CHECK 102

#define IDD_RADIOS 200
#define IDC_RADIO_ONE 201
#define IDC_RADIO_TWO 202
#define IDC_RADIO_THREE 203
#define IDC_RADIO_NEXT 204

#define IDD_NOCANCEL 300
#define IDC_NOCANCEL_EDIT 301

#define IDD_DISABLEDDEF 400
#define IDC_DISABLEDDEF_EDIT 401

#define IDD_VISIBLE 500
#define IDC_VISIBLE_EDIT 501

#define IDD_ITEMS 600
#define IDC_ITEMS_NUMBER 601
#define IDC_ITEMS_TEXT 602
#define IDC_ITEMS_A 603
#define IDC_ITEMS_B 604
#define IDC_ITEMS_C 605
