#!/usr/bin/env bash
# What the two Windows programs ask of Windows when they start: the window is
# a window program (no console) on Qt and the shared C++ runtime that Qt was
# built with; the terminal calculator is a console program that needs no DLL
# beyond Windows' own.
#   gui_imports_test.sh OBJDUMP MARLU32_EXE MARLU32_CLI_EXE
set -euo pipefail
objdump=$1 gui=$2 cli=$3
status=0
fault() { echo "FAIL: $*" >&2; status=1; }
dlls() { "$objdump" -p "$1" | sed -n 's/^\tDLL Name: //p'; }
subsystem() { "$objdump" -p "$1" | sed -n 's/^Subsystem[[:space:]]*[0-9a-f]*[[:space:]]*//p'; }

[ "$(subsystem "$gui")" = "(Windows GUI)" ] || fault "marlu32.exe subsystem $(subsystem "$gui")"
[ "$(subsystem "$cli")" = "(Windows CUI)" ] || fault "marlu32-cli.exe subsystem $(subsystem "$cli")"
for dll in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll; do
  dlls "$gui" | grep -qx "$dll" || fault "marlu32.exe does not load $dll: $(dlls "$gui" | tr '\n' ' ')"
done
own=$(dlls "$cli" | grep -Evi '^(kernel32|msvcrt|advapi32|bcrypt|user32|shell32|ole32|api-ms-win-[a-z0-9-]*)\.dll$' || true)
[ -z "$own" ] || fault "marlu32-cli.exe loads DLLs that Windows does not have: $own"
exit $status
