#include "game/shell/screens/role_card.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "engine/io/content.h"
#include "engine/scene/game.h"
#include "engine/ui/label.h"
#include "engine/ui/texture_rect.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/weapon_view.h"
#include "game/shell/project_theme.h"

using qrv::shell::RoleCard;
using qrv::shell::RoleLoadout;

namespace {

// Every test has a game of its own.
class RoleCardTest : public ::testing::Test {
  protected:
    RoleCard* add_card() { return game.tree().get_root()->add_child(std::make_unique<RoleCard>()); }

    qrv::Game game;
};
using RoleCardDeathTest = RoleCardTest;

}  // namespace

// The medic's card reads its pictures from the packaged content, and a process that has shown it
// (and keeps a content mount in a static of its own) still ends cleanly: the file library's
// bookkeeping outlives every static that uses it.
TEST_F(RoleCardDeathTest, CardPicturesComeFromTheGamesStoreAndExitIsClean) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::optional<qrv::Content> kept;
            RoleCard* card = add_card();
            card->set_loadout("Медик", "webley", RoleLoadout::MEDIC);
            kept.emplace();
            (void)kept->mount_folder(qrv::Content::default_content_dir());
            const bool pictures =
                card->weapon_picture()->get_texture() && card->medkit_picture()->get_texture();
            std::exit(pictures ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(RoleCardTest, PicturesShowOnceTheCardIsInAGame) {
    qrv::shell::ProjectTheme::install(game);
    auto loose = std::make_unique<RoleCard>();
    loose->set_loadout("Медик", "webley", RoleLoadout::MEDIC);
    EXPECT_EQ(loose->weapon_picture()->get_texture(), nullptr);
    RoleCard* card = game.tree().get_root()->add_child(std::move(loose));
    qrv::rig::RigPictures& store = qrv::rig::RigPictures::of(game);
    EXPECT_EQ(card->weapon_picture()->get_texture(), store.texture(RoleLoadout::profile_view("webley")->texture));
    EXPECT_EQ(card->medkit_picture()->get_texture(), store.texture(RoleCard::MEDKIT_PICTURE));
    // Insignia pictures belong to the tree as well: the same one twice in a game, another in another.
    qrv::Game other;
    qrv::shell::ProjectTheme::install(other);
    const qrv::TextureRef medic = RoleCard::role_symbol(game.tree(), RoleLoadout::MEDIC);
    EXPECT_EQ(RoleCard::role_symbol(game.tree(), RoleLoadout::MEDIC), medic);
    EXPECT_NE(RoleCard::role_symbol(other.tree(), RoleLoadout::MEDIC), medic);
}

namespace {

// The accent a card's parts show, and the opacity of its content.
struct Look {
    qrv::Color name, insignia, picture;
    float opacity;
};

Look look(const RoleCard& card) {
    // Name and insignia share the heading; heading, plate and line sit in the margin the card dims.
    const qrv::Control* heading = card.name_label()->get_parent_control();
    const qrv::Control* margin = heading->get_parent_control()->get_parent_control();
    const auto* icon = dynamic_cast<const qrv::TextureRect*>(heading->get_child(0));
    return {card.name_label()->get_theme_color("font_color"), icon->get_self_modulate(),
            card.weapon_picture()->get_self_modulate(), margin->get_modulate().a};
}

}  // namespace

TEST_F(RoleCardTest, AccentAndOpacityFollowPressedAndDisabled) {
    RoleCard card;
    card.set_loadout("Без оружия", "", RoleLoadout::UNARMED);
    EXPECT_EQ(card.get_text(), "Без оружия\nПустые руки");
    Look l = look(card);
    EXPECT_EQ(l.name, RoleCard::PAPER);
    EXPECT_EQ(l.insignia, RoleCard::PAPER);
    EXPECT_EQ(l.picture, RoleCard::PAPER);
    EXPECT_FLOAT_EQ(l.opacity, 1.0f);

    card.set_pressed(true);  // a press recolours by itself
    l = look(card);
    EXPECT_EQ(l.name, RoleCard::GOLD);
    EXPECT_EQ(l.insignia, RoleCard::GOLD);
    EXPECT_EQ(l.picture, RoleCard::GOLD);

    // Pressed and disabled from code: gold, dimmed once the screen syncs the card.
    card.set_disabled(true);
    card.sync_state();
    l = look(card);
    EXPECT_EQ(l.name, RoleCard::GOLD);
    EXPECT_FLOAT_EQ(l.opacity, RoleCard::DISABLED_OPACITY);
    card.set_pressed_no_signal(false);
    card.sync_state();
    EXPECT_EQ(look(card).picture, RoleCard::PAPER);

    // A weapon picture is never tinted; the medic's hint tells how to drop the medkit.
    card.set_loadout("Медик", "webley", RoleLoadout::MEDIC);
    EXPECT_EQ(look(card).picture, qrv::Color(1, 1, 1, 1));
    EXPECT_EQ(card.get_tooltip_text(), "Webley Mk VI · аптечка\nG · бросить аптечку");
    EXPECT_TRUE(card.medkit_picture()->is_visible());

    card.set_compact(true);
    EXPECT_EQ(card.get_custom_minimum_size(), (qrv::Vector2{132, 62}));
    card.set_compact(false);
    EXPECT_EQ(card.get_custom_minimum_size(), (qrv::Vector2{132, 92}));
}
