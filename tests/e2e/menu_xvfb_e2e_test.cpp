// The real game in a real X window (Xvfb), clicked through XTEST with xdotool the way a player
// clicks: "PvP 2×2", then the first play button; and the developer page's way to the weapon lab,
// where a point is dragged and saved. Where the buttons are is read off the same screens laid out in
// this process for the window's size; the game's log and files then tell what happened. Skipped
// where Xvfb or xdotool is missing or no X server starts.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/image.h"
#include "engine/render/sprite2d.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/ui/button.h"
#include "engine/ui/option_button.h"
#include "engine/ui/popup_menu.h"
#include "game/shell/core/rules.h"
#include "engine/ui/item_list.h"
#include "engine/ui/scroll_container.h"
#include "game/battle/battle_scenes.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/pixel_battle.h"
#include "game/flanders/artillery.h"
#include "game/flanders/flanders_scenes.h"
#include "game/labs/animation_lab.h"
#include "game/labs/clip_library_file.h"
#include "game/labs/lab_scenes.h"
#include "game/labs/sandbox.h"
#include "game/labs/weapon_lab.h"
#include "game/labs/weapon_preview.h"
#include "game/rig/clips.h"
#include "game/rts/rts.h"
#include "game/rts/terrain.h"
#include "game/rts/unit.h"
#include "game/shell/screens/main_menu.h"
#include "game/shell/screens/menu_fixture.h"
#include "game/zombies/zombie_attack.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::optional<std::string> find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

// A child process with its own environment and its output in a file (or thrown away).
class Child {
  public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env_changes,
               const std::string& output) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const std::string& c : env_changes)
                replaced = replaced || c.substr(0, c.find('=')) == name;
            if (!replaced) env.push_back(entry);
        }
        for (const std::string& c : env_changes)
            if (c.find('=') != std::string::npos) env.push_back(c);
        std::vector<char*> args, envp;
        std::vector<std::string> a = argv;
        for (auto& s : a)
            args.push_back(s.data());
        args.push_back(nullptr);
        for (auto& s : env)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string out = output.empty() ? "/dev/null" : output;
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int rc = posix_spawn(&pid_, a[0].c_str(), &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) pid_ = -1;
        return pid_ > 0;
    }

    bool running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 100 && running(); ++i)
            std::this_thread::sleep_for(20ms);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
};

// Runs a short command to its end; its standard output.
std::optional<std::string> run(const std::vector<std::string>& argv, const std::string& display) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return std::nullopt;
    std::vector<std::string> a = argv;
    std::vector<char*> args;
    for (auto& s : a)
        args.push_back(s.data());
    args.push_back(nullptr);
    std::vector<std::string> env = {"DISPLAY=" + display, "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, a[0].c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (rc != 0) {
        close(pipe_fds[0]);
        return std::nullopt;
    }
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof(buf))) > 0;)
        out.append(buf, size_t(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether `line` shows in the game's log within `limit`, the log read again every `poll`.
bool log_shows(const fs::path& log, const std::string& line, std::chrono::milliseconds limit,
               std::chrono::milliseconds poll = 200ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (read_text(log).find(line) != std::string::npos) return true;
        std::this_thread::sleep_for(poll);
    }
    return false;
}

class MenuXvfbTest : public menu_test::MenuFixture {
  public:
    void SetUp() override {
        xvfb_path = find_program("Xvfb");
        xdotool_path = find_program("xdotool");
        if (!xvfb_path || !xdotool_path) GTEST_SKIP() << "Xvfb or xdotool is not installed";
        dir = fs::temp_directory_path() /
              ("qrv_xvfb_" + std::to_string(getpid()) + "_" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(dir);
        if (!start_server()) GTEST_SKIP() << "no X server could start";
    }

    void TearDown() override {
        game_process.stop();
        server.stop();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }

    // The server picks a free display itself and names it on a pipe.
    bool start_server() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        // The write end stays open in the server under its own number.
        const std::string fd = std::to_string(fds[1]);
        bool started = server.start({*xvfb_path, "-displayfd", fd, "-screen", "0", "1920x1080x24", "-nolisten",
                                     "tcp", "-noreset"},
                                    {}, (dir / "xvfb.log").string());
        close(fds[1]);
        if (!started) {
            close(fds[0]);
            return false;
        }
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        pollfd p{fds[0], POLLIN, 0};
        while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
            if (poll(&p, 1, 100) <= 0) continue;
            char c;
            if (read(fds[0], &c, 1) != 1) break;
            number += c;
        }
        close(fds[0]);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
            number.pop_back();
        if (number.empty()) return false;
        display = ":" + number;
        return true;
    }

    std::optional<std::string> xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), *xdotool_path);
        return run(args, display);
    }

    // The game's window once it has been fitted to the screen: its id and size.
    bool wait_for_window(std::string& id, qrv::Vector2i& size) {
        const auto deadline = std::chrono::steady_clock::now() + 40s;
        qrv::Vector2i last{-1, -1};
        int same = 0;
        while (std::chrono::steady_clock::now() < deadline && game_process.running()) {
            std::this_thread::sleep_for(200ms);
            std::optional<std::string> found = xdotool({"search", "--name", "^Quorvel$"});
            if (!found || found->empty()) continue;
            id = found->substr(0, found->find('\n'));
            std::optional<std::string> geometry = xdotool({"getwindowgeometry", "--shell", id});
            if (!geometry) continue;
            qrv::Vector2i s{0, 0};
            std::stringstream lines(*geometry);
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("WIDTH=", 0) == 0) s.x = std::atoi(line.c_str() + 6);
                if (line.rfind("HEIGHT=", 0) == 0) s.y = std::atoi(line.c_str() + 7);
            }
            same = s == last ? same + 1 : 0;
            last = s;
            // A few polls alike: the session has fitted the window and the menu has had its frames.
            if (s.x > 0 && same >= 3) {
                size = s;
                return true;
            }
        }
        return false;
    }

    void move_to(const std::string& window_id, qrv::Vector2 at) {
        ASSERT_TRUE(xdotool({"mousemove", "--window", window_id, std::to_string(int(at.x)),
                             std::to_string(int(at.y))}));
        std::this_thread::sleep_for(100ms);
    }

    void click_at(const std::string& window_id, qrv::Vector2 at) {
        ASSERT_TRUE(xdotool({"mousemove", "--window", window_id, std::to_string(int(at.x)),
                             std::to_string(int(at.y))}));
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(xdotool({"click", "1"}));
        std::this_thread::sleep_for(500ms);
    }

    // The middle of `c` of the menu laid out here, in the game window's pixels.
    qrv::Vector2 window_point(const qrv::Control& c) {
        const auto* root = tree().get_root()->as_viewport();
        return root->get_final_transform().xform(c.get_global_rect().get_center());
    }

    // The game started in this server with its own home and data folders, logging to `log`; its
    // window's id and size once fitted. `user_args` go after "--"; `without_data_dir` unsets the
    // per-user data folder this process may have, so the game takes the one under its home.
    void start_game(const fs::path& log, std::string& window_id, qrv::Vector2i& size,
                    const std::vector<std::string>& user_args = {}, bool without_data_dir = false) {
        const std::string binary = std::string(QRV_BINARY_DIR) + "/bin/quorvel";
        ASSERT_TRUE(fs::exists(binary)) << binary;
        std::vector<std::string> args = {binary};
        if (!user_args.empty()) {
            args.push_back("--");
            args.insert(args.end(), user_args.begin(), user_args.end());
        }
        std::vector<std::string> env = {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "ALSOFT_DRIVERS=null",
                                        "HOME=" + dir.string(), "XDG_DATA_HOME=" + (dir / "data").string()};
        if (without_data_dir) env.push_back("QRV_USER_DATA_DIR");
        ASSERT_TRUE(game_process.start(args, env, log.string()));
        ASSERT_TRUE(wait_for_window(window_id, size)) << read_text(log);
    }

    // On the menu laid out here for the window: "Испытания", then `trial` in the trial picker, as
    // the player clicks them; the picker's row must read `title`.
    void pick_trial(const std::string& window_id, qrv::Vector2i size, qrv::shell::Rules::Scenario trial,
                    const std::string& title) {
        open(size, qrv::shell::MenuView::Platform::DESKTOP);
        click_at(window_id, window_point(*menu->mode_button(2)));
        menu->choose_mode(2);
        frames(2);
        qrv::OptionButton* picker = menu->trial_picker();
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(picker->is_visible_in_tree());
        click_at(window_id, window_point(*picker));
        picker->show_popup();
        frames(2);
        qrv::PopupMenu* list = picker->get_popup();
        const int32_t row = picker->get_item_index(qrv::shell::Rules::index(trial));
        ASSERT_GE(row, 0);
        ASSERT_EQ(list->get_item_text(row), title);
        const qrv::Vector2 item = list->get_global_transform().xform(list->get_item_rect(row).get_center());
        click_at(window_id, tree().get_root()->as_viewport()->get_final_transform().xform(item));
        list->activate_item(row);
        frames(2);
    }

    std::optional<std::string> xvfb_path, xdotool_path;
    fs::path dir;
    std::string display;
    Child server, game_process;
};

