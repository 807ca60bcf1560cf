#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for the given number of seconds, each
# from its own seeds. Any crash, hang (10 s per input) or leak fails the run; the
# offending input is kept in <build>/fuzz/findings.
#
#     scripts/fuzz.sh <fuzz build folder> <seconds per target>
set -euo pipefail

build=$1
seconds=$2
fuzz_dir="$build/fuzz"
findings="$fuzz_dir/findings"
mkdir -p "$findings"

# Leaks in system libraries the fuzzers reach, each with its reason.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/.." && pwd)/fuzz/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

status=0
for fuzzer in "$fuzz_dir"/*_fuzzer; do
    name=$(basename "$fuzzer")
    corpus="$fuzz_dir/${name}_corpus"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    echo "-- $name for ${seconds} s"
    if ! "$fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
            -print_final_stats=1 -artifact_prefix="$findings/${name}-" \
            "$corpus" "$fuzz_dir/${name}_seeds"; then
        echo "FAILED: $name found an input that breaks it (see $findings)"
        status=1
    fi
done

exit $status
