#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer), replays every committed seed and regression
# input, then fuzzes each target for a bounded time from its seeds.
# usage: fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]
#   SECONDS_PER_TARGET  fuzzing time of each target (default 60; 0 only replays)
#   TARGET              container_fuzzer voice_fuzzer h264dec_fuzzer access_unit_fuzzer (default: all)
# FUZZ_BUILD_DIR chooses the build folder (default build/fuzz). A crash keeps
# its input under $FUZZ_BUILD_DIR/artifacts/ and makes the script fail; once
# mended, the input belongs in fuzz/regressions/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(container_fuzzer voice_fuzzer h264dec_fuzzer access_unit_fuzzer)
build=${FUZZ_BUILD_DIR:-build/fuzz}

declare -A max_len=([container_fuzzer]=32768 [voice_fuzzer]=512 [h264dec_fuzzer]=16384 [access_unit_fuzzer]=8192)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE=-O1 -DCMAKE_CXX_FLAGS_RELEASE=-O1 "${launcher[@]}" >/dev/null
cmake --build "$build" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

mkdir -p "$build/artifacts" "$build/logs"
status=0
for target in "${targets[@]}"; do
  seeds=fuzz/corpus/$target
  regressions=fuzz/regressions/$target
  inputs=("$seeds")
  [ -d "$regressions" ] && inputs+=("$regressions")
  log=$build/logs/$target.log

  # Every committed input, once.
  if ! "$build/$target" -runs=0 -close_fd_mask=3 "${inputs[@]}" >"$log.replay" 2>&1; then
    echo "FAIL: $target crashes on a committed input (see $log.replay)" >&2
    tail -n 40 "$log.replay" >&2
    status=1
    continue
  fi
  [ "$seconds" -gt 0 ] || { echo "$target: replayed $(ls "${inputs[@]}" | wc -l) inputs"; continue; }

  # Fuzzing from the seeds; what it finds grows a working corpus in the build folder.
  work=$build/corpus/$target
  mkdir -p "$work"
  if "$build/$target" "$work" "$seeds" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -max_len="${max_len[$target]}" -close_fd_mask=3 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target-" >"$log" 2>&1; then
    execs=$(sed -n "s/^stat::number_of_executed_units: *//p" "$log")
    coverage=$(grep -oE "cov: [0-9]+ ft: [0-9]+" "$log" | tail -n1)
    echo "$target: $execs runs, $coverage"
  else
    echo "FAIL: $target found a crash (log $log; inputs under $build/artifacts/)" >&2
    grep -E 'ERROR|SUMMARY|artifact' "$log" | head -n 20 >&2
    status=1
  fi
done
exit $status
