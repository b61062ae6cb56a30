#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the engine's fuzz target: run_fuzzer.sh FUZZER FIXTURE_DIR WORK_DIR SECONDS
# Seeds are one small clip of every container (make_seeds.sh) and the small
# damaged test fixtures; what the fuzzer finds stays in WORK_DIR/corpus for
# the next run. QDV_FUZZ_JOBS > 1 runs that many fuzzing processes;
# QDV_FUZZ_FLAGS adds libFuzzer flags (for a long run, e.g. -ignore_crashes=1
# to collect every finding). Exits non-zero on any
# report (crash, sanitizer report, leak, timeout, out of memory).
set -eu
fuzzer="$1" fixtures="$2" work="$3" seconds="$4"
jobs="${QDV_FUZZ_JOBS:-1}"
seed_bytes=262144 # the longest input tried
seed_fixtures=32768 # damaged fixtures up to this size join the seeds

mkdir -p "$work/seeds" "$work/corpus" "$work/artifacts" "$work/tmp"
sh "$(dirname "$0")/make_seeds.sh" "$work/seeds"
for f in "$fixtures"/bad_* "$fixtures"/damaged_*; do
    [ -f "$f" ] && [ "$(wc -c < "$f")" -le "$seed_fixtures" ] || continue
    cp "$f" "$work/seeds/$(basename "$f")"
done

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TMPDIR="$work/tmp"
fork=""
[ "$jobs" -gt 1 ] && fork="-fork=$jobs"
status=0
# shellcheck disable=SC2086 # the flags are words
"$fuzzer" $fork ${QDV_FUZZ_FLAGS:-} -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -max_len="$seed_bytes" -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
    "$work/corpus" "$work/seeds" || status=$?
rm -f "$work"/tmp/qdv-fuzz-*
# slow-unit-* files only name inputs that took long on a busy machine.
reports="$(ls -A "$work/artifacts" | grep -v '^slow-unit-' || true)"
if [ "$status" -ne 0 ] || [ -n "$reports" ]; then
    echo "fuzz: reports in $work/artifacts" >&2
    exit 1
fi
