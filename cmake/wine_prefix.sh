#!/usr/bin/env bash
# Makes the wine prefix the Windows build's tests run in, once; later runs reuse it.
# 32-bit; the null graphics driver, so windows and dialogs exist without a display; no crash
# dialog; no prompts to install Mono or Gecko.
# Run as: wine_prefix.sh PREFIX (with WINEARCH, WINEDEBUG and WINEDLLOVERRIDES set by CTest)
set -euo pipefail
prefix=$1
ready=$prefix/.qvx-prefix-ready
[ -f "$ready" ] && exit 0
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
export WINEPREFIX=$prefix
wineboot --init
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
wineserver --wait
touch "$ready"
