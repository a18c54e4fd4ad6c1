#!/usr/bin/env bash
# Runs every fuzz target of a build for a given time, all at once, each on a
# working copy of its committed seeds (new inputs stay in the build folder).
# Fails when any target found a crash, a leak, a time-out or a broken
# invariant; the input that did it is kept as BUILD/artifacts/TARGET-*.
#   fuzz/run.sh BUILD SECONDS
set -uo pipefail

build=${1:?usage: run.sh BUILD SECONDS}
seconds=${2:?usage: run.sh BUILD SECONDS}
here=$(cd "$(dirname "$0")" && pwd)
targets=(fuzz_expr fuzz_numlit fuzz_hive_text fuzz_profile fuzz_cli fuzz_bessel fuzz_arith)

dict_for() {
  case $1 in
    fuzz_expr|fuzz_cli|fuzz_arith) echo "$here/expr.dict" ;;
    fuzz_hive_text|fuzz_profile) echo "$here/hive.dict" ;;
    *) echo "" ;;
  esac
}

mkdir -p "$build/artifacts" "$build/logs"
pids=()
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  mkdir -p "$work"
  dict=$(dict_for "$t")
  args=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=8192
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-")
  [ -n "$dict" ] && args+=(-dict="$dict")
  "$build/$t" "${args[@]}" "$work" "$here/corpus/$t" >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$t.log" | grep -o '[0-9]*$')
    echo "fuzz: $t ran ${runs:-?} inputs in ${seconds}s, nothing found"
  else
    failed=1
    echo "fuzz: $t FAILED; see $build/logs/$t.log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|fuzz invariant|.*runtime error)' "$build/logs/$t.log" | head -5
    ls "$build/artifacts/$t-"* 2>/dev/null | sed 's/^/  input: /'
  fi
done
exit $failed