TEST_F(MenuXvfbTest, ClickingPvpThenTrainingStartsATrainingRound) {
    const fs::path log = dir / "game.log";
    std::string window_id;
    qrv::Vector2i size;
    start_game(log, window_id, size);
    if (HasFatalFailure()) return;

    // The same menu here, for a window of that size.
    open(size, qrv::shell::MenuView::Platform::DESKTOP);
    click_at(window_id, window_point(*menu->mode_button(1)));
    menu->choose_mode(1);
    frames(2);
    ASSERT_EQ(menu->first_action()->get_text(), "Тренировка с ИИ");
    click_at(window_id, window_point(*menu->first_action()));

    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
        text = read_text(log);
        if (text.find("PvP round 1 started: training, seat 0 of 1 humans") != std::string::npos)
            break;
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_NE(text.find("PvP round 1 started: training, seat 0 of 1 humans"), std::string::npos)
        << "window " << size.x << "x" << size.y << ", game log:\n"
        << text;
}

// Menu → "Редактор/Песочница" → the weapon lab, the Enfield's muzzle dragged two texels right,
// "Сохранить", Escape back to the page: the anchor file holds the dragged point, and the page is
// what Escape led to (its benchmark button opens the benchmark).
TEST_F(MenuXvfbTest, TheWeaponLabSavesADraggedMuzzleAndEscapeLeadsBackToThePage) {
    const fs::path log = dir / "game.log";
    std::string window_id;
    qrv::Vector2i size;
    start_game(log, window_id, size, {}, true);
    if (HasFatalFailure()) return;

    // The same screens here, for a window of that size and the same (empty) data folder; the menu
    // scrolled to its footer.
    const char* own_data = std::getenv("QRV_USER_DATA_DIR");
    const std::string restore = own_data ? own_data : "";
    setenv("QRV_USER_DATA_DIR", (dir / "data" / "quorvel").c_str(), 1);
    struct Restore {
        std::string value;
        bool had;
        ~Restore() { had ? setenv("QRV_USER_DATA_DIR", value.c_str(), 1) : unsetenv("QRV_USER_DATA_DIR"); }
    } restore_data{restore, own_data != nullptr};
    open(size, qrv::shell::MenuView::Platform::DESKTOP);
    qrv::labs::register_lab_scenes(game->registry());
    auto* scroll = dynamic_cast<qrv::ScrollContainer*>(menu->find_child("Scroll"));
    ASSERT_NE(scroll, nullptr);
    scroll->set_v_scroll(100000.0f);
    frames(2);
    qrv::Button* footer = nullptr;
    for (qrv::Node* n : menu->find_children("*"))
        if (auto* b = dynamic_cast<qrv::Button*>(n); b && b->get_text() == "Редактор/Песочница") footer = b;
    ASSERT_NE(footer, nullptr);
    move_to(window_id, window_point(*menu));
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(xdotool({"click", "5"}));
    std::this_thread::sleep_for(300ms);
    click_at(window_id, window_point(*footer));
    std::this_thread::sleep_for(1s);  // a loaded machine switches screens more slowly

    footer->pressed.emit();
    frames(2);
    auto* page = dynamic_cast<qrv::labs::sandbox*>(tree().get_current_scene());
    ASSERT_NE(page, nullptr);
    auto* weapons = dynamic_cast<qrv::Button*>(page->find_child("Weapons"));
    auto* benchmark = dynamic_cast<qrv::Button*>(page->find_child("Benchmark"));
    ASSERT_TRUE(weapons && benchmark);
    const qrv::Vector2 weapons_at = window_point(*weapons), benchmark_at = window_point(*benchmark);
    click_at(window_id, weapons_at);
    std::this_thread::sleep_for(1s);

    page->open_weapons();
    frames(3);
    auto* lab = dynamic_cast<qrv::labs::WeaponLab*>(tree().get_current_scene());
    ASSERT_NE(lab, nullptr);
    int enfield = -1;
    for (size_t i = 0; i < lab->rows().size(); ++i)
        if (lab->rows()[i]->id == "enfield") enfield = int(i);
    ASSERT_GE(enfield, 0);
    const qrv::Rect2 row = lab->list()->get_item_rect(enfield);
    const auto* root = tree().get_root()->as_viewport();
    click_at(window_id, root->get_final_transform().xform(lab->list()->get_global_rect().position + row.get_center()));
    lab->select_item(enfield);
    frames(1);
    const qrv::labs::PreviewGeometry& g = lab->geometry();
    ASSERT_TRUE(g.valid);
    const qrv::Vector2 origin = lab->preview()->get_global_rect().position;
    const qrv::Vector2 muzzle = origin + g.to_preview(*lab->current_points().get("muzzle"));
    const qrv::Vector2 target = muzzle + qrv::Vector2{2.0f * g.scale, 0.0f};
    const qrv::Vector2i expected = g.to_texel(target - origin);
    ASSERT_NE(qrv::Vector2(expected), *lab->current_points().get("muzzle"));

    move_to(window_id, root->get_final_transform().xform(muzzle));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    for (int step = 1; step <= 4; ++step)
        move_to(window_id, root->get_final_transform().xform(muzzle + (target - muzzle) * (float(step) / 4.0f)));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    std::this_thread::sleep_for(300ms);
    click_at(window_id, window_point(*lab->save_button()));

    const fs::path anchors = dir / "data" / "quorvel" / "weapon_lab" / "anchors.json";
    const std::string wanted = "\"muzzle\": [\n\t\t\t\t" + std::to_string(expected.x) + ",\n\t\t\t\t" +
                               std::to_string(expected.y) + "\n";
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline && read_text(anchors).find(wanted) == std::string::npos)
        std::this_thread::sleep_for(200ms);
    EXPECT_NE(read_text(anchors).find("\"enfield/profile\""), std::string::npos) << read_text(anchors);
    EXPECT_NE(read_text(anchors).find(wanted), std::string::npos) << read_text(anchors);

    // Saved: Escape leaves at once for the page, whose benchmark button opens the benchmark.
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    std::this_thread::sleep_for(1500ms);
    click_at(window_id, benchmark_at);
    const std::string opened = "Soldier benchmark opened";
    deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline && read_text(log).find(opened) == std::string::npos)
        std::this_thread::sleep_for(200ms);
    EXPECT_NE(read_text(log).find(opened), std::string::npos) << read_text(log);
}

}  // namespace

