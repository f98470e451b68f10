/* String ids as plain macros, which a resource compiler can read too. */
#define IDS_ONE 1
#define IDS_SEVENTEEN 17
#define IDS_LONG 18
#define IDS_WIDE 19
