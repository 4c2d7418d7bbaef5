#!/usr/bin/env bash
# Tries, in Ardour 7's own window, whether the VST3 plug-in on one track keeps running when the
# plug-in on another track is removed while both windows are open, as a musician deletes one of
# two synths and goes on working with the other.
#
# A session with two MIDI tracks, each playing the plug-in, is made headless (ardour7-lua) and
# opened in Ardour's GUI on a virtual X display; both plug-in windows are opened from the mixer
# strips and put side by side. Then, with real mouse and key events (xdotool), each check done on
# the second track's plug-in after the session has been saved:
#   control   before anything is removed, the next-sound arrow at the right end of its LCD clicked
#   removal   the first track's plug-in removed from its strip (selected, then Delete) and the
#             session saved; then the second's next-sound arrow clicked
#   browse    then its BROWSE button clicked
# A click on the arrow is taken when the LCD, read from screenshots before and after, has changed
# (the panel repainted with the next sound), and the host was told when Ardour's title then shows
# the session modified ("*" before its name): only the plug-in's own tick tells the host of a sound
# chosen on its panel. BROWSE must open its menu. Prints one line a check and exits non-zero if any
# fails. Screenshots of the whole screen and of the LCD before and after each check, and the hosts'
# logs, go into a folder the script prints. Everything happens in a temporary home folder, on a
# JACK server with its dummy back end and an X server of its own. Not part of CI.
#   tools/hosts/instance-removal-check.sh [path/to/ORNIVA X.vst3]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
vst3="${1:-$root/build/OrnivaX_artefacts/RelWithDebInfo/VST3/ORNIVA X.vst3}"
[ -d "$vst3" ] || { echo "no bundle at $vst3 (build first)"; exit 1; }
"$here/setup.sh"

shots="$(mktemp -d /tmp/instance-removal-shots.XXXXXX)"
source "$here/ardour-host.sh"
install_vst3 "$vst3"
# GTK keeps its list of recent files there.
mkdir -p "$HOME/.local/share"
source "$here/ardour-gui.sh"
# The main window and the two plug-in windows side by side.
start_display 4700x1250

failures=0
columns='%-30s %-10s %-18s %-18s %s\n'
report() { # check LCD title-before title-after verdict
    printf "$columns" "$1" "$2" "$3" "$4" "$5"
    [ "$5" = PASS ] || failures=$((failures + 1))
}

# The second plug-in's LCD, cut from a screenshot. (The panel's points are the second plug-in's
# throughout: its window is the one located last.)
lcd_shot() {
    local x y
    read -r x y < <(at $lcd_x $lcd_y)
    import -window root -crop "$((lcd_w * view_w / 1600))x$((lcd_h * view_h / 1090))+$x+$y" "$shots/$1.png" 2>/dev/null
}

# Clicks the second plug-in's next-sound arrow and reports whether its LCD changed and the title
# came to show the session modified. Saves the session before, so that the title starts clean.
check_next_sound() {
    local check="$1" label="$2"
    save_session
    shot "$check-before"
    lcd_shot "$check-lcd-before"
    local before lcd=unchanged verdict=PASS
    before="$(title)"
    click $next_x $next_y
    wait_title modified 50 || true
    lcd_shot "$check-lcd-after"
    shot "$check-after"
    compare -metric AE "$shots/$check-lcd-before.png" "$shots/$check-lcd-after.png" null: 2>/dev/null || lcd=changed
    local after
    after="$(title)"
    [[ "$lcd" = unchanged || "$before" == \** || "$after" != \** ]] && verdict=FAIL
    report "$label" "$lcd" "$before" "$after" "$verdict"
}

# Removes the first track's plug-in from its mixer strip (the mixer shows since the windows were
# opened from it; one more Alt+M showed the editor instead): a click selects it, Delete removes
# it, and its window closes. Without that, the checks after it would mean nothing.
remove_first_plugin() {
    xdotool mousemove $(strip_plugin_entry 1) click 1
    sleep 0.5
    ardour_keys Delete
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name '^Synth 1: ORNIVA X' >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    shot "not-removed"
    echo "the first track's plug-in was not removed; see $shots"
    exit 1
}

name=removal
session="$work/$name"
format=VST3
timeout 300 ardour7-lua "$here/session-with-synth.lua" "$session" "$name" VST3 2 >"$work/lua.log" 2>&1 || true
grep -q "^created:" "$work/lua.log" || { cat "$work/lua.log"; exit 1; }

echo "screenshots and logs: $shots"
start_ardour
open_plugin_window '^Synth 1: ORNIVA X' 1 1380
open_plugin_window '^Synth 2: ORNIVA X' 2 3000
sleep 2
printf "$columns" check LCD "title before" "title after" verdict

check_next_sound control "control: next sound"

remove_first_plugin
sleep 2
shot "removed"
check_next_sound removal "after removal: next sound"

shot "browse-before"
click $browse_x $browse_y
verdict="FAIL (no menu)"
if menu="$(find_window '^menu$' 50)"; then
    verdict=PASS
    shot "browse-after"
    popup_keys "$menu" Escape
else
    shot "browse-after"
fi
report "after removal: BROWSE" - - - "$verdict"

stop_ardour
echo "failed checks: $failures"
[ "$failures" -eq 0 ]
