// The byte stream hosts hand to state saving and loading.
#pragma once

#include "vst3/abi/funknown.hpp"

namespace daxen::vst3abi {

extern "C" {

// read and write report the bytes moved through the optional last argument.
struct IBStreamMethods {
    tresult (*read)(void* self, void* buffer, int32_t size, int32_t* read);
    tresult (*write)(void* self, void* buffer, int32_t size, int32_t* written);
    tresult (*seek)(void* self, int64_t position, int32_t mode, int64_t* result);
    tresult (*tell)(void* self, int64_t* position);
};
static_assert(sizeof(IBStreamMethods) == 32);

struct IBStreamVtbl {
    FUnknownMethods unknown;
    IBStreamMethods stream;
};

struct IBStream {
    const IBStreamVtbl* vtbl;
};

}  // extern "C"

inline constexpr int32_t kSeekSet = 0;
inline constexpr int32_t kSeekCur = 1;
inline constexpr int32_t kSeekEnd = 2;

inline constexpr Uid kIBStreamIid = make_uid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

}  // namespace daxen::vst3abi
