# Sourced by the Ardour checks: a temporary home folder, a JACK server with its dummy back end, and
# the VST3 bundle where Ardour finds it. Sets work, server and jack; cleans up when the script ends.
#   source "$here/ardour-host.sh"; install_vst3 "$bundle"

work="$(mktemp -d)"
server="ornivax-check-$$"
cleanup() { [ -n "${jack:-}" ] && kill "$jack" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export HOME="$work/home" JACK_DEFAULT_SERVER="$server"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.config/ardour7"

# A long client time-out: the machine may be loaded, and a plug-in's first block builds its tables.
jackd -n "$server" -t 20000 -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jack=$!
sleep 2

# The host finds the plug-in in its scanner's cache; the bundle must be older than the cache entry.
install_vst3() {
    cp -r "$1" "$HOME/.vst3/"
    find "$HOME/.vst3" -exec touch -d "10 minutes ago" {} +
    LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -q "$HOME/.vst3/$(basename "$1")"
    cat >"$HOME/.config/ardour7/config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Ardour><Config><Option name="plugin-path-vst3" value="$HOME/.vst3"/></Config></Ardour>
XML
}
