#!/bin/sh
# Loads the bundle with a real host's plug-in scanner and checks the line it prints.
# The scanner exits 0 whatever happens, so only its output tells.
# Usage: qtractor_scan_test.sh <scanner> <bundle>
scanner=$1
bundle=$2
if [ ! -x "$scanner" ]; then
    echo "scanner $scanner is not installed"
    exit 1
fi
output=$(echo "CLAP:$bundle" | QT_QPA_PLATFORM=offscreen timeout 60 "$scanner" 2>/dev/null)
echo "$output"
lines=$(printf '%s\n' "$output" | grep -c '^CLAP|')
if [ "$lines" -ne 1 ]; then
    echo "expected exactly one CLAP line, got $lines"
    exit 1
fi
case "$output" in
    "CLAP|Daxen-Ku|0:2|1:0|6:0|EXT,RT|"*) exit 0 ;;
esac
echo "unexpected scanner line"
exit 1
