#!/usr/bin/env bash
# Every binary of the program folder has its symbols file in the build tree, none in the folder,
# and a crash address in the shipped file reads back as a function and a source line there.
#   usage: check_symbols.sh DIST_DIR SYMBOLS_DIR
set -euo pipefail
dist=${1:?}
symbols=${2:?}
prefix=i686-w64-mingw32-
status=0
fail() { echo "FAIL $*"; status=1; }
while IFS= read -r -d '' bin; do
    name=$(basename "$bin")
    debug=$symbols/$name.debug
    [[ -f $debug ]] || { fail "$name: no $debug"; continue; }
    # The link the shipped file carries names that very file (objcopy checks its CRC on use).
    link=$(${prefix}objcopy --dump-section .gnu_debuglink=/dev/stdout "$bin" 2>/dev/null | tr -d '\0' | head -c 200 || true)
    [[ $link == "$name.debug"* ]] || fail "$name: links to '$link', not $name.debug"
    ${prefix}objdump -h "$debug" | grep -q ' \.debug_info' || fail "$name: $debug holds no debug information"
done < <(find "$dist" -type f \( -iname '*.exe' -o -iname '*.dll' -o -iname '*.v5s' \) -print0)
find "$dist" -name '*.debug' | grep -q . && fail "symbols files inside the program folder"

# An address of the shipped exe (its entry function) resolves through the symbols file.
exe=$dist/Velmor.exe
addr=$(${prefix}nm "$symbols/Velmor.exe.debug" | awk '$3 == "_wWinMain@16" {print $1}')
[[ -n $addr ]] || fail "wWinMain not found in the symbols"
where=$(${prefix}addr2line -f -e "$symbols/Velmor.exe.debug" "0x$addr" | tr '\n' ' ')
case $where in
*wWinMain*Main.cpp:*) echo "ok   0x$addr in $(basename "$exe") reads as: $where" ;;
*) fail "0x$addr reads as '$where'" ;;
esac
exit $status
