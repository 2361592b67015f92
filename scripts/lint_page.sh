#!/usr/bin/env bash
# Checks the clock page's scripts and their tests with Prettier and ESLint; with --fix, formats
# them and applies ESLint's fixes instead. Needs the page tests' node modules (setup.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="$here/tests/page/node_modules/.bin"
cd "$here"
files=("html/**/*.js" "tools/screenshots/*.js" "tests/page/*.js" "tests/page/unit/**/*.js" "tests/page/browser/**/*.js")
prettier=("$bin/prettier" --config tests/page/.prettierrc.json --log-level warn)
eslint=("$bin/eslint" --config tests/page/eslint.config.js)
if [ "${1:-}" = "--fix" ]; then
    "${prettier[@]}" --write "${files[@]}"
    "${eslint[@]}" --fix html tools/screenshots tests/page
else
    "${prettier[@]}" --check "${files[@]}"
    "${eslint[@]}" html tools/screenshots tests/page
fi