namespace {

// "Испытания", then "Наступление" in the trial picker, then "Играть с ИИ": the offense runs; D held
// walks the fighter, Escape leaves to the main menu, which the game's log tells.
TEST_F(MenuXvfbTest, ClickingTrialsThenOffensePlaysTheOffenseAndEscapeLeaves) {
    const fs::path log = dir / "game.log";
    std::string window_id;
    qrv::Vector2i size;
    start_game(log, window_id, size);
    if (HasFatalFailure()) return;

    pick_trial(window_id, size, qrv::shell::Rules::OFFENSE, "Наступление");
    if (HasFatalFailure()) return;
    ASSERT_EQ(menu->first_action()->get_text(), "Играть с ИИ");
    click_at(window_id, window_point(*menu->first_action()));

    auto wait_for = [&](const std::string& line) { return log_shows(log, line, 25s); };
    ASSERT_TRUE(wait_for("Trials round 1 started: Наступление, solo, seat 0 of 1 humans"))
        << "window " << size.x << "x" << size.y << ", game log:\n"
        << read_text(log);
    std::this_thread::sleep_for(1s);
    // Held long enough that a loaded machine's slow software frames still walk the fighter off.
    ASSERT_TRUE(xdotool({"keydown", "--window", window_id, "d"}));
    std::this_thread::sleep_for(3000ms);
    ASSERT_TRUE(xdotool({"keyup", "--window", window_id, "d"}));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(xdotool({"key", "--window", window_id, "Escape"}));
    ASSERT_TRUE(wait_for("Trials: leaving; the fighter stood")) << read_text(log);
    const std::string text = read_text(log);
    const size_t at = text.find("Trials: leaving; the fighter stood ");
    const int walked = std::atoi(text.c_str() + at + std::string("Trials: leaving; the fighter stood ").size());
    EXPECT_GT(walked, 40) << text;
    // The main menu is back: the game still runs and opens nothing else.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(game_process.running());
    EXPECT_EQ(read_text(log).find("Stand-in scene dev/field_tests/battle"), std::string::npos);
}

// "Испытания", then "Артиллерийский полигон" in the trial picker, then "Выйти на полигон": the range
// opens and the barrage's craters come; a click on "Огненный вал" starts a fire line, which the
// game's log tells. The button's place is read off the same range laid out here in its frame.
TEST_F(MenuXvfbTest, ClickingTrialsThenTheArtilleryRangeShellsItAndTheFireLineButtonStartsALine) {
    const fs::path log = dir / "game.log";
    std::string window_id;
    qrv::Vector2i size;
    start_game(log, window_id, size);
    if (HasFatalFailure()) return;

    pick_trial(window_id, size, qrv::shell::Rules::ARTILLERY_LANDSCAPE, "Артиллерийский полигон");
    if (HasFatalFailure()) return;
    ASSERT_EQ(menu->first_action()->get_text(), "Выйти на полигон");
    click_at(window_id, window_point(*menu->first_action()));

    auto wait_for = [&](const std::string& line) { return log_shows(log, line, 25s); };
    ASSERT_TRUE(wait_for("Artillery range 1 started: solo, seat 0 of 1")) << read_text(log);
    ASSERT_TRUE(wait_for("Artillery range: the first shell fell")) << read_text(log);

    // The same range here, in its frame, for the button's place in the window.
    qrv::combat::register_combat_scenes(game->registry());
    qrv::battle::register_battle_scenes(game->registry());
    qrv::flanders::register_flanders_scenes(game->registry());
    coop->start_field_solo(0, qrv::shell::Rules::index(qrv::shell::Rules::ARTILLERY_LANDSCAPE), 1);
    frames(3);
    auto* frame = dynamic_cast<qrv::combat::pixel_battle*>(tree().get_current_scene());
    ASSERT_NE(frame, nullptr);
    auto* here = dynamic_cast<qrv::flanders::Artillery*>(frame->get_level());
    ASSERT_TRUE(here && here->fire_line_button() && frame->get_screen_hud() && frame->get_hud_display());
    const qrv::SubViewport* hud = frame->get_screen_hud();
    const qrv::Vector2 buffer_per_unit{float(hud->get_size().x) / float(hud->get_size_2d_override().x),
                                      float(hud->get_size().y) / float(hud->get_size_2d_override().y)};
    const qrv::Vector2 centre = here->fire_line_button()->get_global_rect().get_center();
    const qrv::Vector2 on_screen = tree().get_root()->as_viewport()->get_final_transform().xform(
        frame->get_hud_display()->get_global_transform_with_canvas().xform(
            {centre.x * buffer_per_unit.x, centre.y * buffer_per_unit.y}));
    click_at(window_id, on_screen);
    ASSERT_TRUE(wait_for("Artillery fire line 1 started after ")) << read_text(log);
    const std::string text = read_text(log);
    const size_t at = text.find("Artillery fire line 1 started after ");
    EXPECT_GT(std::atoi(text.c_str() + at + std::string("Artillery fire line 1 started after ").size()), 0)
        << "craters were there before the line";
    EXPECT_TRUE(game_process.running());
}

// "Испытания" → the trial picker's "Тыловая жизнь" → "Играть одному": the rear-life field opens (the
// picture is kept under build/xvfb_pictures/), E beside the barrow at the spawn takes it and the hint
// changes, and Escape goes back to the trials menu.
TEST_F(MenuXvfbTest, ClickingTrialsThenRearLifeTakesABarrowWithE) {
    const fs::path log = dir / "game.log";
    std::string window_id;
    qrv::Vector2i size;
    start_game(log, window_id, size);
    if (HasFatalFailure()) return;

    pick_trial(window_id, size, qrv::shell::Rules::REAR_LIFE, "Тыловая жизнь");
    if (HasFatalFailure()) return;
    ASSERT_EQ(menu->first_action()->get_text(), "Играть одному");
    click_at(window_id, window_point(*menu->first_action()));

    auto wait_for = [&](const std::string& line) { return log_shows(log, line, 25s); };
    ASSERT_TRUE(wait_for("Rear life started: solo, seat 0 of 1"))
        << "window " << size.x << "x" << size.y << ", game log:\n"
        << read_text(log);
    EXPECT_EQ(read_text(log).find("Stand-in scene dev/flanders/fields"), std::string::npos);
    ASSERT_TRUE(wait_for("Rear life hint: ЛКМ · рубить дерево рядом")) << read_text(log);
    std::this_thread::sleep_for(1500ms);
    std::optional<std::string> import_path = find_program("import");
    auto keep = [&](const std::string& name) {
        const fs::path shot = dir / name;
        if (!import_path || !run({*import_path, "-window", window_id, shot.string()}, display)) return;
        std::error_code ec;
        fs::create_directories(fs::path(QRV_BINARY_DIR) / "xvfb_pictures", ec);
        fs::copy_file(shot, fs::path(QRV_BINARY_DIR) / "xvfb_pictures" / name, fs::copy_options::overwrite_existing, ec);
    };
    keep("rear_life_field.png");
    // The fighter spawns beside a barrow: E takes it.
    ASSERT_TRUE(xdotool({"key", "--window", window_id, "e"}));
    ASSERT_TRUE(wait_for("Rear life: seat 0 does \"cart\"")) << read_text(log);
    ASSERT_TRUE(wait_for("Rear life hint: Соберите брёвна или наберите уголь")) << read_text(log);
    std::this_thread::sleep_for(500ms);
    keep("rear_life_barrow.png");
    ASSERT_TRUE(xdotool({"key", "--window", window_id, "Escape"}));
    ASSERT_TRUE(wait_for("Rear life: back to the trials menu")) << read_text(log);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(game_process.running());
}

// "Испытания", then "Zombie Attack" in the trial picker, then "Играть одному": the field opens with
// its zombies in place of the stand-in; the level's "--zombie-beside" sets one down on the fighter's
// right, and the fire button held with the cursor on that side swings the spade until it falls;
// B opens the shop, Escape shuts it and a second Escape leaves.
TEST_F(MenuXvfbTest, TheZombieAttackSpadeKillsAndBOpensTheShop) {
    const fs::path log = dir / "game.log";
    std::string window_id;
    qrv::Vector2i size;
    start_game(log, window_id, size, {std::string(qrv::zombies::zombie_attack::BESIDE_ARG)});
    if (HasFatalFailure()) return;

    pick_trial(window_id, size, qrv::shell::Rules::ZOMBIE_ATTACK, "Zombie Attack");
    if (HasFatalFailure()) return;
    ASSERT_EQ(menu->first_action()->get_text(), "Играть одному");
    click_at(window_id, window_point(*menu->first_action()));

    auto wait_for = [&](const std::string& line, std::chrono::seconds within = 25s) {
        return log_shows(log, line, within);
    };
    ASSERT_TRUE(wait_for("Zombie attack started: 1 seat(s)")) << read_text(log);
    EXPECT_NE(read_text(log).find("a zombie beside the fighter"), std::string::npos) << read_text(log);
    EXPECT_EQ(read_text(log).find("Stand-in scene dev/british_trail/zombie_attack"), std::string::npos);
    std::optional<std::string> import_path = find_program("import");
    auto keep = [&](const std::string& name) {
        const fs::path shot = dir / name;
        if (!import_path || !run({*import_path, "-window", window_id, shot.string()}, display)) return;
        std::error_code ec;
        fs::create_directories(fs::path(QRV_BINARY_DIR) / "xvfb_pictures", ec);
        fs::copy_file(shot, fs::path(QRV_BINARY_DIR) / "xvfb_pictures" / name, fs::copy_options::overwrite_existing, ec);
    };
    std::this_thread::sleep_for(2s);
    keep("zombie_attack_field.png");
    // The camera keeps the fighter near the middle of the window: the cursor well to its right.
    move_to(window_id, qrv::Vector2(float(size.x) * 0.5f + float(size.y) * 0.25f, float(size.y) * 0.5f));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    const bool fell = wait_for("Zombie attack: a zombie fell; 1 kill(s), 1 coin(s)", 10s);
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    ASSERT_TRUE(fell) << read_text(log);
    std::this_thread::sleep_for(300ms);
    keep("zombie_attack_kill.png");
    ASSERT_TRUE(xdotool({"key", "--window", window_id, "b"}));
    ASSERT_TRUE(wait_for("Zombie attack: the shop is open")) << read_text(log);
    std::this_thread::sleep_for(500ms);
    keep("zombie_attack_shop.png");
    ASSERT_TRUE(xdotool({"key", "--window", window_id, "Escape"}));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(read_text(log).find("Zombie attack: leaving"), std::string::npos) << read_text(log);
    ASSERT_TRUE(xdotool({"key", "--window", window_id, "Escape"}));
    ASSERT_TRUE(wait_for("Zombie attack: leaving in wave")) << read_text(log);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(game_process.running());
}

// "Испытания", then "Death Run" in the trial picker, then "Играть с ИИ": the countdown runs out, the
// player runs with S and D held beside the bots off the line and E trips one of them, which the
// game's log tells; the picture of the stumble is kept under build/xvfb_pictures/.
TEST_F(MenuXvfbTest, TheDeathRunCountsDownAndETripsABot) {
    const fs::path log = dir / "game.log";
    std::string window_id;
    qrv::Vector2i size;
    start_game(log, window_id, size);
    if (HasFatalFailure()) return;

    pick_trial(window_id, size, qrv::shell::Rules::DEATH_RUN, "Death Run");
    if (HasFatalFailure()) return;
    ASSERT_EQ(menu->first_action()->get_text(), "Играть с ИИ");
    click_at(window_id, window_point(*menu->first_action()));

    auto wait_for = [&](const std::string& line, std::chrono::milliseconds limit) { return log_shows(log, line, limit, 50ms); };
    ASSERT_TRUE(wait_for("Trials round 1 started: Death Run, solo, seat 0 of 1 humans", 25s)) << read_text(log);
    ASSERT_TRUE(wait_for("Death run: the race is on", 15s)) << read_text(log);
    // Down the course and toward the bots beside the player, asking for a trip all the while.
    ASSERT_TRUE(xdotool({"keydown", "--window", window_id, "s"}));
    ASSERT_TRUE(xdotool({"keydown", "--window", window_id, "d"}));
    bool tripped = false;
    for (int i = 0; i < 40 && !tripped; ++i) {
        ASSERT_TRUE(xdotool({"key", "--window", window_id, "e"}));
        std::this_thread::sleep_for(60ms);
        tripped = read_text(log).find("Death run: Игрок 1 tripped Бот ") != std::string::npos;
    }
    ASSERT_TRUE(xdotool({"keyup", "--window", window_id, "d"}));
    ASSERT_TRUE(xdotool({"keyup", "--window", window_id, "s"}));
    EXPECT_TRUE(tripped) << read_text(log);
    const fs::path shot = dir / "death_run.png";
    std::optional<std::string> import_path = find_program("import");
    if (import_path && run({*import_path, "-window", window_id, shot.string()}, display)) {
        std::error_code ec;
        fs::create_directories(fs::path(QRV_BINARY_DIR) / "xvfb_pictures", ec);
        fs::copy_file(shot, fs::path(QRV_BINARY_DIR) / "xvfb_pictures" / "death_run_trip.png",
                      fs::copy_options::overwrite_existing, ec);
    }
    ASSERT_TRUE(xdotool({"key", "--window", window_id, "Escape"}));
    ASSERT_TRUE(wait_for("Trials: leaving; the fighter stood ", 10s)) << read_text(log);
    const std::string text = read_text(log);
    const std::string stood = "Trials: leaving; the fighter stood ";
    EXPECT_GT(std::atoi(text.c_str() + text.find(stood) + stood.size()), 40) << "it ran";
    EXPECT_EQ(text.find("Stand-in scene dev/field_tests/battle"), std::string::npos);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(game_process.running());
}

// "Кампания" → the map picker's "Поля Фландрии" → "Играть с ИИ": the Flanders map opens with its
// briefing over the first crossing (river water on screen, its trees planted; the picture is kept
// under build/xvfb_pictures/), Escape skips the briefing,
// D walks the fighter and Escape leaves the battle.
TEST_F(MenuXvfbTest, TheMapPickersFlandersFieldsOpensTheMapAndTheFighterWalks) {
    const fs::path log = dir / "game.log";
    std::string window_id;
    qrv::Vector2i size;
    start_game(log, window_id, size);
    if (HasFatalFailure()) return;

    open(size, qrv::shell::MenuView::Platform::DESKTOP);
    click_at(window_id, window_point(*menu->mode_button(0)));
    menu->choose_mode(0);
    frames(2);
    qrv::OptionButton* picker = menu->map_picker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->is_visible_in_tree());
    click_at(window_id, window_point(*picker));
    picker->show_popup();
    frames(2);
    qrv::PopupMenu* list = picker->get_popup();
    const int32_t fields = picker->get_item_index(1);
    ASSERT_GE(fields, 0);
    ASSERT_EQ(list->get_item_text(fields), "Поля Фландрии");
    const qrv::Vector2 item = list->get_global_transform().xform(list->get_item_rect(fields).get_center());
    click_at(window_id, tree().get_root()->as_viewport()->get_final_transform().xform(item));
    list->activate_item(fields);
    frames(2);
    ASSERT_EQ(menu->first_action()->get_text(), "Играть с ИИ");
    click_at(window_id, window_point(*menu->first_action()));

