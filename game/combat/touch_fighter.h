#pragma once
// What the touch layer of a battle screen reads and writes of the fighter it serves, besides what
// every hit receiver offers (downed, team). The fighter implements it; a node without it is served
// as an armed fighter facing right that throws nothing.
namespace qrv {
class Node;
}

namespace qrv::combat {

class TouchFighter {
  public:
    virtual ~TouchFighter() = default;

    static TouchFighter* of(Node* node);

    // A sidearm: auto fire reaches less far.
    virtual bool sidearm_in_hand() const = 0;
    // The throw button is held or a throw runs: auto fire waits.
    virtual bool throw_in_hand() const = 0;
    // +1 facing right, −1 left: a throw with no aim goes that way.
    virtual float facing_side() const = 0;
    // May fire and throw: the weapon controls show.
    virtual bool weapons_ready() const = 0;
    // A finger on the screen's controls: the held trigger is ignored until released and a queued
    // tap shot dropped, so that tap is not also a shot.
    virtual void suppress_fire() = 0;
    // The throw finger was cancelled: the throw button counts as released without a throw.
    virtual void drop_throw() = 0;
};

}  // namespace qrv::combat
