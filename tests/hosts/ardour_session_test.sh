#!/bin/sh
# Runs ardour_session.lua in Ardour's headless Lua interpreter against one plug-in bundle, in a
# throw-away home, cache and configuration, so that nothing of the user's setup is read or
# changed. VST3 bundles are listed in the host's plug-in cache by its own scanner first (the
# headless interpreter only reads that cache); LV2 bundles are found through LV2_PATH.
# Usage: ardour_session_test.sh <VST3|LV2> <plug-in name> <bundle> <parameter> <value>
set -eu
kind=$1
name=$2
bundle=$3
param=$4
value=$5
here=$(cd "$(dirname "$0")" && pwd)
lua=/usr/bin/ardour7-lua
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ ! -x "$lua" ]; then
    echo "$lua is not installed"
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/cache" "$work/config"
export HOME="$work/home" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
bundle=$(cd "$bundle" && pwd)
case "$kind" in
    VST3)
        mkdir -p "$HOME/.vst3"
        ln -s "$bundle" "$HOME/.vst3/$(basename "$bundle")"
        LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -f "$HOME/.vst3/$(basename "$bundle")" >/dev/null
        ;;
    LV2)
        export LV2_PATH="$(dirname "$bundle")${LV2_PATH:+:$LV2_PATH}"
        ;;
    *)
        echo "unknown plug-in type $kind"
        exit 1
        ;;
esac
# This host build now and then crashes while it creates the track ("Port already exists"),
# before the script reaches a verdict, more often on a busy machine; such a run is repeated, up
# to five times in all. A run
# that reports FAIL is never repeated.
for attempt in 1 2 3 4 5; do
    rm -rf "$work/session"
    output=$(timeout 300 "$lua" "$here/ardour_session.lua" "$kind" "$name" "$work/session" "$param" "$value" 2>&1) || true
    printf '%s\n' "$output" | grep -v '^MIDI Clock\|^MTC in' | tail -20
    if printf '%s\n' "$output" | grep -qx 'PASS'; then exit 0; fi
    if printf '%s\n' "$output" | grep -q '^FAIL'; then exit 1; fi
    echo "attempt $attempt: the host stopped without a verdict"
done
exit 1
