#!/usr/bin/env bash
# Checks that a program is a PE32 i386 GUI program (or, in dll mode, a PE32 i386 DLL) that
# imports only DLLs every Windows installation has, so the portable folder runs on a bare machine,
# and that it ships stripped, naming its symbols file. LATE lists the DLLs the file loads itself
# when first needed (a start pays for every DLL it imports): importing one of them is a fault.
set -euo pipefail
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
exe=${1:?usage: check_pe.sh FILE [gui|console|dll] [LATE...]}
want=${2:-gui}
late=("${@:3}")

headers=$("$objdump" -p "$exe")
grep -q 'file format pei-i386' <<<"$headers" || { echo "$exe: not a PE32 i386 image"; exit 1; }
grep -Eq '^Magic[[:space:]]+010b' <<<"$headers" || { echo "$exe: not PE32 (optional header magic)"; exit 1; }
case $want in
gui) sub='Windows GUI' ;;
console) sub='Windows CUI' ;;
dll) sub='DLL' ;;
*) echo "unknown subsystem $want"; exit 2 ;;
esac
if [[ $want == dll ]]; then
    # Characteristics carry IMAGE_FILE_DLL (0x2000).
    chars=$(sed -n 's/^Characteristics[[:space:]]\+0x\([0-9a-fA-F]*\).*/\1/p' <<<"$headers" | head -n1)
    (( (16#${chars:-0} & 0x2000) != 0 )) || { echo "$exe: not a DLL"; exit 1; }
elif ! grep -Eq "^Subsystem[[:space:]]+0000000[23][[:space:]]+\\($sub\\)" <<<"$headers"; then
    echo "$exe: subsystem is not $sub"; grep '^Subsystem' <<<"$headers"; exit 1
fi

# Shipped stripped: the debug sections live in the build tree's symbols/ file it links to.
sections=$("$objdump" -h "$exe")
if grep -q ' \.debug_' <<<"$sections"; then
    echo "$exe: ships its debug sections"; exit 1
fi
grep -q ' \.gnu_debuglink' <<<"$sections" || { echo "$exe: names no symbols file"; exit 1; }

# Windows' own DLLs; anything else (a mingw runtime, zlib1.dll, libstdc++) is a fault.
allowed='^(kernel32|user32|gdi32|advapi32|shell32|shlwapi|ole32|oleaut32|comctl32|comdlg32|winmm|ws2_32|wsock32|version|msvcrt|uxtheme|msimg32|imm32|winspool\.drv|rpcrt4|crypt32|bcrypt|dsound|msacm32|secur32|userenv|setupapi|mpr|netapi32|iphlpapi|wininet|urlmon|shfolder|api-ms-win-[a-z0-9-]+)(\.dll)?$'
status=0
while read -r dll; do
    lower=${dll,,}
    if ! [[ $lower =~ $allowed ]]; then
        echo "$exe imports $dll, which is not part of Windows"
        status=1
    fi
    for name in "${late[@]}"; do
        if [[ $lower == "${name,,}" || $lower == "${name,,}.dll" ]]; then
            echo "$exe imports $dll, which it should load only when first needed"
            status=1
        fi
    done
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
[[ $status -eq 0 ]] && echo "$exe: PE32 i386, $sub, imports: $(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '\n' ' ')"
exit $status
