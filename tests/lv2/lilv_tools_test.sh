#!/bin/sh
# Installs the bundle into a scratch folder the way `cmake --install` does, checks its Turtle
# files with lv2_validate against the LV2 vocabularies in /usr/lib/lv2, then checks what
# Debian's lilv tools (lv2ls, lv2info) read from it: the URI, name, ports, groups, ranges and
# the window.
# Usage: lilv_tools_test.sh <build folder> <plug-in URI> <install folder>
set -eu
build=$1
uri=$2
install_dir=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

DESTDIR=$scratch cmake --install "$build" --component lv2 >/dev/null
bundle_parent=$scratch$install_dir
[ -f "$bundle_parent/Daxen-Ku.lv2/manifest.ttl" ] || { echo "no bundle installed"; exit 1; }

validation=$(lv2_validate "$bundle_parent"/Daxen-Ku.lv2/*.ttl 2>&1) || true
if ! printf '%s\n' "$validation" | grep -q '^Found 0 errors'; then
    printf '%s\n' "$validation"
    echo "the bundle's description does not validate"
    exit 1
fi

export LV2_PATH="$bundle_parent:/usr/lib/lv2"
listed=$(lv2ls)
printf '%s\n' "$listed" | grep -qxF "$uri" || { echo "lv2ls does not list $uri"; exit 1; }

info=$(lv2info "$uri" 2>&1)
fail=0
expect() {
    if ! printf '%s\n' "$info" | grep -qE "$1"; then
        echo "lv2info lacks: $1"
        fail=1
    fi
}
expect '^[[:space:]]*Name:[[:space:]]+Daxen-Ku$'
expect 'Class:[[:space:]]+Instrument'
expect 'Required Features:[[:space:]]+http://lv2plug.in/ns/ext/urid#map'
expect 'Extension Data:[[:space:]]+http://lv2plug.in/ns/ext/state#interface'
expect 'Binary:.*/Daxen-Ku.lv2/Daxen-Ku.so'
# The window, when the build has one: an X11 UI in the same library.
if grep -q 'ui:X11UI' "$bundle_parent/Daxen-Ku.lv2/manifest.ttl"; then
    expect "^[[:space:]]*$uri#ui\$"
    expect 'Class:[[:space:]]+http://lv2plug.in/ns/extensions/ui#X11UI'
    [ "$(printf '%s\n' "$info" | grep -c 'Binary:.*/Daxen-Ku.lv2/Daxen-Ku.so')" -eq 2 ] ||
        { echo "the window is not in the plug-in's library"; fail=1; }
fi
# One atom input, ten audio outputs in five stereo groups, six controls and the free-wheel.
for group in mix drums bass music voice; do
    expect "Group:[[:space:]]+$uri#$group\$"
done
[ "$(printf '%s\n' "$info" | grep -c 'Group:')" -eq 10 ] || { echo "not ten grouped ports"; fail=1; }
[ "$(printf '%s\n' "$info" | grep -cE '^[[:space:]]*Port [0-9]+:')" -eq 18 ] || { echo "not 18 ports"; fail=1; }
# Port name, minimum, maximum and default of each control, in listing order.
controls=$(printf '%s\n' "$info" | awk '
    /^[[:space:]]*Name:/ { sub(/^[[:space:]]*Name:[[:space:]]*/, ""); name = $0 }
    /^[[:space:]]*Minimum:/ { min = $2 }
    /^[[:space:]]*Maximum:/ { max = $2 }
    /^[[:space:]]*Default:/ { print name "|" min "|" max "|" $2 }')
want='Sound|0.000000|6.000000|0.000000
Beat number|1.000000|9999.000000|1.000000
Drums|0.000000|1.995262|1.000000
Bass|0.000000|1.995262|1.000000
Music|0.000000|1.995262|1.000000
Voice|0.000000|1.995262|1.000000
Freewheel|0.000000|1.000000|0.000000'
if [ "$controls" != "$want" ]; then
    echo "controls differ:"
    echo "$controls"
    fail=1
fi
for point in '0 = "Soul School"' '1 = "Orchestra"' '2 = "Stadium"' '3 = "Cold 808"' \
             '4 = "Maximal"' '5 = "Industrial"' '6 = "Gospel"'; do
    expect "^[[:space:]]*$point\$"
done
expect 'lv2core#enumeration'
expect 'Designation:[[:space:]]+http://lv2plug.in/ns/lv2core#freeWheeling'
if [ $fail -ne 0 ]; then
    printf '%s\n' "$info"
    exit 1
fi
echo "lv2ls and lv2info read the installed bundle"
