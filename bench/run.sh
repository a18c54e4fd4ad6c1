#!/usr/bin/env bash
# Runs every benchmark and prints the table of goals: what each row
# measured, its goal, and whether the goal is met.  With a second argument
# the table is also written, after bench/performance-head.md, as a Markdown
# page (make bench: docs/performance.md).
#   bench/run.sh BUILD-DIR [PAGE.md]
set -euo pipefail
build=$1
page=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
bench=$build/bench
cli=$build/cli/marlu32-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

timed() { "$bench/marlu_run_timed" "$@"; }
step() { "$bench/marlu_store_step" "$@"; }
gen() { "$bench/marlu_gen_lines" "$@"; }
calc() { awk "BEGIN { $1 }"; }

# A number to three significant digits (no exponent), then UNIT.
significant() {
  calc "x = $1; if (x < 10) printf \"%.2f$2\", x; else if (x < 100) printf \"%.1f$2\", x;
        else printf \"%.0f$2\", x"
}
# Times in ms as a reader takes them in: ns, µs, ms or s.
duration() {
  if calc "exit !($1 < 0.001)"; then significant "$(calc "print $1 * 1e6")" " ns"
  elif calc "exit !($1 < 1)"; then significant "$(calc "print $1 * 1e3")" " µs"
  elif calc "exit !($1 < 1000)"; then significant "$1" " ms"
  else significant "$(calc "print $1 / 1000")" " s"; fi
}
# A ratio to three significant digits.
ratio_of() { significant "$(calc "print $1 / $2")" ""; }
mib() { significant "$(calc "print $1 / 1024")" " MiB"; }
# at_most VALUE LIMIT: "met" or "**missed**"
at_most() { calc "print ($1 <= $2) ? \"met\" : \"**missed**\""; }
both() { if [ "$1" = met ] && [ "$2" = met ]; then echo met; else echo "**missed**"; fi; }

rows=()
# row TEXT MEASURED GOAL VERDICT
row() { rows+=("| $1 | $2 | $3 | $4 |"); }

# A whole run, timed: "ok MS PEAK-KIB RUNS", "timeout S ...", "failed ...".
# whole_run NAME GOAL-MS TIMEOUT-S ARGS-OF-marlu_run_timed...: sets
# run_text (the time, or "> S s") and run_verdict.
whole_run() {
  local goal=$1 timeout=$2 status value peak runs
  shift 2
  read -r status value peak runs < <(timed --timeout "$timeout" "$@")
  run_peak=$peak
  case $status in
  ok) run_text=$(duration "$value") run_verdict=$(at_most "$value" "$goal") ;;
  timeout) run_text="> $value s (stopped)" run_verdict="**missed**" ;;
  *) run_text="failed (exit status $value)" run_verdict="**missed**" ;;
  esac
}

echo "bench/run.sh: definitions typed as :def lines" >&2
gen defs graph 10000 >"$work/defs.txt"
whole_run 300 30 --runs 5 --budget 5 --stdin "$work/defs.txt" --remove "$work/defs.reg" \
  -- "$cli" --profile "$work/defs.reg"
row "10,000 \`:def\` lines in one run" "$run_text" "≤ 0.3 s" "$run_verdict"
gen defs chain 100000 >"$work/chain.txt"
whole_run 3000 30 --runs 3 --budget 10 --stdin "$work/chain.txt" --remove "$work/chain.reg" \
  -- "$cli" --profile "$work/chain.reg"
row "a 100,000-definition chain typed as \`:def\` lines" "$run_text" "≤ 3 s" "$run_verdict"

echo "bench/run.sh: a line beside 10,000 definitions" >&2
declare -A line
while IFS=, read -r name value; do
  line[$name]=$value
done < <("$bench/marlu_store_bench" --benchmark_format=csv --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_min_time=0.1 2>/dev/null |
  awk -F, '$1 ~ /_median"$/ { gsub(/"/, "", $1); sub(/_median$/, "", $1); print $1 "," $3 }')
