#!/bin/sh
# Makes a fresh Wine prefix at $1 for the tests, once: wineboot, then waits
# for its wineserver to end so that none lingers.  Prints how long it took.
set -eu
prefix=$1
stamp=$2
rm -rf "$prefix"
start=$(date +%s.%N)
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' \
  env -u DISPLAY -u WAYLAND_DISPLAY wineboot -i >/dev/null 2>&1
WINEPREFIX=$prefix wineserver -w
end=$(date +%s.%N)
echo "Wine prefix $prefix made in $(echo "$end - $start" | bc) s"
touch "$stamp"
