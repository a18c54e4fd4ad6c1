#!/usr/bin/env bash
# The installed window under Wine follows what the terminal calculator saves
# into the registry while it is open: a variable changed, a definition
# added and a variable deleted from outside are in the window's table for
# its next line, also after a dialog that was open meanwhile and after a
# burst of saves; its close keeps what both wrote.
#   gui_live_test.sh INSTALLED_TREE WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/gui_wine.sh"
tree=$1 work=$2
[ -f "$tree/marlu32.exe" ] || fail "no marlu32.exe in $tree"
KEY='HKEY_CURRENT_USER\Software\Sorvane\Marlu\2.0'

new_prefix "$work/prefix"
start_desktop
export XDG_CONFIG_HOME=$work/config
rm -rf "$XDG_CONFIG_HOME"

# cli LINE...: the terminal calculator runs the lines and saves.
cli() {
  printf '%s\n' "$@" | "$WINE" "$tree/marlu32-cli.exe" >"$work/cli.out" 2>&1 ||
    fail "marlu32-cli.exe: $(cat "$work/cli.out")"
}

# The window, with the keyboard in its input box; sets WIN, PID.
run_window() {
  "$WINE" "$tree/marlu32.exe" >"$work/window.out" 2>&1 &
  PID=$!
  wait_for "a window of marlu32.exe" sh -c "[ -n \"\$(xdotool search --onlyvisible --name '^Marlu' 2>/dev/null)\" ]"
  WIN=$(xdotool search --onlyvisible --name '^Marlu' | head -n1)
  xdotool windowactivate --sync "$WIN" >/dev/null 2>&1 || true
  wait_for "the window to have the keyboard" sh -c "[ \"\$(xdotool getactivewindow 2>/dev/null)\" = $WIN ]"
  sleep 1 # see gui_window_test.sh: keys before the focus is set are lost
  xdotool mousemove --window "$WIN" 376 40 click 1
  sleep 0.5
}
ended() { ! kill -0 "$1" 2>/dev/null; }

# stored NAME HEX: the registry holds NAME with the double whose bytes are HEX.
stored() {
  local number
  number=$(grep -E "^\"name-var-[0-9]+\"=\"$1\"$" "$work/state.reg" | sed -E 's/^"name-var-([0-9]+)".*/\1/')
  [ -n "$number" ] || fail "$1 is not stored: $(cat "$work/state.reg")"
  grep -qE "^\"var-$number\"=$2$" "$work/state.reg" || fail "$1 is not $2: $(cat "$work/state.reg")"
}

cli 'live = 5' 'keep = 1'
run_window
note "changes from outside while the window is idle"
cli 'live = 7' ':def twice live*2' ':del keep'
sleep 1.5 # the window takes a save in within a second
xdotool type --delay 30 'seen = twice + 1'
xdotool key Return

note "a save while the definition dialog is open"
xdotool key alt+d
wait_for "the definition dialog" sh -c "[ -n \"\$(xdotool search --onlyvisible --name '^Expression Definition' 2>/dev/null)\" ]"
cli 'live = 9'
sleep 1
xdotool key Escape
wait_for "the dialog to close" sh -c "[ -z \"\$(xdotool search --onlyvisible --name '^Expression Definition' 2>/dev/null)\" ]"
sleep 1.5
xdotool key Escape # empties the input box
xdotool type --delay 30 'after = live'
xdotool key Return

note "a burst of saves"
for i in 1 2 3 4 5 6 7 8 9 10; do cli "n = $i"; done
sleep 1.5
xdotool key Escape
xdotool type --delay 30 'last = n'
xdotool key Return
sleep 0.5
xdotool key alt+F4
wait_for "the window to close" ended "$PID"
wait "$PID" || fail "marlu32.exe ended with status $?"
wineserver -w

registry_export "$KEY" "$work/state.reg"
stored seen 'hex:00,00,00,00,00,00,2e,40'  # 15: twice came in
stored after 'hex:00,00,00,00,00,00,22,40' # 9: merged once the dialog closed
stored last 'hex:00,00,00,00,00,00,24,40'  # 10: the last save of the burst
stored live 'hex:00,00,00,00,00,00,22,40'
grep -qE '^"var-[0-9]+"="live\*2"$' "$work/state.reg" || fail "twice is not stored: $(cat "$work/state.reg")"
! grep -qE '^"name-var-[0-9]+"="keep"$' "$work/state.reg" || fail "keep, deleted outside, came back"
echo "PASS"
