#!/usr/bin/env bash
# Extracts every user-visible string of the tray app (tr(), QCoreApplication::translate and
# QT_TRANSLATE_NOOP) into the English catalogue app/translations/korvanedock_en.ts, which
# translators copy to start a language. Needs Qt's lupdate (Debian package qt6-l10n-tools).
# Usage: scripts/extract-messages.sh
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=""
for candidate in lupdate6 /usr/lib/qt6/bin/lupdate lupdate; do
    if command -v "$candidate" >/dev/null 2>&1; then
        lupdate="$candidate"
        break
    fi
done
if [ -z "$lupdate" ]; then
    echo "lupdate not found: install qt6-l10n-tools" >&2
    exit 1
fi
mkdir -p app/translations
"$lupdate" -silent -locations relative -no-obsolete -source-language en -target-language en \
    -I app -I core app/views app/shell -ts app/translations/korvanedock_en.ts
echo "app/translations/korvanedock_en.ts: $(grep -c '<message' app/translations/korvanedock_en.ts) messages"
