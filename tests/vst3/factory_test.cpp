// The module's exports and its factory, read byte for byte the way hosts read them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vst3_host.hpp"

namespace daxen::vst3test {
namespace {

// The text of a fixed-size field: everything up to the terminator, which must be there, and
// nothing but zeros after it.
template <std::size_t N, class Char>
std::basic_string<Char> field(const Char (&text)[N]) {
    // Stops at N, so a field without a terminator is reported and not read past its end. The tail
    // check then has nothing to look at, and all N characters are returned.
    std::size_t length = 0;
    while (length < N && text[length] != 0) ++length;
    EXPECT_LT(length, N) << "field not terminated";
    // The callers fill the structs with 0xAB first, so a byte the plug-in left alone after the
    // terminator shows up here.
    for (std::size_t i = length; i < N; ++i) EXPECT_EQ(text[i], 0) << "byte " << i;
    return std::basic_string<Char>(text, length);
}

// A class id is 16 raw bytes without a terminator, so the length is given explicitly; building the
// string from the pointer alone would read on into the next member.
std::string cid_text(const char (&cid)[16]) {
    return std::string(cid, 16);
}

// GoogleTest makes a new fixture for each test, but the module behind it is static and shared. The
// reference counts checked in the last test are exact, so a test that takes a reference to the
// factory has to release it.
class Factory : public ::testing::Test {
  protected:
    static Vst3Module& module() {
        static Vst3Module instance;
        return instance;
    }
    v3::IPluginFactory3* factory = module().factory();
};

TEST_F(Factory, ExportsTheEntryPointsLinuxAndMacHostsLookUp) {
    for (const char* name :
         {"GetPluginFactory", "ModuleEntry", "ModuleExit", "bundleEntry", "bundleExit"}) {
        EXPECT_NE(module().symbol(name), nullptr) << name;
    }
    // Only the bundle pair is called, entry before exit; for the other names it is enough that
    // they are found. The casts must match the exported signatures, since nothing checks a call
    // through a looked-up symbol.
    EXPECT_TRUE(reinterpret_cast<bool (*)(void*)>(module().symbol("bundleEntry"))(nullptr));
    EXPECT_TRUE(reinterpret_cast<bool (*)()>(module().symbol("bundleExit"))());
}

// Compares the ids with bytes written out by hand, so a slip in how they are assembled cannot
// hide. The word 0x4555A2AB must be stored as 45 55 A2 AB; in the little-endian layout of a COM
// GUID it would begin AB A2 55 45.
TEST_F(Factory, InterfaceIdsAreTheirWordsMostSignificantByteFirst) {
    const unsigned char unknown[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    EXPECT_EQ(std::memcmp(v3::kFUnknownIid.data(), unknown, 16), 0);
    const unsigned char factory3[16] = {0x45, 0x55, 0xA2, 0xAB, 0xC1, 0x23, 0x4E, 0x57,
                                        0x9B, 0x12, 0x29, 0x10, 0x36, 0x87, 0x89, 0x31};
    EXPECT_EQ(std::memcmp(v3::kIPluginFactory3Iid.data(), factory3, 16), 0);
}

TEST_F(Factory, FactoryInfo) {
    v3::PFactoryInfo info;
    // Filling with 0xAB instead of zeros makes missing writes visible: a field the factory skips
    // fails on its content, its terminator or its tail.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(factory->vtbl->factory.get_factory_info(factory, &info), v3::kResultOk);
    EXPECT_EQ(field(info.vendor), "Orvatek");
    EXPECT_EQ(field(info.url), DAXEN_PRODUCT_URL);
    EXPECT_EQ(field(info.email), DAXEN_CONTACT_EMAIL);
    EXPECT_EQ(info.flags, 16);
    EXPECT_EQ(factory->vtbl->factory.get_factory_info(factory, nullptr), v3::kInvalidArgument);
    // With one class, index 0 is the only valid one, which the tests of class info rely on.
    EXPECT_EQ(factory->vtbl->factory.count_classes(factory), 1);
}

TEST_F(Factory, ClassInfoInEveryForm) {
    v3::PClassInfo info;
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(factory->vtbl->factory.get_class_info(factory, 0, &info), v3::kResultOk);
    EXPECT_EQ(cid_text(info.cid), "DaxenKuBeatMach1");
    // The largest signed 32-bit value, expected alike in all three forms.
    EXPECT_EQ(info.cardinality, 2147483647);
    EXPECT_EQ(field(info.category), "Audio Module Class");
    EXPECT_EQ(field(info.name), "Daxen-Ku");

    v3::PClassInfo2 info2;
    // Each form gets its own filled struct, so a value written by an earlier call cannot stand in
    // for one this call leaves out.
    std::memset(&info2, 0xAB, sizeof info2);
    ASSERT_EQ(factory->vtbl->factory2.get_class_info2(factory, 0, &info2), v3::kResultOk);
    EXPECT_EQ(cid_text(info2.cid), "DaxenKuBeatMach1");
    EXPECT_EQ(info2.cardinality, 2147483647);
    EXPECT_EQ(field(info2.category), "Audio Module Class");
    EXPECT_EQ(field(info2.name), "Daxen-Ku");
    EXPECT_EQ(info2.class_flags, 2u);
    EXPECT_EQ(field(info2.sub_categories), "Instrument|Drum|Stereo");
    EXPECT_EQ(field(info2.vendor), "Orvatek");
    EXPECT_EQ(field(info2.version), "0.1.0");
    EXPECT_EQ(field(info2.sdk_version), "VST 3.6.14");

    v3::PClassInfoW wide;
    std::memset(&wide, 0xAB, sizeof wide);
    // Only some of the text is 16-bit in this form: name, vendor and both versions are, while
    // category and sub-categories stay plain char, as the literals below show.
    ASSERT_EQ(factory->vtbl->factory3.get_class_info_unicode(factory, 0, &wide), v3::kResultOk);
    EXPECT_EQ(cid_text(wide.cid), "DaxenKuBeatMach1");
    EXPECT_EQ(wide.cardinality, 2147483647);
    EXPECT_EQ(field(wide.category), "Audio Module Class");
    EXPECT_EQ(field(wide.name), u"Daxen-Ku");
    EXPECT_EQ(wide.class_flags, 2u);
    EXPECT_EQ(field(wide.sub_categories), "Instrument|Drum|Stereo");
    EXPECT_EQ(field(wide.vendor), u"Orvatek");
    EXPECT_EQ(field(wide.version), u"0.1.0");
    EXPECT_EQ(field(wide.sdk_version), u"VST 3.6.14");
}

TEST_F(Factory, WrongIndicesAndNullOutputsFailWithInvalidArgument) {
    v3::PClassInfo info{};
    v3::PClassInfo2 info2{};
    v3::PClassInfoW wide{};
    // Covers both sides of the valid range: -1 would slip past a check of the upper bound alone,
    // and 1 equals the class count, so a check that is off by one lets it through.
    for (int32_t index : {-1, 1, 2}) {
        EXPECT_EQ(factory->vtbl->factory.get_class_info(factory, index, &info), 2);
        EXPECT_EQ(factory->vtbl->factory2.get_class_info2(factory, index, &info2), 2);
        EXPECT_EQ(factory->vtbl->factory3.get_class_info_unicode(factory, index, &wide), 2);
    }
    // The index is valid here, so the null output is the only reason left to refuse.
    EXPECT_EQ(factory->vtbl->factory.get_class_info(factory, 0, nullptr), 2);
    EXPECT_EQ(factory->vtbl->factory2.get_class_info2(factory, 0, nullptr), 2);
    EXPECT_EQ(factory->vtbl->factory3.get_class_info_unicode(factory, 0, nullptr), 2);
    // Null is a legitimate value here, unlike for the outputs above.
    EXPECT_EQ(factory->vtbl->factory3.set_host_context(factory, nullptr), v3::kResultOk);
}

TEST_F(Factory, CreatesOnlyTheExactClassId) {
    const char* iid = v3::kIComponentIid.data();
    // Each id is 16 bytes long and differs in a single one: the last digit, the case of the first
    // letter, a zero at the front, a zero at the end. The zeros catch a comparison that treats the
    // id as C text and stops there.
    for (const char* cid :
         {"DaxenKuBeatMach2", "daxenKuBeatMach1", "\0axenKuBeatMach1", "DaxenKuBeatMach\0"}) {
        // Starts as a pointer that is not null, so the null expected afterwards proves that a
        // failed call clears the output.
        void* obj = reinterpret_cast<void*>(1);
        EXPECT_EQ(factory->vtbl->factory.create_instance(factory, cid, iid, &obj), 2);
        EXPECT_EQ(obj, nullptr);
    }
    void* obj = nullptr;
    EXPECT_EQ(factory->vtbl->factory.create_instance(factory, nullptr, iid, &obj), 2);
    EXPECT_EQ(factory->vtbl->factory.create_instance(factory, "DaxenKuBeatMach1", iid, nullptr), 2);
    // An interface the instance does not have: no instance is left behind.
    EXPECT_EQ(factory->vtbl->factory.create_instance(factory, "DaxenKuBeatMach1",
                                                     v3::kIBStreamIid.data(), &obj),
              v3::kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

TEST_F(Factory, AnswersItsThreeVersionsAndCountsReferences) {
    for (const v3::Uid& iid : {v3::kFUnknownIid, v3::kIPluginFactoryIid, v3::kIPluginFactory2Iid,
                               v3::kIPluginFactory3Iid}) {
        void* obj = nullptr;
        ASSERT_EQ(factory->vtbl->unknown.query_interface(factory, iid.data(), &obj), v3::kResultOk);
        // Every version must come back as the very same pointer. The query adds a reference, and
        // the release that follows brings the count back to 1, ready for the next id.
        EXPECT_EQ(obj, factory);
        EXPECT_EQ(factory->vtbl->unknown.release(factory), 1u);
    }
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->vtbl->unknown.query_interface(factory, v3::kIComponentIid.data(), &obj),
              v3::kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // A count of 2 here also shows that the refused query above added no reference.
    EXPECT_EQ(factory->vtbl->unknown.add_ref(factory), 2u);
    EXPECT_EQ(factory->vtbl->unknown.release(factory), 1u);

    // Each call hands out a factory of its own, freed at its last release.
    auto get_factory =
        reinterpret_cast<v3::IPluginFactory3* (*)()>(module().symbol("GetPluginFactory"));
    v3::IPluginFactory3* other = get_factory();
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, factory);
    // A fresh factory starts with one reference, so a single release brings it to 0 and frees it;
    // the pointer must not be used after this line.
    EXPECT_EQ(other->vtbl->unknown.release(other), 0u);
}

}  // namespace
}  // namespace daxen::vst3test
