#!/usr/bin/env bash
# The installed window program's --help and --version under Wine print as
# the terminal calculator's do and open no window: at a terminal (Wine gives
# the window program the Unix terminal it was started from), at the console
# of the program that started it (cmd.exe on Wine's console), and into a
# file.  There is no X display: a window could not open.
#   gui_console_test.sh INSTALLED_TREE WORK_DIR VERSION
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/gui_wine.sh"
tree=$1 work=$2 version=$3
[ -f "$tree/marlu32.exe" ] || fail "no marlu32.exe in $tree"
unset DISPLAY WAYLAND_DISPLAY
new_prefix "$work/prefix"
exe=$(winepath -w "$tree/marlu32.exe" 2>/dev/null)

# on_terminal OUT COMMAND...: COMMAND on a pseudo-terminal of its own; what
# it showed, without carriage returns and escape sequences, goes to OUT.
on_terminal() {
  local out=$1; shift
  local command; printf -v command '%q ' "$@"
  script -qec "$command" /dev/null | sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\x1b\][^\x07]*\x07//g' | tr -d '\r' >"$out"
}

# expect_shown FILE WHAT TEXT...: each TEXT is a line of FILE.
expect_shown() {
  local file=$1 what=$2; shift 2
  local line
  for line in "$@"; do
    grep -qxF -- "$line" "$file" || fail "$what does not show \"$line\": $(cat "$file")"
  done
}

note "at a terminal"
on_terminal "$work/version.txt" "$WINE" "$tree/marlu32.exe" --version
expect_shown "$work/version.txt" "--version at a terminal" "marlu32 $version"
on_terminal "$work/help.txt" "$WINE" "$tree/marlu32.exe" --help
expect_shown "$work/help.txt" "--help at a terminal" "Usage: marlu32 [--help] [--version] [Qt options]" \
  "  --version      show the version" "and Cancel was chosen."

note "at cmd.exe's console"
on_terminal "$work/cmd.txt" "$WINE" cmd /c "$exe --version & echo after it"
expect_shown "$work/cmd.txt" "--version at cmd.exe's console" "marlu32 $version"

note "into a file, with the exit status"
"$WINE" "$tree/marlu32.exe" --version >"$work/version.out" 2>"$work/version.err" ||
  fail "--version ended with status $?: $(cat "$work/version.err")"
[ "$(cat "$work/version.out")" = "marlu32 $version" ] || fail "--version printed \"$(cat "$work/version.out")\""
"$WINE" "$tree/marlu32.exe" --help >"$work/help.out" 2>&1 || fail "--help ended with status $?"
tail -n1 "$work/help.out" | grep -qxF "and Cancel was chosen." || fail "--help into a file is cut: $(cat "$work/help.out")"
wineserver -w
echo "ok"
