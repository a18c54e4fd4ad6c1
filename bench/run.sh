#!/usr/bin/env bash
# Runs every benchmark and prints one table: figure, value, unit and, where
# the figure has a floor, the ratio to it (measured in the same run, since
# absolute times drift on these machines).  With a second argument the table
# is also written, with how it was measured and on what machine, as a
# Markdown page (make bench: docs/performance.md).
#   bench/run.sh BUILD-DIR [PAGE.md]
set -euo pipefail
build=$1
page=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=7

row() { printf '%-58s %12s %-5s %8s\n' "$1" "$2" "$3" "${4:-}"; }

# The median wall time in microseconds of RUNS runs of a command reading a
# file: hyperfine's (which takes off the time of the shell it starts the
# command with) where it is installed, else the same measured here.
median_us() {
  local input=$1; shift
  if command -v hyperfine >/dev/null; then
    local command
    printf -v command '%q ' "$@"
    hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/run.json" \
      "$command <$(printf '%q' "$input") >/dev/null 2>&1" >/dev/null 2>&1
    grep -o '"median": *[0-9.eE+-]*' "$work/run.json" | head -1 |
      awk '{ printf "%d\n", $2 * 1000000 }'
    return
  fi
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

all_benchmarks() {
"$build/bench/marlu_gen_lines" arith 200000 >"$work/arith.txt"
"$build/bench/marlu_gen_lines" mixed 200000 >"$work/mixed.txt"

row figure value unit ratio
per_line() { awk -v t="$1" 'BEGIN{printf "%.3f", t/200000}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a/b}'; }
for corpus in arith mixed; do
  floor=$(median_us "$work/$corpus.txt" "$build/bench/marlu_floor")
  printf_floor=$(median_us "$work/$corpus.txt" "$build/bench/marlu_floor" --printf)
  cli=$(median_us "$work/$corpus.txt" "$build/cli/marlu32-cli" --no-profile)
  row "floor: read, convert one number, print; $corpus (per line)" "$(per_line "$floor")" us floor
  row "  the same printing with printf(\"%.15g\")" "$(per_line "$printf_floor")" us "$(ratio "$printf_floor" "$floor")"
  row "marlu32-cli, 200,000 $corpus lines (per line)" "$(per_line "$cli")" us "$(ratio "$cli" "$floor")"
  row "  marlu32-cli against the printf floor" "" "" "$(ratio "$cli" "$printf_floor")"
  if [ "$corpus" = arith ] && command -v bc >/dev/null; then
    bc=$(median_us "$work/arith.txt" bc -l)
    row "bc -l, the same arithmetic lines (per line)" "$(per_line "$bc")" us "$(ratio "$bc" "$floor")"
  fi
done

# Google Benchmark programs: one row per benchmark, in its own unit, the
# median of five repetitions.  The repetitions of every benchmark of a
# program run in a random order among each other's, so that a spell of
# load on the machine falls on all sizes alike; every repetition reaches the
# program's own summary, which reads the growth between sizes off the
# fastest of each (load only ever adds time).  What a program prints on
# stderr after its table from a line "Goal:" on (the store's summary of its
# goals and of that growth) is kept and printed after the table.
gbench() {
  local program=$1
  "$program" --benchmark_format=csv --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true 2>"$work/stderr.txt" | awk -F, 'NR > 1 && $1 != "" {
      gsub(/"/, "", $1)
      if ($1 !~ /_median$/) next
      sub(/_median$/, "", $1)
      printf "%-58s %12.3f %-5s\n", $1, $3, $5
      if ($6 != "" && $6 > 0) printf "%-58s %12.3f %-5s\n", "  per byte", 1e9 / $6, "ns" }'
  sed -n '/^Goal:/,$p' "$work/stderr.txt" >>"$work/summaries.txt"
}
: >"$work/summaries.txt"
gbench "$build/bench/marlu_engine_bench"
gbench "$build/bench/marlu_store_bench"
[ -x "$build/bench/marlu_gui_bench" ] && QT_QPA_PLATFORM=offscreen gbench "$build/bench/marlu_gui_bench"

if [ -x "$build/ui/marlu32" ] && command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  "$(dirname "$0")/startup.sh" "$build" 7 | tail -n +2
fi
if [ -s "$work/summaries.txt" ]; then
  echo
  cat "$work/summaries.txt"
fi
}

if [ -z "$page" ]; then
  all_benchmarks
  exit 0
fi
all_benchmarks | tee "$work/table.txt"
cpu=$(sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo 2>/dev/null | head -1)
{
  cat "$(dirname "$0")/performance-head.md"
  echo
  echo "The run below: $(date -u +%Y-%m-%d), $(nproc) cores${cpu:+, $cpu}."
  echo
  echo '```'
  cat "$work/table.txt"
  echo '```'
} >"$page"
echo "bench/run.sh: wrote $page"
