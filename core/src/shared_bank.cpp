// The embedded bank data and the process-wide bank decoded from it.
#include "shared_bank.hpp"

#include <cstddef>
#include <mutex>

// Defined in embedded_data.S; the sizes exclude the zero byte that follows each blob.
extern "C" {
__attribute__((visibility("hidden"))) extern const std::uint8_t daxen_embedded_packed[];
__attribute__((visibility("hidden"))) extern const std::uint64_t daxen_embedded_packed_size;
__attribute__((visibility("hidden"))) extern const char daxen_embedded_manifest[];
__attribute__((visibility("hidden"))) extern const std::uint64_t daxen_embedded_manifest_size;
}

namespace daxen {

std::span<const std::uint8_t> embedded_packed() {
    return {daxen_embedded_packed, static_cast<std::size_t>(daxen_embedded_packed_size)};
}

std::string_view embedded_manifest() {
    return {daxen_embedded_manifest, static_cast<std::size_t>(daxen_embedded_manifest_size)};
}

namespace {

// Guarded by bank_mutex. A plain pointer on purpose: no destructor runs at process exit, when a
// build may still be reading the bank; only release_shared_bank() frees it.
std::mutex bank_mutex;
const Bank* bank = nullptr;

}  // namespace

const Bank& shared_bank() {
    const std::lock_guard<std::mutex> lock(bank_mutex);
    if (bank == nullptr) bank = new Bank(Bank::from_packed(embedded_packed(), embedded_manifest()));
    return *bank;
}

void release_shared_bank() {
    const std::lock_guard<std::mutex> lock(bank_mutex);
    delete bank;
    bank = nullptr;
}

}  // namespace daxen
