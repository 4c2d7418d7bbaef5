#!/usr/bin/env bash
# Tries the built VST3 in Ardour 7 as a user would, headless (ardour7-lua on a JACK server with its
# dummy back end): a MIDI track with the plug-in, a factory sound chosen from the host's preset
# menu ("Glory Pad", cutoff 3294.5 Hz), CUTOFF turned down to about 91.5 Hz, the session saved,
# closed and reopened; then the same without the tweak. Prints, for each session, the cutoff in
# the plug-in state the host saved before and after reopening, and what the host shows.
# Everything happens in a temporary home folder. Not part of CI.
#   tools/hosts/ardour-session-check.sh [path/to/ORNIVA X.vst3]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bundle="${1:-$root/build/OrnivaX_artefacts/RelWithDebInfo/VST3/ORNIVA X.vst3}"
[ -d "$bundle" ] || { echo "no bundle at $bundle (build first)"; exit 1; }
"$here/setup.sh"

source "$here/ardour-host.sh"
install_vst3 "$bundle"

# The plug-in's cutoff inside the chunk of a saved session (the host keeps the plug-in state as
# base64; the state is the toolkit's binary wrapper around our XML).
chunk_cutoff() {
    python3 - "$1" <<'PY'
import base64, re, sys
text = open(sys.argv[1]).read()
chunk = base64.b64decode(re.search(r"<chunk>([^<]*)</chunk>", text).group(1).strip())
print(re.search(rb'<PARAMS[^>]* cutoff="([^"]*)"', chunk).group(1).decode())
PY
}

run() { timeout 300 ardour7-lua "$@" 2>&1 | grep -E "^(created|tweaked|reopened):|Error" || true; }

check() {
    local label="$1" cutoff="$2" session="$work/$1"
    echo "== $label"
    run "$here/session-create.lua" "$session" "$label" "Glory Pad" "$cutoff"
    echo "saved: cutoff in the plug-in state $(chunk_cutoff "$session/$label.ardour")"
    run "$here/session-reopen.lua" "$session" "$label"
    echo "after reopening: cutoff in the plug-in state $(chunk_cutoff "$session/reopened.ardour")"
}

# 0.3 is the host's value for about 91.5 Hz on the cutoff's range.
check tweaked 0.3
check preset-only ""
