# Shared by the plug-in test scripts (sourced, not run).

fail=0
rigcmd=$(cd "$(dirname "${BASH_SOURCE[0]}")/../rig" && pwd)/rig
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

# The start of a script that drives plugin_harness.exe:
#   harness_setup plugin_harness.exe PLUGIN_DIR RIG_DIR WORK_DIR
# sets harness, plugins and rig, and work to a fresh empty directory (all absolute).
harness_setup() {
    harness=$(realpath "${1:?usage: $0 plugin_harness.exe PLUGIN_DIR RIG_DIR WORK_DIR}")
    plugins=$(realpath "${2:?}")
    rig=${3:?}
    work=${4:?}
    rm -rf "$work"
    mkdir -p "$work"
    work=$(realpath "$work")
}
run() { "$rigcmd" exec "$rig" "$(win "$harness")" "$@"; } # the harness under the rig
same() { cmp -s "$1" "$2"; }

# The start of a script that drives the real player:
#   player_setup DIST_DIR RIG_DIR WORK_DIR
# sets dist, rig and work (fresh), copies the program folder to prog=$work/Velmor and names
# its programs for Wine: player (Velmor.exe) and ctl (velmorctl.exe).
player_setup() {
    dist=$(realpath "${1:?usage: $0 DIST_DIR RIG_DIR WORK_DIR}")
    rig=${2:?}
    work=${3:?}
    rm -rf "$work"
    mkdir -p "$work"
    work=$(realpath "$work")
    prog=$work/Velmor
    copy_program "$dist" "$prog"
    player=$(win "$prog/Velmor.exe")
    ctl=$(win "$prog/velmorctl.exe")
}
