// <windows.h> of the Linux stand-in for the Windows API: the umbrella over the area headers in
// winapi/. Each area header declares only what the programs use. Areas added later join the
// umbrella by existing: the list below names them, and a missing one is simply skipped.
#pragma once

#include <winapi/types.h>
#include <winapi/errors.h>
#include <winapi/strings.h>
#include <winapi/locale.h>
#include <winapi/sysinfo.h>
#include <winapi/filefind.h>
#include <winapi/modules.h>
#include <winapi/resources.h>
#include <winapi/program.h>

#if __has_include(<winapi/memory.h>)
#include <winapi/memory.h>
#endif
#if __has_include(<winapi/handles.h>)
#include <winapi/handles.h>
#endif
#if __has_include(<winapi/files.h>)
#include <winapi/files.h>
#endif
#if __has_include(<winapi/devices.h>)
#include <winapi/devices.h>
#endif
#if __has_include(<winapi/registry.h>)
#include <winapi/registry.h>
#endif
#if __has_include(<winapi/profiles.h>)
#include <winapi/profiles.h>
#endif
#if __has_include(<winapi/comm.h>)
#include <winapi/comm.h>
#endif
#if __has_include(<winapi/sync.h>)
#include <winapi/sync.h>
#endif
#if __has_include(<winapi/threads.h>)
#include <winapi/threads.h>
#endif
#if __has_include(<winapi/time.h>)
#include <winapi/time.h>
#endif
#if __has_include(<winapi/messages.h>)
#include <winapi/messages.h>
#endif
#if __has_include(<winapi/windowing.h>)
#include <winapi/windowing.h>
#endif
#if __has_include(<winapi/window_classes.h>)
#include <winapi/window_classes.h>
#endif
#if __has_include(<winapi/message_loop.h>)
#include <winapi/message_loop.h>
#endif
#if __has_include(<winapi/dialogs.h>)
#include <winapi/dialogs.h>
#endif
#if __has_include(<winapi/controls.h>)
#include <winapi/controls.h>
#endif
#if __has_include(<winapi/msgbox.h>)
#include <winapi/msgbox.h>
#endif
#if __has_include(<winapi/help.h>)
#include <winapi/help.h>
#endif
#if __has_include(<winapi/gdi.h>)
#include <winapi/gdi.h>
#endif
#if __has_include(<winapi/hooks.h>)
#include <winapi/hooks.h>
#endif
#if __has_include(<winapi/services.h>)
#include <winapi/services.h>
#endif
#if __has_include(<winapi/eventlog.h>)
#include <winapi/eventlog.h>
#endif
#if __has_include(<winapi/security.h>)
#include <winapi/security.h>
#endif
#if __has_include(<winapi/version.h>)
#include <winapi/version.h>
#endif
#if __has_include(<winapi/system_messages.h>)
#include <winapi/system_messages.h>
#endif
#if __has_include(<winapi/ddeml.h>)
#include <winapi/ddeml.h>
#endif
