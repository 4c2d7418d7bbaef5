#!/usr/bin/env bash
# Builds the plug-in bundles, the sanitizer host and the engine's and the processor's tests with
# the address and undefined-behaviour sanitizers (gcc, every finding fatal) into build-asan/ at
# the top of the tree, then plays the bundles through tools/sanitize/Main.cpp's host:
#   1. every factory sound through the VST3, 48 kHz, 512-sample blocks, programs changed from
#      another thread mid-render, while two threads make, play and destroy further instances;
#   2. every factory sound through the VST3, 44.1 kHz, block sizes changing at random up to
#      4096, while LV2 instances of the other bundle are made, played and destroyed (the LV2
#      library loaded and unloaded) in the same process;
#   3. every factory sound through the LV2 at 96 kHz in odd block sizes, while the VST3 library
#      is loaded by itself, four instances made on four threads at the same moment, played and
#      the library unloaded again, round after round;
#   4. the rates 22050 .. 192000 Hz, each with the block plans 1-sample, odd, random, 4096 and
#      random up to 64, on a sample of sounds spread over the bank (with "Slow Breath"), while
#      instances of the VST3 are made and destroyed;
#   5. a host that calls exit() while its audio thread plays, for each sound of that sample;
#   6. engine_tests and core_tests.
# Not part of CI. Any sanitizer finding ends the step with its report and the script with an
# error. JOBS (default 4) sets the build's parallelism; STEPS (default "1 2 3 4 5 6") picks steps;
# SEGMENT_MS (default 400) sets how long each sound plays.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build-asan"
steps="${STEPS:-1 2 3 4 5 6}"
segment="${SEGMENT_MS:-400}"

"$root/scripts/setup"

# ORNIVA_SANITIZE instruments every target; these flags add to it.
flags="-fsanitize=float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer"
# The build runs programs of its own (the list compiler, the LV2 manifest helper): no leak
# reports from those.
export ASAN_OPTIONS=detect_leaks=0
# ccache, where installed, makes rebuilds after a small change quick.
launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
mkdir -p "$build"
CC=gcc CXX=g++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DORNIVA_SANITIZE=address,undefined > "$build/configure.log"
cmake --build "$build" --parallel "${JOBS:-4}" --target OrnivaX_VST3 OrnivaX_LV2 sanitizehost engine_tests core_tests

artefacts="$build/OrnivaX_artefacts/RelWithDebInfo"
vst3="$artefacts/VST3/ORNIVA X.vst3"
lv2="$artefacts/LV2/ORNIVA X.lv2"
host="$build/tools/sanitize/sanitizehost"
logs="$build/sanitize-logs"
mkdir -p "$logs"
# Temporary homes and files of the runs stay inside the build folder.
export TMPDIR="$build/tmp"
mkdir -p "$TMPDIR"

# Every finding stops the process with a report, written to the log named after the run. Leaks
# are not looked for in the host runs: the toolkit's LV2 host keeps its plug-in world until exit,
# and a run that ends in exit() leaves its instances behind on purpose.
sanitizers="halt_on_error=1:abort_on_error=1:print_summary=1:check_initialization_order=1:strict_init_order=1"
sanitizers+=":detect_stack_use_after_return=1:detect_leaks=0"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:print_summary=1"

failed=0
# "Slow Breath" (155) and sounds of every category, spread over the bank.
sample="155,0,57,114,171,228,285,342,399,456,513,570,627,683"
# play NAME ARGS...: one run of the host, its output in $logs/NAME.log and on the screen.
play() {
    local name="$1"
    shift
    local started=$SECONDS
    echo "== $name: sanitizehost $*"
    if ASAN_OPTIONS="$sanitizers:log_path=$logs/$name.asan" xvfb-run -a "$host" "$@" > "$logs/$name.log" 2>&1; then
        echo "   $(tail -n 1 "$logs/$name.log") [$((SECONDS - started)) s]"
    else
        echo "   FAILED [$((SECONDS - started)) s]: see $logs/$name.log and $logs/$name.asan.*"
        tail -n 30 "$logs/$name.log" "$logs/$name".asan.* 2>/dev/null || true
        failed=1
    fi
}

for step in $steps; do
    case "$step" in
    1) play bank-vst3-48k --render "$vst3" --rate 48000 --max-block 512 --blocks fixed:512 \
           --segment-ms "$segment" --churn "$vst3" --churn-threads 2 ;;
    2) play bank-vst3-44k-random --render "$vst3" --rate 44100 --max-block 4096 --blocks random \
           --segment-ms "$segment" --seed 2 --churn "$lv2" --churn-threads 2 ;;
    3) play bank-lv2-96k-odd --render "$lv2" --rate 96000 --max-block 4096 --blocks odd \
           --segment-ms "$segment" --seed 3 --raw-churn "$vst3" --raw-threads 4 ;;
    4)
        for rate in 22050 44100 48000 88200 96000 176400 192000; do
            for plan in "fixed:1 1" "odd 4096" "random 4096" "fixed:4096 4096" "random 64"; do
                read -r blocks max <<< "$plan"
                play "matrix-$rate-${blocks/:/}-$max" --render "$vst3" --rate "$rate" --max-block "$max" \
                    --blocks "$blocks" --programs "$sample" --segment-ms "$segment" --seed "$rate" \
                    --churn "$vst3" --churn-threads 1
            done
        done ;;
    5)
        # Each sound of the sample (analog, wavetable, FM, arpeggiated, ...) still playing when
        # the exit handlers run.
        for program in ${sample//,/ }; do
            play "exit-mid-render-$program" --render "$vst3" --rate 48000 --max-block 512 --blocks fixed:512 \
                --programs "$program,$program" --segment-ms 1000 --exit-mid-render
        done ;;
    6)
        for tests in engine_tests core_tests; do
            started=$SECONDS
            echo "== $tests"
            # Leaks count here: the tests end their processes the ordinary way.
            if ASAN_OPTIONS="$sanitizers:detect_leaks=1:log_path=$logs/$tests.asan" xvfb-run -a "$build/tests/$tests" \
                > "$logs/$tests.log" 2>&1; then
                echo "   $(grep -E '^\[  PASSED  \]' "$logs/$tests.log") [$((SECONDS - started)) s]"
            else
                echo "   FAILED [$((SECONDS - started)) s]: see $logs/$tests.log and $logs/$tests.asan.*"
                grep -E '^\[  FAILED  \]' "$logs/$tests.log" || true
                tail -n 30 "$logs/$tests".asan.* 2>/dev/null || true
                failed=1
            fi
        done ;;
    esac
done
exit "$failed"
