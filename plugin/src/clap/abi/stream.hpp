// Byte streams the host hands to state saving and loading.
#pragma once

#include "clap/abi/base.hpp"

namespace daxen::clapabi {

extern "C" {

// read returns the number of bytes read, 0 at the end of the stream, negative on error.
struct InputStream {
    void* ctx;
    int64_t (*read)(const InputStream* stream, void* buffer, uint64_t size);
};
static_assert(sizeof(InputStream) == 16);
static_assert(offsetof(InputStream, read) == 8);

// write returns the number of bytes written, negative on error.
struct OutputStream {
    void* ctx;
    int64_t (*write)(const OutputStream* stream, const void* buffer, uint64_t size);
};
static_assert(sizeof(OutputStream) == 16);
static_assert(offsetof(OutputStream, write) == 8);

}  // extern "C"

}  // namespace daxen::clapabi
