#!/usr/bin/env bash
# Checks the Debian package that `make package` built: its control fields and contents, then, from
# a copy unpacked into a temporary root (no installation, no KORVANE_BUNDLE), that the command line
# finds the resource bundle beside itself under share/korvane/ and that the tray program starts,
# builds its model from that bundle and completes a scan on the offscreen platform.
# Usage: scripts/check-package.sh [BUILD_DIR]   (default build; exit 77 when it holds no .deb)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
dir="${1:-$here/../build}"
debs=("$dir"/korvanedock_*.deb)
if [ ! -f "${debs[0]}" ]; then
    echo "package: no korvanedock_*.deb in $dir (make package); skipped"
    exit 77
fi
deb="${debs[-1]}"
work="$(mktemp -d)"
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package: FAIL: $*"; exit 1; }
echo "package: $deb"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = korvanedock ] || fail "package name $(field Package)"
projectVersion="$(sed -n 's/^project(KorvaneDock VERSION \([0-9.]*\).*/\1/p' "$here/../CMakeLists.txt")"
[ "$(field Version)" = "$projectVersion" ] || fail "version $(field Version), not $projectVersion"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
[ -n "$(field Description)" ] || fail "no description"
depends="$(field Depends)"
for dependency in libqt6widgets6 libqt6dbus6 libqt6network6 libcurl4 libexpat1 libsimdjson libicu \
    libcanberra0 qt6-qpa-plugins ca-certificates; do
    grep -q "$dependency" <<<"$depends" || fail "Depends lacks $dependency: $depends"
done

# Contents: both programs, the desktop entry, the icon, the shell completions and every resource
# file.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
bundle=/usr/share/korvane/Korvane_KorvaneCore.bundle/Resources
expected=(/usr/bin/korvane /usr/bin/korvanedock /usr/share/applications/korvanedock.desktop
    /usr/share/icons/hicolor/scalable/apps/korvanedock.svg
    /usr/share/bash-completion/completions/korvane /usr/share/zsh/vendor-completions/_korvane
    /usr/share/korvanedock/translations/korvanedock_en.qm)
while IFS= read -r file; do
    expected+=("$bundle/${file#"$here/../Resources/"}")
done < <(find "$here/../Resources/config" "$here/../Resources/entities" -name '*.json' | sort)
for file in "${expected[@]}"; do
    grep -qxF "$file" "$work/contents" || fail "missing $file"
done
echo "package: ${#expected[@]} files in place ($(grep -c "^$bundle/" "$work/contents") in the bundle)"

root="$work/root"
dpkg-deb -x "$deb" "$root"
unset KORVANE_BUNDLE
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" HOME="$work/home"
mkdir -p "$HOME"

# The command line finds the bundle through <exe dir>/../share/korvane/, not a build tree's copy.
resources="$("$root/usr/bin/korvane" resources)" || fail "korvane resources: $resources"
found="$(sed -n 's/^Bundle: //p' <<<"$resources")"
[ "$(realpath "$found")" = "$(realpath "$root/usr/share/korvane/Korvane_KorvaneCore.bundle")" ] \
    || fail "korvane resources used $found"
echo "package: korvane resources: $(tr '\n' ' ' <<<"$resources")"

# The shell completions as installed: the bash one loads and offers the commands.
offered="$(bash -c 'source "$1"; COMP_WORDS=(korvane fe); COMP_CWORD=1; _korvane; echo "${COMPREPLY[*]}"' \
    _ "$root/usr/share/bash-completion/completions/korvane")" || fail "the bash completion does not load"
[ "$offered" = feeds ] || fail "the bash completion offered '$offered' for 'korvane fe'"
grep -q '^#compdef korvane' "$root/usr/share/zsh/vendor-completions/_korvane" \
    || fail "the zsh completion lacks #compdef"
echo "package: bash and zsh completion in place"

# The tray program: its version, then a start on the offscreen platform with every source switched
# off, which must load the bundle, scan and save the events file.
export QT_QPA_PLATFORM=offscreen
version="$("$root/usr/bin/korvanedock" --version)" || fail "korvanedock --version"
grep -qF "$projectVersion" <<<"$version" || fail "korvanedock --version printed $version"
"$root/usr/bin/korvane" settings onboarded true >/dev/null
"$root/usr/bin/korvane" settings disabledSourceIDs \
    "$("$root/usr/bin/korvane" sources | awk 'NR > 1 {print $1}' | paste -sd,)" >/dev/null
"$root/usr/bin/korvanedock" >"$work/app.log" 2>&1 &
app=$!
for _ in $(seq 300); do
    [ -s "$XDG_DATA_HOME/Korvane/events.json" ] && break
    kill -0 "$app" 2>/dev/null || { cat "$work/app.log"; fail "korvanedock ended early"; }
    sleep 0.1
done
[ -s "$XDG_DATA_HOME/Korvane/events.json" ] || { cat "$work/app.log"; fail "korvanedock did not scan"; }
kill "$app"
wait "$app" 2>/dev/null || true
app=""
echo "package: $version started offscreen from the unpacked package, scanned and saved"
echo "package: PASS"
