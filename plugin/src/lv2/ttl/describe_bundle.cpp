// Writes the bundle's manifest.ttl and the plug-in's description from the identity constants,
// the port layout and the parameters, and the window's when there is one.
// Usage: describe_bundle <bundle folder> <library file> [ui]
#include <charconv>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "beat_params.hpp"
#include "host/identity.hpp"
#include "lv2/ports.hpp"
#include "sound_style.hpp"
#include "state/float_text.hpp"

namespace {

using namespace daxen;

// Written before everything else in the description, as Turtle needs a prefix declared ahead of
// its first use. The ext prefix stops at the folder because instance-access has a URI without a #
// part.
constexpr char kPrefixes[] =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix ext: <http://lv2plug.in/ns/ext/> .\n"
    "@prefix log: <http://lv2plug.in/ns/ext/log#> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix param: <http://lv2plug.in/ns/ext/parameters#> .\n"
    "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n";

// Texts joined into one string.
std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const std::string_view part : parts) out.append(part);
    return out;
}

// A Turtle string literal.
std::string literal(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // A bare quote would end the literal early and a bare backslash would start an escape.
        // Nothing else is escaped, so the text must hold no line break.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The plug-in's URI in angle brackets, or with a fragment the URI of something that belongs to it.
// The group and window blocks are named this way, and references to them must pass the same
// fragment.
std::string uri(std::string_view fragment = {}) {
    return fragment.empty() ? join({"<", identity::kLv2Uri, ">"})
                            : join({"<", identity::kLv2Uri, "#", fragment, ">"});
}

// A decimal Turtle number that reads back as the same f32 ("1.9952624", "0.0").
std::string number(float value) {
    // The exact round trip matters for defaults: Lv2Plugin starts its last-seen values from
    // default_plain, so a rounded default sent by the host would count as a change.
    return state::float_text(value);
}

// The version "major.minor.micro" as LV2's minor and micro version.
bool version_parts(int& minor, int& micro) {
    // For 1.4.2 this gives minor 4 and micro 2; the major number is not passed on. On false the
    // outputs may be only partly set.
    const std::string_view v = identity::kVersion;
    const auto first = v.find('.');
    // With no dot at all, first is npos and first + 1 wraps to 0, so this search is still valid
    // and the test below refuses the text.
    const auto second = v.find('.', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) return false;
    const auto parse = [](std::string_view text, int& out) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
        return error == std::errc{} && end == text.data() + text.size();
    };
    return parse(v.substr(first + 1, second - first - 1), minor) &&
           parse(v.substr(second + 1), micro);
}

// Writes one block per output pair. Its URI ends in the bare symbol, as in #mix, while the symbol
// it declares is mix_out; write_audio_ports and pg:mainOutput refer to the URI.
void write_groups(std::ostream& out) {
    for (std::uint32_t pair = 0; pair < lv2::kOutputPairs; ++pair) {
        out << uri(lv2::kOutputSymbols[pair]) << "\n"
            << "    a pg:OutputGroup , pg:StereoGroup ;\n"
            << "    lv2:name " << literal(identity::kOutputNames[pair]) << " ;\n"
            << "    lv2:symbol " << literal(join({lv2::kOutputSymbols[pair], "_out"})) << " .\n\n";
    }
}

// Each port starts with a comma because the events port has already opened the list in
// plugin_description. Pair 1, left, gets index 1 + 2 * 1 + 0 = 3 and the symbol drums_left.
void write_audio_ports(std::ostream& out) {
    constexpr std::string_view kSides[2] = {"left", "right"};
    constexpr std::string_view kSideNames[2] = {"Left", "Right"};
    for (std::uint32_t pair = 0; pair < lv2::kOutputPairs; ++pair) {
        for (std::uint32_t c = 0; c < 2; ++c) {
            out << " , [\n"
                << "        a lv2:OutputPort , lv2:AudioPort ;\n"
                << "        lv2:index " << lv2::audio_port(pair, c) << " ;\n"
                << "        lv2:symbol "
                << literal(join({lv2::kOutputSymbols[pair], "_", kSides[c]})) << " ;\n"
                << "        lv2:name "
                << literal(join({identity::kOutputNames[pair], " ", kSideNames[c]})) << " ;\n"
                << "        pg:group " << uri(lv2::kOutputSymbols[pair]) << " ;\n"
                << "        lv2:designation pg:" << kSides[c];
            // A host may leave the stems unconnected; the mix is always needed.
            if (pair > 0) out << " ;\n        lv2:portProperty lv2:connectionOptional";
            // The designation above is written without a semicolon or line break, so that the
            // stems can add one more property before the bracket closes.
            out << "\n    ]";
        }
    }
}

