#pragma once
// A typed signal. Handlers may connect, disconnect, free their receiver or even free the object that
// owns the signal while it is being emitted: emit works on shared state that outlives the signal, a
// handler connected during an emit is first called by the next emit, and one disconnected during an
// emit is not called after that point.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace qrv {

// Identifies one connection of one signal; 0 = none.
struct Connection {
    uint64_t id = 0;
    constexpr bool is_valid() const { return id != 0; }
    constexpr bool operator==(const Connection&) const = default;
};

enum ConnectFlags : uint32_t {
    CONNECT_DEFAULT = 0,
    CONNECT_ONE_SHOT = 1,  // disconnected just before its first call
};

template <class... Args>
class Signal {
  public:
    using Handler = std::function<void(Args...)>;

    Signal() : state_(std::make_shared<State>()) {}
    ~Signal() { state_->destroyed = true; }
    // A signal belongs to its owner: copying an object must not copy who listens to it.
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    Connection connect(Handler fn, uint32_t flags = CONNECT_DEFAULT) {
        return add(ObjectId{}, false, std::move(fn), flags);
    }
    // The connection ends when `receiver` is freed; the handler is never called after that.
    Connection connect(const Object* receiver, Handler fn, uint32_t flags = CONNECT_DEFAULT) {
        if (receiver == nullptr) return {};
        return add(receiver->get_instance_id(), true, std::move(fn), flags);
    }

    bool disconnect(Connection c) {
        auto& slots = state_->slots;
        for (size_t i = 0; i < slots.size(); ++i) {
            if (slots[i]->id == c.id && slots[i]->connected) {
                slots[i]->connected = false;
                remove_at(i);
                return true;
            }
        }
        return false;
    }
    // Every connection of `receiver`.
    void disconnect_all(const Object* receiver) {
        if (receiver == nullptr) return;
        ObjectId id = receiver->get_instance_id();
        for (size_t i = state_->slots.size(); i-- > 0;)
            if (state_->slots[i]->has_receiver && state_->slots[i]->receiver == id) {
                state_->slots[i]->connected = false;
                remove_at(i);
            }
    }
    void disconnect_all() {
        for (auto& s : state_->slots)
            s->connected = false;
        if (state_->emitting == 0)
            state_->slots.clear();
        else
            state_->dirty = true;
    }

    bool is_connected(Connection c) const {
        for (const auto& s : state_->slots)
            if (s->id == c.id) return s->connected && receiver_alive(*s);
        return false;
    }
    // Live connections; ones whose receiver is gone do not count.
    size_t connection_count() const {
        size_t n = 0;
        for (const auto& s : state_->slots)
            if (s->connected && receiver_alive(*s)) ++n;
        return n;
    }
    bool has_connections() const { return connection_count() != 0; }

    void emit(Args... args) {
        std::shared_ptr<State> st = state_;  // keeps the slots alive if a handler frees our owner
        const size_t n = st->slots.size();
        if (n == 0) return;
        ++st->emitting;
        for (size_t i = 0; i < n && !st->destroyed; ++i) {
            std::shared_ptr<Slot> slot = st->slots[i];
            if (!slot->connected) continue;
            if (!receiver_alive(*slot)) {
                slot->connected = false;
                st->dirty = true;
                continue;
            }
            if (slot->flags & CONNECT_ONE_SHOT) {
                slot->connected = false;
                st->dirty = true;
            }
            slot->fn(args...);
        }
        if (--st->emitting == 0 && st->dirty) compact(*st);
    }
    void operator()(Args... args) { emit(args...); }

  private:
    struct Slot {
        uint64_t id = 0;
        ObjectId receiver;
        bool has_receiver = false;
        bool connected = true;
        uint32_t flags = 0;
        Handler fn;
    };
    struct State {
        std::vector<std::shared_ptr<Slot>> slots;
        uint64_t next_id = 0;
        size_t prune_at = 16;
        int emitting = 0;
        bool dirty = false;
        bool destroyed = false;
    };

    static bool receiver_alive(const Slot& s) {
        return !s.has_receiver || ObjectDB::get(s.receiver) != nullptr;
    }

    Connection add(ObjectId receiver, bool has_receiver, Handler fn, uint32_t flags) {
        if (!fn) return {};
        if (state_->emitting == 0 && state_->slots.size() >= state_->prune_at) prune_dead();
        auto slot = std::make_shared<Slot>();
        slot->id = ++state_->next_id;
        slot->receiver = receiver;
        slot->has_receiver = has_receiver;
        slot->flags = flags;
        slot->fn = std::move(fn);
        state_->slots.push_back(std::move(slot));
        return Connection{state_->next_id};
    }
    // Erasing shifts the list an emit is walking by index, so while emitting only mark.
    void remove_at(size_t i) {
        if (state_->emitting == 0)
            state_->slots.erase(state_->slots.begin() + ptrdiff_t(i));
        else
            state_->dirty = true;
    }
    // Connections of freed receivers would otherwise pile up on a long-lived signal.
    void prune_dead() {
        for (auto& s : state_->slots)
            if (!receiver_alive(*s)) s->connected = false;
        compact(*state_);
        state_->prune_at = std::max<size_t>(16, state_->slots.size() * 2);
    }
    static void compact(State& st) {
        std::erase_if(st.slots, [](const std::shared_ptr<Slot>& s) { return !s->connected; });
        st.dirty = false;
    }

    std::shared_ptr<State> state_;
};

}  // namespace qrv
