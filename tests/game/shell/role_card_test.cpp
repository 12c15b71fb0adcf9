#include "game/shell/role_card.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "engine/io/content.h"
#include "engine/ui/texture_rect.h"

using qrv::shell::RoleCard;
using qrv::shell::RoleLoadout;

// The medic's card reads its pictures from the packaged content, and a process that has shown it
// (and keeps the pictures and a content mount in statics of its own) still ends cleanly: the file
// library's bookkeeping outlives every static that uses it.
TEST(RoleCardDeathTest, CardPicturesComeFromContentAndExitIsClean) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RoleCard card;
            card.set_loadout("Медик", "webley", RoleLoadout::MEDIC);
            static std::optional<qrv::Content> kept;
            kept.emplace();
            (void)kept->mount_folder(qrv::Content::default_content_dir());
            const bool pictures =
                card.weapon_picture()->get_texture() && card.medkit_picture()->get_texture();
            std::exit(pictures ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}
