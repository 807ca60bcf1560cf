#!/usr/bin/env bash
# Builds Halcyra and runs every test: the fuzzers (60 s each, AddressSanitizer and
# UndefinedBehaviorSanitizer), the thread-safety stress test under ThreadSanitizer,
# then the whole GoogleTest suite through CTest, with the GUI tests on a virtual X
# display. Exits non-zero when anything fails.
set -euo pipefail

cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${HALCYRA_FUZZ_SECONDS:-60}

bash scripts/setup.sh

echo "== Release build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"

echo "== ThreadSanitizer build"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALCYRA_TSAN=ON -DHALCYRA_BUILD_BENCHMARKS=OFF
cmake --build build-tsan -j "$jobs" --target halcyra_tests

echo "== Fuzzer build"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHALCYRA_BUILD_FUZZERS=ON -DHALCYRA_BUILD_TESTS=OFF -DHALCYRA_BUILD_BENCHMARKS=OFF
cmake --build build-fuzz -j "$jobs" --target room_bank_fuzzer state_fuzzer audio_file_fuzzer

echo "== Fuzzing for ${fuzz_seconds} s per target"
bash scripts/fuzz.sh build-fuzz "$fuzz_seconds"

echo "== Stress test under ThreadSanitizer"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ./build-tsan/tests/halcyra_tests --gtest_filter='*Stress*'

echo "== Test suite"
cd build
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$jobs"
