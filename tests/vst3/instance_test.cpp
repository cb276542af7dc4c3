// The instance's interfaces, reference counts, buses and arrangements, and the calling
// convention seen from a host written in C++.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "vst3/abi/process_context_requirements.hpp"
#include "vst3/abi/speaker.hpp"
#include "vst3_host.hpp"

namespace daxen::vst3test {

// The component interface as a C++ host declares it: virtual methods in interface order.
// Outside the anonymous namespace, so that the compiler cannot see every class deriving from
// them and call the methods directly.
struct HostView {
    // A call through this view picks its function by position alone, from the method's place in
    // the table. Inserting, dropping or reordering a declaration, or adding a virtual destructor,
    // would make the later calls land on other functions.
    virtual v3::tresult query_interface(const char* iid, void** obj) = 0;
    virtual uint32_t add_ref() = 0;
    virtual uint32_t release() = 0;
    virtual v3::tresult initialize(void* context) = 0;
    virtual v3::tresult terminate() = 0;
    virtual v3::tresult get_controller_class_id(char* cid) = 0;
    virtual v3::tresult set_io_mode(int32_t mode) = 0;
    virtual int32_t get_bus_count(int32_t type, int32_t direction) = 0;
    // The reference here and the pointer in the method table are passed alike, as an address. The
    // view can end with this method because table entries after it do not move the ones before.
    virtual v3::tresult get_bus_info(int32_t type, int32_t direction, int32_t index,
                                     v3::BusInfo& bus) = 0;
};

struct HostProcessorView {
    // The same three methods lead here as in HostView, so query_interface and release keep their
    // places whichever interface the pointer belongs to.
    virtual v3::tresult query_interface(const char* iid, void** obj) = 0;
    virtual uint32_t add_ref() = 0;
    virtual uint32_t release() = 0;
    virtual v3::tresult set_bus_arrangements(uint64_t* in, int32_t ins, uint64_t* out,
                                             int32_t outs) = 0;
    virtual v3::tresult get_bus_arrangement(int32_t direction, int32_t index, uint64_t& arr) = 0;
    virtual v3::tresult can_process_sample_size(int32_t size) = 0;
    virtual uint32_t get_latency_samples() = 0;
};

namespace {

// Built on the first call and kept until the program ends, so the tests of this file share one
// module. Objects made from it have to be released before that.
Vst3Module& module() {
    static Vst3Module instance;
    return instance;
}

// Goes to the factory directly, without Vst3Instance, so the caller owns exactly one reference and
// can check the counts from 1 up. The class id is the 16 characters of the literal, without its
// closing zero. A failure is only recorded here, since ASSERT_EQ cannot be used in a function that
// returns a value.
void* create(const v3::Uid& iid) {
    v3::IPluginFactory3* factory = module().factory();
    void* obj = nullptr;
    EXPECT_EQ(factory->vtbl->factory.create_instance(factory, "DaxenKuBeatMach1", iid.data(), &obj),
              v3::kResultOk);
    return obj;
}

// Works for a pointer to any interface, because each method table begins with the same three
// unknown methods. The cast does not adjust the address, so the pointer must be one the object
// itself handed out.
v3::FUnknown* unknown(void* obj) {
    return static_cast<v3::FUnknown*>(obj);
}

// Copies up to the closing zero, so the units must be terminated. Comparing the copies compares
// the characters, where comparing the arrays would compare addresses.
std::u16string text(const char16_t* units) {
    return std::u16string(units);
}

TEST(Instance, EveryClaimedInterfaceAnswersAndUnknownOnesFail) {
    void* component = create(v3::kIComponentIid);
    ASSERT_NE(component, nullptr);
    const v3::Uid claimed[] = {v3::kFUnknownIid,        v3::kIPluginBaseIid,
                               v3::kIComponentIid,      v3::kIAudioProcessorIid,
                               v3::kIEditControllerIid, v3::kIProcessContextRequirementsIid};
    for (const v3::Uid& iid : claimed) {
        void* face = nullptr;
        ASSERT_EQ(unknown(component)->vtbl->unknown.query_interface(component, iid.data(), &face),
                  v3::kResultOk);
        ASSERT_NE(face, nullptr);
        // Every face leads back to the same component.
        void* back = nullptr;
        ASSERT_EQ(
            unknown(face)->vtbl->unknown.query_interface(face, v3::kIComponentIid.data(), &back),
            v3::kResultOk);
        EXPECT_EQ(back, component);
        // The count is 1 before each round, 2 with face and 3 with back. The two releases
        // therefore answer 2 and 1, and a query that forgot to add its reference would show here.
        EXPECT_EQ(unknown(back)->vtbl->unknown.release(back), 2u);
        EXPECT_EQ(unknown(face)->vtbl->unknown.release(face), 1u);
    }
    const v3::Uid unknown_ids[] = {
        v3::kIPluginFactoryIid,
        v3::kIBStreamIid,
        v3::kIEventListIid,
        v3::make_uid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1),  // connection point
        v3::make_uid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1),  // unit information
    };
    for (const v3::Uid& iid : unknown_ids) {
        // Starts as a value that is not null, so the check for null below proves that the failed
        // query cleared the pointer and did not merely leave it alone.
        void* face = reinterpret_cast<void*>(1);
        EXPECT_EQ(unknown(component)->vtbl->unknown.query_interface(component, iid.data(), &face),
                  v3::kNoInterface);
        EXPECT_EQ(face, nullptr);
    }
    // Going from 1 to 2 shows that the failed queries above added no reference. The release that
    // answers 0 ends the object, so nothing may use the pointer after it.
    EXPECT_EQ(unknown(component)->vtbl->unknown.add_ref(component), 2u);
    EXPECT_EQ(unknown(component)->vtbl->unknown.release(component), 1u);
    EXPECT_EQ(unknown(component)->vtbl->unknown.release(component), 0u);
}

