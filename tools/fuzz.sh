#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs them one after the
# other, each for the given number of seconds (default 60). A target's corpus grows in
# build-fuzz/corpus/<target> across runs; the seeds in tests/fuzz/seeds start it.
# Prints per target the executions, the coverage and any crash, whose input is kept in
# build-fuzz/artifacts/<target>/. Exits 1 when a target crashed.
#
# Usage: tools/fuzz.sh [seconds] [target...]   targets: serial calibration_reply
#                                               status_reply sim_stream shell_replies
#                                               setup_file scpi_lines
#                                               (default: all)
# The machine is shared: run long sessions as `nice -n 19 tools/fuzz.sh 600`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
seconds=${1:-60}
shift $(($# > 0 ? 1 : 0))
targets=("$@")
if ((${#targets[@]} == 0)); then
    targets=(serial calibration_reply status_reply sim_stream shell_replies setup_file scpi_lines)
fi

"$root/tools/install-deps.sh"
# clang and its fuzzer runtime are needed here only.
if ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed" ||
    ! command -v clang++ >/dev/null; then
    sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
        clang libclang-rt-14-dev
fi

cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVA_WERROR=ON -DZORVA_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

# Every sanitizer report ends the run, and leaks count.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

crashed=0
summary=()
for target in "${targets[@]}"; do
    corpus=$build/corpus/$target
    artifacts=$build/artifacts/$target
    log=$build/logs/$target.log
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
    echo "== $target: ${seconds} s (log: $log)"
    status=0
    "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=25 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$corpus" "$root/tests/fuzz/seeds/$target" >"$log" 2>&1 || status=$?

    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    last=$(grep -E '(INITED|NEW|REDUCE|pulse|DONE) +cov: ' "$log" | tail -1 || true)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    features=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    units=$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")
    if ((status == 0)); then
        result=none
    else
        crashed=1
        input=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
        reason=$(grep -m1 -E 'property broken|ERROR: |runtime error' "$log" || echo "exit status $status")
        result="CRASH ${input:-(no input kept)}: $reason"
    fi
    summary+=("$(printf '%-18s runs %-10s coverage %-6s features %-7s corpus %-6s crash: %s' \
        "$target" "${runs:-?}" "${cov:-?}" "${features:-?}" "${units:-?}" "$result")")
    echo "${summary[-1]}"
done

echo
echo "== summary (${seconds} s per target)"
printf '%s\n' "${summary[@]}"
exit "$crashed"
