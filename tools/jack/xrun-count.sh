#!/usr/bin/env bash
# Counts what the standalone app costs a JACK server's graph: the xruns jackd logs while the app
# joins it and while the app plays on through a change of device or period.
#
# A JACK server with its dummy back end runs at 48 kHz with a period of 256 frames, then of 64.
# On each, the built app is started afresh a number of times, each time with a new home folder (a
# first start, which takes the running server) on an X server of the script's own. Each start goes
# through these steps, and for each the script counts jackd's xrun lines that name the app's client
# ("client = ORNIVA X was not finished" and the like):
#   start     from the app's launch until its outputs are connected, and five seconds more
#   idle      five seconds more of nothing: what the machine's own load costs, to set beside the rest
#   settings  Options > "Audio/MIDI Settings...", the output set to "<< none >>" and then to the
#             server again (keys on the output list), until the outputs are connected, and three
#             seconds more
#   bufsize   the server's period doubled while the app runs (jack_bufsize), three seconds, set
#             back, three seconds
#   reset     Options > "Reset to default state" (a new processor), and three seconds more
#   quit      the window's close button clicked, until the app has ended
# For each step it also gives the most of these xruns that came one after another, each within two
# periods of the one before ("most in a row": a stall that long; a busy machine makes the app late
# now and then, a stall makes it miss period after period), and counts the lines in which the
# server's own timer woke late ("JackTimedDriver::Process XRun": a busy machine, not the app).
# "joins" is how often a client of the app's name joined the server during the start (jack_evmon);
# "-" is a step that could not be done (the run's log says why). Prints one line a start and the
# sums per period; the logs stay in the folder it names, the server's with the time before each
# line and a line where each step begins ("=== ...").
# Not part of CI; run on a machine as quiet as can be had.
#   tools/jack/xrun-count.sh [starts per period (5)] [path/to/ORNIVA X]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
starts="${1:-5}"
app="${2:-$root/build/OrnivaX_artefacts/RelWithDebInfo/Standalone/ORNIVA X}"
[ -x "$app" ] || { echo "no app at $app (build first)"; exit 1; }
for tool in jackd jack_wait jack_lsp jack_bufsize jack_evmon Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)"; exit 1; }
done

client="ORNIVA X"
work="$(mktemp -d /tmp/xrun-count.XXXXXX)"
jack="" evmon="" app_pid=""
# The server is asked to end and waited for: one that ends any other way stays registered as
# running, and jackd counts it among the servers it allows.
stop_server() {
    [ -n "$evmon" ] && { kill -9 "$evmon" 2>/dev/null || true; wait "$evmon" 2>/dev/null || true; }
    [ -n "$jack" ] && { kill "$jack" 2>/dev/null || true; wait "$jack" 2>/dev/null || true; }
    evmon="" jack=""
}
stop_all() {
    if [ -n "$app_pid" ]; then
        kill -9 "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
        sleep 1 # the server, asked to end while it drops the killed app's client, may crash
    fi
    stop_server
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null || true
}
trap stop_all EXIT
trap 'exit 1' INT TERM HUP

Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

# The app's JACK clients have fixed names (its own, and the toolkit's "JuceJackDummy" that looks
# for devices), and jackd keeps a client's socket under its name alone, whatever its server:
# programs that open or close clients of the same name at once, even on different servers, spoil
# each other's. The project's JACK tests take turns through this lock file; the script takes its
# turn too while the app opens or closes clients.
exec {names_lock}>>"${TMPDIR:-/tmp}/orniva-jack-client-names.lock"
take_turn() { flock "$names_lock"; }
end_turn() { flock -u "$names_lock"; }

