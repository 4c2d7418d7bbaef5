#!/usr/bin/env bash
# Installs the real hosts the plug-in is tried in by hand: Ardour 7 (with its headless session
# tool ardour7-lua), jalv (LV2, console and GTK) and the JACK server both run on (with its dummy
# back end, so no sound card is needed). Not part of CI.
set -euo pipefail
# The GUI check also drives a virtual X display (xvfb, xdotool, xwininfo) and keeps screenshots
# (imagemagick).
packages=(ardour jalv jackd2 lv2-dev lilv-utils xvfb xdotool x11-utils imagemagick)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    # jackd2 asks whether to run with real-time priority: the answer does not matter here.
    echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
