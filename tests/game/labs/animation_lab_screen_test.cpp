// The animation lab's screen in the game: opened by its scene path, the header's storage button per
// build, the keyboard per mode, and leaving to the classic page — at once when nothing is unsaved,
// after asking while any skin has edits, with Escape closing the question instead of stacking one.
#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/fake_system_bridge.h"
#include "engine/platform/fake_web_page_bridge.h"
#include "engine/render/viewport.h"
#include "engine/scene/input_event.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/confirmation_dialog.h"
#include "engine/ui/item_list.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/spin_box.h"
#include "game/labs/animation_lab.h"
#include "lab_fixture.h"

using namespace qrv;
using namespace qrv::labs;

namespace {

class AnimationLabScreen : public labs_test::LabFixture {
  public:
    AnimationLab* open() { return open_scene<AnimationLab>(AnimationLab::SCENE_ID); }
    void press(Key key) {
        tree().push_input(InputEventKey::make(key, true));
        frames(2);
    }
};

TEST_F(AnimationLabScreen, TheHeaderOffersTheFolderOrTheDownload) {
    for (bool browser : {false, true}) {
        SCOPED_TRACE(browser);
        auto web = std::make_shared<FakeWebPageBridge>();
        web->browser = browser;
        auto lab = std::make_unique<AnimationLab>();
        lab->web = web;
        lab->system = std::make_shared<FakeSystemBridge>();
        lab->storage_directory = data / "clips";
        AnimationLab* shown = root()->add_child(std::move(lab));
        frames(1);
        EXPECT_EQ(shown->storage_button->get_text(), browser ? "Скачать .json" : "Папка клипов");
        shown->storage_button->pressed.emit();
        if (browser) {
            ASSERT_EQ(web->downloads.size(), 1u);
            EXPECT_EQ(web->downloads[0].file_name, "british.json");
        } else {
            auto* system = static_cast<FakeSystemBridge*>(shown->system.get());
            ASSERT_EQ(system->opened.size(), 1u);
            EXPECT_EQ(system->opened[0], std::filesystem::absolute(data / "clips").lexically_normal().string());
        }
        shown->queue_free();
        frames(1);
    }
}

TEST_F(AnimationLabScreen, EscapeLeavesAtOnceWithoutEditsAndAsksWithThem) {
    AnimationLab* lab = open();
    ASSERT_NE(lab, nullptr);
    // Space plays, K keys the selected joint, both as the editor's keys.
    press(Key::SPACE);
    EXPECT_TRUE(lab->playing);
    press(Key::SPACE);
    EXPECT_FALSE(lab->playing);
    press(Key::K);
    EXPECT_TRUE(lab->dirty[1]);
    EXPECT_EQ(lab->message().rfind("Корпус · ключ на", 0), 0u);
    lab->dirty.clear();
    press(Key::ESCAPE);
    EXPECT_EQ(scene(), "dev/classic_animations");

    // Edits only on the Mauser skin, the British one shown: Escape asks.
    lab = open();
    lab->select_skin(3);
    lab->set_key();
    lab->select_skin(1);
    press(Key::ESCAPE);
    ASSERT_EQ(tree().get_current_scene(), lab);
    ASSERT_TRUE(lab->confirm_dialog->is_open());
    EXPECT_EQ(lab->confirm_dialog->get_text(), AnimationLab::CONFIRM_EXIT);
    // Escape closes the question; the screen stays as it was.
    press(Key::ESCAPE);
    EXPECT_FALSE(lab->confirm_dialog->is_open());
    EXPECT_EQ(tree().get_current_scene(), lab);
    EXPECT_TRUE(lab->dirty[3]);
    // "К разделам" asks the same; confirming leaves and drops the edits.
    lab->exit_button->pressed.emit();
    ASSERT_TRUE(lab->confirm_dialog->is_open());
    lab->request_exit();  // never a second dialog
    lab->confirm_dialog->get_ok_button()->pressed.emit();
    frames(2);
    EXPECT_EQ(scene(), "dev/classic_animations");
}

TEST_F(AnimationLabScreen, EscapeLeavesWhereverTheKeyboardFocusIs) {
    for (int focus = 0; focus < 3; ++focus) {
        AnimationLab* lab = open();
        ASSERT_NE(lab, nullptr);
        if (focus == 0) lab->angle_field->get_line_edit()->grab_focus();
        if (focus == 1) lab->joints_list->grab_focus();
        if (focus == 2) lab->save_button->grab_focus();
        press(Key::ESCAPE);
        EXPECT_EQ(scene(), "dev/classic_animations") << "focus " << focus;
    }
}

TEST_F(AnimationLabScreen, WithTheRagdollOnEscapeStillLeaves) {
    AnimationLab* lab = open();
    ASSERT_NE(lab, nullptr);
    lab->ragdoll_box->set_pressed(true);
    ASSERT_TRUE(lab->ragdoll_running);
    press(Key::K);
    EXPECT_FALSE(lab->dirty[1]);
    press(Key::ESCAPE);
    EXPECT_EQ(scene(), "dev/classic_animations");
}

}  // namespace
