#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal
# build, once under AddressSanitizer with UndefinedBehaviorSanitizer, and the
# playback engine's, media graph's and sound tests once more under ThreadSanitizer.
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

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DHALVERA_SANITIZE=thread -DHALVERA_BUILD_BENCH=OFF -DHALVERA_TEST_FOLDERS="playback;mediagraph;audio;reliability"
cmake --build build/tsan -j "$jobs" --target playback_tests playback_stress_tests reliability_engine_tests \
  mediagraph_tests mediagraph_renderer_tests mediagraph_sink_tests audio_tests audio_loop_sound_tests audio_stalled_device_tests
ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L engine
ctest --test-dir build/tsan --output-on-failure -j "$jobs" -R '^(mediagraph|audio)\.'

# Fuzzing, bounded: every committed seed and regression input, then about
# 60 s of libFuzzer per target under AddressSanitizer and UBSan.
bash fuzz/run.sh "${FUZZ_SECONDS:-60}"
