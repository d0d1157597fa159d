#!/usr/bin/env bash
# Drives out_mixer's settings dialog through plugin_harness: reads the controls, sets a device
# and a buffer length, presses OK or Cancel, and checks what the player's ini holds afterwards.
# usage: configure_test.sh plugin_harness.exe PLUGIN_DIR RIG_DIR WORK_DIR
set -euo pipefail
# shellcheck source=../testlib.sh
source "$(dirname "$0")/../testlib.sh"
harness_setup "$@"
ini_get() { # file section key
    tr -d '\r' <"$1" | awk -v s="[$2]" -v k="$3" '
        /^\[/ { in_s = ($0 == s) } in_s && index($0, k "=") == 1 { print substr($0, length(k) + 2) }'
}
has() { grep -qxF -- "$2" <(tr -d '\r' <"$1"); }

# name | ini before ("-" = no file) | action | combo index and buffer text ("-" = untouched)
#      | device and buffer_ms afterwards ("same" = file byte-identical)
# The rig has one waveOut device, so combo index 1 is device 0.
cases=(
    "ok sets device and buffer|[Velmor]\nvolume=200\n[out_mixer]\ndevice=-1\nbuffer_ms=2000\n|ok|1 750|0 750"
    "ok clamps a short buffer|[out_mixer]\ndevice=0\nbuffer_ms=2000\n|ok|0 50|-1 200"
    "ok clamps a long buffer|[out_mixer]\ndevice=-1\nbuffer_ms=2000\n|ok|1 99999|0 10000"
    "ok creates the section|-|ok|1 3000|0 3000"
    "ok keeps a device that is gone|[out_mixer]\ndevice=7\nbuffer_ms=300\n|ok|-|7 300"
    "cancel writes nothing|[out_mixer]\ndevice=0\nbuffer_ms=1500\n|cancel|0 9000|same"
    "empty buffer is refused|[out_mixer]\ndevice=-1\nbuffer_ms=2000\n|invalid|1 |same"
)
i=0
for c in "${cases[@]}"; do
    IFS='|' read -r name before action set after <<<"$c"
    i=$((i + 1))
    ini=$work/case$i/velmor.ini
    mkdir -p "$work/case$i"
    [[ $before == - ]] || printf "$before" >"$ini"
    [[ $before == - ]] || cp "$ini" "$ini.before"
    args=()
    if [[ $set != - ]]; then
        read -r index buffer <<<"$set"
        args=("$index" "${buffer:-}")
    fi
    log=$work/case$i/log
    set +e
    "$rigcmd" exec "$rig" "$(win "$harness")" configure "$(win "$plugins/out_mixer.dll")" \
        "$(win "$ini")" "$action" "${args[@]}" >"$log" 2>&1
    rc=$?
    set -e
    check "$name: dialog ran and closed (rc $rc)" test $rc -eq 0
    check "$name: dialog owned by the parent" has "$log" "dialog owner parent"
    if [[ $after == same ]]; then
        check "$name: ini unchanged" cmp -s "$ini" "$ini.before"
    else
        read -r device buffer_ms <<<"$after"
        check "$name: device=$device" test "$(ini_get "$ini" out_mixer device)" = "$device"
        check "$name: buffer_ms=$buffer_ms" test "$(ini_get "$ini" out_mixer buffer_ms)" = "$buffer_ms"
    fi
done

# What the dialog showed, read from the logs of the cases above.
log1=$work/case1/log
check "buttons are ОК and Отмена" eval 'has "$log1" "button ok ОК" && has "$log1" "button cancel Отмена"'
check "default device listed first" has "$log1" "item 0 по умолчанию"
check "one entry per device plus the default" \
    python3 -c "import re,sys;m=re.search(r'devices (\d+) of (\d+)',open(sys.argv[1]).read());sys.exit(not m or int(m[1])!=int(m[2])+1)" "$log1"
check "other sections kept" test "$(ini_get "$work/case1/velmor.ini" Velmor volume)" = 200
check "saved values shown (device 0, 1500 ms)" \
    eval 'has "$work/case6/log" "selected 1" && has "$work/case6/log" "buffer 1500"'
check "missing device shown and selected" \
    eval 'grep -q "^item 2 .*(нет в системе)" "$work/case5/log" && has "$work/case5/log" "selected 2"'
check "empty buffer: message shown, dialog stays open" \
    eval 'has "$work/case7/log" "error shown" && has "$work/case7/log" "dialog still open"'
exit $fail
