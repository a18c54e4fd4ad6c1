#!/usr/bin/env bash
# The installed window program under Wine on an X desktop (Xvfb, openbox):
# a line typed and calculated, the window closed with Alt+F4, the variable
# and the settings read back from the registry; the next start finds the
# variable; the function picker (Alt+F) takes the keyboard and Esc closes
# it; the English dialogs' font is a sans-serif face, as on Linux
# (gui_fonts_check.cpp); a Japanese Windows shows the Japanese window; the end
# of the Windows session saves as a close does, before the process is ended
# right after it has answered WM_ENDSESSION (gui_endsession.cpp).
#   gui_window_test.sh INSTALLED_TREE WORK_DIR GUI_ENDSESSION_EXE GUI_FONTS_CHECK_EXE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/gui_wine.sh"
tree=$1 work=$2 endsession=$3 fontscheck=$4
[ -f "$tree/marlu32.exe" ] || fail "no marlu32.exe in $tree"
KEY='HKEY_CURRENT_USER\Software\Sorvane\Marlu\2.0'

new_prefix "$work/prefix"
start_desktop
# The variables and settings must be in the registry: a file left under
# XDG_CONFIG_HOME would mean the program kept them in the wrong place.
export XDG_CONFIG_HOME=$work/config
rm -rf "$XDG_CONFIG_HOME"

# saved_state FILE: the program's key as regedit exports it.
saved_state() {
  registry_export "$KEY" "$1"
  [ ! -e "$XDG_CONFIG_HOME/marlu32/registry.reg" ] || fail "the window saved a file, not the registry"
}

# run_window LANG: starts the window, waits for its caption; sets WIN, PID.
run_window() {
  local caption=$2
  LANG=$1 LC_ALL=$1 "$WINE" "$tree/marlu32.exe" >"$work/window.out" 2>&1 &
  PID=$!
  wait_for "a window of marlu32.exe" sh -c "[ -n \"\$(xdotool search --onlyvisible --name '^Marlu' 2>/dev/null)\" ]"
  WIN=$(xdotool search --onlyvisible --name '^Marlu' | head -n1)
  local title; title=$(xdotool getwindowname "$WIN")
  [ "$title" = "$caption" ] || fail "the window's caption is \"$title\", not \"$caption\""
  xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || true
  wait_for "the window to have the keyboard" sh -c "[ \"\$(xdotool getactivewindow 2>/dev/null)\" = $WIN ]"
  # Wine shows the window before it has applied the stored placement and
  # set the focus, and keys typed in between are lost: a click into the
  # input box (143, 18 to 287, 32 in dialog units) gives it the keyboard.
  sleep 1
  xdotool mousemove --window "$WIN" 376 40 click 1
  sleep 0.5
}

# ended PID: whether the window's process has gone.
ended() { ! kill -0 "$1" 2>/dev/null; }

note "a line typed, calculated, and Alt+F4"
run_window en_US.UTF-8 "Marlu No.32"
xdotool type --delay 30 'r = 6 * 7 + 0.5'
xdotool key Return
xdotool key alt+F4
wait_for "the window to close" ended "$PID"
wait "$PID" || fail "marlu32.exe ended with status $?"
wineserver -w
saved_state "$work/after-close.reg"
grep -q '^\[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings\]' "$work/after-close.reg" ||
  fail "no Settings key after closing: $(cat "$work/after-close.reg")"
for line in '"Base in"=dword:0000000a' '"Base out"=dword:0000000a' '"Radius type"=dword:00000000' '"WindowPos"="'; do
  grep -qF "$line" "$work/after-close.reg" || fail "$line missing after closing: $(cat "$work/after-close.reg")"
done
grep -qE '^"name-var-[0-9]+"="r"$' "$work/after-close.reg" || fail "variable r not saved: $(cat "$work/after-close.reg")"
# Values are kept as the bytes of a little-endian double.
grep -qE '^"var-[0-9]+"=hex:00,00,00,00,00,40,45,40$' "$work/after-close.reg" || fail "r's value 42.5 not saved: $(cat "$work/after-close.reg")"

note "the next start finds r"
run_window en_US.UTF-8 "Marlu No.32"
xdotool type --delay 30 's = r * 2'
xdotool key Return
xdotool key alt+F4
wait_for "the window to close" ended "$PID"
wineserver -w
saved_state "$work/second.reg"
grep -qE '^"var-[0-9]+"=hex:00,00,00,00,00,40,55,40$' "$work/second.reg" || fail "s = r * 2 is not 85: $(cat "$work/second.reg")"

note "the function picker takes the keyboard; Esc closes it"
run_window en_US.UTF-8 "Marlu No.32"
xdotool key alt+f
wait_for "the function picker" sh -c "[ -n \"\$(xdotool search --onlyvisible --name '^Dialog\$' 2>/dev/null)\" ]"
# Wine keeps the X focus on the main window and hands the keys to the
# window active in Windows' terms: only a key shows which one that is.
sleep 1
xdotool key Escape
wait_for "Esc to close the function picker" sh -c "[ -z \"\$(xdotool search --onlyvisible --name '^Dialog\$' 2>/dev/null)\" ]"
xdotool key alt+F4
wait_for "the window to close" ended "$PID"
wineserver -w

note "the English dialogs' font is a sans-serif face"
# Beside the window's DLLs and Qt's plugins, in a copy of the folder.
rm -rf "$work/fonts" && cp -r "$tree" "$work/fonts" && cp "$fontscheck" "$work/fonts/"
family=$("$WINE" "$work/fonts/$(basename "$fontscheck")" 2>/dev/null | tr -d '\r')
case $family in
  "Segoe UI" | Tahoma | "Microsoft Sans Serif" | Arial | "Liberation Sans" | "DejaVu Sans") note "MS Sans Serif: $family" ;;
  *) fail "the face for \"MS Sans Serif\" is \"$family\", not a sans-serif one" ;;
esac
wineserver -w

note "Japanese Windows: the Japanese window"
run_window ja_JP.UTF-8 "Marlu参拾弐号"
xdotool key alt+F4
wait_for "the Japanese window to close" ended "$PID"
wineserver -w

note "the end of the session saves as a close does"
run_window en_US.UTF-8 "Marlu No.32"
xdotool type --delay 30 't = 1 << 10'
xdotool key Return
sleep 0.5
"$WINE" "$endsession" "Marlu No.32" >"$work/endsession.out" 2>&1 || fail "gui_endsession: $(cat "$work/endsession.out")"
grep -q '^answered yes' "$work/endsession.out" || fail "the window refused the end of the session"
wait_for "the window to end with the session" ended "$PID"
wineserver -w
saved_state "$work/session.reg"
grep -qE '^"var-[0-9]+"=hex:00,00,00,00,00,00,90,40$' "$work/session.reg" || fail "t not saved at the end of the session: $(cat "$work/session.reg")"
echo "PASS"