# line_row TEXT ROW BASELINE GOAL-TEXT WHAT-BASELINE-IS [LIMIT-US]: the row's
# median against the baseline's, at most 2 times it (and LIMIT-US).
line_row() {
  local measured=${line[$2]:-} baseline=${line[$3]:-} ratio verdict
  if [ -z "$measured" ] || [ -z "$baseline" ] || calc "exit !($baseline <= 0)"; then
    row "$1" "failed (marlu_store_bench gave no figure)" "$4" "**missed**"
    return
  fi
  ratio=$(ratio_of "$measured" "$baseline")
  verdict=$(at_most "$ratio" 2)
  [ -n "${6:-}" ] && verdict=$(both "$verdict" "$(at_most "$measured" "$6")")
  row "$1" "$(duration "$(calc "print $measured / 1000")") ($ratio× $5: $(duration "$(calc "print $baseline / 1000")"))" \
    "$4" "$verdict"
}
line_row "a line none of 10,000 definitions reads" BM_Line/unread/defs:10000 BM_Line/defs:0 \
  "≤ 5 µs and ≤ 2×" "the line with none" 5
for k in 10 100 1000; do
  line_row "a line read by $k of 10,000 definitions" "BM_Line/readers:$k/defs:10000" \
    "BM_Line/readers:$k/alone" "≤ 2×" "those $k alone"
done

echo "bench/run.sh: 100,000 stored variables" >&2
gen assign 100000 >"$work/assign.txt"
"$cli" --profile "$work/vars.reg" <"$work/assign.txt" >/dev/null ||
  echo "bench/run.sh: marlu32-cli did not save the 100,000 variables" >&2
whole_run 150 30 --runs 7 --budget 10 -- "$cli" --profile "$work/vars.reg" '1+2'
row "\`marlu32-cli '1+2'\` with 100,000 variables stored" "$run_text" "≤ 150 ms" "$run_verdict"
loaded_peak=$run_peak
window=
if [ -x "$build/ui/marlu32" ] && command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  echo "bench/run.sh: the window's start" >&2
  declare -A start resident
  while read -r name ms kib; do
    start[$name]=$ms resident[$name]=$kib
  done < <("$here/startup.sh" "$build" "$work/vars.reg" 7)
  if [ -n "${start[floor]:-}" ] && [ -n "${start[empty]:-}" ] && [ -n "${start[full]:-}" ]; then
    window=yes
    row "window start with 100,000 variables" "$(duration "${start[full]}")" "≤ 150 ms" \
      "$(at_most "${start[full]}" 150)"
  else
    row "window start with 100,000 variables" "failed (bench/startup.sh gave no figure)" "≤ 150 ms" "**missed**"
  fi
else
  row "window start with 100,000 variables" "not measured (no window, Xvfb or xdotool)" "≤ 150 ms" ""
fi
row "peak memory, 100,000 variables loaded (the run of \`marlu32-cli '1+2'\`)" \
  "$(mib "$loaded_peak")" "≤ 80 MiB" "$(at_most "$loaded_peak" $((80 * 1024)))"
# The same run with no variables stored: what each loaded one adds.
whole_run 150 30 --runs 7 --budget 5 -- "$cli" --profile "$work/none.reg" '1+2'
empty_peak=$run_peak
per_variable=$(calc "printf \"%.0f\", ($loaded_peak - $empty_peak) * 1024 / 100000")
row "memory of a loaded variable above an empty table (the two peaks: $(mib "$loaded_peak") and $(mib "$empty_peak"))" \
  "$per_variable bytes" "≤ 500 bytes" "$(at_most "$per_variable" 500)"

echo "bench/run.sh: 1,000,000 variables" >&2
for what in save load; do
  read -r status value peak runs < <(timed --runs 1 --timeout 60 --stdout "$work/step.txt" \
    --stderr "$work/step-errors.txt" -- "$bench/marlu_store_step" "$what" plain 1000000 "$work/million.reg")
  if [ "$status" = ok ]; then
    ms=$(cat "$work/step.txt")
    row "1,000,000 variables: $what" "$(duration "$ms"), peak $(mib "$peak")" "≤ 2 s, peak ≤ 800 MiB" \
      "$(both "$(at_most "$ms" 2000)" "$(at_most "$peak" $((800 * 1024)))")"
  else
    # the first message says why (the program's name before it left out)
    reason=$(head -1 "$work/step-errors.txt" | sed "s|^[^:]*: ||; s| *$work/million.reg||g; s/|/\\\\|/g")
    [ "$status" = timeout ] && reason="stopped after $value s"
    row "1,000,000 variables: $what" "refused: ${reason:-exit status $value}" "≤ 2 s, peak ≤ 800 MiB" "**missed**"
  fi
