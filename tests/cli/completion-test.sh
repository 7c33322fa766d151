#!/usr/bin/env bash
# Loads the bash completion korvane generates and completes a few command lines with it.
# Usage: completion-test.sh KORVANE
set -euo pipefail
korvane="$1"
fail() { echo "completion: FAIL: $*"; exit 1; }

bash -n <("$korvane" completion bash) || fail "the bash script does not parse"
source <("$korvane" completion bash)
complete -p korvane >/dev/null || fail "no completion registered for korvane"

# complete WORD... : the words offered for the last word of "korvane WORD..."
offered() {
    COMP_WORDS=(korvane "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _korvane
    echo "${COMPREPLY[*]}"
}
expect() {
    local got
    got="$(offered "${@:2}")"
    [ "$got" = "$1" ] || fail "korvane ${*:2}: offered '$got', expected '$1'"
}
expect "history help" h
expect "list" feeds l
expect "--all" list --a
expect "--critical" dismiss 3 --c
expect "add" feeds a
[ -z "$(offered co)" ] || fail "the hidden completion command was offered"
zsh="$("$korvane" completion zsh)"
grep -q '^#compdef korvane' <<<"$zsh" || fail "the zsh script lacks #compdef"
grep -q "'feeds:" <<<"$zsh" || fail "the zsh script lacks the feeds command"
echo "completion: PASS"
