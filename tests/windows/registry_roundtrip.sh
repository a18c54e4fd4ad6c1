#!/bin/bash
# The terminal calculator for Windows and its variables in the registry,
# under Wine, against regedit and the Linux program:
#   registry_roundtrip.sh CASE EXE HOST_CLI WORK
# CASE is one of
#   export      values marlu32-cli.exe saves are in regedit's export, the
#               .exe reads them back, and so does the Linux program from the
#               export (UTF-16LE with a byte-order mark, read as it is);
#               --profile FILE still keeps them in the file;
#   import      a registry.reg the Linux program wrote, imported with
#               regedit /s, is what the .exe lists and calculates with, and
#               text beyond ASCII comes through a Unicode import;
#   concurrent  two .exe runs that loaded the same variables and then save at
#               once both keep their own.
# EXE is marlu32-cli.exe, HOST_CLI the Linux marlu32-cli, WORK a folder of
# the case's own (emptied first), where the Wine prefix is made.  WINE names
# the wine64 loader (default: wine64 on the PATH).
set -euo pipefail

case_name=$1
exe=$2
host_cli=$3
work=$4
wine=${WINE:-wine64}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ -x "$host_cli" ] || fail "no Linux program at $host_cli (build it first: make build)"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
"$wine" wineboot -i >/dev/null 2>&1
wineserver -w

KEY='HKEY_CURRENT_USER\Software\Sorvane\Marlu\2.0'

# The .exe on standard input, its output without the CRs of the console.
exe_run() {
    "$wine" "$exe" "$@" | tr -d '\r'
}

# regedit's export of the program's key, as text in UTF-8 in FILE.txt; the
# export itself stays in FILE.
export_key() {
    "$wine" regedit /e "$1" "$KEY"
    [ -s "$1" ] || fail "regedit exported nothing to $1"
    head -c 2 "$1" | od -An -tx1 | grep -q 'ff fe' || fail "$1 has no UTF-16LE byte-order mark"
    iconv -f UTF-16 -t UTF-8 "$1" | tr -d '\r' >"$1.txt"
}

expect_lines() { # FILE LINE...
    local file=$1
    shift
    local line
    for line in "$@"; do
        grep -qxF -- "$line" "$file" || fail "$file lacks the line: $line"$'\n'"$(cat "$file")"
    done
}

expect_same() { # WHAT EXPECTED ACTUAL
    [ "$2" = "$3" ] || fail "$1:"$'\n'"expected:"$'\n'"$2"$'\n'"got:"$'\n'"$3"
}

VARS_X_Y_BIG=$'_result\t0\t0\nbig\t1\t2147483647\ne\t2\t2.71828182845905\npi\t2\t3.14159265358979\nx\t1\t1.5\ny\t3\t3'

case $case_name in
export)
    printf 'x=1.5\n:def y x*2\nbig=0x7fffffff\n' | exe_run >/dev/null
    export_key exported.reg
    # Wine's regedit lists the values sorted by name; the list is saved in
    # the order of the variable list: big, x, y.
    expect_lines exported.reg.txt \
        'Windows Registry Editor Version 5.00' \
        "[$KEY\\variables-deafult]" \
        '"00-summary"=dword:00000003' \
        '"name-var-0"="big"' '"type-var-0"=dword:00000000' '"var-0"=hex:00,00,c0,ff,ff,ff,df,41' \
        '"name-var-1"="x"' '"type-var-1"=dword:00000000' '"var-1"=hex:00,00,00,00,00,00,f8,3f' \
        '"name-var-2"="y"' '"type-var-2"=dword:00000001' '"var-2"="x*2"' \
        '"base-in-2"=dword:0000000a' '"base-out-2"=dword:0000000a'
    expect_same "the .exe reading the registry" "$VARS_X_Y_BIG"$'\n4.5' \
        "$(printf ':vars\nx+y\n' | exe_run)"
    # The export as regedit wrote it, read by the Linux program's file backend.
    cp exported.reg linux.reg
    expect_same "the Linux program reading the export" "$VARS_X_Y_BIG"$'\n4.5' \
        "$(printf ':vars\nx+y\n' | "$host_cli" --profile linux.reg)"
    cmp -s exported.reg linux.reg || fail "reading the export changed it"
    # --profile FILE keeps the variables in the file, not in the registry.
    printf 'z=3\n' | exe_run --profile own.reg >/dev/null
    grep -q '"name-var-0"="z"' own.reg || fail "own.reg lacks z: $(cat own.reg)"
    export_key again.reg
    cmp -s exported.reg again.reg || fail "--profile FILE changed the registry"
    ;;
