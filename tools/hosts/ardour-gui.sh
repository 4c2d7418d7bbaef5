# Sourced by the Ardour GUI checks after ardour-host.sh: an X server of their own with no window
# manager, Ardour started on a session and stopped, its windows found, screenshots, and the
# plug-in's panel clicked in its design units. Expects shots (the folder for screenshots and logs)
# and, for a session, session, name (the session's folder and name) and format (for the log's
# name).
#   source "$here/ardour-gui.sh"; start_display 3000x1250

# A screen of the given size, wide enough for the windows a check puts side by side: there is no
# window manager, and every window would otherwise open at the top left, over the others. The
# hosts' logs go beside the screenshots when the script ends.
start_display() {
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$work/display")"
    trap stop_all EXIT
}
ardour_pid=""
stop_all() {
    [ -n "$ardour_pid" ] && kill -9 "$ardour_pid" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    cp "$work"/*.log "$shots/" 2>/dev/null
    cleanup
}

# Ardour as a returning user with the engine set up: no welcome wizard (".a7"), no warning about
# the locked-memory limit, and the JACK server started by ardour-host.sh taken at once. Made anew
# before each start: Ardour rewrites its files there when it quits, and one killed while it did so
# leaves them unreadable ("Could not initialize Ardour"). The plug-in scanner's cache is elsewhere
# (~/.cache).
reset_ardour_config() {
    rm -rf "$HOME/.config/ardour7"
    mkdir -p "$HOME/.config/ardour7"
    touch "$HOME/.config/ardour7/.a7"
    cat >"$HOME/.config/ardour7/instant.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<instant><no-memory-warning/></instant>
XML
    cat >"$HOME/.config/ardour7/config" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="plugin-path-vst3" value="$HOME/.vst3"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra><AudioMIDISetup><EngineStates>
    <State backend="JACK" driver="" device="" input-device="" output-device="" sample-rate="48000"
           buffer-size="512" n-periods="0" input-latency="0" output-latency="0" lm-input=""
           lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1"><MIDIDevices/></State>
  </EngineStates></AudioMIDISetup></Extra>
</Ardour>
XML
}

# ---- windows -------------------------------------------------------------------------------------

# The first visible window whose name matches, waited for up to the given tenths of a second.
find_window() {
    local pattern="$1" tenths="${2:-100}" id
    for _ in $(seq "$tenths"); do
        id="$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1)" || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# Ardour's main window's title, which starts with "*" while the session holds unsaved changes.
title() { xdotool getwindowname "$main" 2>/dev/null || echo "(gone)"; }
modified() { [[ "$(title)" == \** ]]; }

# Waits up to the given tenths of a second for the title to show the session modified (or not).
wait_title() {
    local want="$1" tenths="$2"
    for _ in $(seq "$tenths"); do
        if [ "$want" = modified ]; then modified && return 0; else modified || return 0; fi
        sleep 0.1
    done
    return 1
}

shot() { import -window root "$shots/$1.png" 2>/dev/null || true; }

# Keys for Ardour go to its main window: with no window manager, focus goes only where it is put.
ardour_keys() { xdotool windowfocus --sync "$main" key "$@"; }

save_session() {
    ardour_keys ctrl+s
    wait_title clean 100 || echo "   (the title still shows the session modified after Ctrl+S)"
}

# Where the plug-in's own view lies on the screen: the largest window inside Ardour's plug-in
# window (above it Ardour has its toolbar). Sets view_x, view_y, view_w, view_h.
locate_view() {
    # xwininfo's lines end "WxH+x+y  +absolute-x+absolute-y".
    read -r view_w view_h view_x view_y < <(xwininfo -tree -id "$plugin_window" |
        sed -n 's/.* \([0-9]\+\)x\([0-9]\+\)[-+][0-9]\+[-+][0-9]\+ \+[+]\([0-9]\+\)[+]\([0-9]\+\)$/\1 \2 \3 \4/p' |
        sort -k1,1n -k2,2n | tail -1) || { echo "no view inside the plug-in's window"; exit 1; }
}

# A point of the panel in its design units (the 1600 x 1090 layout), on the screen.
at() {
    echo "$((view_x + $1 * view_w / 1600)) $((view_y + $2 * view_h / 1090))"
}
click() { xdotool mousemove $(at "$1" "$2") click 1; sleep 0.3; }

# The panel's header, in design units (editor/Layout.h, editor/Lcd.h): BROWSE's centre (L::browse),
# the LCD (L::lcd), and the middle of its right end, whose arrow steps to the next sound.
browse_x=1332 browse_y=56
lcd_x=428 lcd_y=26 lcd_w=826 lcd_h=58
next_x=1222 next_y=55

# A JUCE popup of the plug-in (menu, dialog): keys go where the X focus is.
popup_keys() {
    local window="$1"
    shift
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.15
    done
}

# ---- Ardour on a session ---------------------------------------------------------------------------

start_ardour() {
    reset_ardour_config
    ardour -n -a "$session/$name.ardour" >>"$work/ardour-$format.log" 2>&1 &
    ardour_pid=$!
    main="$(find_window "^\\*?$name - Ardour\$" 900)" || {
        shot "$format-no-main-window"
        echo "Ardour did not open the session ($format); see $shots"
        exit 1
    }
}

# Session > Quit on a saved session closes Ardour without a question; a signal is the fallback
# (after a question the check asked for, or a quit that hangs).
stop_ardour() {
    ardour_keys ctrl+q 2>/dev/null || true
    for _ in $(seq 300); do kill -0 "$ardour_pid" 2>/dev/null || break; sleep 0.1; done
    kill "$ardour_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$ardour_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$ardour_pid" 2>/dev/null || true
    wait "$ardour_pid" 2>/dev/null || true
    ardour_pid=""
}

# In the 1348 x 713 main window Ardour opens in, with the mixer shown (Alt+M shows it from the
# editor), the first processor entry of the mixer strip with the given number (1 for the first
# track's): the instrument. Strips are 110 pixels apart.
strip_plugin_entry() {
    local mx my
    read -r mx my < <(xdotool getwindowgeometry "$main" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
    echo "$((mx + 330 + 110 * ($1 - 1))) $((my + 187))"
}

# The plug-in's window whose name matches, from a double click on its entry in the mixer strip
# with the given number, unless Ardour shows it already; placed at the given left edge at the top
# of the screen, its view located. Sets plugin_window.
#   open_plugin_window [window name pattern [strip number [left edge]]]
open_plugin_window() {
    local pattern="${1:-ORNIVA X}" strip="${2:-1}" left="${3:-1380}"
    plugin_window="$(find_window "$pattern" 10)" || true
    local attempt
    for attempt in 1 2; do
        [ -n "$plugin_window" ] && break
        ardour_keys alt+m
        sleep 1.5
        xdotool mousemove $(strip_plugin_entry "$strip") click --repeat 2 --delay 80 1
        plugin_window="$(find_window "$pattern" 150)" || true
    done
    [ -n "$plugin_window" ] || {
        shot "$format-no-plugin-window"
        echo "the plug-in's window did not open ($format); see $shots"
        exit 1
    }
    xdotool windowmove --sync "$plugin_window" "$left" 0 2>/dev/null || true
    sleep 1.5
    locate_view
}
