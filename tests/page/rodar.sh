#!/bin/sh
# Runs the page tests; installs playwright-core from the lock file first when it is missing.
set -e
cd "$(dirname "$0")"
if [ ! -d node_modules/playwright-core ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
exec node --test --test-concurrency=2 "$@"
