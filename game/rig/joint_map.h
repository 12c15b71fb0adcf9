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

    bool has(Joint j) const { return present_[size_t(index(j))]; }
    std::optional<T> get(Joint j) const {
        if (!has(j)) return std::nullopt;
        return values_[j];
    }
    T value_or(Joint j, T fallback) const { return has(j) ? values_[j] : fallback; }
    // Only for joints that has() confirms.
    const T& operator[](Joint j) const { return values_[j]; }
    void set(Joint j, T v) {
        values_[j] = v;
        present_[size_t(index(j))] = true;
    }
    void erase(Joint j) {
        values_[j] = T{};
        present_[size_t(index(j))] = false;
    }
    size_t size() const { return present_.count(); }
    bool empty() const { return present_.none(); }
    bool operator==(const JointMap& o) const { return present_ == o.present_ && values_ == o.values_; }

  private:
    PerJoint<T> values_{};
    std::bitset<JOINT_COUNT> present_;
};

}  // namespace qrv::rig
