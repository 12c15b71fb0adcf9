#pragma once
// A decoded sound held in memory: interleaved signed 16-bit frames, one or two channels. Players share one
// stream; the mixer uploads it to the output device once per stream.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qrv {

class AudioStream {
  public:
    static constexpr int MIN_SAMPLE_RATE = 1000;
    static constexpr int MAX_SAMPLE_RATE = 384000;

    // Null unless channels is 1 or 2, the rate lies in MIN..MAX_SAMPLE_RATE and the samples hold at least
    // one whole frame and no partial one.
    static std::shared_ptr<AudioStream> create(int channels, int sample_rate, std::vector<int16_t> samples);

    int get_channels() const { return channels_; }
    int get_sample_rate() const { return sample_rate_; }
    int64_t get_frame_count() const { return int64_t(samples_.size()) / channels_; }
    // Seconds at pitch 1.
    double get_length() const { return double(get_frame_count()) / double(sample_rate_); }
    const std::vector<int16_t>& get_samples() const { return samples_; }

    // Where it came from, for messages; empty for sounds made in code.
    const std::string& get_path() const { return path_; }
    void set_path(std::string path) { path_ = std::move(path); }

  private:
    AudioStream(int channels, int sample_rate, std::vector<int16_t> samples)
        : channels_(channels), sample_rate_(sample_rate), samples_(std::move(samples)) {}

    int channels_;
    int sample_rate_;
    std::vector<int16_t> samples_;
    std::string path_;
};

}  // namespace qrv
