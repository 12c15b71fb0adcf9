#pragma once
// What a soldier registered with the pose bank shows it: its art node, its flat sheet sprite (whose
// texture and frame say its pose), its weapon and state, and the hook through which the bank hands it
// weapon points. The fighter implements it.
#include <functional>
#include <memory>
#include <string_view>

#include "engine/core/vector2.h"

namespace qrv {
class Node;
class Node2D;
class Sprite2D;
class Texture2D;
}  // namespace qrv

namespace qrv::rig {

class RigArt;

class PoseBankSoldier {
  public:
    virtual ~PoseBankSoldier() = default;
    // The soldier's own node: the bank lets it go when it leaves the tree.
    virtual Node* soldier_node() = 0;
    virtual Node2D* art() = 0;
    virtual Sprite2D* sprite() = 0;
    virtual std::string_view campaign_weapon() const = 0;
    virtual bool use_rifle() const = 0;
    virtual RigArt* rig_art() const = 0;
    virtual RigArt* temporary_throw_art() const = 0;
    virtual bool downed() const = 0;
    virtual const Texture2D* run_sheet() const = 0;
    virtual const Texture2D* run_fire_sheet() const = 0;

    // Set by the bank: the weapon point of that kind at that sheet frame, in art space.
    std::function<Vector2(std::string_view, int)> shared_weapon_anchor;
};

}  // namespace qrv::rig