# The server writes into its own file ($raw); a follower copies each line into $log after the
# time it came (seconds), and ends with the server.
follow_server() {
    tail -n +1 -f --pid="$jack" "$raw" |
        perl -MTime::HiRes=time -ne 'BEGIN { $| = 1 } printf "%.4f %s", time, $_' >>"$log" &
}
lines() { wc -l <"$1"; }
# Marks in the server's log where a step begins, and gives the mark's line there.
begin() {
    local mark="=== period $period run $run: $1"
    echo "$mark" >>"$raw"
    for _ in $(seq 200); do
        grep -qF -- "$mark" "$log" && break
        sleep 0.05
    done
    grep -nF -- "$mark" "$log" | cut -d: -f1
}
# The lines after a mark that match a pattern.
count_since() { tail -n +"$(($2 + 1))" "$1" | grep -cE "$3" || true; }
# The most xruns of the app after a mark that came one after another, each within two periods of
# the one before (the server does not count every period of a long stall): a stall that long. A
# busy machine makes the app late now and then; a stall makes it miss period after period.
longest_since() {
    tail -n +"$(($2 + 1))" "$1" | { grep -E "$app_xruns" || true; } |
        awk -v gap="$(awk -v p="$period" 'BEGIN { print 2.5 * p / 48000 }')" '
            { run = (NR > 1 && $1 - last <= gap) ? run + 1 : 1; if (run > most) most = run; last = $1 }
            END { print most + 0 }'
}
app_xruns="XRun: client (= )?$client "
late_timer="JackTimedDriver::Process XRun"

# Starts the server at the period, anew for as long as the machine already runs as many JACK
# servers as jackd allows (eight, anyone's counted); false when it did not run within ten minutes.
start_server() {
    for _ in $(seq 600); do
        : >"$raw" # appended to by the server and by begin()
        jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p "$period" >>"$raw" 2>&1 &
        jack=$!
        for _ in $(seq 100); do
            if [ "$(jack_wait -c 2>/dev/null)" = running ]; then
                : >"$log"
                follow_server
                return 0
            fi
            kill -0 "$jack" 2>/dev/null || break
            sleep 0.2
        done
        stop_server
        grep -q "Too many servers already active" "$raw" || return 1
        sleep 1
    done
    return 1
}

# Waits until both of the app's outputs are connected; false after a minute.
wait_until_playing() {
    for _ in $(seq 120); do
        [ "$(jack_lsp -c 2>/dev/null | grep -cE "^   $client:out_[12]$")" -eq 2 ] && return 0
        sleep 0.5
    done
    return 1
}

# Waits until the app's window is on the screen; false after a minute.
wait_until_shown() {
    for _ in $(seq 120); do
        xdotool search --onlyvisible --name "^$client\$" >/dev/null 2>&1 && return 0
        sleep 0.5
    done
    return 1
}

