# Shared by the plug-in test scripts (sourced, not run).

fail=0
win() { echo "Z:${1//\//\\}"; } # a Unix path as Wine's Windows programs take it
check() {                         # name, command...: prints ok or FAIL and remembers a failure
    local name=$1
    shift
    if "$@"; then echo "ok   $name"; else echo "FAIL $name"; fail=1; fi
}

# A fresh copy of the program folder: the built one may hold an ini and playlists from
# someone's run.
copy_program() { # dist_dir to_dir
    mkdir -p "$2"
    cp -r "$1/Velmor.exe" "$1/velmorctl.exe" "$1/Plugins" "$1/System" "$1/Skins" "$2/"
}

# The player started in the background (its pid in $pid); killed on any way out so no test
# leaves it running.
pid=
stop_player() {
    [[ -n $pid ]] || return 0
    kill "$pid" 2>/dev/null || true
    local deadline=$((SECONDS + 5))
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.2; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
}
trap stop_player EXIT
