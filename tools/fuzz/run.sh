#!/usr/bin/env bash
# Runs each fuzz target for SECONDS (default 900) over its committed corpus plus a scratch corpus,
# then merges the two into a small set of inputs that still reaches all the coverage they reach
# together, and makes that tools/fuzz/corpus/<target>; regression-* inputs (shapes that once crashed
# or hung a reader) are kept whatever their size. A merge that fails leaves the committed corpus as it
# was, and the script then ends in failure once every target has had its turn.
# Findings (crashes, hangs, leaks) land in build-fuzz/findings/<target>/. Run build.sh first.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${SECONDS_PER_TARGET:-900}"
targets=("${@:-state sound controller}")
failed=()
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
    # A plain merge keeps almost every input, since most features are hit counts that each new input
    # raises a little; the set-cover merge keeps about half as many for the same coverage.
    merged="$root/build-fuzz/merged/$target"
    merge_log="$root/build-fuzz/$target-merge.log"
    rm -rf "$merged" && mkdir -p "$merged"
    # libFuzzer skips an input that crashes during a merge and still reports success, so a target that
    # dies on every input "succeeds" with nothing kept: an empty result is a failure too.
    if ! xvfb-run -a "$root/build-fuzz/tools/fuzz/fuzz_$target" -set_cover_merge=1 -max_len=1024 \
            "$merged" "$corpus" "$work" > "$merge_log" 2>&1 \
        || [ -z "$(ls -A "$merged")" ]; then
        echo "run.sh: the merge for $target failed (see $merge_log); tools/fuzz/corpus/$target is left as it was" >&2
        failed+=("$target")
        continue
    fi
    cp "$corpus"/regression-* "$merged"/ 2>/dev/null || true
    rm -rf "$corpus" && mv "$merged" "$corpus"
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "run.sh: the merge failed for: ${failed[*]}" >&2
    exit 1
fi
