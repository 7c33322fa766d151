#!/usr/bin/env bash
# Starts KorvaneDock from a build folder: the tray app when a display is available, else the
# headless monitor of the command line.
set -euo pipefail
build="${1:-build}"
bin="$build/bin"
if [ -x "$bin/korvanedock" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    exec "$bin/korvanedock"
fi
exec "$bin/korvane" watch