import)
    printf 'a=2\nb=a*3\n:def c a+b\n:base out 16\nd=255\n' | "$host_cli" --profile linux.reg >/dev/null
    head -n 1 linux.reg | tr -d '\r' | grep -qx REGEDIT4 || fail "linux.reg is no REGEDIT4 file"
    "$wine" regedit /s linux.reg
    expected=$'_result\t0\t0\na\t1\t2\nb\t1\t6\nc\t3\t8\nd\t1\t255\ne\t2\t2.71828182845905\npi\t2\t3.14159265358979'
    expect_same "the .exe reading the imported file" "$expected"$'\n16' \
        "$(printf ':vars\nc*2\n' | exe_run)"
    # A REGEDIT4 file is read in the ANSI code page by regedit, so UTF-8
    # text beyond ASCII (kept by the Linux program from another program's
    # value) only comes through as a Unicode file: the same file in UTF-16LE
    # under the Unicode header.
    printf '\r\n[%s\\variables-deafult]\r\n"メモ"="円周の半分"\r\n' "$KEY" >>linux.reg
    printf 'a=5\n' | "$host_cli" --profile linux.reg >/dev/null
    grep -q '"メモ"="円周の半分"' linux.reg || fail "the Linux program dropped the other value"
    { printf '\xff\xfe'
      sed '1s/^REGEDIT4/Windows Registry Editor Version 5.00/' linux.reg | iconv -f UTF-8 -t UTF-16LE
    } >unicode.reg
    "$wine" regedit /s unicode.reg
    printf 'a=7\n' | exe_run >/dev/null # saved through the registry's merge
    export_key exported.reg
    expect_lines exported.reg.txt '"メモ"="円周の半分"' '"var-0"=hex:00,00,00,00,00,00,1c,40'
    cp exported.reg back.reg
    expect_same "the Linux program reading the export" $'7\n13' \
        "$(printf 'a\nc\n' | "$host_cli" --profile back.reg)"
    ;;
concurrent)
    # Both runs load the variables before either saves, so a save that
    # wrote its own list over the registry would lose the other's.
    printf 'shared=1\n' | exe_run >/dev/null
    mkfifo in1 in2
    "$wine" "$exe" <in1 >out1 2>&1 &
    first=$!
    "$wine" "$exe" <in2 >out2 2>&1 &
    second=$!
    exec 3>in1 4>in2
    printf 'shared\n' >&3
    printf 'shared\n' >&4
    # Each printed the loaded value: both have loaded.
    for _ in $(seq 600); do
        if grep -q 1 out1 && grep -q 1 out2; then break; fi
        sleep 0.1
    done
    grep -q 1 out1 && grep -q 1 out2 || fail "the runs did not start: $(cat out1 out2)"
    printf 'p1=11\np2=12\np3=13\n' >&3
    printf 'q1=21\nq2=22\n' >&4
    exec 3>&- 4>&-
    wait "$first" || fail "the first run failed: $(cat out1)"
    wait "$second" || fail "the second run failed: $(cat out2)"
    expected=$'_result\t0\t0\ne\t2\t2.71828182845905\np1\t1\t11\np2\t1\t12\np3\t1\t13\npi\t2\t3.14159265358979\nq1\t1\t21\nq2\t1\t22\nshared\t1\t1'
    expect_same "the variables after both saved" "$expected" "$(printf ':vars\n' | exe_run)"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "PASS: $case_name"
