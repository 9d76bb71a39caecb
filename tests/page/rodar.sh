#!/bin/sh
# Runs a folder of page tests (default: all of them) with node's test runner; installs
# playwright-core from the lock file first when it is missing.
set -e
cd "$(dirname "$0")"
if [ ! -d node_modules/playwright-core ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
cd "${1:-.}"
# dash ends the script on a shift with no argument left, whatever follows it.
if [ $# -gt 0 ]; then shift; fi
exec node --test --test-concurrency=2 "$@"
