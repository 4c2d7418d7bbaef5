#!/usr/bin/env bash
# Tries, in Ardour 7's own window, whether the host hears of the changes a musician makes in the
# plug-in's panel: after each one the session must show as modified ("*" before its name in the
# main window's title), so that Session > Quit asks before the work is lost; right after a session
# is opened it must not.
#
# For each format (VST3, then LV2): a session with one MIDI track playing the plug-in is made
# headless (ardour7-lua), opened in Ardour's GUI on a virtual X display, its plug-in window opened
# from the mixer strip, saved and closed; then reopened (Ardour shows the plug-in's window again).
# The title is read a few seconds after opening and once the plug-in's window is up; then, as a
# control, after a few seconds of nothing; then each action is done in the plug-in's window with
# real mouse and key events (xdotool), the title read, and the session saved (Ctrl+S) before the
# next:
#   knob     CUTOFF dragged up
#   memory   SAVE, then M8 (stores the current sound in M8)
#   sound    BROWSE > "Salvar som...", a new name typed, the next category chosen, "Salvar"
#   bank     BROWSE > "Importar memorias...", a small bank file written beforehand chosen
#   chord    ADVANCED, chord memory LEARN, C, D and A played on the panel's keyboard, LEARN
#   step     a step's tie/rest lane clicked in the step grid
#   quit     one more step edited, then Ctrl+Q: Ardour must ask (its "Unsaved Session" dialog)
# Prints one line a check, with the title before and after and whether the action changed the
# plug-in state the session saves (else the action itself went wrong), and exits non-zero if any
# check fails. Screenshots of the whole screen (the main window and the plug-in window side by
# side) before and after each action, and the hosts' logs, go into a folder the script prints. The
# panel's positions come from its layout in design units (1600 x 1090), scaled to the size the
# plug-in's view actually has.
# Everything happens in a temporary home folder, on a JACK server with its dummy back end and an
# X server of its own. Not part of CI.
#   tools/hosts/session-modified-check.sh [path/to/ORNIVA X.vst3 [path/to/ORNIVA X.lv2]]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
artefacts="$root/build/OrnivaX_artefacts/RelWithDebInfo"
vst3="${1:-$artefacts/VST3/ORNIVA X.vst3}"
lv2="${2:-$artefacts/LV2/ORNIVA X.lv2}"
for bundle in "$vst3" "$lv2"; do
    [ -d "$bundle" ] || { echo "no bundle at $bundle (build first)"; exit 1; }
done
"$here/setup.sh"

shots="$(mktemp -d /tmp/session-modified-shots.XXXXXX)"
source "$here/ardour-host.sh"
install_vst3 "$vst3"
# GTK keeps its list of recent files there.
mkdir -p "$HOME/.local/share"
cp -r "$lv2" "$HOME/.lv2/"
export LV2_PATH="$HOME/.lv2"

source "$here/ardour-gui.sh"
# The main window and the plug-in window side by side.
start_display 3000x1250

# The bank the import takes: one memory, M3, under a name no factory memory has.
sounds="$HOME/Music/Kyvelt/ORNIVA X/Sounds"
mkdir -p "$sounds"
cat >"$sounds/check.ornivabank" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<MEMORIES><SOUND slot="2" name="Imported Check"/></MEMORIES>
XML

failures=0
columns='%-34s %-6s %-21s %-21s %-9s %s\n'
report() { # check format title-before title-after state verdict
    printf "$columns" "$1" "$2" "$3" "$4" "$5" "$6"
    [ "$6" = PASS ] || failures=$((failures + 1))
}

# ---- the saved state and the plug-in's popups ---------------------------------------------------

# A digest of the plug-in state in the saved session, to tell whether an action reached the state
# at all: the VST3 state is base64 in the session file's <chunk>; an LV2 state is a state.ttl in
# the folder the session file names (plugins/<processor id>/<state-dir>).
saved_state() {
    python3 - "$session" "$name" <<'PY'
import hashlib, pathlib, re, sys
folder = pathlib.Path(sys.argv[1])
text = (folder / (sys.argv[2] + ".ardour")).read_text()
chunk = re.search(r"<chunk>([^<]*)</chunk>", text)
if chunk:
    data = chunk.group(1).strip().encode()
else:
    processor = re.search(r'<Processor id="(\d+)" name="ORNIVA X"', text).group(1)
    state_dir = re.search(r'state-dir="([^"]*)"', text).group(1)
    data = (folder / "plugins" / processor / state_dir / "state.ttl").read_bytes()
print(hashlib.sha1(data).hexdigest())
PY
}

