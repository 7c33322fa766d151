#!/usr/bin/env bash
# Starts KorvaneDock from a build folder: the tray app when a display is available, else the CLI.
set -euo pipefail
build="${1:-build}"
bin="$build/bin"
if [ -x "$bin/korvanedock" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    exec "$bin/korvanedock"
fi
# The headless monitor, where the command line has it; else what the resources hold.
if "$bin/korvane" --help | grep -qE '^ +watch( |$)'; then
    exec "$bin/korvane" watch
fi
exec "$bin/korvane" resources