    auto wait_for = [&](const std::string& line) { return log_shows(log, line, 25s); };
    ASSERT_TRUE(wait_for("Flanders map FlandersBattle started: solo, seat 0 of 1 humans"))
        << "window " << size.x << "x" << size.y << ", game log:\n"
        << read_text(log);
    {
        const std::string text = read_text(log);
        EXPECT_EQ(text.find("Stand-in scene scenes/flanders_battle"), std::string::npos);
        const std::string started = "Flanders map FlandersBattle started: solo, seat 0 of 1 humans; ";
        EXPECT_GT(std::atoi(text.c_str() + text.find(started) + started.size()), 0) << "trees planted";
    }
    // The briefing looks at the first crossing: a good part of the window is river water. A loaded
    // machine may show the first frames late, so the window is looked at again until time is up.
    const fs::path shot = dir / "flanders.png";
    std::optional<std::string> import_path = find_program("import");
    int water = 0, samples = 1;
    bool shot_taken = false;
    const auto water_deadline = std::chrono::steady_clock::now() + 20s;
    while (import_path && water <= samples / 50 && std::chrono::steady_clock::now() < water_deadline) {
        std::this_thread::sleep_for(1500ms);
        if (!run({*import_path, "-window", window_id, shot.string()}, display)) break;
        shot_taken = true;
        std::ifstream in(shot, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        qrv::Image picture;
        ASSERT_TRUE(picture.load_png_from_buffer(bytes));
        picture.convert(qrv::Image::Format::RGBA8);
        water = 0;
        samples = 0;
        for (int y = 0; y < picture.get_height(); y += 4)
            for (int x = 0; x < picture.get_width(); x += 4) {
                const qrv::Color c = picture.get_pixel(x, y);
                ++samples;
                if (c.b > 0.3f && c.b > c.r + 0.12f && c.b + 0.05f >= c.g) ++water;
            }
    }
    if (shot_taken) {
        EXPECT_GT(water, samples / 50) << "river water on screen";
        std::error_code ec;
        fs::create_directories(fs::path(QRV_BINARY_DIR) / "xvfb_pictures", ec);
        fs::copy_file(shot, fs::path(QRV_BINARY_DIR) / "xvfb_pictures" / "flanders_briefing.png",
                      fs::copy_options::overwrite_existing, ec);
    }
    // Escape skips the briefing, D walks, Escape leaves.
    ASSERT_TRUE(xdotool({"key", "--window", window_id, "Escape"}));
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(xdotool({"keydown", "--window", window_id, "d"}));
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(xdotool({"keyup", "--window", window_id, "d"}));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(xdotool({"key", "--window", window_id, "Escape"}));
    const std::string stood = "Flanders: the map closes; the fighter stood ";
    ASSERT_TRUE(wait_for(stood)) << read_text(log);
    const std::string text = read_text(log);
    const int walked = std::atoi(text.c_str() + text.find(stood) + stood.size());
    EXPECT_GT(walked, 40) << text;
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(game_process.running());
}

}  // namespace

