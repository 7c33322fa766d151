#!/usr/bin/env bash
# Manual check of `korvane scan` with the real time limits: serves three feeds and two endpoints
# that never finish on loopback, points a temporary bundle's sources.json at them and scans into a
# temporary data folder. Expect the scan to take about 20 s: the silent endpoint fails after the
# request's 15 s without progress, the trickling one (a byte a second, so always progressing) ends
# as "Timed out after 20s", and the other sources' incidents arrive. On a terminal the progress
# line names the sources still running.
# Usage: scripts/demo-scan.sh [build-dir]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
korvane="$build/bin/korvane"
[ -x "$korvane" ] || { echo "no $korvane; build the korvane target first" >&2; exit 1; }

work="$(mktemp -d)"
server_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

cp -r "$build/bin/Korvane_KorvaneCore.bundle" "$work/"
export KORVANE_BUNDLE="$work/Korvane_KorvaneCore.bundle"
export XDG_DATA_HOME="$work/data"

python3 "$(dirname "$0")/loopback_feeds.py" > "$work/port" &
server_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
origin="http://127.0.0.1:$(cat "$work/port")"

cat > "$KORVANE_BUNDLE/Resources/config/sources.json" <<EOF
{
  "publisherAllowlist": [],
  "endpoints": {"epss": "$origin"},
  "sources": [
    {"id": "cert", "name": "Demo CERT", "type": "rss", "url": "$origin/cert.xml", "tier": "official", "official": true},
    {"id": "news", "name": "Demo News", "type": "rss", "url": "$origin/news.xml"},
    {"id": "blog", "name": "Demo Blog", "type": "rss", "url": "$origin/blog.xml"},
    {"id": "silent", "name": "Silent Feed", "type": "rss", "url": "$origin/silent.xml"},
    {"id": "trickle", "name": "Trickling Feed", "type": "rss", "url": "$origin/trickle.xml"}
  ]
}
EOF

echo "korvane scan against $origin (two sources never finish)…"
start=$(date +%s)
"$korvane" scan
echo "took $(($(date +%s) - start)) s"
