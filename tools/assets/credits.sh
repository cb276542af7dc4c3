# shellcheck shell=bash disable=SC2154
# Writes assets/CREDITS.md and assets/LICENSES/: sourced by build-bank.sh, which has set
# the entry arrays (names, files, sources, count) and the source locations (font, drum_dir).

font_package=musescore-general-soundfont-lossless
drum_package=sonic-pi-samples

# The presets played, by BANK:PROGRAM, and where their samples come from within the font.
declare -A preset_names=(
    [0:0]="Grand Piano" [0:17]="Percussive Organ" [20:48]="Violins Fast"
    [40:48]="Celli Fast" [20:45]="Violins Pizzicato" [0:46]="Harp" [0:61]="Brass Section"
    [0:57]="Trombone" [0:33]="Fingered Bass" [0:47]="Timpani" [0:52]="Choir Aahs"
    [0:53]="Voice Oohs" [0:85]="Solo Vox"
)
declare -A preset_samples=(
    [0:0]="public domain (Splendid Grand)"
    [20:48]="CC0 (Chamber Orchestra strings)" [40:48]="CC0 (Chamber Orchestra strings)"
    [20:45]="CC0 (Chamber Orchestra strings)"
)
declare -A kit_keys=([49]="Crash Cymbal 1" [53]="Ride Bell" [54]="Tambourine" [82]="Shaker")

package_version() { dpkg-query -W -f='${Version}' "$1"; }

# "Copyright:" of one drum file's stanza in the package's copyright file.
drum_copyright() {
    awk -v want="Files: etc/samples/$1.flac" 'BEGIN {RS = ""} {
        n = split($0, lines, "\n")
        if (lines[1] != want) next
        for (i = 2; i <= n; ++i) if (lines[i] ~ /^Copyright: /) print substr(lines[i], 12)
    }' "/usr/share/doc/$drum_package/copyright"
}

# One line of the recordings table: what entry I was made from, and under which licence.
credit_row() {
    local i=$1 kind a b rest
    read -r kind a b rest <<<"${sources[i]}"
    case $kind in
    note | phrase)
        [[ -n ${preset_names[$a]:-} ]] || die "credits: no name recorded for preset $a"
        local what="${preset_names[$a]} ($a)"
        [[ $kind == note ]] && what+=", key $b${rest:+ ($rest cents)}"
        [[ $kind == phrase ]] && what+=", sung figure ${b}${rest:+ $rest}"
        local licence="MIT; samples ${preset_samples[$a]:-from Fluid (R3), MIT}"
        echo "| ${files[i]} | $what | $font_package | $licence |"
        ;;
    drum)
        [[ -n ${kit_keys[$a]:-} ]] || die "credits: no name recorded for kit key $a"
        echo "| ${files[i]} | Standard kit (128:0), key $a, ${kit_keys[$a]} | $font_package |" \
            "MIT; samples from Fluid (R3), MIT |"
        ;;
    file)
        local holder
        holder=$(drum_copyright "$a")
        [[ -n $holder ]] || die "credits: $drum_package lists no copyright for $a.flac"
        echo "| ${files[i]} | $a.flac, $holder | $drum_package | CC0 1.0 |"
        ;;
    esac
}

write_licences() {
    local dir=$1/LICENSES
    rm -rf "$dir"
    mkdir -p "$dir"
    cp "/usr/share/doc/$font_package/copyright" "$dir/$font_package.txt"
    local used="|" i kind name
    for ((i = 0; i < count; ++i)); do
        read -r kind name _ <<<"${sources[i]}"
        [[ $kind == file ]] && used+="Files: etc/samples/$name.flac|"
    done
    {
        echo "The stanzas of /usr/share/doc/$drum_package/copyright (Debian package"
        echo "$drum_package $(package_version $drum_package)) for the files used, and its CC0 text."
        echo
        awk -v used="$used" 'BEGIN {RS = ""; ORS = "\n\n"} {
            split($0, lines, "\n")
            if (index(used, "|" lines[1] "|") || lines[1] == "License: CC0") print
        }' "/usr/share/doc/$drum_package/copyright"
    } >"$dir/$drum_package.txt"
}

write_credits() {
    local out=$1/CREDITS.md i
    {
        cat <<EOF
# Credits

The recordings of the built-in sample bank (\`recordings/\`, packed into \`packed.bin\`) are made
by \`tools/assets/build-bank.sh\` from two freely licensed Debian packages. Redistributing the
bank, inside the plug-in or otherwise, requires shipping \`LICENSES/$font_package.txt\`
with it: it holds the copyright notices and the MIT permission notice of the sound font.

| Package | Version | Licence | Used for |
|---|---|---|---|
| $font_package | $(package_version $font_package) | MIT (parts public domain or CC0) | pitched instruments, kit percussion, voices |
| $drum_package | $(package_version $drum_package) | CC0 1.0 (the samples) | kick, snare, boom, hats, brake |

## Sound font

\`$font\`, the lossless build of the MuseScore_General_HQ sound font by S. Christian Collins,
a fork of Fluid (R3) Mono GM (Michael Cowgill) and Fluid (R3) GM (Frank Wen and others),
licensed MIT as a whole; full text and notices in \`LICENSES/$font_package.txt\`.
Within it, the Grand Piano plays the "Splendid Grand" samples of AKAI (public domain), and
the string presets play Versilian Studios Chamber Orchestra 2.1.1 Community Edition samples
by Sam Gossner, Simon Dalzell and Elan Hickler/Soundemote (CC0); the other presets used
play Fluid (R3) samples (MIT). Presets are named below by bank:program.

## Drum one-shots

Files from \`$drum_dir\`, each placed under CC0 1.0 by its author (credited below, as the
package does); the package's stanzas for them and the CC0 text are in
\`LICENSES/$drum_package.txt\`. The anvil and the brake drum are stand-ins: a ride-bell hit
and a cowbell.

## Recordings

Each is one channel of the source, resampled to 32000 Hz, freed of DC, started at its first
sound, cut, faded, levelled and dithered to 16 bits.

| Recording | Source | Package | Licence |
|---|---|---|---|
EOF
        for ((i = 0; i < count; ++i)); do credit_row "$i"; done
    } >"$out"
}
