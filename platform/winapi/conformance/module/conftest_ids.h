/* Gives the numbers by which modules_test.cpp asks for strings and data. */
#define IDS_ONE 1
#define IDS_SEVENTEEN 17
#define IDS_LONG 18
#define IDS_WIDE 19
#define IDS_EMPTY 20
#define ID_BLOB 7
#define ID_ENGLISH_ONLY 8
#define ID_ICON 101