# Clicks the Options button in the app's title bar and waits until its menu shows (a window of
# its own); X and Y are then where the app's window is. False when the menu did not show.
open_options_menu() {
    local window before
    window="$(xdotool search --name "^$client\$" | head -1 || true)"
    [ -n "$window" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    before="$(xdotool search --onlyvisible --name '' 2>/dev/null | sort | tr '\n' ' ')"
    xdotool mousemove $((X + 38)) $((Y + 14)) click 1
    for _ in $(seq 40); do
        sleep 0.25
        [ "$(xdotool search --onlyvisible --name '' 2>/dev/null | sort | tr '\n' ' ')" != "$before" ] && return 0
    done
    return 1
}

# Chooses the output "<< none >>" and then the server's again in the app's settings window, as a
# user does: the Options button in the window's title bar, its first item, then the output list
# (the second row of the toolkit's settings panel), its list closed again with Escape and the
# choice stepped with the arrow keys, each step taken at once; then the settings window is closed.
choose_output_again() {
    local window settings
    open_options_menu || return 1
    xdotool mousemove $((X + 130)) $((Y + 26)) click 1
    for _ in $(seq 20); do
        settings="$(xdotool search --name "^Audio/MIDI Settings\$" | head -1 || true)"
        [ -n "$settings" ] && break
        sleep 0.5
    done
    [ -n "$settings" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$settings")"
    xdotool mousemove $((X + 290)) $((Y + 69)) click 1
    sleep 1
    xdotool key Escape
    sleep 0.5
    xdotool key Down
    local closed=false
    for _ in $(seq 40); do
        jack_lsp 2>/dev/null | grep -q "^$client:" || { closed=true; break; }
        sleep 0.25
    done
    $closed && xdotool key Up
    local playing=false
    wait_until_playing && playing=true
    # Closed again (Escape), so that the main window takes clicks again.
    xdotool key Escape
    for _ in $(seq 20); do
        xdotool search --onlyvisible --name "^Audio/MIDI Settings\$" >/dev/null 2>&1 || { $closed && $playing; return; }
        sleep 0.5
    done
    return 1
}

# The counts of the step begun at the mark (a line count of the server's log).
counts=() runs=() lates=()
step() {
    counts+=("$(count_since "$log" "$mark" "$app_xruns")")
    runs+=("$(longest_since "$log" "$mark")")
    lates+=("$(count_since "$log" "$mark" "$late_timer")")
}
skip() { counts+=("-"); runs+=("-"); lates+=("-"); echo "step $1 could not be done" >>"$runlog"; }

# Chooses Options > "Reset to default state", the menu's last item.
reset_to_default() {
    open_options_menu || return 1
    xdotool mousemove $((X + 130)) $((Y + 111)) click 1
}

# Clicks the close button the toolkit draws at the right of the app's title bar, again every five
# seconds (a click a busy app let pass) until the app has ended; false when it did not in 30 s.
quit_app() {
    local window
    for _ in $(seq 6); do
        window="$(xdotool search --name "^$client\$" | head -1 || true)"
        if [ -n "$window" ]; then
            eval "$(xdotool getwindowgeometry --shell "$window")"
            xdotool mousemove $((X + WIDTH - 20)) $((Y + 13)) click 1
        fi
        for _ in $(seq 50); do
            kill -0 "$app_pid" 2>/dev/null || return 0
            sleep 0.1
        done
    done
    return 1
}

row='%-7s %-4s %6s %6s %9s %8s %6s %5s %6s   %-16s %s\n'
printf "$row" period run start idle settings bufsize reset quit joins "most in a row" "timer late"
for period in 256 64; do
    # A name of the script's own: a run of it that could not end its server cleanly (killed) leaves
    # it registered, and the next run takes the name back.
    export JACK_DEFAULT_SERVER="ornivax-xruns-$period"
    raw="$work/jackd-$period.raw"
    log="$work/jackd-$period.log"
    start_server || { echo "the JACK server did not start (see $log)"; exit 1; }
    stdbuf -oL jack_evmon >"$work/evmon-$period.log" 2>&1 &
    evmon=$!
    sums=(0 0 0 0 0 0)
    for run in $(seq "$starts"); do
        home="$work/home-$period-$run"
        mkdir -p "$home"
        runlog="$work/app-$period-$run.log"
        counts=() runs=() lates=()

        take_turn
        mark="$(begin start)" joined="$(lines "$work/evmon-$period.log")"
        : >"$runlog"
        HOME="$home" "$app" >>"$runlog" 2>&1 &
        app_pid=$!
        # Its window shows once the app has opened its client for good.
        if ! wait_until_playing || ! wait_until_shown; then
            end_turn
            echo "period $period run $run: the app did not start playing (see $runlog)"
            kill -9 "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""
            continue
        fi
        end_turn
        sleep 5
        step
        joins="$(count_since "$work/evmon-$period.log" "$joined" "Client $client registered")"

        mark="$(begin idle)"; sleep 5; step

        take_turn
        mark="$(begin settings)"
        if choose_output_again; then
            end_turn; sleep 3; step
        else
            wait_until_playing || true; end_turn; skip settings
        fi

        mark="$(begin bufsize)"
        jack_bufsize $((period * 2)) >/dev/null; sleep 3
        jack_bufsize "$period" >/dev/null; sleep 3
        step

        mark="$(begin reset)"
        if reset_to_default; then sleep 3; step; else skip reset; fi

        take_turn
        mark="$(begin quit)"
        killed=false
        quit_app || { kill -9 "$app_pid" 2>/dev/null; killed=true; }
        status=0
        wait "$app_pid" 2>/dev/null || status=$?
        echo "ended with status $status" >>"$runlog"
        app_pid=""
        end_turn
        sleep 1
        if $killed; then skip "quit (it did not end within 30 s, and was killed)"; else step; fi

        printf "$row" "$period" "$run" "${counts[@]}" "$joins" "$(IFS=/; echo "${runs[*]}")" \
            "$(IFS=/; echo "${lates[*]}")"
        for i in 0 1 2 3 4 5; do
            [ "${counts[$i]}" != "-" ] && sums[$i]=$((sums[$i] + counts[$i]))
        done
    done
    printf "$row" "$period" sum "${sums[@]}" "" "" ""
    stop_server
done
echo "logs: $work"
