// The length-prefixed byte stream that carries the state document through host streams.
#include "state/state_stream.hpp"

#include <array>
#include <cstddef>

namespace daxen::state {
namespace {

// Frames a document as an 8-byte length followed by its bytes, and moves both through host
// callbacks that may transfer less than asked. Writing and reading each rest on a loop that
// advances the pointer until nothing remains. The first failed call ends the whole operation, so a
// failed write can leave part of the stream behind.
bool write_all(const WriteBytes& write, const unsigned char* data, std::uint64_t size) {
    while (size > 0) {
        const std::int64_t written = write(data, size);
        // The sign is tested first because the cast would turn a negative count into a huge one; a
        // count above size would make the subtraction below wrap around.
        if (written <= 0 || static_cast<std::uint64_t>(written) > size) return false;
        data += written;
        size -= static_cast<std::uint64_t>(written);
    }
    return true;
}

// A size of zero succeeds without calling read, so an empty document is accepted.
bool read_all(const ReadBytes& read, unsigned char* data, std::uint64_t size) {
    while (size > 0) {
        const std::int64_t got = read(data, size);
        if (got <= 0 || static_cast<std::uint64_t>(got) > size) return false;
        data += got;
        size -= static_cast<std::uint64_t>(got);
    }
    return true;
}

}  // namespace

bool write_state_stream(std::string_view document, const WriteBytes& write) {
    std::array<unsigned char, 8> prefix{};
    auto length = static_cast<std::uint64_t>(document.size());
    for (auto& byte : prefix) {
        byte = static_cast<unsigned char>(length & 0xFFu);
        length >>= 8;
    }
    return write_all(write, prefix.data(), prefix.size()) &&
           write_all(write, reinterpret_cast<const unsigned char*>(document.data()),
                     document.size());
}

std::optional<std::string> read_state_stream(const ReadBytes& read) {
    std::array<unsigned char, 8> prefix{};
    if (!read_all(read, prefix.data(), prefix.size())) return std::nullopt;
    std::uint64_t length = 0;
    // Runs from the last byte down because the lowest byte is stored first: a prefix of 2C 01 and
    // six zeros gives 1, then (1 << 8) | 0x2C = 300.
    for (std::size_t i = prefix.size(); i-- > 0;) length = (length << 8) | prefix[i];
    if (length > kMaxDocumentBytes) return std::nullopt;
    std::string document(static_cast<std::size_t>(length), '\0');
    if (!read_all(read, reinterpret_cast<unsigned char*>(document.data()), length)) {
        return std::nullopt;
    }
    return document;
}

}  // namespace daxen::state