namespace {

// The section page (opened by "--sandbox") → "Классические 2D-анимации" → the animation lab: a
// click on the key strip at 0.24 s and K key the spine there, "Сохранить" writes the British
// library; Escape leaves at once (the classic page's trail button then opens the animation trail), and
// the lab opened again reads the key back: with the file taken away, its "Сохранить" writes the key
// again from what it read.
TEST_F(MenuXvfbTest, TheAnimationLabKeepsASavedKeyAcrossLeavingAndReopening) {
    const fs::path log = dir / "game.log";
    std::string window_id;
    qrv::Vector2i size;
    start_game(log, window_id, size, {"--sandbox"}, true);
    if (HasFatalFailure()) return;

    // The same screens here, for a window of that size and another (empty) data folder.
    const char* own_data = std::getenv("QRV_USER_DATA_DIR");
    const std::string restore = own_data ? own_data : "";
    setenv("QRV_USER_DATA_DIR", (dir / "here").c_str(), 1);
    struct Restore {
        std::string value;
        bool had;
        ~Restore() { had ? setenv("QRV_USER_DATA_DIR", value.c_str(), 1) : unsetenv("QRV_USER_DATA_DIR"); }
    } restore_data{restore, own_data != nullptr};
    open(size, qrv::shell::MenuView::Platform::DESKTOP);
    qrv::labs::register_lab_scenes(game->registry());
    tree().change_scene_to(qrv::labs::sandbox::SCENE_ID);
    frames(2);
    auto* page = dynamic_cast<qrv::labs::sandbox*>(tree().get_current_scene());
    ASSERT_NE(page, nullptr);
    auto* classics = dynamic_cast<qrv::Button*>(page->find_child("Classics"));
    ASSERT_NE(classics, nullptr);
    click_at(window_id, window_point(*classics));
    page->open_classics();
    frames(2);
    page = dynamic_cast<qrv::labs::sandbox*>(tree().get_current_scene());
    ASSERT_NE(page, nullptr);
    auto* animations = dynamic_cast<qrv::Button*>(page->find_child("Animations"));
    auto* trail = dynamic_cast<qrv::Button*>(page->find_child("AnimationTrail"));
    ASSERT_TRUE(animations && trail);
    const qrv::Vector2 animations_at = window_point(*animations), trail_at = window_point(*trail);
    click_at(window_id, animations_at);
    page->open_animations();
    frames(3);
    auto* lab = dynamic_cast<qrv::labs::AnimationLab*>(tree().get_current_scene());
    ASSERT_NE(lab, nullptr);
    ASSERT_EQ(lab->clip_id, "qrv_fire_standing");
    const auto* root = tree().get_root()->as_viewport();
    const qrv::Vector2 strip = lab->key_strip->get_global_rect().position;
    click_at(window_id, root->get_final_transform().xform(strip + qrv::Vector2(lab->strip_x(0.24), 9)));
    ASSERT_TRUE(xdotool({"key", "k"}));
    std::this_thread::sleep_for(300ms);
    const qrv::Vector2 save_at = window_point(*lab->save_button);
    click_at(window_id, save_at);

    const fs::path file = dir / "data" / "quorvel" / "animation_lab" / "british.json";
    // The spine's key at 0.24 s in the British art-matched standing fire, as the file holds it.
    auto keyed = [&file] {
        const auto library = qrv::labs::ClipLibraryFile::decode(read_text(file));
        const qrv::rig::RigClip* clip = library ? library->find("qrv_fire_standing") : nullptr;
        if (!clip) return false;
        for (const auto& key : clip->tracks[size_t(qrv::rig::Clips::rotation_track(qrv::rig::SPINE))].keys)
            if (std::fabs(key.time - 0.24) < 1e-9) return true;
        return false;
    };
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline && !keyed())
        std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(keyed()) << read_text(log);

