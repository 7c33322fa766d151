#!/usr/bin/env bash
# Saves PNGs of the tray icon's states (and of the views) into OUTDIR for review, drawn on the
# offscreen platform: no display needed.
# Usage: scripts/screenshot.sh OUTDIR [BUILD_DIR]
set -euo pipefail
if [ $# -lt 1 ]; then
    echo "usage: $0 OUTDIR [BUILD_DIR]" >&2
    exit 2
fi
out="$1"
build="${2:-build}"
if [ ! -x "$build/bin/korvane_screenshots" ]; then
    cmake --build "$build" --target korvane_screenshots
fi
QT_QPA_PLATFORM=offscreen QT_QPA_FONTDIR="${QT_QPA_FONTDIR:-/usr/share/fonts/truetype/dejavu}" \
    "$build/bin/korvane_screenshots" "$out"
ls "$out"
