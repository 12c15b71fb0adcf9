/*
 * Answers a pose bank's questions about one fighter by looking that fighter up through the node's
 * parent on each call, so no copied state can go stale. attach() builds the link, registers it
 * with the bank and points the fighter's weapon anchor hook back at it: questions run from bank to
 * fighter, anchor points run the other way. When the parent is not a runner, the answers fall back
 * to null, false or an empty view.
 */
#include "game/battle/banked_runner.h"

#include <memory>

#include "engine/render/texture2d.h"
#include "game/combat/runner.h"
#include "game/rig/pose_bank.h"
#include "game/rig/rig_pictures.h"

namespace qrv::battle {

BankedRunner::BankedRunner() {
    set_name("BankedRunner");
}

BankedRunner* BankedRunner::attach(combat::Runner& fighter, rig::PoseBank& bank) {
    if (!fighter.art) return nullptr;
    // The link joins the fighter before the bank hears of it, because its answers depend on
    // get_parent(). The fighter owns it from here on and `link` is a borrowed pointer.
    auto* link = fighter.add_child(std::make_unique<BankedRunner>());
    bank.track_runner(*link);
    // The bank answers through the link; the link lives as long as the fighter.
    fighter.hooks.shared_weapon_anchor = [link](std::string_view kind, int frame) {
        // The link's own callback may still be empty; the fighter then gets a zero vector.
        return link->shared_weapon_anchor ? link->shared_weapon_anchor(kind, frame) : Vector2();
    };
    return link;
}

combat::Runner* BankedRunner::fighter() const {
    return dynamic_cast<combat::Runner*>(get_parent());
}

Node* BankedRunner::soldier_node() {
    return fighter();
}

Node2D* BankedRunner::art() {
    combat::Runner* f = fighter();
    return f ? f->art : nullptr;
}

Sprite2D* BankedRunner::sprite() {
    combat::Runner* f = fighter();
    return f ? f->sprite : nullptr;
}

std::string_view BankedRunner::campaign_weapon() const {
    combat::Runner* f = fighter();
    // The view borrows the fighter's characters, so a caller must not keep it past a change of
    // weapon.
    return f ? std::string_view(f->weapon.campaign_weapon) : std::string_view();
}

bool BankedRunner::use_rifle() const {
    combat::Runner* f = fighter();
    return f && f->weapon.rifle();
}

rig::RigArt* BankedRunner::rig_art() const {
    combat::Runner* f = fighter();
    return f ? f->rig_art : nullptr;
}

rig::RigArt* BankedRunner::temporary_throw_art() const {
    combat::Runner* f = fighter();
    return f ? f->temporary_throw_art : nullptr;
}

bool BankedRunner::downed() const {
    combat::Runner* f = fighter();
    return f && f->vitals.downed();
}

const Texture2D* BankedRunner::sheet(std::string_view path) const {
    // Pictures are looked up through the tree, so a link outside it reports no sheets.
    rig::RigPictures* pictures = is_inside_tree() ? rig::RigPictures::of(*this) : nullptr;
    return pictures ? pictures->texture(path).get() : nullptr;
}

const Texture2D* BankedRunner::run_sheet() const {
    combat::Runner* f = fighter();
    return f ? sheet(f->run_sheet) : nullptr;
}

const Texture2D* BankedRunner::run_fire_sheet() const {
    combat::Runner* f = fighter();
    return f ? sheet(f->run_fire_sheet) : nullptr;
}

}  // namespace qrv::battle
