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

work="$(mktemp -d)"
server="ornivax-check-$$"
cleanup() { [ -n "${jack:-}" ] && kill "$jack" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export HOME="$work/home" JACK_DEFAULT_SERVER="$server"
mkdir -p "$HOME/.vst3" "$HOME/.config/ardour7"

# A long client time-out: the machine may be loaded, and a plug-in's first block builds its tables.
jackd -n "$server" -t 20000 -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jack=$!
sleep 2

# The host finds the plug-in in its scanner's cache; the bundle must be older than the cache entry.
cp -r "$bundle" "$HOME/.vst3/"
find "$HOME/.vst3" -exec touch -d "10 minutes ago" {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -q "$HOME/.vst3/$(basename "$bundle")"
cat >"$HOME/.config/ardour7/config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Ardour><Config><Option name="plugin-path-vst3" value="$HOME/.vst3"/></Config></Ardour>
XML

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