done
rm -f "$work/million.reg"

echo "bench/run.sh: pure arithmetic in the terminal" >&2
gen arith 200000 >"$work/arith.txt"
per_line() { calc "printf \"%.3f µs\", $1 * 1000 / 200000"; }
read -r floor_status floor _ _ < <(timed --runs 7 --stdin "$work/arith.txt" -- "$bench/marlu_floor")
read -r printf_status printf_floor _ _ < <(timed --runs 7 --stdin "$work/arith.txt" -- "$bench/marlu_floor" --printf)
read -r arith_status arith _ _ < <(timed --runs 7 --stdin "$work/arith.txt" -- "$cli" --no-profile)
if [ "$floor_status $printf_status $arith_status" = "ok ok ok" ]; then
  ratio=$(ratio_of "$arith" "$printf_floor")
  row "pure arithmetic, terminal, against the printf floor (200,000 lines)" \
    "$ratio× ($(per_line "$arith") a line; the printf floor $(per_line "$printf_floor"), the program's own formatter $(per_line "$floor"))" \
    "≤ 1.5×" "$(at_most "$ratio" 1.5)"
else
  row "pure arithmetic, terminal, against the printf floor (200,000 lines)" \
    "failed (marlu32-cli: $arith_status, the floors: $floor_status, $printf_status)" "≤ 1.5×" "**missed**"
fi

# Every step of the store at 10,000 and 100,000 variables: its instructions
# (callgrind, the step alone) and its time (the fastest of a few).
echo "bench/run.sh: the store's steps at 10,000 and 100,000 variables" >&2
steps=("save plain" "save chain" "load plain" "load chain")
for operation in analyse recompute trial define; do
  for shape in chain fanin graph; do steps+=("$operation $shape"); done
done
steps+=("line-unread graph" "line-all graph")
declare -A wall
for entry in "${steps[@]}"; do
  read -r operation shape <<<"$entry"
  for n in 10000 100000; do
    file=$work/$shape-$n.reg
    best=
    if [ "$operation" = save ] || [ "$operation" = load ]; then
      for _ in 1 2 3; do
        ms=$(step "$operation" "$shape" "$n" "$file" 2>/dev/null || echo failed)
        if [ "$ms" != failed ] && { [ -z "$best" ] || calc "exit !($ms < $best)"; }; then best=$ms; fi
      done
    else
      best=$(step "$operation" "$shape" "$n" "$work/unused.reg" 5 2>/dev/null || echo failed)
    fi
    wall[$entry $n]=${best:-failed}
  done
done
if command -v valgrind >/dev/null; then
  for entry in "${steps[@]}"; do
    read -r operation shape <<<"$entry"
    for n in 10000 100000; do
      file=$work/$shape-$n.reg
      [ "$operation" = save ] && file=$work/cg-$shape-$n.reg
      echo "$operation $shape $n $file $work/cg-$operation-$shape-$n.out"
    done
  done | xargs -P 4 -L 1 sh -c 'valgrind --tool=callgrind --callgrind-out-file="$5" \
    --collect-atstart=no --toggle-collect=MeasuredStep "$0" "$1" "$2" "$3" "$4" >/dev/null 2>&1 || true' \
    "$bench/marlu_store_step"
