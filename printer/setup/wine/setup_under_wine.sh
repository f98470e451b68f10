#!/usr/bin/env bash
# The installer and uninstaller of the Windows build under wine, on a prefix of their own made
# afresh: an install (a report to the setup program's window, then the exit code without one),
# a second install that reports "unchanged", two more before the restart (a newer help file
# waits for it, an older one after it stays out), uninstalls that must stop before removing
# anything (an unreadable backup, a driver value another product took over), an uninstall
# answered Yes, a second uninstall, and an install before the restart.
# The package is unpacked into C:\VKSETUP, or into FOLDER (below C:\, '\' between its parts) when
# one is given.
# Run as: setup_under_wine.sh PREFIX PREFIX_SCRIPT HOST VKWPIX00 VKWPUX00 VKWPMX00 VKWPLX00
#         VKWPSE00 VKWPEX00 VKWPDX00 VKWUUE00 [FOLDER]   (WINEARCH, WINEDEBUG, ... set by CTest)
set -uo pipefail
prefix=$1 make_prefix=$2 host=$3 installer=$4 uninstaller=$5 monitor=$6 names=$7 language=$8 settings=$9
driver=${10} uxlanguage=${11} folder=${12:-VKSETUP}
export WINEPREFIX=$prefix
failures=0
check() { # what expected actual
  if [ "$2" == "$3" ]; then echo "ok: $1"; else echo "FAILED: $1: expected [$2], got [$3]"; failures=$((failures + 1)); fi
}
contains() { # what needle haystack
  if grep -qF -- "$2" <<<"$3"; then echo "ok: $1"; else echo "FAILED: $1: [$2] not in [$3]"; failures=$((failures + 1)); fi
}
reg_value() { # key value
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v v="$2" '$1 == v { print $3 }'
}

rm -rf "$prefix"
bash "$make_prefix" "$prefix" >/dev/null 2>&1 || { echo "FAILED: no wine prefix"; exit 1; }
setup=$prefix/drive_c/${folder//\\//}
windows_setup="C:\\$folder"
echo "the package is in $windows_setup (${#windows_setup} characters)"
mkdir -p "$setup"
cp "$installer" "$setup/VKWPIX00.EXE"
cp "$uninstaller" "$setup/VKWPUX00.EXE"
cp "$monitor" "$setup/VKWPMX00.DLL"
cp "$names" "$setup/VKWPLX00.DLL"
cp "$language" "$setup/VKWPSE00.DLL"
cp "$settings" "$setup/VKWPEX00.EXE"
cp "$driver" "$setup/VKWPDX00.SYS"
printf 'VORTA YV Printer Port help' >"$setup/VKWPHE.HLP"
printf 'general printer table' >"$setup/HALCOR01.SYS"
printf 'product-line printer table' >"$setup/VKWPTX00.SYS"
printf '[IX00]\r\nPortAllocTOut=-1\r\nGetPrtIDTime=1\r\n' >"$setup/VKWPIX00.INI"
cp "$uxlanguage" "$prefix/drive_c/windows/system32/VKWUUE00.DLL"

local_port='HKLM\SYSTEM\CurrentControlSet\Control\Print\Monitors\Local Port'
product='HKLM\SOFTWARE\VORTA\YV-Mirth\VORTA YV Printer Port'

out=$(wine "$host" install "$windows_setup\\VKWPIX00.EXE" 2>&1 | tr -d '\r')
contains "the install reports its changes to the setup program's window" "report=2,0" "$out"
contains "and reports once" "reports=1" "$out"
check "the spooler's Local Port monitor is ours" "Vkwpmx00.DLL" "$(reg_value "$local_port" Driver)"
check "its old driver is kept" "localspl.dll" "$(reg_value "$local_port" Driver_YVBAK)"
check "the product key holds PortAllocTOut" "0xffffffff" "$(reg_value "$product" PortAllocTOut)"
check "the monitor is in the system folder" "yes" "$([ -f "$prefix/drive_c/windows/system32/VKWPMX00.DLL" ] && echo yes)"
check "the driver is in the Drivers folder" "yes" "$([ -f "$prefix/drive_c/windows/system32/drivers/VKWPDX00.SYS" ] && echo yes)"

wine "$windows_setup\\VKWPIX00.EXE"
check "a second install is unchanged (exit code 16)" "16" "$?"

system=$prefix/drive_c/windows/system32
touch -d '+2 days' "$setup/VKWPHE.HLP"
wine "$windows_setup\\VKWPIX00.EXE"
check "a newer help file is changed (exit code 32)" "32" "$?"
check "and waits for the restart" "yes" "$([ -f "$system/VKWPHE.000" ] && echo yes)"
touch -d '+1 day' "$setup/VKWPHE.HLP"
wine "$windows_setup\\VKWPIX00.EXE"
check "one older than the waiting one changes nothing (exit code 16)" "16" "$?"
check "and does not wait" "no" "$([ -f "$system/VKWPHE.001" ] && echo yes || echo no)"

not_restored="could not be restored. Nothing was removed."
wine reg add "$local_port" /v Driver /d theirs.dll /f >/dev/null 2>&1
out=$(wine "$host" uninstall "$windows_setup\\VKWPUX00.EXE" yes ok 2>&1 | tr -d '\r')
contains "a driver value another product took over stops the uninstall" "$not_restored" "$out"
check "and keeps their driver" "theirs.dll" "$(reg_value "$local_port" Driver)"
wine reg add "$local_port" /v Driver /d Vkwpmx00.DLL /f >/dev/null 2>&1
wine reg add "$local_port" /v Driver_YVBAK /d "$(printf 'x%.0s' $(seq 300)).dll" /f >/dev/null 2>&1
out=$(wine "$host" uninstall "$windows_setup\\VKWPUX00.EXE" yes ok 2>&1 | tr -d '\r')
contains "a backup that cannot be read stops the uninstall" "$not_restored" "$out"
check "and keeps the product key" "0xffffffff" "$(reg_value "$product" PortAllocTOut)"
wine reg add "$local_port" /v Driver_YVBAK /d localspl.dll /f >/dev/null 2>&1

out=$(wine "$host" uninstall "$windows_setup\\VKWPUX00.EXE" yes ok 2>&1 | tr -d '\r')
contains "the uninstall asks first" "box=Remove VORTA YV Printer Port|Do you want to remove" "$out"
contains "and tells what it removed" "has been removed" "$out"
contains "and ends with 0" "exit=0" "$out"
check "the Local Port monitor has its driver back" "localspl.dll" "$(reg_value "$local_port" Driver)"
check "the backup is gone" "" "$(reg_value "$local_port" Driver_YVBAK)"
wine reg query "$product" >/dev/null 2>&1
check "the product key is gone" "1" "$?"

out=$(wine "$host" uninstall "$windows_setup\\VKWPUX00.EXE" yes ok 2>&1 | tr -d '\r')
contains "a second uninstall finds nothing to remove" "Nothing was removed" "$out"

# The driver did not stop, so its service goes only at the next restart: an install before it
# fails at the service step.
out=$(wine "$host" install "$windows_setup\\VKWPIX00.EXE" 2>&1 | tr -d '\r')
contains "an install before the restart fails at the service step" "report=3,2" "$out"

wineserver -k 2>/dev/null
[ -n "${QVX_KEEP_PREFIX:-}" ] || rm -rf "$prefix"
echo "$failures failed"
[ "$failures" -eq 0 ]
