// WAV encoding through libsndfile's virtual I/O into a growing byte buffer.
#include "wav_encoding.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace daxen::cli {

namespace {

// A seekable file in memory for libsndfile, which rewrites the header once the data is in.
struct MemoryFile {
    std::vector<unsigned char> bytes;
    // May lie beyond the end of bytes after a seek: read() then returns 0, and write() grows the
    // buffer, filling the gap with zeros.
    sf_count_t position = 0;
};

sf_count_t file_length(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

sf_count_t seek(sf_count_t offset, int whence, void* user) {
    auto& file = *static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_CUR   ? file.position
                            : whence == SEEK_END ? static_cast<sf_count_t>(file.bytes.size())
                                                 : 0;
    // A target before the start is held at 0, so position never becomes negative.
    file.position = std::max<sf_count_t>(0, base + offset);
    return file.position;
}

sf_count_t read(void* out, sf_count_t count, void* user) {
    auto& file = *static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file.bytes.size());
    // With 10 bytes and position 8, a count of 4 gives 2. Past the end the difference is negative
    // and gives 0.
    const sf_count_t n = std::clamp<sf_count_t>(size - file.position, 0, count);
    if (n > 0) std::memcpy(out, file.bytes.data() + file.position, static_cast<std::size_t>(n));
    file.position += n;
    return n;
}

sf_count_t write(const void* in, sf_count_t count, void* user) {
    auto& file = *static_cast<MemoryFile*>(user);
    const auto end = static_cast<std::size_t>(file.position + count);
    // Grows only when the write ends past the buffer, so rewriting the header at the front leaves
    // the samples behind it in place.
    if (end > file.bytes.size()) file.bytes.resize(end);
    std::memcpy(file.bytes.data() + file.position, in, static_cast<std::size_t>(count));
    file.position += count;
    return count;
}

sf_count_t tell(void* user) {
    return static_cast<MemoryFile*>(user)->position;
}

}  // namespace

std::optional<std::vector<unsigned char>> encode_wav(std::span<const float> stereo,
                                                     std::int32_t rate, SampleFormat format,
                                                     std::string& error) {
    // The order must match the members of SF_VIRTUAL_IO. The address of file comes back to each
    // function as user.
    SF_VIRTUAL_IO io{file_length, seek, read, write, tell};
    MemoryFile file;
    const std::size_t bytes_per_value = format == SampleFormat::float32 ? 4 : 3;
    // Avoids repeated growth: 96000 values at 3 bytes reserve 288256 bytes. It is no limit, as
    // write() can still enlarge the buffer.
    file.bytes.reserve(stereo.size() * bytes_per_value + 256);

    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format =
        SF_FORMAT_WAV | (format == SampleFormat::float32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24);
    SNDFILE* handle = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (handle == nullptr) {
        error = sf_strerror(nullptr);
        return std::nullopt;
    }
    // No PEAK chunk: it carries a time stamp, and the same beat should give the same bytes.
    sf_command(handle, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Values beyond full scale are held at the limit in the conversion to 24 bits instead of
    // wrapping round.
    sf_command(handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // A frame is one left and right pair, so an odd last value would be left out.
    const auto frames = static_cast<sf_count_t>(stereo.size() / 2);
    const bool written = sf_writef_float(handle, stereo.data(), frames) == frames;
    // The message must be fetched before sf_close() frees the handle.
    if (!written) error = sf_strerror(handle);
    // Closing completes the header, so the bytes may be taken only afterwards. It also runs after
    // a failed write, to release the handle.
    const int status = sf_close(handle);
    if (!written) return std::nullopt;
    if (status != 0) {
        // The handle is gone by now, so the text comes from the status number.
        error = sf_error_number(status);
        return std::nullopt;
    }
    // A member of a local is not moved implicitly; without std::move the whole buffer would be
    // copied.
    return std::move(file.bytes);
}

}  // namespace daxen::cli