void write_control_ports(std::ostream& out) {
    // A default-built set, used only for identifiers, names, kinds, defaults and ranges. Its
    // listing order gives the port index, which connect_port turns back into the same parameter
    // position.
    const BeatParams params;
    for (std::size_t i = 0; i < kParamCount; ++i) {
        const Param& p = params.at(i);
        out << " , [\n"
            << "        a lv2:InputPort , lv2:ControlPort ;\n"
            << "        lv2:index " << lv2::control_port(i) << " ;\n"
            << "        lv2:symbol " << literal(p.id()) << " ;\n"
            << "        lv2:name " << literal(p.name()) << " ;\n";
        if (p.kind() == ParamKind::gain) {
            out << "        lv2:default " << number(p.default_plain()) << " ;\n"
                << "        lv2:minimum " << number(p.min()) << " ;\n"
                << "        lv2:maximum " << number(p.max()) << " ;\n"
                << "        units:unit units:coef\n";
        } else {
            const auto whole = [](float v) { return std::to_string(static_cast<long>(v)); };
            out << "        lv2:default " << whole(p.default_plain()) << " ;\n"
                << "        lv2:minimum " << whole(p.min()) << " ;\n"
                << "        lv2:maximum " << whole(p.max()) << " ;\n"
                << "        lv2:portProperty lv2:integer";
            // Every parameter of this kind is listed with the sound styles, and the position in
            // kSoundStyles is the value the host sends for a style.
            if (p.kind() == ParamKind::choice) {
                out << " , lv2:enumeration";
                for (std::size_t s = 0; s < kSoundStyles.size(); ++s) {
                    out << " ;\n        lv2:scalePoint [ rdfs:label "
                        << literal(kSoundStyles[s].name) << " ; rdf:value " << s << " ]";
                }
            }
            out << "\n";
        }
        out << "    ]";
    }
    // Always the last port, after the parameters. Lv2Plugin::run takes a value above 0.5 as on.
    out << " , [\n"
        << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << lv2::kFreeWheelPort << " ;\n"
        << "        lv2:symbol \"freewheel\" ;\n"
        << "        lv2:name \"Freewheel\" ;\n"
        << "        lv2:designation lv2:freeWheeling ;\n"
        << "        lv2:default 0 ;\n"
        << "        lv2:minimum 0 ;\n"
        << "        lv2:maximum 1 ;\n"
        << "        lv2:portProperty lv2:toggled , pprops:notOnGUI\n"
        << "    ]";
}

// The window: an X11 UI embedded in the host's window and driven by its idle calls. With
// instance access it also shows the meters, the playhead and what the beat is.
void write_ui(std::ostream& out) {
    // The same fragment names the window in the manifest and in the plug-in's ui:ui line; a host
    // joins the three by it.
    out << uri(identity::kLv2UiFragment) << "\n"
        << "    a ui:X11UI ;\n"
        << "    lv2:requiredFeature ui:parent , ui:idleInterface ;\n"
        << "    lv2:optionalFeature ui:resize , ui:touch , ext:instance-access , opts:options ,\n"
        << "        urid:map ;\n"
        << "    opts:supportedOption ui:scaleFactor ;\n"
        << "    lv2:extensionData ui:idleInterface , ui:resize .\n\n";
}

