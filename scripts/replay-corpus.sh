#!/usr/bin/env bash
# Replays the shared corpus of real documents (../shared/corpus/ beside the repository, or $CORPUS)
# through the real sources on loopback, with `korvane scan`, and writes the report of the resulting
# incidents: counts per severity, every Critical and High with its why-line, a sample of Medium and
# Low. How documents are served and how their dates are moved: scripts/replay_corpus.py.
# Usage: scripts/replay-corpus.sh [build-dir] [report-file]   (defaults: build, docs/replay-report.md)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
report="${2:-$repo/docs/replay-report.md}"
corpus="${CORPUS:-$repo/../shared/corpus}"
korvane="$build/bin/korvane"
bundle="$build/bin/Korvane_KorvaneCore.bundle"
[ -x "$korvane" ] || { echo "no $korvane; build the korvane target first" >&2; exit 1; }
[ -d "$bundle" ] || { echo "no resource bundle at $bundle" >&2; exit 1; }
[ -d "$corpus" ] || { echo "no corpus at $corpus (set CORPUS)" >&2; exit 1; }
exec python3 "$repo/scripts/replay_corpus.py" --korvane "$korvane" --bundle "$bundle" \
    --corpus "$(cd "$corpus" && pwd)" --report "$report" --home AU --also-home NL
