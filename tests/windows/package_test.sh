#!/usr/bin/env bash
# The Windows packages that CPack makes from the build (package.cmake): the
# zip unpacked and both programs run from it; the installer run silently in
# a fresh Wine prefix, its files, Start-menu entry and uninstall entry
# checked, the installed programs run, then the uninstaller run silently and
# everything checked gone.
#   package_test.sh CPACK_CONFIG WORK_DIR VERSION
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/gui_wine.sh"
config=$1 work=$2 version=$3
name=marlu32-$version-win64
rm -rf "$work"
mkdir -p "$work"

note "cpack: the zip and the installer"
cpack --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
[ -f "$work/out/$name.zip" ] || fail "no $name.zip"
[ -f "$work/out/$name.exe" ] || fail "no $name.exe"
file "$work/out/$name.exe" | grep -q 'PE32+ executable (GUI) x86-64' ||
  fail "the installer is not a 64-bit Windows program: $(file "$work/out/$name.exe")"

# The files of the program folder, each with where it must lie.
FILES=(
  marlu32.exe marlu32-cli.exe qt.conf README.txt copyright.txt
  Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll
  libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll
  plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll
  translations/qtbase_ja.qm
)
check_tree() {
  local f
  for f in "${FILES[@]}"; do [ -f "$1/$f" ] || fail "$f missing in $2"; done
}

# run_programs DIR WHAT: both programs started from DIR, without a display.
run_programs() {
  local out
  out=$(cd "$1" && unset DISPLAY && printf '6 * 7\nx = 0x10, x * 2\n' | "$WINE" ./marlu32-cli.exe --no-profile 2>&1 | tr -d '\r') ||
    fail "marlu32-cli.exe from $2 failed: $out"
  [ "$out" = $'42\n32' ] || fail "marlu32-cli.exe from $2 printed: $out"
  out=$(cd "$1" && unset DISPLAY && "$WINE" ./marlu32.exe --help 2>&1 | tr -d '\r') ||
    fail "marlu32.exe --help from $2 failed: $out"
  grep -q '^Usage: marlu32' <<<"$out" || fail "marlu32.exe --help from $2 printed: $out"
  grep -qF 'HKEY_CURRENT_USER\Software\Sorvane\Marlu\2.0' <<<"$out" || fail "marlu32.exe --help names no registry key: $out"
}

note "the zip: one folder that runs where it is unpacked"
new_prefix "$work/prefix-zip"
mkdir -p "$work/zip"
unzip -q "$work/out/$name.zip" -d "$work/zip"
[ "$(ls "$work/zip")" = "$name" ] || fail "the zip does not hold the one folder $name: $(ls "$work/zip")"
check_tree "$work/zip/$name" "the zip"
run_programs "$work/zip/$name" "the zip"
wineserver -w

note "the installer, silently, in a fresh prefix"
new_prefix "$work/prefix-setup"
drive=$WINEPREFIX/drive_c
(unset DISPLAY; "$WINE" "$work/out/$name.exe" /S) >/dev/null 2>&1 || fail "the installer failed"
wineserver -w
folder="$drive/Program Files/Marlu32"
[ -d "$folder" ] || fail "nothing under Program Files: $(ls "$drive/Program Files" "$drive/Program Files (x86)" 2>&1)"
check_tree "$folder" "the installed folder"
[ -f "$folder/Uninstall.exe" ] || fail "no uninstaller"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Marlu32"
[ -f "$menu/Marlu32.lnk" ] || fail "no Start-menu entry: $(find "$drive" -name '*.lnk' 2>/dev/null)"
uninstallKey='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Marlu32'
registry_export "$uninstallKey" "$work/uninstall.reg"
grep -qF '"DisplayName"="Marlu32' "$work/uninstall.reg" || fail "no uninstall entry: $(cat "$work/uninstall.reg")"
grep -qF "\"DisplayVersion\"=\"$version\"" "$work/uninstall.reg" || fail "the uninstall entry has no version $version"
run_programs "$folder" "the installed folder"
wineserver -w

note "the uninstaller, silently"
(unset DISPLAY; "$WINE" "$folder/Uninstall.exe" /S) >/dev/null 2>&1 || fail "the uninstaller failed"
# It runs on from a copy of itself in the temporary folder.
wait_for "the program folder to go" sh -c "[ ! -e \"$folder/marlu32.exe\" ]"
wineserver -w
[ ! -e "$folder" ] || fail "left behind: $(find "$folder")"
[ ! -e "$menu" ] || fail "the Start-menu folder stays: $(find "$menu")"
registry_export "$uninstallKey" "$work/uninstall-after.reg"
grep -qF 'DisplayName' "$work/uninstall-after.reg" && fail "the uninstall entry stays"
echo "PASS"
