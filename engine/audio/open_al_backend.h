#pragma once
// Output through OpenAL Soft. OpenAL's own distance model is switched off: every source sits relative to the
// listener on a unit circle that only encodes the pan, and its gain is the one the mixer computed.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_backend.h"

namespace qrv {

class OpenAlBackend : public AudioBackend {
  public:
    // Opens the default device; null (with the reason in `error`) when there is none.
    static std::unique_ptr<OpenAlBackend> open(std::string* error = nullptr);
    ~OpenAlBackend() override;
    OpenAlBackend(const OpenAlBackend&) = delete;
    OpenAlBackend& operator=(const OpenAlBackend&) = delete;

    const char* get_name() const override { return "openal"; }
    bool is_silent() const override { return false; }

    Handle create_buffer(const AudioStream& stream) override;
    void destroy_buffer(Handle buffer) override;
    Handle start_voice(Handle buffer, const VoiceMix& mix, double offset) override;
    void set_voice_mix(Handle voice, const VoiceMix& mix) override;
    void set_voice_paused(Handle voice, bool paused) override;
    void stop_voice(Handle voice) override;
    bool is_voice_playing(Handle voice) const override;
    double get_voice_position(Handle voice) const override;
    void update(double delta) override;

    // The device's own name, for the log.
    const std::string& get_device_name() const { return device_name_; }

  private:
    OpenAlBackend() = default;
    // Several servers (several games in one process) may each hold a context; calls go to ours.
    void make_current() const;
    void apply_mix(unsigned source, const VoiceMix& mix) const;

    void* device_ = nullptr;   // ALCdevice*
    void* context_ = nullptr;  // ALCcontext*
    std::string device_name_;
    std::unordered_map<Handle, unsigned> buffers_;  // handle → AL buffer name
    std::unordered_map<Handle, unsigned> voices_;   // handle → AL source name
    std::vector<unsigned> idle_sources_;
    Handle next_handle_ = 1;
    bool connected_ = true;
};

}  // namespace qrv
