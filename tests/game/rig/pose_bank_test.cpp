// The shared pose bank: one picture per (weapon, pose, frame) for every soldier that shows it.
#include <gtest/gtest.h>

#include "engine/render/image_texture.h"
#include "engine/render/sprite2d.h"
#include "game/rig/march.h"
#include "game/rig/pose_bank.h"
#include "game/rig/pose_bank_soldier.h"
#include "game/rig/rig.h"
#include "game/rig/rig_art_fixtures.h"
#include "game/rig/rig_fixtures.h"
#include "game/rig/rig_pictures.h"

using namespace qrv;
using namespace qrv::rig;
using fixtures::ArtStage;
using Pose = RigArt::Pose;

namespace {

// A flat-sheet soldier as the fighter presents itself to the bank.
class Trooper : public Node2D, public PoseBankSoldier {
  public:
    explicit Trooper(std::string name) : Node2D(std::move(name)) {
        art_node = make_child<Node2D>("Art");
        sheet = art_node->make_child<Sprite2D>("Character");
        run = ImageTexture::create_from_image(Image(384, 128, Image::Format::RGBA8));
        run_fire = ImageTexture::create_from_image(Image(384, 128, Image::Format::RGBA8));
        stand = ImageTexture::create_from_image(Image(512, 128, Image::Format::RGBA8));
        show(stand, 0);
    }
    void show(const std::shared_ptr<Texture2D>& texture, int frame) {
        sheet->set_texture(texture);
        sheet->set_hframes(8);
        sheet->set_frame(frame);
    }
    Node* soldier_node() override { return this; }
    Node2D* art() override { return art_node; }
    Sprite2D* sprite() override { return sheet; }
    std::string_view campaign_weapon() const override { return weapon; }
    bool use_rifle() const override { return rifle; }
    RigArt* rig_art() const override { return own_art; }
    RigArt* temporary_throw_art() const override { return throw_art; }
    bool downed() const override { return down; }
    const Texture2D* run_sheet() const override { return run.get(); }
    const Texture2D* run_fire_sheet() const override { return run_fire.get(); }

    Sprite2D* shared() const { return dynamic_cast<Sprite2D*>(art_node->get_node_or_null("SharedBritishRig")); }

    Node2D* art_node = nullptr;
    Sprite2D* sheet = nullptr;
    std::shared_ptr<Texture2D> run, run_fire, stand;
    std::string weapon;
    bool rifle = true;
    RigArt* own_art = nullptr;
    RigArt* throw_art = nullptr;
    bool down = false;
};

}  // namespace

TEST(PoseBank, SoldiersOfOnePoseShareOnePicture) {
    ArtStage stage;
    PoseBank* bank = stage.root().make_child<PoseBank>("Bank");
    Trooper* a = stage.root().make_child<Trooper>("A");
    Trooper* b = stage.root().make_child<Trooper>("B");
    bank->track_runner(*a);
    bank->track_runner(*a);
    bank->track_runner(*b);
    EXPECT_EQ(bank->soldier_count(), 2u);
    a->show(a->stand, 2);
    b->show(b->stand, 2);
    stage.frame();
    ASSERT_NE(a->shared(), nullptr);
    EXPECT_EQ(a->shared()->get_texture(), b->shared()->get_texture());
    EXPECT_EQ(a->shared()->get_texture(), bank->texture_for("enfield", Pose::STAND, 2));
    EXPECT_FALSE(a->sheet->is_visible());
    EXPECT_EQ(bank->renderer_for("enfield", Pose::STAND, 2)->get_name(), bank->renderer_for("enfield", Pose::STAND, 2)->get_name());
    const size_t renderers = bank->renderer_count();
    // The same keys again make nothing new, and each renderer drew once.
    stage.frame(3);
    EXPECT_EQ(bank->renderer_count(), renderers);
    EXPECT_EQ(ArtStage::renders(*bank->renderer_for("enfield", Pose::STAND, 2)), 1u);

    // A third weapon adds renderers only for the keys it uses.
    Trooper* c = stage.root().make_child<Trooper>("C");
    c->weapon = "mauser";
    bank->track_runner(*c);
    c->show(c->run, 1);
    stage.frame();
    EXPECT_EQ(bank->renderer_count(), renderers + 1);
    EXPECT_EQ(c->shared()->get_texture(), bank->texture_for("mauser", Pose::RUN, 1));
    // The Mauser poses as a rifle too: on the run and firing it stays on the standing rig.
    RigArt* mauser = bank->renderer_for("mauser", Pose::RUN_FIRE, 1);
    EXPECT_EQ(mauser->active_rig(), mauser->standing);

    // The walking sheet runs, the running-fire sheet fires on the run with its three frames.
    a->show(RigPictures::of(*a)->texture(March::SHEET), 1);
    b->show(b->run_fire, 3);
    stage.frame();
    EXPECT_EQ(a->shared()->get_texture(), bank->texture_for("enfield", Pose::RUN, 1));
    EXPECT_EQ(b->shared()->get_texture(), bank->texture_for("enfield", Pose::RUN_FIRE, 2));
    EXPECT_EQ(bank->renderer_for("enfield", Pose::RUN_FIRE, 7), bank->renderer_for("enfield", Pose::RUN_FIRE, 2));
}

TEST(PoseBank, WeaponChoiceFallsOwnArtAndWeaponPoints) {
    ArtStage stage;
    PoseBank* bank = stage.root().make_child<PoseBank>("Bank");
    Trooper* t = stage.root().make_child<Trooper>("T");
    EXPECT_EQ(PoseBank::weapon_id_for(*t), "enfield");
    t->rifle = false;
    EXPECT_EQ(PoseBank::weapon_id_for(*t), "lewis");
    t->weapon = "lewis";
    bank->track_runner(*t);
    ASSERT_TRUE(bool(t->shared_weapon_anchor));
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_EQ(t->shared_weapon_anchor("muzzle", frame),
                  bank->renderer_for("lewis", Pose::STAND, frame)->point_in_art("muzzle"));
    EXPECT_EQ(bank->key("enfield", Pose::STAND, 2), "enfield/0/2");
    EXPECT_EQ(bank->fall_key("lewis", 3), "lewis/fall/3");

    // Downed in sheet frame 5: the last fall frame.
    t->down = true;
    t->show(t->stand, 5);
    stage.frame();
    EXPECT_EQ(t->shared()->get_texture(), bank->fall_texture_for("lewis", 3));

    // With rig art of its own the bank draws nothing and leaves the sheet alone.
    t->down = false;
    t->sheet->show();
    RigArt own;
    t->own_art = &own;
    stage.frame();
    EXPECT_FALSE(t->shared()->is_visible());
    EXPECT_TRUE(t->sheet->is_visible());

    // A soldier that leaves the tree is let go.
    t->own_art = nullptr;
    std::unique_ptr<Node> gone = stage.root().remove_child(t);
    EXPECT_EQ(bank->soldier_count(), 0u);
    stage.frame();
}
