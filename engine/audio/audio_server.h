#pragma once
// The mixer: every sound that plays is a voice here. Each frame it works out every voice's final gain from
// its volume in dB, its distance to the 2D listener and the master bus, and hands gain, pitch and pan to the
// output. It caps the number of voices (stealing the quietest, then the oldest) and reports each voice that
// ended by itself. One per game; main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_stream.h"
#include "engine/core/vector2.h"

namespace qrv {

class SceneTree;

// Ids are never reused; 0 is none.
using VoiceId = uint64_t;

struct VoiceParams {
    float volume_db = 0.0f;
    float pitch_scale = 1.0f;
    // Positional voices fade with their distance to the listener.
    bool positional = false;
    Vector2 position;
    float max_distance = 2000.0f;
    float attenuation = 1.0f;
    // Which listener hears it: 0 the default one, else a view the listener provider knows (the id of
    // the view the sound sits in, so a sound in an offscreen world is heard from that world's camera).
    uint64_t listener = 0;
};

class AudioServer {
  public:
    static constexpr int DEFAULT_VOICE_LIMIT = 32;
    static constexpr int MASTER_BUS = 0;
    static constexpr float MIN_PITCH = 0.01f;
    static constexpr float MAX_PITCH = 4.0f;

    // The OpenAL device when one opens, else the silent output; never fails.
    static std::unique_ptr<AudioServer> create();
    explicit AudioServer(std::unique_ptr<AudioBackend> backend);
    ~AudioServer();
    AudioServer(const AudioServer&) = delete;
    AudioServer& operator=(const AudioServer&) = delete;

    // The server of the game that owns `tree` (its service slot), or null.
    static AudioServer* of(const SceneTree* tree);
    // Runs update() once per frame of `tree`, before the nodes' _process, with the frame's real length
    // (time scale undone). The connection ends harmlessly when either side goes first.
    void attach_to(SceneTree& tree);

    AudioBackend& get_backend() { return *backend_; }
    bool is_silent() const { return backend_->is_silent(); }

    // Players keep this instead of a pointer: it reads null once the server is gone.
    std::weak_ptr<AudioServer* const> get_handle() const { return handle_; }

    // Buses: only the master bus (0, "Master") exists. Bad indices and non-finite levels are ignored
    // (false); negative levels count as 0.
    int get_bus_count() const { return 1; }
    int get_bus_index(std::string_view name) const { return name == "Master" ? MASTER_BUS : -1; }
    bool set_bus_volume_linear(int bus, float linear);
    float get_bus_volume_linear(int bus) const;
    bool set_bus_volume_db(int bus, float db);
    float get_bus_volume_db(int bus) const;
    bool set_bus_mute(int bus, bool mute);
    bool is_bus_mute(int bus) const;

    // The default 2D listener: the centre of the view in world units, and half the view's width, which is
    // where a sound pans fully to one side (0: no panning).
    void set_listener_2d(Vector2 position, float pan_half_width = 0.0f);
    Vector2 get_listener_2d() const { return default_listener_.position; }
    // Asked for the listener of a view (VoiceParams::listener; 0 for the default one) when a voice first
    // names it and at every update(). Returning false for 0 keeps the default listener as it is; for a
    // view it means the view is gone, and its voices fall back to the default listener. The positional
    // player node installs the renderer's provider (its view's current camera).
    using ListenerProvider = std::function<bool(uint64_t view, Vector2& position, float& pan_half_width)>;
    void set_listener_provider(ListenerProvider provider);
    bool has_listener_provider() const { return bool(listener_provider_); }
    // The listener a voice naming `view` hears now.
    Vector2 get_listener_2d(uint64_t view) const { return listener_for(view).position; }

    // At least 1.
    void set_voice_limit(int limit);
    int get_voice_limit() const { return voice_limit_; }
    int get_voice_count() const { return int(voices_.size()); }

    // Starts a voice. `on_finished` runs from a later update() when the voice ends by itself or is stolen
    // for a new one, never when stopped through stop(). 0 when the stream is null.
    VoiceId play(std::shared_ptr<const AudioStream> stream, const VoiceParams& params,
                 std::function<void()> on_finished = {}, double from_seconds = 0.0);
    void set_voice_params(VoiceId voice, const VoiceParams& params);
    void set_voice_paused(VoiceId voice, bool paused);
    // Ends a voice at once, without its finished notice.
    void stop(VoiceId voice);
    bool is_voice_playing(VoiceId voice) const;
    // Seconds into its stream; 0 for an unknown voice.
    double get_voice_position(VoiceId voice) const;
    // The linear gain last handed to the output (bus included).
    float get_voice_gain(VoiceId voice) const;
    float get_voice_pan(VoiceId voice) const;

    // Once per frame: advances the output, reports ended voices, recomputes every gain.
    void update(double delta);

    // The gain a voice with these parameters gets now: volume × distance fall-off × master bus.
    float compute_gain(const VoiceParams& params) const;
    float compute_pan(const VoiceParams& params) const;

  private:
    struct Voice {
        std::shared_ptr<const AudioStream> stream;
        AudioBackend::Handle handle = 0;  // 0: the output had no room; it ends on the next update
        VoiceParams params;
        VoiceMix mix;
        bool paused = false;
        std::function<void()> on_finished;
    };
    struct Listener {
        Vector2 position;
        float pan_half_width = 0.0f;
    };
    struct Buffer {
        std::weak_ptr<const AudioStream> stream;
        AudioBackend::Handle handle = 0;
    };

    VoiceMix mix_for(const VoiceParams& params) const;
    const Listener& listener_for(uint64_t view) const;
    // Asks the provider for a view's listener; false when it has none (or no provider is set).
    bool ask_listener(uint64_t view, Listener& out) const;
    void learn_listener(uint64_t view);
    void refresh_listeners();
    AudioBackend::Handle buffer_for(const std::shared_ptr<const AudioStream>& stream);
    void release_unused_buffers();
    void steal_voice();
    void refresh_all_mixes();
    static VoiceParams sanitized(const VoiceParams& params);

    std::unique_ptr<AudioBackend> backend_;
    std::shared_ptr<AudioServer* const> handle_;
    float master_linear_ = 1.0f;
    bool master_mute_ = false;
    Listener default_listener_;
    std::unordered_map<uint64_t, Listener> view_listeners_;
    ListenerProvider listener_provider_;
    int voice_limit_ = DEFAULT_VOICE_LIMIT;
    VoiceId next_voice_ = 1;
    std::map<VoiceId, Voice> voices_;  // ordered by start, so notices come out oldest first
    // Finished notices waiting for delivery: stolen voices wait for the next update() so that play() never
    // calls back. stop() of a voice clears its waiting notice, also while update() is delivering.
    std::vector<std::pair<VoiceId, std::function<void()>>> notices_;
    bool delivering_ = false;
    std::unordered_map<const AudioStream*, Buffer> buffers_;
};

}  // namespace qrv
