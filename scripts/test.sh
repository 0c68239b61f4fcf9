#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal
# build, once under AddressSanitizer with UndefinedBehaviorSanitizer, and the
# playback engine's, media graph's and sound tests (label tsan) once more
# under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)

configure_and_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

configure_and_build build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build/normal --output-on-failure -j "$jobs"

configure_and_build build/asan -DCMAKE_BUILD_TYPE=Debug \
  -DHALVERA_SANITIZE=address,undefined -DHALVERA_BUILD_BENCH=OFF
ctest --test-dir build/asan --output-on-failure -j "$jobs"

# Every test folder is configured, so that no program labelled tsan is
# left out; target tsan_tests builds those programs alone.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DHALVERA_SANITIZE=thread -DHALVERA_BUILD_BENCH=OFF -UHALVERA_TEST_FOLDERS
cmake --build build/tsan -j "$jobs" --target tsan_tests
ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L tsan

# Fuzzing, bounded: every committed seed and regression input, then about
# 60 s of libFuzzer per target under AddressSanitizer and UBSan.
bash fuzz/run.sh "${FUZZ_SECONDS:-60}"
