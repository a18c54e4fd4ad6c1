#!/usr/bin/env bash
# Start-up of the window under an Xvfb of its own (a free display, which
# Xvfb picks and names with -displayfd): the time from exec to the first
# mapped window (asked of xdotool until it is there), the median of RUNS
# runs, and the resident memory 2 s after the first start.  For the floor
# (an empty Qt dialog, bench/empty_dialog.cpp) and for marlu32 with an empty
# hive and with the hive HIVE.  Prints "NAME MS RESIDENT-KIB" lines for
# floor, empty and full.
#   bench/startup.sh BUILD-DIR HIVE [RUNS]
set -euo pipefail
build=$1
hive=$2
runs=${3:-7}
work=$(mktemp -d)
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for ((i = 0; i < 100; ++i)); do
  grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null && break
  kill -0 "$xvfb" 2>/dev/null || { echo "startup.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
display=$(head -1 "$work/display")
[ -n "$display" ] || { echo "startup.sh: Xvfb named no display" >&2; exit 1; }
export DISPLAY=:$display XDG_RUNTIME_DIR=$work

mkdir -p "$work/full/marlu32" "$work/empty/marlu32"
cp "$hive" "$work/full/marlu32/registry.reg"

# measure NAME PROGRAM CONFIG-HOME
measure() {
  local name=$1 program=$2 config=$3 times=() rss=0
  for ((i = 0; i < runs; i++)); do
    local start end pid
    start=$(date +%s%N)
    XDG_CONFIG_HOME=$config "$program" >/dev/null 2>&1 &
    pid=$!
    # xdotool's own --sync polls twice a second; ask as often as it answers.
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
      kill -0 "$pid" 2>/dev/null || { echo "startup.sh: $program ended before it showed a window" >&2; exit 1; }
    done
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
    if ((i == 0)); then
      sleep 2
      rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
    fi
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
  awk -v n="$name" -v t="$median" -v r="$rss" 'BEGIN { printf "%s %.1f %d\n", n, t / 1000, r }'
}

measure floor "$build/bench/marlu_empty_dialog" "$work/empty"
measure empty "$build/ui/marlu32" "$work/empty"
measure full "$build/ui/marlu32" "$work/full"
