#!/usr/bin/env bash
# Runs every benchmark and prints one table: figure, value, unit and, where
# the figure has a floor, the ratio to it (measured in the same run, since
# absolute times drift on these machines).
#   bench/run.sh BUILD-DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=5

row() { printf '%-58s %12s %-5s %8s\n' "$1" "$2" "$3" "${4:-}"; }

# The median wall time in microseconds of RUNS runs of a command reading a file.
median_us() {
  local input=$1; shift
  local times=()
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s%N)
    "$@" <"$input" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

"$build/bench/marlu_gen_lines" arith 200000 >"$work/arith.txt"
"$build/bench/marlu_gen_lines" mixed 200000 >"$work/mixed.txt"

row figure value unit ratio
floor=$(median_us "$work/arith.txt" "$build/bench/marlu_floor")
row "floor: read, convert one number, print (per line)" "$(awk -v t="$floor" 'BEGIN{printf "%.3f", t/200000}')" us floor
for corpus in arith mixed; do
  cli=$(median_us "$work/$corpus.txt" "$build/cli/marlu32-cli" --no-profile)
  row "marlu32-cli, 200,000 $corpus lines (per line)" "$(awk -v t="$cli" 'BEGIN{printf "%.3f", t/200000}')" us \
    "$(awk -v a="$cli" -v b="$floor" 'BEGIN{printf "%.2f", a/b}')"
done
if command -v bc >/dev/null; then
  bc=$(median_us "$work/arith.txt" bc -l)
  row "bc -l, the same arithmetic lines (per line)" "$(awk -v t="$bc" 'BEGIN{printf "%.3f", t/200000}')" us \
    "$(awk -v a="$bc" -v b="$floor" 'BEGIN{printf "%.2f", a/b}')"
fi

# Google Benchmark programs: one row per benchmark, in its own unit.
gbench() {
  "$1" --benchmark_format=csv 2>/dev/null | awk -F, 'NR > 1 && $1 != "" {
      gsub(/"/, "", $1); printf "%-58s %12.3f %-5s\n", $1, $3, $5 }'
}
gbench "$build/bench/marlu_engine_bench"
gbench "$build/bench/marlu_store_bench"
[ -x "$build/bench/marlu_gui_bench" ] && QT_QPA_PLATFORM=offscreen gbench "$build/bench/marlu_gui_bench"

if [ -x "$build/ui/marlu32" ] && command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  "$(dirname "$0")/startup.sh" "$build" 7 | tail -n +2
fi
