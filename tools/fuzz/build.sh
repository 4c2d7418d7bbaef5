#!/usr/bin/env bash
# Builds the fuzz targets (fuzz_state, fuzz_sound, fuzz_controller) with clang's libFuzzer, the
# address sanitizer and the undefined-behaviour sanitizer, into build-fuzz/ at the top of the tree.
# Not part of CI: run it by hand, then tools/fuzz/run.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/scripts/setup"
for p in clang-14 libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ -n "${missing[*]:-}" ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

flags="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-sanitize-recover=undefined -g -O1"
# The factory list compiler runs during the build; a leak report at its exit is no finding here.
export ASAN_OPTIONS=detect_leaks=0
cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DORNIVA_BUILD_TESTS=OFF -DORNIVA_FUZZ=ON
cmake --build "$root/build-fuzz" --parallel "${JOBS:-6}" --target fuzz_state fuzz_sound fuzz_controller
