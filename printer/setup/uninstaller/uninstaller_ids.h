// The uninstaller's ids: its own icon, and the texts of its language library (VKWUU?00.DLL).
#pragma once

#define IDI_UNINSTALL 101

#define IDS_UX_CAPTION 1
#define IDS_UX_DONE_CHANGED 2
#define IDS_UX_DONE_UNCHANGED 3
#define IDS_UX_ERR_REGISTRY 4
#define IDS_UX_ERR_SERVICE 5
#define IDS_UX_NO_ADMIN_RIGHTS 8
#define IDS_UX_CONFIRM 9
