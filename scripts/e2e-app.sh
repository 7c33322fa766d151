#!/usr/bin/env bash
# End-to-end check of the tray program, run by CI after the tests: under a virtual X display with
# the trayer tray host, korvanedock starts on a temporary data folder, shows its icon in the tray,
# starts checking when Start is pressed in its welcome window, scans three feeds served on
# loopback, writes events.json, opens its popover when started again,
# and quits through its tray menu's "Quit KorvaneDock".
# Usage: scripts/e2e-app.sh [BUILD_DIR] [SHOT_DIR]   (SHOT_DIR: where to keep screen captures)
set -euo pipefail

build="$(realpath "${1:-build}")"
shots="${2:-}"
here="$(cd "$(dirname "$0")" && pwd)"

tag=e2e
# shellcheck source=tray-session.sh
source "$here/tray-session.sh"
bin="$build/bin"
capture() { [ -n "$shots" ] && mkdir -p "$shots" && import -window root "$shots/$1.png" || true; }

export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
# The shipped rules and entities, with sources that are three feeds on loopback.
python3 "$here/loopback_feeds.py" >"$work/port" &
pids+=($!)
waitFor 50 test -s "$work/port" || fail "the loopback feeds did not start"
origin="http://127.0.0.1:$(cat "$work/port")"
cp -r "$bin/Korvane_KorvaneCore.bundle" "$work/bundle"
export KORVANE_BUNDLE="$work/bundle"
cat >"$KORVANE_BUNDLE/Resources/config/sources.json" <<EOF
{
  "publisherAllowlist": [],
  "endpoints": {"epss": "$origin"},
  "sources": [
    {"id": "cert", "name": "Demo CERT", "type": "rss", "url": "$origin/cert.xml", "tier": "official", "official": true},
    {"id": "news", "name": "Demo News", "type": "rss", "url": "$origin/news.xml"},
    {"id": "blog", "name": "Demo Blog", "type": "rss", "url": "$origin/blog.xml"}
  ]
}
EOF

startTrayer

"$bin/korvanedock" >"$work/app.log" 2>&1 &
app=$!
pids+=("$app")

# The icon is a window of ours embedded in the tray's panel.
iconWindow() {
    xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {inPanel = 1; next}
        inPanel && /\("korvanedock" "KorvaneDock"\)/ {print $1; exit}
        inPanel && /^     0x/ {inPanel = 0}'
}
hasIcon() { [ -n "$(iconWindow)" ]; }
waitFor 100 hasIcon || fail "no icon in the tray"
icon="$(iconWindow)"
echo "e2e: icon shown in the tray (window $icon)"

# A first run waits for the welcome window's "Start" (its default button) before it checks anything.
welcome() { xdotool search --name '^Welcome to KorvaneDock$' 2>/dev/null | head -n 1; }
hasWelcome() { [ -n "$(welcome)" ]; }
waitFor 100 hasWelcome || fail "no welcome window on the first run"
capture welcome
xdotool windowfocus --sync "$(welcome)" key Return
echo "e2e: pressed Start in the welcome window"

events="$XDG_DATA_HOME/Korvane/events.json"
hasIncidents() { grep -q 'LockBit ransomware attack' "$events" 2>/dev/null; }
waitFor 300 hasIncidents || fail "events.json was not written with the loopback feeds' incidents"
echo "e2e: scanned the loopback feeds and wrote $events ($(wc -c <"$events") bytes)"
capture tray

# A second start hands over to the running program, which opens its popover, and ends.
timeout 10 "$bin/korvanedock" >>"$work/app.log" 2>&1 || fail "the second start did not end with 0"
popoverShown() { xdotool search --onlyvisible --name '^KorvaneDock$' >/dev/null; }
waitFor 50 popoverShown || fail "the second start did not open the popover"
echo "e2e: a second start opened the running program's popover"
capture popover
xdotool key Escape

# Right-click the icon, then pick the menu's last item, "Quit KorvaneDock". No notification
# service runs here, so the first scan's High incident is in the tray balloon: the menu must take
# the keys over it.
eval "$(xdotool getwindowgeometry --shell "$icon")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
waitFor 50 xdotool search --onlyvisible --classname korvanedock >/dev/null || fail "no menu"
sleep 0.3
capture menu
xdotool key Up
sleep 0.2
xdotool key Return

ended() { ! kill -0 "$app" 2>/dev/null; }
waitFor 50 ended || fail "still running after Quit"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
echo "e2e: quit from the tray menu with status 0"
echo "e2e: PASS"
