#pragma once
// What the main menu shows for a given state of the session and of the release service: which
// controls are visible, which are usable, which toggle and card are pressed, and every text that
// depends on the state. The menu copies these onto its widgets; kept apart from the widgets so
// that the whole table can be checked without a screen.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game/shell/coop.h"
#include "game/shell/core/release_manifest.h"

namespace qrv::shell {

class MenuView {
  public:
    enum class Platform { DESKTOP, ANDROID, WEB };

    // The picker's trial order: the artillery range comes right after the rear life.
    static constexpr std::array<int, 8> TRIAL_ORDER = {0, 1, 2, 3, 4, 5, 7, 6};

    // The session's choices and lobby state as the menu reads them.
    // The session's match, and what the menu adds to it.
    struct Session : CoopMatch {
        int scenario = 0;  // the trial chosen in the picker
        bool can_start_room = false;
        bool updating = false;  // of the release service
    };

    struct State {
        bool pvp = false, trials = false, campaign = false;
        bool german = false;  // the German PvP side
        bool waiting = false;
        bool random_roles = false;
        int pressed_mode = 0;  // 0 campaign, 1 PvP, 2 trials
        bool side_row_visible = false, map_row_visible = false, trial_row_visible = false;

        std::string class_heading;
        bool cards_visible = true;
        int pressed_card = -1;  // the class of `role`; none under random roles
        int weapon_class = 0;
        bool weapon_picker_allowed = false;  // may the picker show (it also needs two choices)
        bool weapon_row_allowed = false;     // the row shows when the picker shows and this holds
        bool companions_visible = false;
        std::string first_action;
        std::string trial_hint;

        std::string status;
        bool status_visible = false;
        bool lobby_visible = false;

        bool controls_enabled = false;  // actions, toggles, scene buttons, pickers, the LAN box
        bool cards_enabled = false;     // cards and weapon picker
        bool start_enabled = false;
        bool start_visible = false;
        bool cancel_visible = false;
        std::string start_text;
        std::string start_hint;
    };

    static State compute(const Session& session, const std::string& message);

    struct Release {
        Platform platform = Platform::DESKTOP;
        bool uses_launcher = false;
        std::optional<ReleaseRecord> local;
        std::optional<ReleaseRecord> latest;
        bool latest_requires_apk = false;
        int64_t android_ready_build = 0;
        std::string update_status;
        bool version_check_finished = false;
        int64_t checked_server_build = 0;
        bool updating = false;
    };

    struct Footer {
        bool update_visible = false;
        bool update_enabled = true;
        std::string update_text;
        std::string version_line;
        // The release service has its own status: the controls must follow `updating` again.
        bool refresh_controls = false;
    };

    static Footer footer(const Release& release);

    // "Техдемо 1.2.3.4 UTC" for a version of exactly three points, otherwise "Техдемо".
    static std::string version_label(const std::optional<ReleaseRecord>& local);
    // The update button's text before any release is known.
    static std::string update_button_text(Platform platform, bool uses_launcher);
};

}  // namespace qrv::shell
