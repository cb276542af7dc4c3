// The plug-in factory object: the factory and class information records, and creation.
#include "vst3/factory.hpp"

#include <atomic>
#include <cstring>
#include <new>

#include "host/identity.hpp"
#include "host/text_copy.hpp"
#include "vst3/abi/component.hpp"
#include "vst3/utf16.hpp"
#include "vst3/vst3_plugin.hpp"

namespace daxen::vst3 {
namespace {

using namespace vst3abi;

// Implements a reference-counted factory that describes one class and creates instances of it. A
// host gets the object from new_factory, queries it for the factory interface it knows, reads the
// record at index 0 and passes the class id back to create_instance. One object and one table
// serve all the factory interfaces, and the reference count is the only state that changes.
// Instances don't keep a link to the factory that made them.
constexpr int32_t kClassCount = 1;
// Hosts may ask the component for the controller; it is not to be split across processes.
constexpr uint32_t kClassFlags = kComponentSimpleModeSupported;

// The face must stay the first member: hosts hold its address, and factory_of casts that address
// straight back to the Factory. The count starts at 1 for whoever called new_factory.
struct Factory {
    IPluginFactory3 face;
    std::atomic<uint32_t> refs{1};
};

Factory* factory_of(void* self) {
    return reinterpret_cast<Factory*>(self);
}

bool is_factory_iid(const TUID iid) {
    return same_uid(iid, kFUnknownIid) || same_uid(iid, kIPluginFactoryIid) ||
           same_uid(iid, kIPluginFactory2Iid) || same_uid(iid, kIPluginFactory3Iid);
}

uint32_t factory_add_ref(void* self) {
    if (self == nullptr) return 0;
    // Relaxed order is enough, since the caller already holds a reference and nothing is published
    // by taking another.
    return factory_of(self)->refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t factory_release(void* self) {
    if (self == nullptr) return 0;
    Factory* factory = factory_of(self);
    // fetch_sub returns the count before the subtraction, so a release at 1 gives left = 0 and
    // exactly one thread deletes. The acquire-release order makes other threads' earlier use of
    // the object visible before the deletion.
    const uint32_t left = factory->refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete factory;
    return left;
}

// Clears the output before the other checks, so a refused query leaves null there. The same
// pointer answers every accepted id, because the newest table begins with the older ones. A
// successful query adds a reference that the caller must release.
tresult factory_query(void* self, const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (self == nullptr || iid == nullptr) return kInvalidArgument;
    if (!is_factory_iid(iid)) return kNoInterface;
    factory_add_ref(self);
    *obj = self;
    return kResultOk;
}

tresult get_factory_info(void*, PFactoryInfo* info) {
    if (info == nullptr) return kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    host::copy_text(info->vendor, sizeof info->vendor, identity::kVendor);
    host::copy_text(info->url, sizeof info->url, identity::kProductUrl);
    host::copy_text(info->email, sizeof info->email, identity::kContactEmail);
    info->flags = kFactoryFlagUnicode;
    return kResultOk;
}

int32_t count_classes(void*) {
    return kClassCount;
}

// The fields every form of class information shares.
template <class Info>
void fill_common(Info& info) {
    // Must run before the callers fill in their own fields, as it wipes the whole record.
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.cid, identity::kVst3ClassId, sizeof info.cid);
    info.cardinality = kManyInstances;
    host::copy_text(info.category, sizeof info.category, identity::kVst3Category);
}

// Index 0 is the only valid one, in step with kClassCount; a second class would need all three
// class information methods changed.
tresult get_class_info(void*, int32_t index, PClassInfo* info) {
    if (info == nullptr || index != 0) return kInvalidArgument;
    fill_common(*info);
    host::copy_text(info->name, sizeof info->name, identity::kName);
    return kResultOk;
}

tresult get_class_info2(void*, int32_t index, PClassInfo2* info) {
    if (info == nullptr || index != 0) return kInvalidArgument;
    fill_common(*info);
    host::copy_text(info->name, sizeof info->name, identity::kName);
    info->class_flags = kClassFlags;
    host::copy_text(info->sub_categories, sizeof info->sub_categories,
                    identity::kVst3SubCategories);
    host::copy_text(info->vendor, sizeof info->vendor, identity::kVendor);
    host::copy_text(info->version, sizeof info->version, identity::kVersion);
    host::copy_text(info->sdk_version, sizeof info->sdk_version, identity::kVst3SdkVersion);
    return kResultOk;
}

tresult get_class_info_unicode(void*, int32_t index, PClassInfoW* info) {
    if (info == nullptr || index != 0) return kInvalidArgument;
    fill_common(*info);
    // The capacity is given in units: sizeof would yield 128 here, twice what the field can hold.
    copy_utf16(info->name, 64, identity::kName);
    info->class_flags = kClassFlags;
    host::copy_text(info->sub_categories, sizeof info->sub_categories,
                    identity::kVst3SubCategories);
    copy_utf16(info->vendor, 64, identity::kVendor);
    copy_utf16(info->version, 64, identity::kVersion);
    copy_utf16(info->sdk_version, 64, identity::kVst3SdkVersion);
    return kResultOk;
}

// Only the exact class id creates an instance; it is handed out under the asked-for interface.
tresult create_instance(void*, FIDString cid, FIDString iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    // The id is compared as raw bytes, although its type is a string pointer, because a binary id
    // may contain zero bytes that would end a string comparison early.
    if (cid == nullptr || iid == nullptr ||
        std::memcmp(cid, identity::kVst3ClassId, sizeof(TUID)) != 0) {
        return kInvalidArgument;
    }
    // No exception may leave this function, since the host calls it through a C function pointer.
    try {
        auto* plugin = new Vst3Plugin();
        const tresult result = plugin->query(iid, obj);
        // After a successful query the count goes from 2 to 1, and that one belongs to the host.
        // If the query refuses the interface, this gives up the only reference, so the unwanted
        // instance isn't leaked.
        plugin->release();  // the creation reference; the query holds its own
        return result;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kInternalError;
    }
}

// The context is accepted but not kept, so no reference to it is taken.
tresult set_host_context(void*, FUnknown*) {
    return kResultOk;
}

const IPluginFactory3Vtbl kFactoryVtbl{
    {factory_query, factory_add_ref, factory_release},
    {get_factory_info, count_classes, get_class_info, create_instance},
    {get_class_info2},
    {get_class_info_unicode, set_host_context},
};

}  // namespace

IPluginFactory3* new_factory() {
    // Allocation failure gives null instead of an exception, and GetPluginFactory hands that null
    // on to the host. The inner braces set only the table pointer; refs keeps its initial 1.
    auto* factory = new (std::nothrow) Factory{{&kFactoryVtbl}};
    return factory != nullptr ? &factory->face : nullptr;
}

}  // namespace daxen::vst3