    // Saved: Escape leaves at once for the classic page, whose trail button opens the trail.
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    std::this_thread::sleep_for(700ms);
    click_at(window_id, trail_at);
    const std::string opened = "Animation trail started";
    deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline && read_text(log).find(opened) == std::string::npos)
        std::this_thread::sleep_for(200ms);
    ASSERT_NE(read_text(log).find(opened), std::string::npos) << read_text(log);

    // Back on the page, the lab again: it reads the key, and saves it once more from memory.
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    std::this_thread::sleep_for(700ms);
    click_at(window_id, animations_at);
    std::this_thread::sleep_for(1000ms);
    fs::remove(file);
    click_at(window_id, save_at);
    deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline && !keyed())
        std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(keyed()) << read_text(log);
}

// "Испытания" → the trial picker's "Оборона" → "Играть с ИИ", then in the defense's HUD "Магазин" →
// "Постройки" → "Мешки с песком" and a click on the field: the bags are bought there and the purse
// drops by their price (the picture is kept under build/xvfb_pictures/).
TEST_F(MenuXvfbTest, TheDefenseShopBuysSandbagsClickedOntoTheField) {
    const fs::path log = dir / "game.log";
    std::string window_id;
    qrv::Vector2i size;
    start_game(log, window_id, size);
    if (HasFatalFailure()) return;

    pick_trial(window_id, size, qrv::shell::Rules::DEFENSE, "Оборона");
    if (HasFatalFailure()) return;
    click_at(window_id, window_point(*menu->first_action()));

    auto wait_for = [&](const std::string& line) { return log_shows(log, line, 25s); };
    ASSERT_TRUE(wait_for("Trials round 1 started: Оборона, solo, seat 0 of 1 humans")) << read_text(log);
    std::this_thread::sleep_for(1s);
    // The HUD keeps its size: its panel hangs from the top-left corner, the shop from the top-right,
    // and the camera holds the player in the middle of the window.
    const qrv::Vector2 window{float(size.x), float(size.y)};
    click_at(window_id, {88.0f, 116.0f});                                   // "Магазин"
    click_at(window_id, {window.x - 234.0f, 155.0f});                       // "Постройки"
    click_at(window_id, {window.x - 323.0f, 286.0f});                       // "Мешки с песком"
    move_to(window_id, window * 0.5f + qrv::Vector2(120.0f, -20.0f));
    click_at(window_id, window * 0.5f + qrv::Vector2(140.0f, -30.0f));     // the field up the road
    ASSERT_TRUE(wait_for("Defense: seat 0 bought Мешки с песком")) << read_text(log);
    const std::string text = read_text(log);
    const std::string bought = "Defense: seat 0 bought Мешки с песком";
    const size_t line = text.find(bought);
    const size_t purse = text.find("purse ", line);
    ASSERT_NE(purse, std::string::npos) << text;
    int before = 0, after = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + purse, "purse %d -> %d", &before, &after), 2) << text;
    EXPECT_EQ(after, before - 12);
    EXPECT_GE(before, 105);

    std::this_thread::sleep_for(500ms);
    const fs::path shot = dir / "defense.png";
    if (std::optional<std::string> import_path = find_program("import");
        import_path && run({*import_path, "-window", window_id, shot.string()}, display)) {
        std::error_code ec;
        fs::create_directories(fs::path(QRV_BINARY_DIR) / "xvfb_pictures", ec);
        fs::copy_file(shot, fs::path(QRV_BINARY_DIR) / "xvfb_pictures" / "defense_bags.png",
                      fs::copy_options::overwrite_existing, ec);
    }
    EXPECT_TRUE(game_process.running());
    EXPECT_EQ(text.find("Stand-in scene dev/field_tests/battle"), std::string::npos);
}

}  // namespace

