#!/usr/bin/env bash
# The Windows packages that CPack makes from the build (package.cmake): the
# zip unpacked and both programs run from it; the installer, silently, in two
# fresh Wine prefixes: for the user (its files, Start-menu entry, uninstall
# entry; the wizard cancelled on an X desktop (Xvfb, openbox) changes
# nothing; an upgrade into the folder /D= chose; the uninstaller leaves the
# user's variables and nothing else) and for all users (an upgrade stays for
# all users; the uninstaller leaves nothing of the installer's).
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
  licenses/Qt.txt licenses/LGPL-3.txt licenses/GPL-3.txt licenses/GCC-runtime.txt licenses/mingw-w64.txt
  Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll
  libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll
  plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll
  translations/qtbase_ja.qm
)
check_tree() {
  local f
  for f in "${FILES[@]}"; do [ -f "$1/$f" ] || fail "$f missing in $2"; done
  # Windows text, for users: CRLF line ends, no Markdown.
  for f in README.txt copyright.txt licenses/GPL-3.txt licenses/Qt.txt; do
    if LC_ALL=C grep -q $'[^\r]$' "$1/$f"; then fail "$f in $2 has lines without CRLF"; fi
  done
  if grep -qE '^#|\]\(|^```' "$1/README.txt"; then fail "README.txt in $2 is Markdown"; fi
  grep -qF 'HKEY_CURRENT_USER\Software\Sorvane\Marlu\2.0' "$1/README.txt" || fail "README.txt in $2 does not say where the variables are"
  grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' "$1/licenses/LGPL-3.txt" || fail "no LGPL in $2"
  grep -q 'GCC RUNTIME LIBRARY EXCEPTION' "$1/licenses/GCC-runtime.txt" || fail "no runtime library exception in $2"
  grep -q 'winpthreads' "$1/licenses/mingw-w64.txt" || fail "no winpthreads licence in $2"
  grep -qF 'licenses\Qt.txt' "$1/copyright.txt" || fail "copyright.txt in $2 names no Qt licence"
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

note "the installer's version information"
strings -el "$work/out/$name.exe" >"$work/setup-strings.txt"
for text in "$version" Sorvane ProductVersion; do
  grep -qxF "$text" "$work/setup-strings.txt" || fail "the installer's version information lacks $text"
done

UNINSTALL='Software\Microsoft\Windows\CurrentVersion\Uninstall\Marlu32'
# setup ARGS...: the installer, silently.
setup() { (unset DISPLAY; "$WINE" "$work/out/$name.exe" /S "$@") >/dev/null 2>&1 || fail "the installer ($*) failed"; wineserver -w; }
# uninstall FOLDER: its uninstaller, silently; it runs on from a copy of itself.
uninstall() {
  (unset DISPLAY; "$WINE" "$1/Uninstall.exe" /S) >/dev/null 2>&1 || fail "the uninstaller in $1 failed"
  wait_for "the program folder to go" sh -c "[ ! -e \"$1/marlu32.exe\" ]"
  wineserver -w
  [ ! -e "$1" ] || fail "left behind: $(find "$1")"
}
# windows_path PATH: the Unix path of a Windows one.
unix_path() { winepath -u "$1" 2>/dev/null; }
# entry ROOT FILE: the uninstall entry below ROOT, exported to FILE.
entry() { registry_export "$1\\$UNINSTALL" "$2"; }
check_entry() { # FILE FOLDER
  grep -qF '"DisplayName"="Marlu32"' "$1" || fail "no uninstall entry: $(cat "$1")"
  grep -qF "\"DisplayVersion\"=\"$version\"" "$1" || fail "the uninstall entry has no version $version"
  grep -qF "\"InstallLocation\"=\"${2//\\/\\\\}\"" "$1" || fail "the uninstall entry names not $2: $(cat "$1")"
  grep -qE '^"EstimatedSize"=dword:0000[1-9a-f]' "$1" || fail "no EstimatedSize (KB): $(cat "$1")"
  grep -qF '"QuietUninstallString"=' "$1" || fail "no QuietUninstallString"
}
no_uninstall_shortcut() {
  local found
  found=$(find "$WINEPREFIX/drive_c" -iname '*uninstall*.lnk' 2>/dev/null)
  [ -z "$found" ] || fail "an Uninstall shortcut: $found"
}

note "the installer for the user, in a fresh prefix"
new_prefix "$work/prefix-user"
drive=$WINEPREFIX/drive_c
setup
local_app=$(unset DISPLAY; "$WINE" cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
folder_win="$local_app\\Programs\\Marlu32"
folder=$(unix_path "$folder_win")
[ -d "$folder" ] || fail "not in $folder_win: $(find "$drive/users" -maxdepth 5 -iname 'marlu*')"
[ ! -e "$drive/Program Files/Marlu32" ] || fail "installed into Program Files for the user"
check_tree "$folder" "the installed folder"
[ -f "$folder/Uninstall.exe" ] || fail "no uninstaller"
menu=$(unix_path "$(unset DISPLAY; "$WINE" cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs")
[ -f "$menu/Marlu32.lnk" ] || fail "no Start-menu entry: $(find "$drive" -name '*.lnk' 2>/dev/null)"
no_uninstall_shortcut
entry HKEY_CURRENT_USER "$work/user.reg"
check_entry "$work/user.reg" "$folder_win"
entry HKEY_LOCAL_MACHINE "$work/user-machine.reg"
[ ! -s "$work/user-machine.reg" ] || fail "an installation for the user wrote the machine's uninstall entry"
run_programs "$folder" "the installed folder"
(cd "$folder" && unset DISPLAY && printf 'kept = 5\n' | "$WINE" ./marlu32-cli.exe >/dev/null 2>&1) || fail "marlu32-cli.exe could not save"
wineserver -w

note "the wizard cancelled on its first page leaves the installation as it was"
start_desktop
"$WINE" "$work/out/$name.exe" >/dev/null 2>&1 &
wizard=$!
wait_for "the installer's window" sh -c "[ -n \"\$(xdotool search --onlyvisible --name 'Marlu32 Setup' 2>/dev/null)\" ]"
win=$(xdotool search --onlyvisible --name 'Marlu32 Setup' | head -n1)
xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
wait_for "the installer to have the keyboard" sh -c "[ \"\$(xdotool getactivewindow 2>/dev/null)\" = $win ]"
xdotool key Escape
# "Are you sure you want to quit?": Yes.
wait_for "the question whether to quit" sh -c "[ \"\$(xdotool getactivewindow 2>/dev/null)\" != $win ]"
xdotool key Return
wait_for "the installer to end" sh -c "! kill -0 $wizard"
wineserver -w
check_tree "$folder" "the installed folder after a cancel"
[ -f "$folder/Uninstall.exe" ] || fail "the uninstaller went with a cancel"
entry HKEY_CURRENT_USER "$work/cancel.reg"
check_entry "$work/cancel.reg" "$folder_win"

note "an upgrade: /D= and then no folder"
uninstall "$folder"
setup '/D=C:\Tools\Marlu32'
tools="$drive/Tools/Marlu32"
check_tree "$tools" "C:\\Tools\\Marlu32"
setup
[ ! -e "$folder" ] || fail "the upgrade left C:\\Tools\\Marlu32 for $folder_win"
check_tree "$tools" "C:\\Tools\\Marlu32 after the upgrade"
entry HKEY_CURRENT_USER "$work/upgrade.reg"
check_entry "$work/upgrade.reg" 'C:\Tools\Marlu32'

note "the uninstaller leaves the user's variables and nothing else"
uninstall "$tools"
[ ! -e "$menu/Marlu32.lnk" ] || fail "the Start-menu entry stays"
entry HKEY_CURRENT_USER "$work/user-after.reg"
[ ! -s "$work/user-after.reg" ] || fail "the uninstall entry stays: $(cat "$work/user-after.reg")"
registry_export 'HKEY_CURRENT_USER\Software\Sorvane' "$work/sorvane.reg"
grep -qF '"name-var-0"="kept"' "$work/sorvane.reg" || fail "the variables went: $(cat "$work/sorvane.reg")"
keys=$(grep '^\[' "$work/sorvane.reg" | grep -vF -e '[HKEY_CURRENT_USER\Software\Sorvane]' -e '\Sorvane\Marlu' || true)
[ -z "$keys" ] || fail "the installer's keys stay: $keys"
registry_export 'HKEY_LOCAL_MACHINE\Software\Sorvane' "$work/machine-sorvane.reg"
[ ! -s "$work/machine-sorvane.reg" ] || fail "HKLM\\Software\\Sorvane stays: $(cat "$work/machine-sorvane.reg")"

note "the installer for all users, in a fresh prefix, and its upgrade"
new_prefix "$work/prefix-all"
drive=$WINEPREFIX/drive_c
setup /AllUsers
folder="$drive/Program Files/Marlu32"
check_tree "$folder" "Program Files"
common_menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs"
[ -f "$common_menu/Marlu32.lnk" ] || fail "no Start-menu entry for all users: $(find "$drive" -name '*.lnk' 2>/dev/null)"
no_uninstall_shortcut
entry HKEY_LOCAL_MACHINE "$work/all.reg"
check_entry "$work/all.reg" 'C:\Program Files\Marlu32'
setup
entry HKEY_CURRENT_USER "$work/all-user.reg"
[ ! -s "$work/all-user.reg" ] || fail "the upgrade of an installation for all users installed for the user"
check_tree "$folder" "Program Files after the upgrade"
uninstall "$folder"
[ ! -e "$common_menu/Marlu32.lnk" ] || fail "the Start-menu entry for all users stays"
for root in HKEY_LOCAL_MACHINE HKEY_CURRENT_USER; do
  entry $root "$work/all-after.reg"
  [ ! -s "$work/all-after.reg" ] || fail "an uninstall entry stays in $root"
  registry_export "$root\\Software\\Sorvane" "$work/all-sorvane.reg"
  [ ! -s "$work/all-sorvane.reg" ] || fail "$root\\Software\\Sorvane stays: $(cat "$work/all-sorvane.reg")"
done
du -sk "$work/zip/$name" | sed 's/^/-- installed size (KB): /' >&2
echo "PASS"
