# Sourced (without arguments) by the scripts that drive the tray program, e2e-app.sh and
# measure-app.sh: the first run re-executes the script with its arguments inside a private session
# bus and a virtual X display; the second gets a scratch folder, cleanup of the processes it
# starts, waiting, and the trayer tray host. Before sourcing, set `tag`, the prefix of messages.

if [ -z "${KORVANE_TRAY_SESSION:-}" ]; then
    for tool in xvfb-run dbus-run-session trayer xdotool xwininfo; do
        command -v "$tool" >/dev/null || { echo "$tag: $tool is missing (scripts/install-deps.sh)"; exit 2; }
    done
    export KORVANE_TRAY_SESSION=1
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
# The app's log is in $work/app.log.
fail() {
    echo "$tag: FAIL: $*"
    [ -f "$work/app.log" ] && sed 's/^/  app: /' "$work/app.log"
    exit 1
}
# Waits up to $1 tenths of a second for the command after it to succeed.
waitFor() {
    local tries="$1"
    shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
    return 1
}
startTrayer() {
    trayer --edge top --align right --widthtype pixel --width 160 --height 24 --SetDockType true \
        >/dev/null 2>&1 &
    pids+=($!)
    waitFor 150 xdotool search --classname panel >/dev/null || fail "trayer did not start"
}