# A popup an action left open (it went wrong) would take the next action's clicks and keys.
close_popups() {
    local window
    for pattern in '^menu$' '^Salvar som$' '^Abrir$'; do
        for window in $(xdotool search --onlyvisible --name "$pattern" 2>/dev/null); do
            echo "   (closing a popup left open: $(xdotool getwindowname "$window"))"
            popup_keys "$window" Escape
        done
    done
}

# ---- the panel's controls, in design units (editor/Layout.h, editor/PanelBuild.cpp) ------------
# (BROWSE's is in ardour-gui.sh.)

# CUTOFF's dial: its bounds are (865, 184, 98, 106), the dial above its label.
knob_x=914 knob_y=226
# ADVANCED: the centre of L::adv.
advanced_x=1456 advanced_y=56
# LIVE MEMORIES: SAVE at the inner area's top right, M8 the last of the first row of eight.
save_x=994 save_y=563
m8_x=996 m8_y=635
# On the ADVANCED page (its origin at L::advArea's 82, 102): the chord memory's LEARN at
# (1132, 266, 110, 26), the step grid at (108, 506, 1300, 144), 16 columns; its bottom 34 are the
# tie/rest lane, which a click moves on (normal -> tie -> rest).
learn_x=1269 learn_y=381
step_x() { echo $((190 + (2 * $1 + 1) * 1300 / 32)); }
step_lane_y=735
# The keyboard: 29 white keys over L::keys (222, 834, 1326 wide), from C2; below the black keys'
# depth (60 % of its 220) a click finds the white key.
white_key_x() { echo $((222 + (2 * $1 + 1) * 1326 / 58)); }
white_key_y=1014

# A menu of the BROWSE button, and the item that many places up from its end (Up first selects the
# last item, CONTROLADOR; above it come "Abrir a pasta...", "Importar memorias...", "Exportar...",
# "Abrir arquivo de som...", "Salvar som...").
browse_item() {
    click $browse_x $browse_y
    local menu
    menu="$(find_window '^menu$' 50)" || { echo "   (no BROWSE menu)"; return 1; }
    local keys=()
    for _ in $(seq "$1"); do keys+=(Up); done
    popup_keys "$menu" "${keys[@]}"
    shot "$current-menu"
    popup_keys "$menu" Return
}

# ---- the actions -----------------------------------------------------------------------------------

turn_knob() {
    xdotool mousemove $(at $knob_x $knob_y) mousedown 1
    for step in 1 2 3 4 5 6; do
        xdotool mousemove $(at $knob_x $((knob_y - 10 * step)))
        sleep 0.05
    done
    xdotool mouseup 1
}

store_memory() {
    click $save_x $save_y
    click $m8_x $m8_y
}

