#!/usr/bin/env bash
# Runs each fuzz target for SECONDS (default 900) over its committed corpus plus a scratch corpus,
# then merges what found new coverage back into tools/fuzz/corpus/<target>, keeping it minimal; regression-*
# inputs (shapes that once crashed or hung a reader) are kept whatever their size.
# Findings (crashes, hangs, leaks) land in build-fuzz/findings/<target>/. Run build.sh first.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${SECONDS_PER_TARGET:-900}"
targets=("${@:-state sound controller}")
for target in ${targets[@]}; do
    corpus="$root/tools/fuzz/corpus/$target"
    work="$root/build-fuzz/work/$target"
    findings="$root/build-fuzz/findings/$target"
    mkdir -p "$corpus" "$work" "$findings"
    # A document that takes longer than a second is a hang: the readers are linear in their input.
    xvfb-run -a "$root/build-fuzz/tools/fuzz/fuzz_$target" "$work" "$corpus" \
        -dict="$root/tools/fuzz/xml.dict" -max_len=65536 -timeout=1 -rss_limit_mb=4096 \
        -max_total_time="$seconds" -artifact_prefix="$findings/" -print_final_stats=1 \
        2>&1 | tee "$root/build-fuzz/$target.log" | grep -E "^#[0-9]+.*(pulse|DONE)|stat::|ERROR|SUMMARY" || true
    # Keep only the inputs that add coverage, none over a kilobyte, so the committed corpus stays small.
    merged="$root/build-fuzz/merged/$target"
    rm -rf "$merged" && mkdir -p "$merged"
    xvfb-run -a "$root/build-fuzz/tools/fuzz/fuzz_$target" -merge=1 -max_len=1024 "$merged" "$corpus" "$work" \
        > /dev/null 2>&1 || true
    cp "$corpus"/regression-* "$merged"/ 2>/dev/null || true
    rm -rf "$corpus" && mv "$merged" "$corpus"
done
