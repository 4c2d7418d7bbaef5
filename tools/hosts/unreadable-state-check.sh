#!/usr/bin/env bash
# Tries, in real hosts, what happens to a saved plug-in state the plug-in cannot read (here: a sound
# name holding "&#1;", a character XML 1.0 cannot carry, as an earlier build could write). Such a
# state may be the only copy of the user's sounds, so the host must get it back byte for byte on
# every save until the user changes something, and a readable state again after that.
#   Ardour 7 (VST3, headless through ardour7-lua on a JACK server with its dummy back end): a session
#   with "Glory Pad" is saved; the name in its chunk is damaged; the session is reopened and saved
#   twice under other names, then reopened with CUTOFF turned down and saved once more. A readable
#   session goes through the same reopen and save, to show that it comes back as it was.
#   jalv (LV2, its GTK window on a virtual X display, driven with xdotool): the same with the state
#   folder jalv saves and loads ("File > Save", "-l"), the change being a CUTOFF value given on the
#   command line, which jalv sets once the state is loaded.
# Prints, at each step, the size of what the host kept and whether it is the damaged state as it
# was put in or a document the plug-in reads. Everything happens in a temporary home folder. Not
# part of CI.
#   tools/hosts/unreadable-state-check.sh [path/to/ORNIVA X.vst3 [path/to/ORNIVA X.lv2]]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

# Run again by this script under a virtual X display: starts jalv with the given arguments, saves
# its state into the given folder through the File menu's shortcut, and quits.
if [ "${1:-}" = "--jalv-save" ]; then
    folder="$2"
    shift 2
    # The file chooser keeps its settings through dconf, which has no session bus here.
    export GSETTINGS_BACKEND=memory
    # Its generic window, not the plug-in's own: the plug-in's editor covers jalv's menu bar and
    # takes the keys.
    jalv.gtk3 -g --jack-name "ornivax-check-$$" "$@" >"$folder.log" 2>&1 &
    jalv=$!
    window=""
    for _ in $(seq 60); do
        window="$(xdotool search --onlyvisible --name '^ORNIVA X' | head -1)" && [ -n "$window" ] && break
        sleep 0.5
    done
    # Saved only after the state is loaded and a few blocks have played, as a user would.
    sleep 3
    xdotool windowfocus --sync "$window" key ctrl+s
    # With no window manager, the keys go where they are sent: to the dialog once it is there.
    dialog=""
    for _ in $(seq 20); do
        dialog="$(xdotool search --onlyvisible --name '^Save State$' | head -1)" && [ -n "$dialog" ] && break
        sleep 0.5
    done
    sleep 0.5
    xdotool windowfocus --sync "$dialog" type --delay 10 "$folder"
    # The chooser offers completions while the name is typed; Return is for the dialog once it has
    # settled.
    sleep 1
    xdotool key Return
    for _ in $(seq 40); do
        [ -s "$folder/state.ttl" ] && break
        sleep 0.5
    done
    sleep 1
    # jalv does not quit on a signal while a dialog of its own is open, so a save that went wrong
    # would leave it running.
    kill "$jalv" 2>/dev/null || true
    for _ in $(seq 10); do
        kill -0 "$jalv" 2>/dev/null || break
        sleep 0.5
    done
    kill -9 "$jalv" 2>/dev/null || true
    exit 0
fi

root="$(cd "$here/../.." && pwd)"
artefacts="$root/build/OrnivaX_artefacts/RelWithDebInfo"
vst3="${1:-$artefacts/VST3/ORNIVA X.vst3}"
lv2="${2:-$artefacts/LV2/ORNIVA X.lv2}"
[ -d "$vst3" ] || { echo "no bundle at $vst3 (build first)"; exit 1; }
"$here/setup.sh"

source "$here/ardour-host.sh"

# Reads and damages the state in a saved Ardour session or jalv state folder. Ardour keeps the
# plug-in's VST3 state as base64 in <chunk>, inside a container of its own ("VST3", version, class
# id, offset of a chunk list; the list names the component's state "Comp"); the toolkit puts a few
# bytes of its own after our state. The LV2 wrapper keeps our state alone, as the toolkit's own
# base64 text ("<size>.<characters>"), in state.ttl. Our state is "VC2!", the length of the XML
# text, the XML text and a zero byte.
cat >"$work/state.py" <<'PY'
import base64, re, struct, sys
import xml.etree.ElementTree as ET

