#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each for a bounded time, seeded from
# the test fixtures and, when present, the shared corpus of real documents. Fails on any crash,
# leak, timeout, memory blow-up or sanitizer report; the input that did it is kept under
# build-fuzz/artifacts/.
# Usage: scripts/fuzz.sh [seconds per target, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
build="${KORVANE_FUZZ_BUILD:-build-fuzz}"
corpus="${KORVANE_CORPUS_DIR:-../shared/corpus}"
fixtures=tests/fixtures
targets=(feed_parser text_clean date_parsing events_file settings rules cisa_kev nvd epss hibp
    ransomware_live bluesky cve_record pipeline)

echo "== fuzz: configure and build ($build)"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DKORVANE_FUZZ=ON -DKORVANE_APP=OFF \
    -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

# The instrumentation must reach every compile: sanitizers everywhere, coverage for the core,
# the libFuzzer driver for the targets.
python3 - "$build/compile_commands.json" <<'EOF'
import json, sys
missing = []
for entry in json.load(open(sys.argv[1])):
    command, source = entry.get("command", " ".join(entry.get("arguments", []))), entry["file"]
    wanted = ["-fsanitize=address,undefined"]
    if "/core/" in source:
        wanted.append("-fsanitize=fuzzer-no-link")
    elif "/fuzz/" in source:
        wanted.append("-fsanitize=fuzzer")
    else:
        continue
    missing += [f"{source}: {flag}" for flag in wanted if flag not in command.split()]
if missing:
    sys.exit("compiled without the fuzzing flags:\n  " + "\n  ".join(missing))
EOF
for target in "${targets[@]}"; do
    symbols=$(nm "$build/bin/fuzz_$target")
    for symbol in __asan_init __ubsan_handle_ LLVMFuzzerRunDriver; do
        if ! grep -q "$symbol" <<<"$symbols"; then
            echo "fuzz_$target lacks $symbol" >&2
            exit 1
        fi
    done
done

# seed <target> <file or folder>...: copies the files found into the target's scratch corpus.
seed() {
    local dir="$build/corpus/$1"
    shift
    mkdir -p "$dir"
    local path
    for path in "$@"; do
        [ -e "$path" ] || continue
        find "$path" -type f -print0 | while IFS= read -r -d '' file; do
            cp "$file" "$dir/seed-$(sha1sum <"$file" | cut -c1-16)"
        done
    done
}

# seed_texts <target>: one seed per line of standard input.
seed_texts() {
    local dir="$build/corpus/$1"
    mkdir -p "$dir"
    local line
    while IFS= read -r line; do
        printf '%s' "$line" >"$dir/seed-$(printf '%s' "$line" | sha1sum | cut -c1-16)"
    done
}

feeds=("$fixtures/feeds" "$corpus/news" "$corpus/gnews" "$corpus/mastodon" "$corpus/oddfeeds")
seed feed_parser "${feeds[@]}"
seed text_clean "${feeds[@]}"
# Every date text the documents hold.
{
    grep -rhoE '<(pubDate|published|updated|dc:date)>[^<]*<' "${feeds[@]}" 2>/dev/null |
        sed -E 's/^<[^>]*>//; s/<$//' || true
    grep -rhoE '"(dateAdded|published|lastModified|AddedDate|BreachDate|ModifiedDate|discovered|attackdate|createdAt|indexedAt)": ?"[^"]*"' \
        "$fixtures/sources" "$corpus" 2>/dev/null | sed -E 's/^"[^"]*": ?"//; s/"$//' || true
} | sort -u | awk 'NR <= 400' | seed_texts date_parsing
# Headlines of real feeds, each the title of one item (fields split at 0x1F).
grep -rhoE '<title>[^<]{8,}</title>' "${feeds[@]}" 2>/dev/null | sed -E 's/<\/?title>//g' |
    sort -u | awk 'NR <= 400' | seed_texts pipeline || true
seed rules Resources/config/rules.json "$fixtures/rules" "$fixtures/bench/rules.json"
seed cisa_kev "$fixtures/sources/kev" "$corpus/kev"
seed nvd "$fixtures/sources/nvd" "$corpus/nvd"
seed epss "$corpus/epss"
seed cve_record "$fixtures/ssvc" "$corpus/ssvc"
seed hibp "$fixtures/sources/hibp" "$corpus/hibp"
seed ransomware_live "$fixtures/sources/ransomware" "$corpus/ransomware"
seed bluesky "$fixtures/sources/bluesky" "$corpus/bluesky"
# The data folder's own files have no fixtures: one of each, in the form the program writes.
seed_texts settings <<'EOF'
{"alsoWatch":["DE","FR"],"appearance":"dark","criticalReminderMinutes":60,"disabledSourceIDs":["hibp"],"extraFeeds":["https://example.com/feed.xml"],"homeCountry":"NL","notifyHigh":true,"onboarded":true,"scanIntervalMinutes":15,"soundOnCritical":false,"startAtLogin":true}
EOF
seed_texts events_file <<'EOF'
{"events":[{"breakdown":{"caps":[],"confirmationMultiplier":1.0,"floors":["Known exploited"],"geoMultiplier":1.25,"lines":[{"label":"Exploited","points":30.0}],"severity":3,"subtotal":30.0,"total":37.5,"whyLine":"Exploited"},"confirmation":"confirmed","country":"NL","dismissed":true,"dismissedAt":"2026-03-01T09:00:00Z","firstSeen":"2026-03-01T08:15:00Z","headline":"Acme gateway flaw exploited","id":"vulns:CVE-2026-1001","lastReminderAt":"2026-03-01T08:30:00Z","lastUpdated":"2026-03-01T08:15:00Z","notified":true,"notifiedSeverity":3,"raisedAt":"2026-03-01T08:15:00Z","sources":[{"id":"cisa-kev:CVE-2026-1001","meta":{"cve":"CVE-2026-1001","kev":"1"},"published":"2026-03-01T00:00:00Z","sourceID":"cisa-kev","sourceName":"CISA KEV","summary":"A path traversal.","tier":"official","title":"CISA adds Acme Gateway CVE-2026-1001","url":"https://nvd.nist.gov/vuln/detail/CVE-2026-1001"}],"summary":"A path traversal.","url":"https://nvd.nist.gov/vuln/detail/CVE-2026-1001"}],"history":[],"raw":[{"id":"rss:1","meta":{},"published":"2026-03-01T07:00:00Z","sourceID":"rss","sourceName":"News","summary":"","tier":"press","title":"Outage","url":"https://example.com/1"}]}
EOF

failed=()
mkdir -p "$build/artifacts" "$build/logs"
for target in "${targets[@]}"; do
    log="$build/logs/$target.log"
    started=$SECONDS
    if UBSAN_OPTIONS=print_stacktrace=1 "$build/bin/fuzz_$target" -max_total_time="$seconds" \
        -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$target-" "$build/corpus/$target" >"$log" 2>&1 &&
        ! grep -qE 'ERROR: [A-Za-z]+Sanitizer|runtime error:' "$log"; then
        echo "fuzz_$target: ok, $(grep -oE '^stat::number_of_executed_units: [0-9]+' "$log" |
            grep -oE '[0-9]+') runs in $((SECONDS - started)) s"
    else
        echo "fuzz_$target: FAILED (log $log)" >&2
        grep -vE '^(#[0-9]|"|\s+NEW_FUNC)' "$log" | tail -n 60 >&2
        failed+=("$target")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing failed: ${failed[*]}" >&2
    exit 1
fi
echo "fuzzing passed"
