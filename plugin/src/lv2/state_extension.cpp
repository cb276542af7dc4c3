// The LV2 state interface: the parameter document stored under one key.
#include "lv2/state_extension.hpp"

#include <cstring>
#include <string>
#include <string_view>

#include "lv2/guard.hpp"
#include "state/state_stream.hpp"

namespace daxen::lv2 {
namespace {

// The document is stored as an atom:String: its bytes and a terminating zero.
LV2_State_Status state_save(LV2_Handle instance, LV2_State_Store_Function store,
                            LV2_State_Handle handle, uint32_t, const LV2_Feature* const*) {
    return guarded(instance, LV2_STATE_ERR_UNKNOWN, [&](Lv2Plugin& self) {
        if (store == nullptr) return LV2_STATE_ERR_UNKNOWN;
        const std::string document = self.save_document();
        const Urids& u = self.host().urids;
        return store(handle, u.state_document, document.c_str(), document.size() + 1, u.atom_string,
                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    });
}

// Nothing changes unless the stored value is a string of acceptable length and the document
// reader accepts it.
LV2_State_Status state_restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve,
                               LV2_State_Handle handle, uint32_t, const LV2_Feature* const*) {
    return guarded(instance, LV2_STATE_ERR_UNKNOWN, [&](Lv2Plugin& self) {
        if (retrieve == nullptr) return LV2_STATE_ERR_UNKNOWN;
        const Urids& u = self.host().urids;
        size_t size = 0;
        uint32_t type = 0;
        uint32_t flags = 0;
        const auto* value =
            static_cast<const char*>(retrieve(handle, u.state_document, &size, &type, &flags));
        if (value == nullptr) {
            log_to_host(self.host(), "state not restored: it holds no parameter document");
            return LV2_STATE_ERR_NO_PROPERTY;
        }
        if (type != u.atom_string) {
            log_to_host(self.host(), "state not restored: the document is not a string");
            return LV2_STATE_ERR_BAD_TYPE;
        }
        // A string's size counts its terminating zero; tolerate a host that leaves it out.
        std::string_view document(value, size);
        if (!document.empty() && document.back() == '\0') document.remove_suffix(1);
        if (document.size() > state::kMaxDocumentBytes) {
            log_to_host(self.host(), "state not restored: the document is too long");
            return LV2_STATE_ERR_UNKNOWN;
        }
        return self.restore_document(document) ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
    });
}

const LV2_State_Interface kState{state_save, state_restore};

}  // namespace

const LV2_State_Interface* state_interface() noexcept {
    return &kState;
}

}  // namespace daxen::lv2