JUCE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
LV2_KEY = r":StateString>\s*\""

def juce_decode(text):
    size, _, chars = text.partition(".")
    data = bytearray()
    for i in range(0, len(chars), 4):
        value = sum(JUCE64.index(c) << (6 * k) for k, c in enumerate(chars[i:i + 4]))
        data += value.to_bytes(3, "little")
    return bytes(data[:int(size)])

def juce_encode(data):
    padded = data + b"\0\0"
    chars = []
    for i in range(0, len(data), 3):
        value = int.from_bytes(padded[i:i + 3], "little")
        chars += [JUCE64[(value >> (6 * k)) & 63] for k in range(4)]
    return "%d.%s" % (len(data), "".join(chars[:(len(data) * 8 + 5) // 6]))

def stored(kind, path):
    """The file's text, the span of the stored value in it, the value as bytes and our state."""
    text = open(path).read()
    if kind == "ardour":
        m = re.search(r"<chunk>([^<]*)</chunk>", text)
        chunk = base64.b64decode(m.group(1).strip())
        at = struct.unpack("<q", chunk[40:48])[0]
        count = struct.unpack("<i", chunk[at + 4:at + 8])[0]
        entries = [chunk[at + 8 + 20 * i:at + 28 + 20 * i] for i in range(count)]
        comp = [struct.unpack("<qq", e[4:]) for e in entries if e[:4] == b"Comp"][0]
        component = chunk[comp[0]:comp[0] + comp[1]]
    else:
        m = re.search(LV2_KEY + r"([^\"]*)\"", text)
        chunk = component = juce_decode(m.group(1))
    size = struct.unpack("<I", component[4:8])[0] + 9
    return text, m.span(1), chunk, component[:size], component[size:]

def damage(state):
    xml = state[8:-1]
    at = xml.index(b'name="') + len(b'name="')
    xml = xml[:at] + b"&#1;" + xml[at:]
    return b"VC2!" + struct.pack("<I", len(xml)) + xml + b"\0"

def inject(kind, source, target):
    text, (start, end), chunk, state, rest = stored(kind, source)
    bad = damage(state)
    if kind == "ardour":
        # The container is rebuilt around the longer component state: its list moves and the
        # "Comp" entry grows by as much.
        body = bad + rest
        chunk = (chunk[:40] + struct.pack("<q", 48 + len(body)) + body
                 + b"List" + struct.pack("<i", 1) + b"Comp" + struct.pack("<qq", 48, len(body)))
        value = base64.b64encode(chunk).decode()
    else:
        chunk = bad
        value = juce_encode(bad)
    open(target, "w").write(text[:start] + value + text[end:])
    print("the first name in the state is now \"%s\": state %d bytes (was %d), %s %d bytes"
          % (re.search(rb'name="([^"]*)"', bad).group(1).decode(), len(bad), len(state),
             "chunk" if kind == "ardour" else "stored text decodes to", len(chunk)))

def describe(kind, path, reference=None):
    _, _, chunk, state, _ = stored(kind, path)
    line = "%s %d bytes, plug-in state %d bytes" % ("chunk" if kind == "ardour" else "stored", len(chunk), len(state))
    if reference:
        other = stored(kind, reference)[2]
        line += ", %s the one in %s" % ("byte-identical to" if chunk == other else "DIFFERENT from",
                                        "/".join(reference.split("/")[-2:]))
    try:
        root = ET.fromstring(state[8:-1])
        sound = root.find("SOUND")
        line += "; a readable %s document: sound \"%s\", cutoff %s, %d memories, holds &#1;: %s" % (
            root.tag, sound.get("name"), sound.find("PARAMS").get("cutoff"),
            len(root.find("MEMORIES")), "yes" if b"&#1;" in state else "no")
    except ET.ParseError as error:
        line += "; not readable (%s), first name \"%s\"" % (
            error, re.search(rb'name="([^"]*)"', state).group(1).decode())
    print(line)

if sys.argv[1] == "inject":
    inject(*sys.argv[2:])
else:
    describe(*sys.argv[2:])
PY
state() { python3 "$work/state.py" "$@"; }

# ---- Ardour, VST3 ---------------------------------------------------------------------------------

install_vst3 "$vst3"

run() { timeout 300 ardour7-lua "$@" 2>&1 | grep -E "^(created|tweaked|reopened):|Error" || true; }
reopen() { run "$here/unreadable-state-check.lua" "$session" "$@"; }

session="$work/ardour"
echo "== Ardour, VST3"
run "$here/session-create.lua" "$session" "check" "Glory Pad" ""
cp "$session/check.ardour" "$session/readable.ardour"
echo "saved: $(state describe ardour "$session/check.ardour")"
state inject ardour "$session/readable.ardour" "$session/check.ardour"
echo "put in: $(state describe ardour "$session/check.ardour")"
reopen check resaved ""
echo "reopened, saved as \"resaved\": $(state describe ardour "$session/resaved.ardour" "$session/check.ardour")"
reopen resaved resaved-again ""
echo "reopened, saved as \"resaved-again\": $(state describe ardour "$session/resaved-again.ardour" "$session/check.ardour")"
# 0.3 is the host's value for about 91.5 Hz on the cutoff's range.
reopen resaved-again changed 0.3
echo "reopened, cutoff turned down, saved as \"changed\": $(state describe ardour "$session/changed.ardour")"
reopen readable readable-again ""
echo "the readable session reopened, saved as \"readable-again\": $(state describe ardour "$session/readable-again.ardour" "$session/readable.ardour")"

# ---- jalv, LV2 ------------------------------------------------------------------------------------

echo "== jalv, LV2"
if [ ! -d "$lv2" ]; then
    echo "no bundle at $lv2: skipped"
    exit 0
fi
# jalv saves its state only from its window's menu; the window needs an X display.
missing=()
for p in xvfb xdotool; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "skipped: jalv is driven through its window, which needs ${missing[*]} (apt-get install ${missing[*]})"
    exit 0
fi
cp -r "$lv2" "$HOME/.lv2/"
export LV2_PATH="$HOME/.lv2"
manifest="$HOME/.lv2/$(basename "$lv2")/manifest.ttl"
plugin="$(grep -m1 -B1 'a lv2:Plugin' "$manifest" | head -1 | tr -d '<>' | tr -d '[:space:]')"
# The factory sound is one of the presets the bundle lists.
preset="$(grep -B3 'rdfs:label "Glory Pad"' "$manifest" | grep -m1 -o '<[^>]*:preset[0-9]*>' | tr -d '<>')"
save() {
    xvfb-run -a -s "-screen 0 1600x1000x24" "$here/$(basename "$0")" --jalv-save "$@"
    [ -s "$1/state.ttl" ] || { echo "jalv saved nothing into $1:"; cat "$1.log"; exit 1; }
}

states="$work/lv2"
mkdir -p "$states"
save "$states/saved" -p "$preset" "$plugin"
echo "saved: $(state describe lv2 "$states/saved/state.ttl")"
mkdir -p "$states/put-in"
cp "$states/saved/manifest.ttl" "$states/put-in/"
state inject lv2 "$states/saved/state.ttl" "$states/put-in/state.ttl"
echo "put in: $(state describe lv2 "$states/put-in/state.ttl")"
save "$states/resaved" -l "$states/put-in" "$plugin"
echo "loaded, saved again: $(state describe lv2 "$states/resaved/state.ttl" "$states/put-in/state.ttl")"
# jalv names the plug-in's parameters after the last part of their address.
save "$states/changed" -l "$states/resaved" -c ornivax_cutoff=91.5 "$plugin"
echo "loaded, cutoff set to 91.5 Hz, saved: $(state describe lv2 "$states/changed/state.ttl")"
save "$states/readable-again" -l "$states/saved" "$plugin"
echo "the readable state loaded, saved again: $(state describe lv2 "$states/readable-again/state.ttl" "$states/saved/state.ttl")"