// Hosts release the component first and keep using the processor; the object lives until the
// last reference goes (the address sanitizer build checks it is freed once, and not early).
TEST(Instance, OutlivesTheComponentWhileAnotherInterfaceIsHeld) {
    void* component = create(v3::kIComponentIid);
    void* processor = nullptr;
    ASSERT_EQ(unknown(component)->vtbl->unknown.query_interface(
                  component, v3::kIAudioProcessorIid.data(), &processor),
              v3::kResultOk);
    // The query raised the count to 2, so one reference is left, the processor's. From here on
    // only that pointer may be used.
    EXPECT_EQ(unknown(component)->vtbl->unknown.release(component), 1u);
    auto* audio = static_cast<v3::IAudioProcessor*>(processor);
    EXPECT_EQ(audio->vtbl->processor.get_latency_samples(audio), 0u);
    // No block has been processed yet, and the tail is 0 until then; it becomes infinite with the
    // first block.
    EXPECT_EQ(audio->vtbl->processor.get_tail_samples(audio), 0u);
    EXPECT_EQ(audio->vtbl->unknown.release(audio), 0u);

    // Created straight as a controller, too.
    void* controller = create(v3::kIEditControllerIid);
    ASSERT_NE(controller, nullptr);
    auto* edit = static_cast<v3::IEditController*>(controller);
    EXPECT_EQ(edit->vtbl->controller.get_parameter_count(edit), 6);
    // An unknown view name gives null and must take no reference, or the release of the controller
    // below would answer 2 and not 1.
    EXPECT_EQ(edit->vtbl->controller.create_view(edit, "other"), nullptr);
    // The window's view keeps the instance alive until the host releases it.
    void* view = edit->vtbl->controller.create_view(edit, "editor");
    ASSERT_NE(view, nullptr);
    // The controller's own reference and the one held for the view make 2, so this release leaves
    // 1 and the object lives on. The view has to be released last.
    EXPECT_EQ(edit->vtbl->unknown.release(edit), 1u);
    EXPECT_EQ(unknown(view)->vtbl->unknown.release(view), 0u);
}

