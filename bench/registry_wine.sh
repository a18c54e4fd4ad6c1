#!/usr/bin/env bash
# The Windows terminal calculator on a registry of 10,000 variables (50,000
# values), under Wine, in a prefix of its own: the median and the fastest of
# RUNS runs each of
# `:vars` (load and list) and of one assignment with its save, in seconds,
# beside the same list from a --profile file of those variables.
#   bench/registry_wine.sh BUILD-WINDOWS [VARIABLES]
set -euo pipefail
exe=$1/cli/marlu32-cli.exe
n=${2:-10000}
runs=7
[ -f "$exe" ] || { echo "no $exe (make windows)" >&2; exit 1; }
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
wine wineboot -i >/dev/null 2>&1
wineserver -w
wineserver -p # one wineserver for every run

key='HKEY_CURRENT_USER\Software\Sorvane\Marlu\2.0\variables-deafult'
{
  printf 'REGEDIT4\r\n\r\n[%s]\r\n"00-summary"=dword:%08x\r\n' "$key" "$n"
  for ((i = 0; i < n; i++)); do
    printf '"name-var-%d"="v%d"\r\n"type-var-%d"=dword:00000000\r\n' $i $i $i
    printf '"base-in-%d"=dword:0000000a\r\n"base-out-%d"=dword:0000000a\r\n' $i $i
    printf '"var-%d"=hex:00,00,00,00,00,00,f8,3f\r\n' $i
  done
} >"$work/vars.reg"
wine regedit /s "$(winepath -w "$work/vars.reg")"
wine regedit /e "$(winepath -w "$work/export.reg")" "$key"

# times LINE ARGS...: the median and the fastest of the runs of the program
# given LINE, with @R in it replaced by the run's number.  Under Wine a run
# now and then takes several times as long (each registry call waits for the
# wineserver, and how long depends on where the two are scheduled).
times() {
  local line=$1; shift
  local all=()
  for ((r = 0; r < runs; r++)); do
    local start end
    start=$(date +%s%N)
    printf '%s\n' "${line//@R/$r}" | wine "$exe" "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    all+=($(((end - start) / 1000000)))
  done
  local sorted
  sorted=$(printf '%s\n' "${all[@]}" | sort -n)
  local median fastest
  median=$(sed -n "$(((runs + 1) / 2))p" <<<"$sorted")
  fastest=$(head -n1 <<<"$sorted")
  printf '%d.%03d s (fastest %d.%03d s)' $((median / 1000)) $((median % 1000)) \
    $((fastest / 1000)) $((fastest % 1000))
}
printf '%-54s %s\n' "$n variables in the registry, :vars" "$(times ':vars')"
printf '%-54s %s\n' "$n variables in the registry, one assignment and save" "$(times 'q = @R')"
printf '%-54s %s\n' "$n variables from a --profile file, :vars" \
  "$(times ':vars' --profile "$(winepath -w "$work/export.reg")")"