// Builds the whole text in memory, before write_file opens the file. The group and window blocks
// are statements of their own; the plug-in is one long statement that the two port writers
// continue and the final dot ends.
std::string plugin_description(int minor, int micro, bool with_ui) {
    std::ostringstream out;
    out << kPrefixes << "\n";
    write_groups(out);
    if (with_ui) write_ui(out);
    out << uri() << "\n"
        << "    a lv2:Plugin , lv2:InstrumentPlugin , doap:Project ;\n"
        << "    doap:name " << literal(identity::kName) << " ;\n"
        << "    rdfs:comment " << literal(identity::kDescription) << " ;\n"
        << "    doap:homepage <" << identity::kProductUrl << "> ;\n"
        << "    doap:maintainer [\n"
        << "        foaf:name " << literal(identity::kVendor) << " ;\n"
        << "        foaf:homepage <" << identity::kProductUrl << "> ;\n"
        << "        foaf:mbox <mailto:" << identity::kContactEmail << ">\n"
        << "    ] ;\n"
        << "    lv2:minorVersion " << minor << " ;\n"
        << "    lv2:microVersion " << micro << " ;\n"
        << "    lv2:requiredFeature urid:map ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable , opts:options , log:log ;\n"
        << "    opts:supportedOption param:sampleRate , bufsz:maxBlockLength ;\n"
        << "    lv2:extensionData state:interface ;\n"
        << "    pg:mainOutput " << uri(lv2::kOutputSymbols[0]) << " ;\n";
    if (with_ui) out << "    ui:ui " << uri(identity::kLv2UiFragment) << " ;\n";
    out << "    lv2:port [\n"
        << "        a lv2:InputPort , atom:AtomPort ;\n"
        << "        atom:bufferType atom:Sequence ;\n"
        << "        atom:supports midi:MidiEvent , time:Position ;\n"
        << "        lv2:designation lv2:control ;\n"
        << "        lv2:index " << lv2::kEventsPort << " ;\n"
        << "        lv2:symbol \"events\" ;\n"
        << "        lv2:name " << literal(identity::kNoteInputName) << "\n"
        << "    ]";
    write_audio_ports(out);
    write_control_ports(out);
    out << " .\n";
    return out.str();
}

// The short file that names the plug-in, its library and the file with the full description. The
// seeAlso name must match the file main writes; both are made from kName.
std::string manifest(std::string_view library, bool with_ui) {
    std::ostringstream out;
    out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
        << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
    if (with_ui) out << "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n";
    out << "\n"
        << uri() << "\n"
        << "    a lv2:Plugin ;\n"
        << "    lv2:binary <" << library << "> ;\n"
        << "    rdfs:seeAlso <" << identity::kName << ".ttl> .\n";
    if (with_ui) {
        out << "\n"
            << uri(identity::kLv2UiFragment) << "\n"
            << "    a ui:X11UI ;\n"
            << "    ui:binary <" << library << "> ;\n"
            << "    rdfs:seeAlso <" << identity::kName << ".ttl> .\n";
    }
    return out.str();
}

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a write that fails only then still shows in the state tested
    // next.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    // argc is tested first, so argv[3] is read only when it is there. A third argument other than
    // ui ends in the usage error.
    const bool with_ui = argc == 4 && std::string_view(argv[3]) == "ui";
    if (argc != 3 && !with_ui) {
        std::cerr << "usage: describe_bundle <bundle folder> <library file name> [ui]\n";
        return 2;
    }
    int minor = 0;
    int micro = 0;
    // Tested before any file is opened, so a bad version leaves the bundle as it was.
    if (!version_parts(minor, micro)) {
        std::cerr << "describe_bundle: version " << identity::kVersion << " is not x.y.z\n";
        return 1;
    }
    const std::string folder = argv[1];
    // The description is not tried when the manifest fails; when only the description fails, the
    // new manifest stays.
    if (!write_file(join({folder, "/manifest.ttl"}), manifest(argv[2], with_ui)) ||
        !write_file(join({folder, "/", identity::kName, ".ttl"}),
                    plugin_description(minor, micro, with_ui))) {
        std::cerr << "describe_bundle: cannot write into " << folder << "\n";
        return 1;
    }
    return 0;
}
