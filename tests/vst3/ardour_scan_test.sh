#!/bin/sh
# Scans the bundle with a real host's VST3 scanner, in a throw-away cache folder, and checks
# the class it lists: identity texts, SDK version and the bus channel counts.
# Usage: ardour_scan_test.sh <scanner> <bundle>
set -eu
scanner=$1
bundle=$(cd "$2" && pwd)
if [ ! -x "$scanner" ]; then
    echo "scanner $scanner is not installed"
    exit 1
fi
cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT
output=$(XDG_CACHE_HOME="$cache" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -f -v "$bundle" 2>&1) || true
info=$(printf '%s\n' "$output" | grep '<VST3Info ' || true)
echo "$info"
expect() {
    case "$info" in
        *"$1"*) ;;
        *) echo "missing: $1"; exit 1 ;;
    esac
}
expect 'uid="446178656E4B75426561744D61636831"'
expect 'name="Daxen-Ku"'
expect 'vendor="Orvatek"'
expect 'category="Instrument|Drum|Stereo"'
expect 'version="0.1.0"'
expect 'sdk-version="VST 3.6.14"'
expect 'n_inputs="0" n_outputs="2" n_aux_inputs="0" n_aux_outputs="8" n_midi_inputs="1" n_midi_outputs="0"'
