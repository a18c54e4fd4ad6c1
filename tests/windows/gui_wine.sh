# Shared by the Windows window and package tests (sourced): a Wine prefix of
# their own, an X display with a window manager, and waits with deadlines.
# Nothing here touches ~/.wine, the real desktop menus or the user's fonts.

DEADLINE=${MARLU_WINE_DEADLINE:-60} # seconds for one condition
export WINEDEBUG=-all
# No Mono or Gecko installers, and no menu entries or file associations
# written for the Linux desktop when the installer makes its shortcuts.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINE=${MARLU_WINE:-wine}

fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "-- $*" >&2; }

# wait_for WHAT COMMAND...: runs COMMAND until it succeeds, for DEADLINE s.
wait_for() {
  local what=$1; shift
  local end=$((SECONDS + DEADLINE))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$end" ] || fail "timed out waiting for $what"
    sleep 0.2
  done
}

_wine_cleanup() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  local pid
  for pid in ${_WINE_PIDS:-}; do kill "$pid" 2>/dev/null || true; done
}
trap _wine_cleanup EXIT

# new_prefix DIR: a fresh 64-bit prefix in DIR, with the Japanese font in
# its Fonts folder (the Japanese texts need it).
new_prefix() {
  rm -rf "$1"
  mkdir -p "$1"
  export WINEPREFIX=$1 WINEARCH=win64
  (unset DISPLAY; "$WINE" wineboot -i >/dev/null 2>&1) || fail "wineboot -i in $1"
  wineserver -w
  local font
  for font in /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf /usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf; do
    [ -f "$font" ] && ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
  done
  return 0
}

# start_desktop: Xvfb on a free display and openbox on it; sets DISPLAY.
start_desktop() {
  command -v Xvfb >/dev/null && command -v openbox >/dev/null || { echo "Xvfb or openbox missing" >&2; exit 77; }
  local fifo; fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  _WINE_PIDS="${_WINE_PIDS:-} $!"
  local number
  read -r -t "$DEADLINE" number <"$fifo" || fail "Xvfb did not start"
  rm -f "$fifo"
  export DISPLAY=:$number
  openbox >/dev/null 2>&1 &
  _WINE_PIDS="$_WINE_PIDS $!"
  wait_for "the window manager" /usr/bin/python3 -c '
from Xlib import display
d = display.Display()
assert d.screen().root.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"), 0)'
}

# registry_export KEY FILE: the key as regedit exports it, as UTF-8.
registry_export() {
  rm -f "$2.utf16"
  (unset DISPLAY; "$WINE" regedit /e "$(winepath -w "$2.utf16" 2>/dev/null)" "$1") >/dev/null 2>&1 || true
  wineserver -w
  if [ -f "$2.utf16" ]; then iconv -f UTF-16LE -t UTF-8 "$2.utf16" | tr -d '\r' >"$2"; else : >"$2"; fi
}
