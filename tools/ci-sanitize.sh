#!/usr/bin/env bash
# Checked runs for CI, after ./test.sh: the unit tests built once more with AddressSanitizer
# and UndefinedBehaviorSanitizer (build-asan/, gcc) and run, then the libFuzzer harnesses built
# with clang (build-fuzz/) and each run on its seeds for FUZZ_SECONDS (60) seconds.
# Extra ctest arguments for the sanitized run may be given in SANITIZE_CTEST_ARGS.
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz_seconds=${FUZZ_SECONDS:-60}
jobs=$(nproc)
started=$(date +%s)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

# Qt keeps some objects until the process ends; leak reports of those would drown real faults.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

echo "== sanitized unit tests (build-asan/)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERROVANE_SANITIZE=ON \
  "${launcher[@]}" >/dev/null
cmake --build build-asan --parallel "$jobs"
(cd build-asan && ctest --output-on-failure --parallel "$jobs" ${SANITIZE_CTEST_ARGS:-})
echo "== sanitized unit tests took $(( $(date +%s) - started )) s"

echo "== fuzz harnesses (build-fuzz/), ${fuzz_seconds} s each"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERROVANE_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build build-fuzz --parallel "$jobs" --target fuzz_harnesses
mkdir -p build-fuzz/corpus build-fuzz/crashes
failed=0
run_harness() {
  local name=$1
  local corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  # New inputs go to the scratch corpus; the seeds in the repository stay as they are.
  if ! build-fuzz/tests/fuzz/fuzz_"$name" -max_total_time="$fuzz_seconds" -timeout=25 \
      -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix=build-fuzz/crashes/"$name"- \
      "$corpus" tests/fuzz/seeds/"$name" >build-fuzz/"$name".log 2>&1; then
    echo "fuzz_$name FAILED:"; tail -n 60 build-fuzz/"$name".log
    return 1
  fi
  echo "fuzz_$name: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' build-fuzz/"$name".log)"
}
# Two at a time: one per core of the CI machine.
harnesses=(fr3_layout expression request_binding form_text ini_file update_package)
for ((i = 0; i < ${#harnesses[@]}; i += 2)); do
  pids=()
  for name in "${harnesses[@]:i:2}"; do
    run_harness "$name" & pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
  done
done
echo "== checked runs took $(( $(date +%s) - started )) s"
exit "$failed"
