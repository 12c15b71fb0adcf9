#pragma once
// A map keyed by Joint in which any joint may be absent: the "points" and "angles" of a stance and
// the angle and offset maps of a clip key.
#include <array>
#include <bitset>
#include <initializer_list>
#include <optional>
#include <utility>

#include "game/rig/joint.h"

namespace qrv::rig {

template <class T>
class JointMap {
  public:
    JointMap() = default;
    JointMap(std::initializer_list<std::pair<Joint, T>> entries) {
        for (const auto& [j, v] : entries)
            set(j, v);
    }

    bool has(int j) const { return is_joint(j) && present_[size_t(j)]; }
    std::optional<T> get(int j) const {
        if (!has(j)) return std::nullopt;
        return values_[size_t(j)];
    }
    T value_or(int j, T fallback) const { return has(j) ? values_[size_t(j)] : fallback; }
    // Only for joints that has() confirms.
    const T& operator[](int j) const { return values_[size_t(j)]; }
    void set(int j, T v) {
        if (!is_joint(j)) return;
        values_[size_t(j)] = v;
        present_[size_t(j)] = true;
    }
    void erase(int j) {
        if (!is_joint(j)) return;
        values_[size_t(j)] = T{};
        present_[size_t(j)] = false;
    }
    size_t size() const { return present_.count(); }
    bool empty() const { return present_.none(); }
    bool operator==(const JointMap& o) const { return present_ == o.present_ && values_ == o.values_; }

  private:
    PerJoint<T> values_{};
    std::bitset<JOINT_COUNT> present_;
};

}  // namespace qrv::rig