namespace {

// A picture of the game window, when ImageMagick's import is there.
std::optional<qrv::Image> window_picture(const std::string& window_id, const std::string& display,
                                         const fs::path& file) {
    std::optional<std::string> import_path = find_program("import");
    if (!import_path || !run({*import_path, "-window", window_id, file.string()}, display)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    qrv::Image picture;
    if (!picture.load_png_from_buffer(bytes)) return std::nullopt;
    picture.convert(qrv::Image::Format::RGBA8);
    return picture;
}

// Menu → "RTS · Рубежи": the ground under its own window title; a box around the first row of
// soldiers and a right click away move them (two pictures differ along the way); "Казарма" and
// "+10" order ten recruits; Escape is back in the menu under the old title. Where things are is read
// off the same screen built in this process for the window's size.
TEST_F(MenuXvfbTest, TheRtsGroundMovesABoxedRowAndRecruitsTen) {
    const fs::path log = dir / "game.log";
    std::string window_id;
    qrv::Vector2i size;
    start_game(log, window_id, size);
    if (HasFatalFailure()) return;
    open(size, qrv::shell::MenuView::Platform::DESKTOP);
    ASSERT_NE(menu->rts_button(), nullptr);
    click_at(window_id, window_point(*menu->rts_button()));
    auto wait_for = [&](const std::string& line) { return log_shows(log, line, 30s); };
    ASSERT_TRUE(wait_for("RTS ground ready: 24 soldiers")) << read_text(log);
    std::optional<std::string> title = xdotool({"getwindowname", window_id});
    ASSERT_TRUE(title);
    EXPECT_EQ(title->substr(0, title->find('\n')), "Quorvel · RTS · 2D Фландрия");

    // The same screen here.
    qrv::rts::rts::register_scenes(game->registry());
    tree().change_scene_to(qrv::rts::rts::SCENE_ID);
    auto* screen = dynamic_cast<qrv::rts::rts*>(tree().get_current_scene());
    for (int i = 0; i < 6 && !(screen && screen->ready_world); ++i) {
        frame();
        screen = dynamic_cast<qrv::rts::rts*>(tree().get_current_scene());
    }
    ASSERT_TRUE(screen && screen->ready_world);
    frames(2);
    const qrv::Transform2D to_window = tree().get_root()->as_viewport()->get_final_transform();
    qrv::Vector2 low{1e9f, 1e9f}, high{-1e9f, -1e9f};
    for (int i = 0; i < 6; ++i) {
        const qrv::Vector2 p = screen->screen_anchor(*screen->units[size_t(i)]);
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    const qrv::Vector2 from = to_window.xform(low - qrv::Vector2(12, 6));
    const qrv::Vector2 to = to_window.xform(high + qrv::Vector2(12, 6));
    const qrv::Vector2 start = to_window.xform((low + high) * 0.5f);
    const qrv::Vector2 goal = to_window.xform(screen->screen_at(screen->terrain->project({-10.0f, -6.5f})));

    move_to(window_id, from);
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    move_to(window_id, (from + to) * 0.5f);
    move_to(window_id, to);
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    std::this_thread::sleep_for(300ms);
    const std::optional<qrv::Image> before = window_picture(window_id, display, dir / "rts_before.png");
    move_to(window_id, goal);
    ASSERT_TRUE(xdotool({"click", "3"}));
    std::this_thread::sleep_for(2500ms);
    const std::optional<qrv::Image> after = window_picture(window_id, display, dir / "rts_after.png");
    if (before && after && before->get_size() == after->get_size()) {
        // Along the way from the row to the order point the ground changed under passing soldiers.
        int changed = 0;
        for (int k = 0; k <= 40; ++k) {
            const qrv::Vector2 p = start + (goal - start) * (float(k) / 40.0f);
            for (int dy = -20; dy <= 20; dy += 4) {
                const int x = int(p.x), y = int(p.y) + dy;
                if (x < 0 || y < 0 || x >= after->get_width() || y >= after->get_height()) continue;
                const qrv::Color a = before->get_pixel(x, y), b = after->get_pixel(x, y);
                changed += std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > 0.15f;
            }
        }
        EXPECT_GT(changed, 20) << "the row moved";
        std::error_code ec;
        fs::create_directories(fs::path(QRV_BINARY_DIR) / "xvfb_pictures", ec);
        fs::copy_file(dir / "rts_after.png", fs::path(QRV_BINARY_DIR) / "xvfb_pictures" / "rts_order.png",
                      fs::copy_options::overwrite_existing, ec);
    }

    // "Казарма" brings the recruit panel into view; "+10" orders ten.
    click_at(window_id, to_window.xform(screen->buttons.at("Казарма")->get_global_rect().get_center()));
    screen->center_barracks();
    frames(3);
    click_at(window_id, to_window.xform(screen->buttons.at("+10")->get_global_rect().get_center()));
    ASSERT_TRUE(wait_for("RTS: 10 recruits ordered")) << read_text(log);
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(xdotool({"key", "--window", window_id, "Escape"}));
    std::this_thread::sleep_for(1500ms);
    title = xdotool({"getwindowname", window_id});
    ASSERT_TRUE(title);
    EXPECT_EQ(title->substr(0, title->find('\n')), "Quorvel") << "the menu's title is back";
    EXPECT_TRUE(game_process.running());
}

// "Испытания" → "Стенка на стенку" → "Играть с ИИ": the two armies stand at the ford; Space sends
// them across (the game's log tells the order, and the window's picture changes), Escape leaves.
// The pictures are kept under build/xvfb_pictures/.
TEST_F(MenuXvfbTest, TheMassAssaultsArmiesGoAtTheOrder) {
    const fs::path log = dir / "game.log";
    std::string window_id;
    qrv::Vector2i size;
    start_game(log, window_id, size);
    if (HasFatalFailure()) return;

    pick_trial(window_id, size, qrv::shell::Rules::MASS_ASSAULT, "Стенка на стенку");
    if (HasFatalFailure()) return;
    ASSERT_EQ(menu->first_action()->get_text(), "Играть с ИИ");
    click_at(window_id, window_point(*menu->first_action()));

    auto wait_for = [&](const std::string& line) { return log_shows(log, line, 25s); };
    ASSERT_TRUE(wait_for("Trials round 1 started: Стенка на стенку, solo, seat 0 of 1 humans"))
        << "window " << size.x << "x" << size.y << ", game log:\n"
        << read_text(log);
    std::optional<std::string> import_path = find_program("import");
    auto keep = [&](const std::string& name) -> std::string {
        const fs::path shot = dir / name;
        if (!import_path || !run({*import_path, "-window", window_id, shot.string()}, display)) return {};
        std::error_code ec;
        fs::create_directories(fs::path(QRV_BINARY_DIR) / "xvfb_pictures", ec);
        fs::copy_file(shot, fs::path(QRV_BINARY_DIR) / "xvfb_pictures" / name, fs::copy_options::overwrite_existing, ec);
        return read_text(shot);
    };
    std::this_thread::sleep_for(1500ms);
    const std::string standing = keep("mass_assault_standing.png");
    ASSERT_TRUE(xdotool({"key", "--window", window_id, "space"}));
    ASSERT_TRUE(wait_for("Trials: attack order 1 sends ")) << read_text(log);
    std::this_thread::sleep_for(2500ms);
    const std::string going = keep("mass_assault_attack.png");
    if (!standing.empty() && !going.empty()) { EXPECT_NE(standing, going) << "the armies moved"; }
    ASSERT_TRUE(xdotool({"key", "--window", window_id, "Escape"}));
    ASSERT_TRUE(wait_for("Trials: leaving")) << read_text(log);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(game_process.running());
}

}  // namespace

namespace {

// The section page (opened by "--sandbox") → "Шейдерная лаборатория": the shading lab starts in its
// frame; A held walks the soldier toward the board, clicks on the board (found in a screenshot by
// its red ring) hit it, Tab hides the style panel and leaves the "Шейдинг" button, Escape leaves;
// the game's log tells the distance walked, the board's hits and the panel's state.
TEST_F(MenuXvfbTest, TheShadingLabWalksShootsTheBoardAndTabHidesThePanel) {
    const fs::path log = dir / "game.log";
    std::string window_id;
    qrv::Vector2i size;
    start_game(log, window_id, size, {"--sandbox"}, true);
    if (HasFatalFailure()) return;

    open(size, qrv::shell::MenuView::Platform::DESKTOP);
    qrv::labs::register_lab_scenes(game->registry());
    tree().change_scene_to(qrv::labs::sandbox::SCENE_ID);
    frames(2);
    auto* page = dynamic_cast<qrv::labs::sandbox*>(tree().get_current_scene());
    ASSERT_NE(page, nullptr);
    auto* shaders = dynamic_cast<qrv::Button*>(page->find_child("Shaders"));
    ASSERT_NE(shaders, nullptr);
    click_at(window_id, window_point(*shaders));
    auto wait_for = [&](const std::string& line) { return log_shows(log, line, 30s); };
    ASSERT_TRUE(wait_for("Shading lab started: zombie_player_art art, configured")) << read_text(log);
    std::this_thread::sleep_for(1500ms);

    std::optional<std::string> import_path = find_program("import");
    if (!import_path) GTEST_SKIP() << "no ImageMagick import for the screenshots";
    auto screenshot = [&](const std::string& name, qrv::Image& picture) {
        const fs::path shot = dir / (name + ".png");
        if (!run({*import_path, "-window", window_id, shot.string()}, display)) return false;
        std::ifstream in(shot, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!picture.load_png_from_buffer(bytes)) return false;
        picture.convert(qrv::Image::Format::RGBA8);
        std::error_code ec;
        fs::create_directories(fs::path(QRV_BINARY_DIR) / "xvfb_pictures", ec);
        fs::copy_file(shot, fs::path(QRV_BINARY_DIR) / "xvfb_pictures" / ("shading_lab_" + name + ".png"),
                      fs::copy_options::overwrite_existing, ec);
        return true;
    };
    // The board's red inner ring, a colour nothing else on the field has; none when out of view.
    auto find_board = [](const qrv::Image& picture) -> std::optional<qrv::Vector2> {
        const qrv::Color ring = qrv::Color::html("#aa5139");
        qrv::Vector2 sum;
        int count = 0;
        for (int y = 0; y < picture.get_height(); ++y)
            for (int x = 0; x < picture.get_width(); ++x) {
                const qrv::Color c = picture.get_pixel(x, y);
                if (std::abs(c.r - ring.r) + std::abs(c.g - ring.g) + std::abs(c.b - ring.b) < 0.02f) {
                    sum += qrv::Vector2(float(x), float(y));
                    ++count;
                }
            }
        if (count < 10) return std::nullopt;
        return sum / float(count);
    };
    // A walks the soldier toward the board until it is within the Colt's reach: the camera follows
    // the soldier, who stands near the window's middle, and the view shows 0.68 screen pixels a
    // world pixel.
    // A slow machine draws fewer frames a second, so the walk takes as many steps as it needs.
    qrv::Image walked;
    std::optional<qrv::Vector2> board;
    bool in_reach = false;
    for (int step = 0; step < 40 && !in_reach; ++step) {
        ASSERT_TRUE(screenshot("walked", walked));
        board = find_board(walked);
        ASSERT_TRUE(board) << "the board in view";
        const qrv::Vector2 soldier(float(walked.get_width()) * 0.5f, float(walked.get_height()) * 0.5f + 23.0f);
        in_reach = (*board - soldier).length() / 0.68f < 360.0f;
        if (in_reach) break;
        ASSERT_TRUE(xdotool({"keydown", "--window", window_id, "a"}));
        std::this_thread::sleep_for(700ms);
        ASSERT_TRUE(xdotool({"keyup", "--window", window_id, "a"}));
        std::this_thread::sleep_for(900ms);
    }
    ASSERT_TRUE(in_reach) << "the soldier walked within the Colt's reach of the board";
    // Spaced past the revolver's cooldown even when game time runs slower than the clock.
    for (int i = 0; i < 4; ++i) {
        click_at(window_id, *board);
        std::this_thread::sleep_for(600ms);
    }
    std::this_thread::sleep_for(1s);
    // The panel's dark green fills the window's top right corner until Tab hides it.
    auto panel_share = [&](const qrv::Image& p) {
        const qrv::Color panel = qrv::Color::html("#182923");
        int inside = 0, all = 0;
        for (int y = 120; y < p.get_height() - 60; y += 3)
            for (int x = p.get_width() - 300; x < p.get_width() - 40; x += 3) {
                const qrv::Color c = p.get_pixel(x, y);
                ++all;
                inside += std::abs(c.r - panel.r) + std::abs(c.g - panel.g) + std::abs(c.b - panel.b) < 0.05f;
            }
        return double(inside) / all;
    };
    EXPECT_GT(panel_share(walked), 0.4);
    ASSERT_TRUE(xdotool({"key", "--window", window_id, "Tab"}));
    // A loaded machine may show the next frame late: look again until the panel is gone or time is up.
    qrv::Image hidden;
    const auto hide_deadline = std::chrono::steady_clock::now() + 15s;
    do {
        std::this_thread::sleep_for(600ms);
        ASSERT_TRUE(screenshot("panel_hidden", hidden));
    } while (panel_share(hidden) >= 0.05 && std::chrono::steady_clock::now() < hide_deadline);
    EXPECT_LT(panel_share(hidden), 0.05);
    ASSERT_TRUE(xdotool({"key", "--window", window_id, "Escape"}));
    const std::string leaving = "Shading lab: leaving; the fighter stood ";
    ASSERT_TRUE(wait_for(leaving)) << read_text(log);
    const std::string text = read_text(log);
    const size_t at = text.find(leaving) + leaving.size();
    EXPECT_GT(std::atoi(text.c_str() + at), 100) << text;
    const std::string rest = text.substr(at, text.find('\n', at) - at);
    const std::string took = "the board took ";
    ASSERT_NE(rest.find(took), std::string::npos) << rest;
    EXPECT_GE(std::atoi(rest.c_str() + rest.find(took) + took.size()), 1) << rest;
    EXPECT_NE(rest.find("the panel hidden"), std::string::npos) << rest;
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(game_process.running());
}

}  // namespace

namespace {

// The trials' "Аркада" from the menu: the road scrolls under the column, S steers the officer down
// and clicks ahead fire his revolver (two pictures differ); Escape leaves with the shots counted.
TEST_F(MenuXvfbTest, TheArcadeMarchSteersWithSAndAClickFires) {
    const fs::path log = dir / "game.log";
    std::string window_id;
    qrv::Vector2i size;
    start_game(log, window_id, size);
    if (HasFatalFailure()) return;

    pick_trial(window_id, size, qrv::shell::Rules::ARCADE, "Аркада");
    if (HasFatalFailure()) return;
    click_at(window_id, window_point(*menu->first_action()));

    auto wait_for = [&](const std::string& line, std::chrono::milliseconds limit) { return log_shows(log, line, limit, 50ms); };
    ASSERT_TRUE(wait_for("Trials round 1 started: Аркада, solo, seat 0 of 1 humans", 25s)) << read_text(log);
    std::this_thread::sleep_for(1s);
    const std::optional<qrv::Image> before = window_picture(window_id, display, dir / "arcade_before.png");
    // Down the road, then clicks far ahead of the officer (the right of the window).
    ASSERT_TRUE(xdotool({"keydown", "--window", window_id, "s"}));
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(xdotool({"keyup", "--window", window_id, "s"}));
    for (int i = 0; i < 4; ++i) {
        click_at(window_id, {float(size.x) * 0.85f, float(size.y) * 0.5f});
        std::this_thread::sleep_for(900ms);
    }
    const std::optional<qrv::Image> after = window_picture(window_id, display, dir / "arcade_after.png");
    if (before && after && before->get_width() == after->get_width() && before->get_height() == after->get_height()) {
        int changed = 0;
        for (int y = 0; y < before->get_height(); y += 8)
            for (int x = 0; x < before->get_width(); x += 8) {
                const qrv::Color a = before->get_pixel(x, y), b = after->get_pixel(x, y);
                changed += std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > 0.15f;
            }
        EXPECT_GT(changed, 50) << "the road scrolled and the column moved";
        std::error_code ec;
        fs::create_directories(fs::path(QRV_BINARY_DIR) / "xvfb_pictures", ec);
        fs::copy_file(dir / "arcade_after.png", fs::path(QRV_BINARY_DIR) / "xvfb_pictures" / "arcade_march.png",
                      fs::copy_options::overwrite_existing, ec);
    }
    ASSERT_TRUE(xdotool({"key", "--window", window_id, "Escape"}));
    ASSERT_TRUE(wait_for("Trials: the march fired ", 10s)) << read_text(log);
    const std::string text = read_text(log);
    const std::string stood = "Trials: leaving; the fighter stood ";
    ASSERT_NE(text.find(stood), std::string::npos) << text;
    EXPECT_GT(std::atoi(text.c_str() + text.find(stood) + stood.size()), 30) << "S steered the officer";
    const std::string fired = "Trials: the march fired ";
    EXPECT_GE(std::atoi(text.c_str() + text.find(fired) + fired.size()), 1) << text;
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(game_process.running());
}

}  // namespace

