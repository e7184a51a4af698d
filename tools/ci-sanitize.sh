#!/usr/bin/env bash
# Checked runs for CI, after ./test.sh. One clang build (build-checked/) with AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer coverage: its unit tests run under the sanitizers,
# then each fuzz harness runs on its seeds for FUZZ_SECONDS (60) seconds. One build for both
# keeps CI within its time; -O1 with line tables keeps stack traces readable and compiles fast.
# Extra ctest arguments for the sanitized run may be given in SANITIZE_CTEST_ARGS.
#   tools/ci-sanitize.sh [build|run]   build only, or run an existing build; both by default
set -euo pipefail
cd "$(dirname "$0")/.."
phase=${1:-all}
fuzz_seconds=${FUZZ_SECONDS:-60}
jobs=$(nproc)
started=$(date +%s)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

# Qt keeps some objects until the process ends; leak reports of those would drown real faults.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

if [ "$phase" != run ]; then
  echo "== checked build (build-checked/): clang, ASan, UBSan, libFuzzer"
  cmake -S . -B build-checked -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERROVANE_FUZZ=ON -DFERROVANE_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
    "${launcher[@]}" >/dev/null
  cmake --build build-checked --parallel "$jobs"
  echo "== checked build took $(( $(date +%s) - started )) s"
fi
[ "$phase" = build ] && exit 0

# Most unit tests wait on processes, sockets and timers more than they compute: one more
# than the cores keeps both busy.
(cd build-checked && ctest --output-on-failure --parallel "$((jobs + 1))" ${SANITIZE_CTEST_ARGS:-})
echo "== sanitized unit tests and build took $(( $(date +%s) - started )) s"

echo "== fuzz harnesses, ${fuzz_seconds} s each"
mkdir -p build-checked/corpus build-checked/crashes
failed=0
run_harness() {
  local name=$1
  local corpus=build-checked/corpus/$name
  mkdir -p "$corpus"
  # Formats and expressions grow texts: their harnesses get the script's words and a bound
  # on single allocations far below what a bounded job asks for, so growth is a finding.
  local extra=()
  case $name in
    fr3_layout | expression) extra=(-dict=tests/fuzz/dicts/fr3_layout.dict -malloc_limit_mb=300) ;;
  esac
  # New inputs go to the scratch corpus; the seeds in the repository stay as they are.
  if ! build-checked/tests/fuzz/fuzz_"$name" -max_total_time="$fuzz_seconds" -timeout=25 \
      -rss_limit_mb=2560 "${extra[@]}" -print_final_stats=1 \
      -artifact_prefix=build-checked/crashes/"$name"- \
      "$corpus" tests/fuzz/seeds/"$name" >build-checked/"$name".log 2>&1; then
    echo "fuzz_$name FAILED:"; tail -n 60 build-checked/"$name".log
    return 1
  fi
  echo "fuzz_$name: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' build-checked/"$name".log)"
}
# Two at a time: one per core of the CI machine.
harnesses=(fr3_layout expression request_binding form_text ini_file update_package gateway_head)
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
