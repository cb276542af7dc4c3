#!/bin/sh
# The LV2 bundle's window in a real host: jalv's GTK 3 front end (which embeds X11 windows
# through suil) on a JACK server of its own with the dummy driver, on the caller's X server.
# Passes when jalv shows the plug-in's 720 × 360 window inside its own, keeps it for a few of
# its idle turns and closes cleanly.
# Usage: jalv_window_test.sh <folder holding Daxen-Ku.lv2> <plug-in URI>
set -eu
bundles=$(cd "$1" && pwd)
uri=$2
scratch=$(mktemp -d)
server="daxen-jalv-$$"
jack=
jalv=
cleanup() {
    [ -n "$jalv" ] && kill "$jalv" 2>/dev/null && wait "$jalv" 2>/dev/null
    [ -n "$jack" ] && kill "$jack" 2>/dev/null && wait "$jack" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT INT TERM

export JACK_DEFAULT_SERVER=$server JACK_NO_AUDIO_RESERVATION=1
jackd -r -n "$server" -d dummy -r 48000 -p 512 >"$scratch/jack.log" 2>&1 &
jack=$!
tries=0
until jack_lsp >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$jack" 2>/dev/null; then
        echo "the JACK server did not start:"; cat "$scratch/jack.log"; exit 1
    fi
    sleep 0.1
done

export LV2_PATH="$bundles:/usr/lib/lv2" XDG_CONFIG_HOME="$scratch/config"
jalv.gtk3 "$uri" >"$scratch/jalv.log" 2>&1 &
jalv=$!
shown=0
tries=0
while [ "$tries" -lt 150 ]; do
    tries=$((tries + 1))
    kill -0 "$jalv" 2>/dev/null || break
    # The plug-in's window is the innermost 720x360 one, with no name of its own.
    if xwininfo -root -tree 2>/dev/null | grep -qE '^ +0x[0-9a-f]+ \(has no name\): \(\)  720x360\+0\+0'; then
        shown=1
        break
    fi
    sleep 0.1
done
if [ "$shown" -ne 1 ]; then
    echo "jalv shows no plug-in window:"; cat "$scratch/jalv.log"; xwininfo -root -tree || true
    exit 1
fi
grep -qF "UI:           $uri#ui" "$scratch/jalv.log" || { echo "jalv did not pick the X11 UI:"; cat "$scratch/jalv.log"; exit 1; }
sleep 1  # about thirty of jalv's idle turns
kill -0 "$jalv" 2>/dev/null || { echo "jalv ended with the window open:"; cat "$scratch/jalv.log"; exit 1; }
kill "$jalv"
status=0
wait "$jalv" || status=$?
jalv=
# A terminated jalv reports 143; anything else (a crash on closing) fails.
if [ "$status" -ne 0 ] && [ "$status" -ne 143 ]; then
    echo "jalv ended with status $status:"; cat "$scratch/jalv.log"; exit 1
fi
echo "jalv embeds the plug-in's window"