fi
instructions() {
  sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$work/cg-$1-$2-$3.out" 2>/dev/null | head -1
}
growth_rows=()
worst=0
for entry in "${steps[@]}"; do
  read -r operation shape <<<"$entry"
  small=$(instructions "$operation" "$shape" 10000)
  large=$(instructions "$operation" "$shape" 100000)
  if [ -n "$small" ] && [ -n "$large" ] && [ "$small" -gt 0 ]; then
    factor=$(calc "printf \"%.2f\", $large / $small")
    worst=$(calc "print ($factor > $worst) ? $factor : $worst")
    counted="$(significant "$(calc "print $small / 1e6")" " M") → $(significant "$(calc "print $large / 1e6")" " M") | ×$factor"
  else
    counted="not counted | "
  fi
  ws=${wall[$entry 10000]} wl=${wall[$entry 100000]}
  if [ "$ws" != failed ] && [ "$wl" != failed ]; then
    timed_text="$(duration "$ws") → $(duration "$wl") | ×$(calc "printf \"%.1f\", $wl / ($ws > 0 ? $ws : 1e-9)")"
  else
    timed_text="failed | "
  fi
  growth_rows+=("| $operation $shape | $counted | $timed_text |")
done
if command -v valgrind >/dev/null; then
  row "growth per 10× variables (10,000 → 100,000), every store step below" \
    "instructions up to ×$worst" "≤ ×10.5" "$(at_most "$worst" 10.5)"
else
  row "growth per 10× variables (10,000 → 100,000), every store step below" \
    "not counted (no valgrind)" "≤ ×10.5" ""
fi

# The goals kept from before.
if [ -n "$window" ]; then
  ratio=$(calc "printf \"%.2f\", ${start[empty]} / ${start[floor]}")
  row "window start with an empty hive, against an empty Qt dialog" \
    "${ratio}× ($(duration "${start[empty]}") and $(duration "${start[floor]}"))" "≤ 1.3×" "$(at_most "$ratio" 1.3)"
  more=$(((resident[empty] - resident[floor])))
  row "resident memory 2 s after the start, over the empty dialog" "+$(mib "$more")" "≤ +8 MiB" \
    "$(at_most "$more" $((8 * 1024)))"
fi
for what in save load; do
  ms=${wall[$what plain 100000]}
  [ "$ms" = failed ] && continue
  text="Save with the flush"
  [ "$what" = load ] && text="the read with Load"
  row "$text, 100,000 variables" "$(duration "$ms")" "≤ 1 s" "$(at_most "$ms" 1000)"
done
if [ -x "$bench/marlu_gui_bench" ]; then
  echo "bench/run.sh: one Calculate in the window" >&2
  calculate=$(QT_QPA_PLATFORM=offscreen "$bench/marlu_gui_bench" --benchmark_filter='BM_Calculate/10000$' \
    --benchmark_format=csv --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null |
    awk -F, '$1 ~ /_median"$/ { print $3 }')
  [ -n "$calculate" ] &&
    row "one Calculate in the window with 10,000 variables in the list" "$(duration "$calculate")" "≤ 16 ms" \
      "$(at_most "$calculate" 16)"
fi
if [ -x "$bench/marlu_gui_bench" ]; then
  echo "bench/run.sh: another program's save merged into the window" >&2
  blocked=$(QT_QPA_PLATFORM=offscreen "$bench/marlu_gui_bench" --benchmark_filter='BM_LiveMergeBlocks/100000' \
    --benchmark_format=csv --benchmark_repetitions=7 2>/dev/null |
    awk -F, '$1 ~ /manual_time"$/ && $3 > m { m = $3 } END { if (m != "") print m }')
  [ -n "$blocked" ] &&
    row "the longest the event loop waits for one merge of another program's save, 100,000 variables" \
      "$(duration "$blocked")" "≤ 50 ms" "$(at_most "$blocked" 50)"
fi

table() {
  echo "| row | measured | goal | |"
  echo "|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
  echo
  echo "| store step | instructions, 10,000 → 100,000 | growth | time, 10,000 → 100,000 | growth |"
  echo "|---|---|---|---|---|"
  printf '%s\n' "${growth_rows[@]}"
}

if [ -z "$page" ]; then
  table
  exit 0
fi
cpu=$(sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo 2>/dev/null | head -1)
{
  cat "$here/performance-head.md"
  echo
  echo "The run below: $(date -u +%Y-%m-%d), $(nproc) cores${cpu:+, $cpu}, load average $(cut -d' ' -f1 /proc/loadavg) at its end."
  echo
  table
} >"$page"
table
echo "bench/run.sh: wrote $page" >&2
