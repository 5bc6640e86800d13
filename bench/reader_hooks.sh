#!/usr/bin/env bash
# What the focus reader adds to posted and sent messages, window events, a dialog's
# making and the player's position update: reader_hooks_bench with the reader on and
# off, in turns in one session, three rounds each. Run: bench/reader_hooks.sh (after
# scripts/build.sh reader_hooks_bench).
source "$(dirname "$0")/session.sh"
start_bench_session
echo "load before: $(uptime)"
for round in 1 2 3; do
  for reader in on off; do
    echo "round $round, reader $reader"
    QUORVELLINE_FOCUS_READER=$reader wine "$build/bench/reader_hooks_bench.exe.so" 2>&1 | grep -E '^[A-Z][A-Za-z]+/'
  done
done
echo "load after: $(uptime)"