TEST(Instance, BusesAsHostsListThem) {
    Vst3Instance instance(module());
    v3::IComponent* c = instance.component();
    const auto count = [&](int32_t type, int32_t dir) {
        return c->vtbl->component.get_bus_count(c, type, dir);
    };
    EXPECT_EQ(count(v3::kMediaAudio, v3::kDirectionOutput), 5);
    EXPECT_EQ(count(v3::kMediaAudio, v3::kDirectionInput), 0);
    EXPECT_EQ(count(v3::kMediaEvent, v3::kDirectionInput), 1);
    EXPECT_EQ(count(v3::kMediaEvent, v3::kDirectionOutput), 0);

    // The position in this list is the bus index: the mix is bus 0 and the only main bus, the four
    // stems are buses 1 to 4.
    const char16_t* names[] = {u"Mix", u"Drums", u"Bass", u"Music", u"Voice"};
    for (int32_t i = 0; i < 5; ++i) {
        // A fresh, zeroed record for each bus, so a field that the call fails to fill cannot pass
        // with the value of the bus before.
        v3::BusInfo bus{};
        ASSERT_EQ(
            c->vtbl->component.get_bus_info(c, v3::kMediaAudio, v3::kDirectionOutput, i, &bus),
            v3::kResultOk);
        EXPECT_EQ(bus.channel_count, 2);
        EXPECT_EQ(text(bus.name), names[i]);
        EXPECT_EQ(bus.bus_type, i == 0 ? v3::kBusMain : v3::kBusAux);
        EXPECT_EQ(bus.flags, v3::kBusDefaultActive);
    }
    v3::BusInfo bus{};
    ASSERT_EQ(c->vtbl->component.get_bus_info(c, v3::kMediaEvent, v3::kDirectionInput, 0, &bus),
              v3::kResultOk);
    EXPECT_EQ(bus.media_type, v3::kMediaEvent);
    EXPECT_EQ(text(bus.name), u"Note Input");
    // Index 5 is one past the last output, and index 0 is already too high for audio inputs, of
    // which there are none.
    EXPECT_EQ(c->vtbl->component.get_bus_info(c, v3::kMediaAudio, v3::kDirectionOutput, 5, &bus),
              v3::kInvalidArgument);
    EXPECT_EQ(c->vtbl->component.get_bus_info(c, v3::kMediaAudio, v3::kDirectionInput, 0, &bus),
              v3::kInvalidArgument);
    // The last argument is the wanted state: 0 switches bus 3, the Music stem, off. The index is
    // checked for activation as it is for the bus information.
    EXPECT_EQ(c->vtbl->component.activate_bus(c, v3::kMediaAudio, v3::kDirectionOutput, 3, 0),
              v3::kResultOk);
    EXPECT_EQ(c->vtbl->component.activate_bus(c, v3::kMediaAudio, v3::kDirectionOutput, 5, 1),
              v3::kInvalidArgument);

    // No separate controller class: hosts use the component's controller interface.
    char cid[16];
    EXPECT_NE(c->vtbl->component.get_controller_class_id(c, cid), v3::kResultOk);
}

TEST(Instance, OnlyFiveStereoOutputsAnd32BitSamples) {
    Vst3Instance instance(module());
    v3::IAudioProcessor* p = instance.processor();
    // The arrangement is a bit mask with one bit per speaker, left 1 and right 2, so stereo is 3.
    // Written as a number, it checks the value itself and not just the constant.
    uint64_t stereo[5] = {3, 3, 3, 3, 3};
    EXPECT_EQ(p->vtbl->processor.set_bus_arrangements(p, nullptr, 0, stereo, 5), v3::kResultTrue);
    uint64_t mono[5] = {3, 3, v3::kArrangementMono, 3, 3};
    // One mono stem is enough to refuse the whole request. The next two calls are refused for
    // their counts: one output in place of five, and an input bus where none exists.
    EXPECT_EQ(p->vtbl->processor.set_bus_arrangements(p, nullptr, 0, mono, 5), v3::kResultFalse);
    EXPECT_EQ(p->vtbl->processor.set_bus_arrangements(p, nullptr, 0, stereo, 1), v3::kResultFalse);
    EXPECT_EQ(p->vtbl->processor.set_bus_arrangements(p, stereo, 1, stereo, 5), v3::kResultFalse);
    // Read back after the three refusals, so this also shows that a refused request leaves every
    // output stereo.
    for (int32_t i = 0; i < 5; ++i) {
        uint64_t arrangement = 0;
        EXPECT_EQ(p->vtbl->processor.get_bus_arrangement(p, v3::kDirectionOutput, i, &arrangement),
                  v3::kResultOk);
        EXPECT_EQ(arrangement, v3::kArrangementStereo);
    }
    uint64_t arrangement = 0;
    EXPECT_EQ(p->vtbl->processor.get_bus_arrangement(p, v3::kDirectionInput, 0, &arrangement),
              v3::kInvalidArgument);
    EXPECT_EQ(p->vtbl->processor.can_process_sample_size(p, v3::kSample32), v3::kResultTrue);
    EXPECT_EQ(p->vtbl->processor.can_process_sample_size(p, v3::kSample64), v3::kResultFalse);
    // The setup refuses 64-bit samples with kResultFalse, the same answer as the query above,
    // while a sample rate out of range gives kInvalidArgument below.
    v3::ProcessSetup doubles{v3::kRealtime, v3::kSample64, 512, 48000.0};
    EXPECT_EQ(p->vtbl->processor.setup_processing(p, &doubles), v3::kResultFalse);
    // The sample rates of every format: 8000 to 768000 Hz.
    for (const double rate : {8000.0, 768000.0}) {
        v3::ProcessSetup setup{v3::kRealtime, v3::kSample32, 512, rate};
        EXPECT_EQ(p->vtbl->processor.setup_processing(p, &setup), v3::kResultOk) << rate;
    }
    // The first two rates lie 1 Hz outside the limits. NaN needs its own case: every ordered
    // comparison with it is false, so a test such as rate < 8000 || rate > 768000 would let it
    // through.
    for (const double rate : {7999.0, 768001.0, 1.0, 1.0e6, 0.0, -44100.0, std::nan("")}) {
        v3::ProcessSetup setup{v3::kRealtime, v3::kSample32, 512, rate};
        EXPECT_EQ(p->vtbl->processor.setup_processing(p, &setup), v3::kInvalidArgument) << rate;
    }

    void* obj = nullptr;
    ASSERT_EQ(p->vtbl->unknown.query_interface(p, v3::kIProcessContextRequirementsIid.data(), &obj),
              v3::kResultOk);
    auto* requirements = static_cast<v3::IProcessContextRequirements*>(obj);
    // Compares the whole mask, so asking for one flag more fails as surely as asking for one less.
    EXPECT_EQ(requirements->vtbl->requirements.get_process_context_requirements(requirements),
              v3::kNeedTransportState | v3::kNeedTempo | v3::kNeedProjectTimeMusic);
    // Gives back the reference from the query, so that only the instance's own references are left
    // when it is destroyed.
    requirements->vtbl->unknown.release(requirements);
}

