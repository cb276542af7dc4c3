// The send reverb of one channel, run block by block over the loop.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace daxen {

// Blocks in loop order, from frame 0, give exactly the reverb of the whole channel at once.
class ChannelReverb {
  public:
    // `frames` is the loop length; channel 0 is left, 1 right.
    ChannelReverb(float sample_rate, std::size_t channel, std::string_view style_id,
                  std::size_t frames);
    ~ChannelReverb();
    ChannelReverb(const ChannelReverb&) = delete;
    ChannelReverb& operator=(const ChannelReverb&) = delete;

    // Replaces the next `count` frames of the channel, values[0], values[2], ..., (the send)
    // by the reverb's output.
    void process(float* values, std::size_t count);

    // process() in its two halves, the pre-delay and combs, then the allpasses: each half in
    // blocks in loop order, the allpasses of a block after its combs, gives exactly process().
    // The halves keep separate state, so two threads may run one each, the allpasses behind.
    void combs(float* values, std::size_t count);
    void allpasses(float* values, std::size_t count);

    // a.combs(a_values, count) and b.combs(b_values, count), side by side on this thread so that
    // the two channels' recursions overlap.
    static void combs(ChannelReverb& a, float* a_values, ChannelReverb& b, float* b_values,
                      std::size_t count);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace daxen
