// UTF-8 and the UTF-16 texts of the VST3 records and parameter strings.
#include "vst3/utf16.hpp"

#include <cstdint>

namespace daxen::vst3 {
namespace {

// Converts text between UTF-8 and UTF-16 one code point at a time, keeping no state between calls.
// Toward UTF-16, copy_utf16 draws code points from next_code_point until the text or the field
// runs out, and bad bytes are replaced so that the rest still gets through. Toward UTF-8, utf8_of
// joins surrogate pairs and passes each code point to append_utf8, but a single unpaired surrogate
// rejects the whole text.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `at`, moving it past the sequence; malformed input gives U+FFFD
// and moves one byte.
char32_t next_code_point(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t cp = 0;
    // Smallest value that needs a sequence of this length; a smaller result is an overlong form,
    // such as C0 80 for zero.
    char32_t least = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1Fu, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0Fu, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07u, least = 0x10000;
    } else {
        ++at;
        return kReplacement;
    }
    // Checked before the continuation bytes are read, so a cut-off sequence never reads past the
    // end. E2 82 at the end gives two replacements, one per byte.
    if (at + length > text.size()) {
        ++at;
        return kReplacement;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return kReplacement;
        }
        cp = (cp << 6) | (byte(at + i) & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++at;
        return kReplacement;
    }
    at += length;
    return cp;
}

// Relies on its caller for a valid code point: no surrogates, nothing above 0x10FFFF. U+20AC
// becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

void copy_utf16(char16_t* out, std::size_t capacity, std::string_view utf8) {
    if (out == nullptr || capacity == 0) return;
    std::size_t used = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const char32_t cp = next_code_point(utf8, at);
        const std::size_t units = cp >= 0x10000 ? 2 : 1;
        // Stops instead of skipping, so the result is always a prefix of the text; the unit held
        // back is for the terminator.
        if (used + units > capacity - 1) break;
        if (units == 2) {
            // U+1F600 leaves v = 0xF600, which gives the pair D83D DE00.
            const char32_t v = cp - 0x10000;
            out[used++] = static_cast<char16_t>(0xD800 + (v >> 10));
            out[used++] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            out[used++] = static_cast<char16_t>(cp);
        }
    }
    out[used] = u'\0';
}

std::optional<std::string> utf8_of(const char16_t* text, std::size_t capacity) {
    if (text == nullptr) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < capacity && text[i] != u'\0'; ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // The capacity test comes first, so a high surrogate in the last unit is refused
            // without reading beyond the field.
            if (i + 1 >= capacity || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                return std::nullopt;
            }
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            append_utf8(out, cp);
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

}  // namespace daxen::vst3