// A host compiled as C++ calls the interfaces through virtual methods; the answers must be the
// same as through the method tables. The objects are not C++ objects of these classes, which
// is the point, so the sanitizer's check of the object's dynamic type is off for these calls.
struct VirtualAnswers {
    v3::tresult second_initialize;
    int32_t output_buses;
    v3::tresult bus_info;
    std::u16string bus_name;
    v3::tresult io_mode;
    v3::tresult query;
    v3::tresult arrangement_result;
    uint64_t arrangement;
    uint32_t latency;
    uint32_t released_to;
};

// Collects the answers and leaves the checks to the test. If the query yields no processor, the
// fields after it stay zero, and the test then fails on the arrangement and on the count as well.
__attribute__((no_sanitize("vptr"))) VirtualAnswers ask_virtually(void* component_face) {
    VirtualAnswers answers{};
    // The cast keeps the address. The object begins with the pointer to its method table, which is
    // where a virtual call looks for one, and the object itself is passed as the first argument,
    // as in the calls through vtbl.
    auto* component = static_cast<HostView*>(component_face);
    answers.second_initialize = component->initialize(nullptr);
    answers.output_buses = component->get_bus_count(v3::kMediaAudio, v3::kDirectionOutput);
    v3::BusInfo bus{};
    answers.bus_info = component->get_bus_info(v3::kMediaAudio, v3::kDirectionOutput, 2, bus);
    answers.bus_name = text(bus.name);
    answers.io_mode = component->set_io_mode(v3::kIoAdvanced);
    void* obj = nullptr;
    answers.query = component->query_interface(v3::kIAudioProcessorIid.data(), &obj);
    if (obj == nullptr) return answers;
    auto* processor = static_cast<HostProcessorView*>(obj);
    // Bus 4 is the last output. The answer is written straight into the struct through the
    // reference parameter.
    answers.arrangement_result =
        processor->get_bus_arrangement(v3::kDirectionOutput, 4, answers.arrangement);
    answers.latency = processor->get_latency_samples();
    // Returns only the reference taken by query_interface above; the component pointer is borrowed
    // from the caller and is not released here.
    answers.released_to = processor->release();
    return answers;
}

TEST(Instance, VirtualCallsOfACppHostReachTheSameMethods) {
    Vst3Instance instance(module());
    const VirtualAnswers answers = ask_virtually(instance.component());
    // The controller is the component: initializing it as well is fine.
    EXPECT_EQ(answers.second_initialize, v3::kResultOk);
    EXPECT_EQ(answers.output_buses, 5);
    EXPECT_EQ(answers.bus_info, v3::kResultOk);
    EXPECT_EQ(answers.bus_name, u"Bass");
    EXPECT_EQ(answers.io_mode, v3::kResultOk);
    EXPECT_EQ(answers.query, v3::kResultOk);
    EXPECT_EQ(answers.arrangement_result, v3::kResultOk);
    EXPECT_EQ(answers.arrangement, v3::kArrangementStereo);
    EXPECT_EQ(answers.latency, 0u);
    EXPECT_EQ(answers.released_to, 3u);  // the instance's own three references remain
}

}  // namespace
}  // namespace daxen::vst3test
