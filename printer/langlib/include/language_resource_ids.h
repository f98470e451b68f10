// Ids of the language resource library VKWPS?00.DLL, which holds the dialogs and texts of the
// port monitor and the parallel-port settings program. Every translation keeps these ids.
// Plain #defines only: the resource compiler reads this file too.
#pragma once

// Parallel-port resource sheet: general page.
#define IDS_SHEET_CAPTION 1
#define IDS_GENERAL_PAGE_TITLE 2
#define IDS_RETRY_LABEL 3
#define IDS_RETRY_UNIT 4
#define IDS_INFO_BUTTON 5

// Port pages (label 601 takes IDS_LPT1_LABEL + port index).
#define IDS_LPT1_LABEL 9
#define IDS_LPT2_LABEL 10
#define IDS_LPT3_LABEL 11
#define IDS_RESOURCES_LABEL 12
#define IDS_COLUMN_NAME 13
#define IDS_COLUMN_VALUE 14
#define IDS_ROW_IO_RANGE 15
#define IDS_ROW_IRQ 16
#define IDS_ROW_DMA 17
#define IDS_CHANGE_BUTTON 18
#define IDS_DMA_CHECK 19
#define IDS_CONFLICT_LABEL 20

// Interrupt and DMA dialogs.
#define IDS_IRQ_CAPTION 21
#define IDS_IRQ_PROMPT 22
#define IDS_VALUE_LABEL 23
#define IDS_DMA_CAPTION 24
#define IDS_DMA_PROMPT 25
#define IDS_NONE_ENTRY 26
#define IDS_CONFLICT_IRQ 27
#define IDS_CONFLICT_DMA 28
#define IDS_CONFLICT_NONE 29

// Messages.
#define IDS_CANNOT_CHANGE 30
#define IDS_CANCEL 31
#define IDS_MESSAGE_CAPTION 32
#define IDS_ERR_OPEN 33
#define IDS_ERR_READ 34
#define IDS_ERR_NO_MEMORY 35
#define IDS_ERR_LOCK 36
#define IDS_SETTINGS_APPLIED 37
#define IDS_CONFIRM_CONFLICT 38

// Parallel-port information dialog.
#define IDS_INFO_CAPTION 40
#define IDS_INFO_TEXT1 41
#define IDS_INFO_TEXT2 42
#define IDS_INFO_TEXT3 43
#define IDS_INFO_TEXT4 44

// Port-name and print-to-file dialogs.
#define IDS_PORT_NAME_CAPTION 45
#define IDS_PORT_NAME_PROMPT 46
#define IDS_PRINT_TO_FILE_CAPTION 47
#define IDS_PRINT_TO_FILE_PROMPT 48
#define IDS_HELP_BUTTON 49

#define IDS_WARN_CAPTION 50
#define IDS_WARN_BEFORE_CHANGE 51
#define IDS_INVALID_PORT_NAME 52
#define IDS_PORT_EXISTS 53
#define IDS_NO_PORT_CONFIG 54
#define IDS_FILE_CREATE_FAILED 55
// The text for an error code that the system cannot describe.
#define IDS_UNKNOWN_ERROR 56
#define IDS_FILE_EXISTS 57

// Settings program only.
#define IDS_DMA_OPTION_CHECK 61
#define IDS_NO_ADMIN_RIGHTS 62

// Port-name dialog of the port monitor (AddPort).
#define IDD_PORT_NAME 200
#define IDC_PORT_NAME_HELP 201
#define IDC_PORT_NAME_EDIT 202
#define IDC_PORT_NAME_PROMPT 203

// Parallel-port resource sheet: the general page.
#define IDD_GENERAL_PAGE 550
#define IDC_RETRY_LABEL 551
#define IDC_RETRY_UNIT 552
#define IDC_RETRY_EDIT 553
#define IDC_INFO_BUTTON 554

// A parallel port's page.
#define IDD_LPT_PAGE 600
#define IDC_LPT_LABEL 601
#define IDC_RESOURCES_LABEL 602
#define IDC_RESOURCE_LIST 603
#define IDC_CHANGE_BUTTON 606
#define IDC_DMA_CHECK 608
#define IDC_CONFLICT_LABEL 609
#define IDC_CONFLICT_LIST 611
#define IDC_DMA_OPTION_CHECK 612

// The interrupt and DMA dialogs (609 and 611 as on the port page).
#define IDD_IRQ 700
#define IDC_IRQ_PROMPT 701
#define IDC_VALUE_LABEL 702
#define IDC_IRQ_COMBO 703
#define IDD_DMA 750
#define IDC_DMA_PROMPT 751
#define IDC_DMA_COMBO 752

// The parallel-port information dialog.
#define IDD_LPT_INFO 770
#define IDC_INFO_TEXT1 771
#define IDC_INFO_TEXT2 772
#define IDC_INFO_TEXT3 773
#define IDC_INFO_TEXT4 774

// Print-to-file dialog of the port monitor.
#define IDD_PRINT_TO_FILE 400
#define IDC_PRINT_TO_FILE_NAME 401
#define IDC_PRINT_TO_FILE_HELP 402
#define IDC_PRINT_TO_FILE_PROMPT 403