# The dialog is JUCE's AlertWindow (350 x 250): name field, category combo, then the buttons.
save_sound() {
    browse_item 6 || return 1
    local dialog
    dialog="$(find_window '^Salvar som$' 50)" || { echo "   (no save dialog)"; return 1; }
    read -r x y < <(xdotool getwindowgeometry "$dialog" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
    xdotool mousemove $((x + 175)) $((y + 120)) click 1
    sleep 0.2
    xdotool key ctrl+a
    xdotool type --delay 20 "Check $format"
    xdotool mousemove $((x + 175)) $((y + 168)) click 1
    local list
    list="$(find_window '^menu$' 30)" && popup_keys "$list" Down Return
    shot "$current-dialog"
    xdotool mousemove $((x + 115)) $((y + 217)) click 1
}

# JUCE's own file chooser (no zenity here), opened in the sound folder: the file's name typed into
# its "file:" box near the bottom, Return opens it.
import_bank() {
    browse_item 3 || return 1
    local chooser
    chooser="$(find_window '^Abrir$' 50)" || { echo "   (no file chooser)"; return 1; }
    read -r x y < <(xdotool getwindowgeometry "$chooser" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
    read -r w h < <(xdotool getwindowgeometry "$chooser" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
    xdotool mousemove $((x + w / 2)) $((y + h - 64)) click 1
    sleep 0.2
    xdotool type --delay 20 "check.ornivabank"
    shot "$current-dialog"
    popup_keys "$chooser" Return
}

# C, D and A: a chord (0, 2, 9) no factory sound holds. The plug-in takes the keys in its audio
# blocks, so each is held, and the capture ended, only after blocks have surely been played: on a
# loaded machine JACK runs late (xruns), and keys played just before the second LEARN were lost.
learn_chord() {
    click $learn_x $learn_y
    for key in 0 1 5; do
        xdotool mousemove $(at "$(white_key_x $key)" $white_key_y) mousedown 1
        sleep 0.6
        xdotool mouseup 1
        sleep 0.3
    done
    sleep 1.5
    click $learn_x $learn_y
}

edit_step() { click "$(step_x "$1")" $step_lane_y; }

# Does an action and checks that the title then shows the session modified; saves before the next.
# The saved plug-in state before and after tells whether the action changed anything: if not, the
# action itself went wrong (see the screenshots) and the check says nothing about the plug-in.
check_action() {
    local action="$1" label="$2"
    shift 2
    current="$format-$action"
    shot "$current-before"
    local before state_before after verdict=FAIL state=changed
    before="$(title)"
    state_before="$(saved_state)"
    "$@" || true
    wait_title modified 40 || true
    after="$(title)"
    shot "$current-after"
    close_popups
    save_session
    [ "$(saved_state)" = "$state_before" ] && state=unchanged
    [[ "$after" == \** && "$before" != \** ]] && verdict=PASS
    [[ "$before" == \** ]] && verdict="FAIL (modified before the action)"
    [ "$state" = unchanged ] && verdict="FAIL (the action changed nothing)"
    report "$label" "$format" "$before" "$after" "$state" "$verdict"
}

# The control: the session saved, a few seconds of nothing, saved again. The title must stay clean
# (the plug-in announces nothing by itself) and the saved state the same (else "changed" above
# would mean nothing).
check_idle() {
    save_session
    local before state_before state=unchanged verdict=PASS
    before="$(title)"
    state_before="$(saved_state)"
    sleep 3
    local after
    after="$(title)"
    save_session
    [ "$(saved_state)" = "$state_before" ] || state=changed
    [[ "$after" == \** ]] && verdict=FAIL
    [ "$state" = changed ] && verdict="FAIL (the state changes by itself)"
    report "nothing done (control)" "$format" "$before" "$after" "$state" "$verdict"
}

# ---- a session in the GUI ---------------------------------------------------------------------------

run_format() {
    format="$1"
    name="check-$(echo "$format" | tr '[:upper:]' '[:lower:]')"
    session="$work/$name"
    echo "== $format"
    timeout 300 ardour7-lua "$here/session-with-synth.lua" "$session" "$name" "$format" >"$work/lua-$format.log" 2>&1 || true
    grep -q "^created:" "$work/lua-$format.log" || { cat "$work/lua-$format.log"; exit 1; }

    # Opened in the GUI with the plug-in's window, saved as a user leaves it, closed.
    start_ardour
    open_plugin_window
    sleep 2
    save_session
    stop_ardour

    # Reopened (Ardour shows the plug-in's window again, as it was saved): neither the host's
    # restore nor the plug-in's window opening may count as a change. The title is read a few
    # seconds after the main window appears and again once the plug-in's window is up.
    start_ardour
    sleep 5
    local opened verdict=FAIL
    opened="$(title)"
    open_plugin_window
    sleep 3
    shot "$format-opened"
    [[ "$opened" != \** ]] && ! modified && verdict=PASS
    report "not modified right after opening" "$format" "$opened" "$(title)" "-" "$verdict"
    check_idle

    check_action knob "knob turned (CUTOFF)" turn_knob
    check_action memory "memory stored (SAVE, M8)" store_memory
    check_action sound "sound saved (BROWSE > Salvar)" save_sound
    check_action bank "bank imported (BROWSE > Importar)" import_bank
    click $advanced_x $advanced_y
    check_action chord "chord learnt (LEARN, C D A)" learn_chord
    check_action step "step edited (step 1's lane)" edit_step 0

    # One more change, then Quit: Ardour must ask instead of closing.
    current="$format-quit"
    shot "$current-before"
    edit_step 1
    wait_title modified 40 || true
    local before
    before="$(title)"
    ardour_keys ctrl+q
    verdict=FAIL
    if find_window '^Unsaved Session$' 60 >/dev/null; then
        verdict=PASS
    fi
    shot "$current-after"
    report "Quit asks (after step 2 edited)" "$format" "$before" "$(title)" "-" "$verdict"
    stop_ardour
}

echo "screenshots and logs: $shots"
printf "$columns" check format "title before" "title after" state verdict
run_format VST3
run_format LV2
echo "failed checks: $failures"
[ "$failures" -eq 0 ]
