#!/usr/bin/env bash
# Measures the tray program on a full window. Under a virtual X display with the trayer tray host
# and a private session bus, korvanedock starts on a temporary data folder that holds COUNT
# generated raw items of the last 72 hours (Critical incidents dismissed, so the icon does not
# pulse) and settings with every source switched off (so scans reach no network). Once its first
# scan has re-analysed the window and saved, the script reads the resident memory, then samples the
# CPU time and wake-ups over SECONDS of idling, then opens the popover and reads the memory again.
# The app's stall probe (KORVANE_STALL_PROBE) reports the longest gap of a 10 ms heartbeat on the
# UI thread during the first scan, during a Dismiss of the top incident that follows it, while the
# app settles after it (when it hands free memory back), while the popover opens, and during a
# Dismiss made in the open popover.
# Usage: scripts/measure-app.sh [BUILD_DIR] [COUNT] [SECONDS]   (defaults: build 5000 60)
set -euo pipefail

build="$(realpath "${1:-build}")"
count="${2:-5000}"
seconds="${3:-60}"

if [ -z "${KORVANE_TRAY_SESSION:-}" ] &&
    { [ ! -x "$build/bin/korvane_generate_events" ] || [ ! -x "$build/bin/korvanedock" ]; }; then
    cmake --build "$build" --target korvane_generate_events korvanedock korvane
fi
tag=measure
# shellcheck source=tray-session.sh
source "$(dirname "$0")/tray-session.sh"
bin="$build/bin"

export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
unset KORVANE_BUNDLE
"$bin/korvane" settings onboarded true >/dev/null
"$bin/korvane" settings disabledSourceIDs "$("$bin/korvane" sources | awk 'NR > 1 {print $1}' | paste -sd,)" >/dev/null
"$bin/korvane_generate_events" "$count" --dismiss-critical
events="$XDG_DATA_HOME/Korvane/events.json"
echo "measure: events.json is $(( $(stat -c %s "$events") / 1024 )) KiB"

startTrayer

before="$(stat -c %.9Y "$events")"
started="$(date +%s.%N)"
KORVANE_STALL_PROBE=1 "$bin/korvanedock" >"$work/app.log" 2>&1 &
app=$!
pids+=("$app")
# The first scan ends by saving the events file again.
rescanned() { [ "$(stat -c %.9Y "$events")" != "$before" ]; }
waitFor 1200 rescanned || fail "no scan finished within 120 s"
ready="$(date +%s.%N)"
kill -0 "$app" 2>/dev/null || fail "korvanedock ended"
settleMeasured() { grep -q '^stall: settle:' "$work/app.log"; }
waitFor 400 settleMeasured || fail "the stall probe did not report the settling after a Dismiss"
stall() { awk -v phase="$1" -F': ' '$1 == "stall" && $2 == phase {print $3}' "$work/app.log"; }
scanStall="$(stall "first scan")"
dismissStall="$(stall dismiss)"
settleStall="$(stall settle)"
sleep 3

field() { awk -v key="$1:" '$1 == key {print $2}' "/proc/$app/status"; }
cpuTicks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
# Context switches of every thread, one "thread count" line each: how often the process wakes up.
threadSwitches() {
    local task
    for task in /proc/"$app"/task/*; do
        awk -v id="${task##*/}" '$1 == "voluntary_ctxt_switches:" || $1 == "nonvoluntary_ctxt_switches:" {s += $2} END {print id, s}' "$task/status" 2>/dev/null || true
    done
}
# Wake-ups between two samples: a thread that ended in between (an idle pool thread expiring) takes
# its count with it, so only threads of the second sample count, from zero when they are new.
wakeupsBetween() {
    awk 'NR == FNR {before[$1] = $2; next} {total += $2 - before[$1]} END {print total + 0}' "$1" "$2"
}
ticksPerSecond="$(getconf CLK_TCK)"

rss="$(field VmRSS)"
peak="$(field VmHWM)"
startupTicks="$(cpuTicks)"

ticks0="$(cpuTicks)"; threadSwitches >"$work/switches0"; t0="$(date +%s.%N)"
sleep "$seconds"
ticks1="$(cpuTicks)"; threadSwitches >"$work/switches1"; t1="$(date +%s.%N)"

# A second start hands over to the running program, which opens its popover.
timeout 10 "$bin/korvanedock" >>"$work/app.log" 2>&1 || fail "the second start did not end with 0"
popoverShown() { xdotool search --onlyvisible --name '^KorvaneDock$' >/dev/null; }
waitFor 50 popoverShown || fail "the popover did not open"
openDismissMeasured() { grep -q '^stall: dismiss with the popover open:' "$work/app.log"; }
waitFor 100 openDismissMeasured || fail "the stall probe did not report a Dismiss in the open popover"
openingStall="$(stall "opening the popover")"
openDismissStall="$(stall "dismiss with the popover open")"
sleep 1
popoverRss="$(field VmRSS)"

awk -v count="$count" -v rss="$rss" -v peak="$peak" -v popover="$popoverRss" \
    -v startup="$(awk -v a="$started" -v b="$ready" 'BEGIN {print b - a}')" \
    -v startupCpu="$startupTicks" -v hz="$ticksPerSecond" \
    -v ticks="$((ticks1 - ticks0))" -v wakes="$(wakeupsBetween "$work/switches0" "$work/switches1")" -v t0="$t0" -v t1="$t1" \
    -v load="$(cut -d' ' -f1-3 /proc/loadavg)" -v scanStall="$scanStall" \
    -v dismissStall="$dismissStall" -v settleStall="$settleStall" \
    -v openingStall="$openingStall" -v openDismissStall="$openDismissStall" 'BEGIN {
    span = t1 - t0
    printf "measure: %d raw items; load average %s; %d CPUs\n", count, load, '"$(nproc)"'
    printf "measure: start to first scan saved: %.1f s wall, %.2f s CPU\n", startup, startupCpu / hz
    printf "measure: longest UI-thread stall: %s during the first scan, %s during a Dismiss, %s while settling after it\n", scanStall, dismissStall, settleStall
    printf "measure: resident memory after the first scan: %.1f MB (peak %.1f MB)\n", rss / 1024, peak / 1024
    printf "measure: idle over %.0f s: %.2f s CPU = %.3f%% of one core; %.1f wake-ups per second\n", span, ticks / hz, 100 * ticks / hz / span, wakes / span
    printf "measure: longest UI-thread stall with the popover: %s while it opens, %s during a Dismiss in it\n", openingStall, openDismissStall
    printf "measure: resident memory with the popover open: %.1f MB\n", popover / 1024
}'
