/*
 * Validates raw samples before an AudioStream can exist, so the getters that divide by channel
 * count or sample rate never meet a zero.
 */
#include "engine/audio/audio_stream.h"

namespace qrv {

std::shared_ptr<AudioStream> AudioStream::create(int channels, int sample_rate,
                                                 std::vector<int16_t> samples) {
    if (channels != 1 && channels != 2) return nullptr;
    if (sample_rate < MIN_SAMPLE_RATE || sample_rate > MAX_SAMPLE_RATE) return nullptr;
    // Five samples in stereo leave a remainder of 1 and are refused.
    if (samples.empty() || samples.size() % size_t(channels) != 0) return nullptr;
    return std::shared_ptr<AudioStream>(new AudioStream(channels, sample_rate, std::move(samples)));
}

}  // namespace qrv
