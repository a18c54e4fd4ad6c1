#!/usr/bin/env bash
# Start-up of the window under Xvfb: the time from exec to the first mapped
# window (asked of xdotool until it is there), the median of RUNS runs, and the resident
# memory 2 s after start; for the empty Qt dialog floor, and for marlu32 with
# an empty hive and with 10,000 stored variables.
#   bench/startup.sh BUILD-DIR [RUNS]
set -euo pipefail
build=$1
runs=${2:-7}
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT

Xvfb :97 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:97 XDG_RUNTIME_DIR=$work
sleep 1

# A hive with 10,000 plain variables, written by the terminal calculator.
mkdir -p "$work/full/marlu32" "$work/empty/marlu32"
seq 0 9999 | sed 's/.*/v& = &/' | "$build/cli/marlu32-cli" --profile "$work/full/marlu32/registry.reg" >/dev/null

# median_ms PROGRAM CONFIG-HOME: prints the median start-up in ms and the RSS.
measure() {
  local program=$1 config=$2 times=() rss=0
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
  printf '%s %s\n' "$median" "$rss"
}

read -r floor_us floor_rss < <(measure "$build/bench/marlu_empty_dialog" "$work/empty")
read -r empty_us empty_rss < <(measure "$build/ui/marlu32" "$work/empty")
read -r full_us full_rss < <(measure "$build/ui/marlu32" "$work/full")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '%-44s %10s %6s %8s\n' figure value unit ratio
printf '%-44s %10.1f %6s %8s\n' "empty Qt dialog, first mapped window" "$(awk -v t="$floor_us" 'BEGIN{print t/1000}')" ms floor
printf '%-44s %10.1f %6s %8s\n' "marlu32, empty hive" "$(awk -v t="$empty_us" 'BEGIN{print t/1000}')" ms "$(ratio "$empty_us" "$floor_us")"
printf '%-44s %10.1f %6s %8s\n' "marlu32, 10,000 variables" "$(awk -v t="$full_us" 'BEGIN{print t/1000}')" ms "$(ratio "$full_us" "$floor_us")"
printf '%-44s %10.1f %6s %8s\n' "empty Qt dialog, resident after 2 s" "$(awk -v k="$floor_rss" 'BEGIN{print k/1024}')" MiB floor
printf '%-44s %10.1f %6s %8s\n' "marlu32 (empty hive), resident after 2 s" "$(awk -v k="$empty_rss" 'BEGIN{print k/1024}')" MiB "+$(awk -v a="$empty_rss" -v b="$floor_rss" 'BEGIN{printf "%.1f", (a-b)/1024}')"
