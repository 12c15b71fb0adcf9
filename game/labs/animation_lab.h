#pragma once
// The animation lab: an editor of the bone rig's clips, one screen object. Its editing model keeps a
// timeline cursor over the selected clip, reads the selected joint's authored pose at the cursor and
// writes it back as keys on both of the joint's tracks; its preview shows the rig on a grid with its
// bones and direction guides, beside the matching cell of the old sheet the art-matched clips were
// measured on, with any catalog item fitted in its hands in the hold the game gives it, parts hidden
// or ghosted and the prone machine gun's flash.
//
// The weapon hold shown in the preview is a display layer over the clip's pose: before it overrides
// the grip joints it stores their authored pose, every hand edit puts that pose back first, edits it
// and lays the hold over it again, and keys are read from the authored pose. So a hold never reaches
// a key.
//
// Each of the three skins keeps its own library in memory (made on the skin's first selection from
// its file in the data folder's "animation_lab", or from the built-in clips) with its unsaved edits;
// "Сохранить" writes the shown skin's library whole, through a temporary, so a file is never left
// half-written. The preview can also drop the pose into a ragdoll (and put it back), or show the
// game's own rig art for four loadouts in six poses in place of the edited rig.
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/object_db.h"
#include "engine/ui/control.h"
#include "game/rig/bone.h"
#include "game/rig/catalog.h"
#include "game/rig/clip_library.h"
#include "game/rig/joint.h"
#include "game/rig/rig_clip.h"
#include "game/rig/weapon_stance.h"

namespace qrv {
class Button;
class CheckBox;
class CheckButton;
class ConfirmationDialog;
class ItemList;
class StyleBoxFlat;
class SystemBridge;
class Texture2D;
class Theme;
class WebPageBridge;
enum class Key : int32_t;
class HSlider;
class InputEvent;
class Label;
class MenuButton;
class OptionButton;
class SpinBox;
class Sprite2D;
}  // namespace qrv
namespace qrv::rig {
class Parts;
class Ragdoll;
class Rig;
class RigArt;
}  // namespace qrv::rig

namespace qrv::labs {

class AnimationLab : public Control {
  public:
    using Hold = rig::WeaponStance::Hold;

    // The joints whose display the weapon hold may override.
    static constexpr std::array<rig::Joint, 5> GRIP_JOINTS = {rig::REAR_ARM, rig::REAR_FOREARM, rig::ARM,
                                                              rig::FOREARM, rig::WEAPON};
    static constexpr Color ACCENT = Color::from_rgba8(0xe9, 0xbc, 0x72);
    // The part id of the weapon sprite.
    static constexpr std::string_view WEAPON_PART = "Weapon";
    static constexpr std::string_view COLLAR_PART = "Collar";
    static constexpr std::string_view BACKPACK_PART = "Backpack";
    static constexpr std::string_view PREVIEW_ALPHA_META = "preview_alpha";
    static constexpr std::string_view FLASH_NAME = "MuzzleFlashPreview";
    static constexpr std::string_view UNARMED_RUN = "run_unarmed";
    static constexpr std::string_view UNARMED_RUN_TITLE = "Бег без оружия";

    static constexpr std::string_view SCENE_ID = "dev/animation_lab";
    // The classic-animations page the lab returns to.
    static constexpr std::string_view SANDBOX = "dev/classic_animations";
    static constexpr Color INK = Color::from_rgba8(0xe4, 0xec, 0xe9);
    static constexpr std::string_view STORAGE_FOLDER = "animation_lab";

    // The clip list's order; other ids follow in the library's own order.
    static constexpr std::array<std::string_view, 18> CLIP_ORDER = {
        "idle",          "run",           "run_unarmed",       "aim",
        "aim_standing",  "kneel",         "prone",             "fire",
        "reload",        "qrv_fire_standing", "qrv_fire_kneeling", "qrv_fire_prone",
        "reload_sidearm", "reload_hip",   "fire_hip_prone",    "reload_hip_prone",
        "throw_overhand", "throw_underhand"};
    // The lab's own new clips are "clip_01", "clip_02", …; never more than a library may hold.
    static constexpr int MAX_CLIPS = 256;

    // The in-game preview's loadouts (weapon ids and titles) and poses.
    static constexpr std::array<std::string_view, 4> GAMEPLAY_WEAPONS = {"enfield_scoped", "lewis", "webley",
                                                                         "unarmed"};
    static constexpr std::array<std::string_view, 4> GAMEPLAY_LOADOUTS = {
        "Снайпер · Enfield", "Пулемётчик · Lewis", "Медик · Webley", "Без оружия"};
    enum class GameplayPose : int { STAND_POSE = 0, RUN_POSE, FIRE_POSE, RELOAD_POSE, THROW_POSE, FALL_POSE };
    using enum GameplayPose;
    static constexpr int GAMEPLAY_POSE_COUNT = 6;
    static constexpr std::array<std::string_view, GAMEPLAY_POSE_COUNT> GAMEPLAY_POSES = {"Стойка",      "Бег",    "Выстрел",
                                                                       "Перезарядка", "Бросок", "Падение"};
    static constexpr double FALL_START = 0.48, FALL_END = 2.65;
    static constexpr double THROW_CYCLE = 1.45, THROW_TIME = 0.68;

    // A key of the selected joint this close to the cursor is the key at the cursor.
    static constexpr double KEY_REACH = 0.0051;
    static constexpr double TIME_STEP = 0.01;
    static constexpr float PICK_RADIUS = 11.0f;
    // Key strip geometry: margin on both ends, the base line's y, a diamond's half size, and how
    // close (in pixels) a click must come to a key to land on it.
    static constexpr float STRIP_MARGIN = 8.0f;
    static constexpr float STRIP_LINE_Y = 9.0f;
    static constexpr float STRIP_HEIGHT = 18.0f;
    static constexpr float DIAMOND = 5.0f;
    static constexpr float STRIP_REACH = 6.0f;
    static constexpr float GHOST_ALPHA = 0.45f;
    static constexpr float ZOOM_MIN = 2.0f, ZOOM_MAX = 7.0f, ZOOM_STEP = 0.25f, ZOOM_START = 5.0f;
    static constexpr int GRID_STEP = 24;
    static constexpr int FLASH_DEPTH = 18;
    static constexpr Vector2 FLASH_OFFSET{-10, -16};
    static constexpr float FLASH_FRAME_HEIGHT = 32.0f;
    static constexpr float FLASH_SCALE = 0.65f;

    static constexpr std::string_view HINT_SET_KEY = "Поставьте ключ, чтобы записать позу в клип.";
    static constexpr std::string_view KEEP_ONE_KEY = "Оставьте хотя бы один ключ у кости.";
    static constexpr std::string_view KEY_REMOVED = "Ключ удалён.";
    static constexpr std::string_view NO_KEY_HERE = "На этой отметке у кости нет ключа.";
    static constexpr std::string_view FIT_NOTICE = "Клип рассчитан на: ";
    static constexpr std::string_view CONFIRM_EXIT = "Вернуться к разделам? Несохранённые правки будут потеряны.";
    static constexpr std::string_view CONFIRM_LOAD = "Загрузить сохранённые клипы? Текущие правки будут потеряны.";
    static constexpr std::string_view NO_SAVED_CLIPS = "Для этой модели пока нет сохранённых клипов.";
    static constexpr std::string_view INCOMPATIBLE = "Файл клипов несовместим с этим скелетом.";
    static constexpr std::string_view SAVED = "Сохранено · ";
    static constexpr std::string_view LOADED = "Клипы загружены.";
    static constexpr std::string_view RAGDOLL_ON = "Ragdoll включён · персонажа можно перетаскивать мышью.";

    // One authored pose of a grip joint while the hold overrides it.
    struct AuthoredPose {
        rig::Bone::LocalParts local;
        float degrees = 0;
    };
    // An entry of the weapon picker.
    struct WeaponEntry {
        std::string title;
        std::string weapon_id;
    };
    // The hold a clip is made for and its notice text.
    struct ClipClass {
        Hold hold;
        std::string_view notice;
    };

    AnimationLab();
    ~AnimationLab() override;
    std::string_view get_class() const override { return "AnimationLab"; }

    // --- editing state ---
    rig::Rig* rig = nullptr;
    int skin = 0;
    std::map<int, rig::ClipLibrary> libraries;
    std::map<int, bool> dirty;
    rig::ClipLibrary* library = nullptr;
    std::string clip_id;
    rig::RigClip* motion = nullptr;
    rig::Joint joint = rig::SPINE;
    double time = 0.0;
    std::map<rig::Joint, AuthoredPose> authored_grip_pose;
    bool playing = false;

    // --- preview state ---
    float zoom = ZOOM_START;
    int equipped_weapon_index = 0;
    Hold weapon_hold = rig::WeaponStance::RIFLE;
    std::map<std::string, std::vector<ObjectId>, std::less<>> part_sprites;
    std::vector<std::string> part_order;  // part ids in the order of the parts menu
    std::set<std::string, std::less<>> hidden_parts;
    std::unique_ptr<rig::Parts> qrv_parts;
    ObjectId shoulder_cloth;
    ObjectId prone_forearm;
    ObjectId muzzle_flash;
    // The sheet and the cell the comparison picture shows.
    std::string comparison_sheet;
    int comparison_cell = 0;
    // Modes of the preview that come with the ragdoll and the in-game preview.
    bool in_game = false;
    bool ragdoll_running = false;
    // Where the saved anchor points are read (the weapon lab's file unless told otherwise).
    std::filesystem::path anchors_path = rig::Catalog::storage_path();
    // Where the clip libraries lie (the data folder's "animation_lab" unless told otherwise).
    std::filesystem::path storage_directory;
    // The platform (the game's own unless a test gives one).
    std::shared_ptr<SystemBridge> system;
    std::shared_ptr<WebPageBridge> web;

    // --- skins and clips ---
    // The far hand as it was before the unarmed run gave it a bare fist.
    struct SavedFreeHand {
        ObjectId sleeve, glove;
        bool sleeve_visible = true;
        std::shared_ptr<Texture2D> picture;
        bool region_enabled = false;
        Rect2 region;
        bool centered = true, flip = false, glove_visible = true;
        Vector2 position;
        float rotation = 0;
        int depth = 0;
    };
    std::optional<SavedFreeHand> saved_free_hand;
    // The clip picker's entries, by clip id.
    std::vector<std::string> clip_entries;

    // --- ragdoll and in-game preview ---
    ObjectId ragdoll;
    std::vector<AuthoredPose> saved_pose;
    std::string saved_status;
    double gameplay_time = 0.0;
    bool gameplay_playing = false;
    std::vector<GameplayPose> gameplay_pose_ids;  // the pose picker's entries

    // --- controls the operations read and update ---
    Control* preview = nullptr;
    Control* grid = nullptr;
    Control* overlay = nullptr;
    Sprite2D* comparison_picture = nullptr;
    rig::RigArt* game_art = nullptr;
    Control* key_strip = nullptr;
    HSlider* timeline = nullptr;
    Label* time_label = nullptr;
    Label* status = nullptr;
    Label* clip_fit_label = nullptr;
    SpinBox* angle_field = nullptr;
    SpinBox* offset_x_field = nullptr;
    SpinBox* offset_y_field = nullptr;
    SpinBox* length_field = nullptr;
    CheckBox* loop_box = nullptr;
    CheckBox* bones_box = nullptr;
    CheckBox* mirror_box = nullptr;
    CheckBox* compare_box = nullptr;
    CheckBox* weapon_box = nullptr;
    Button* ghost_button = nullptr;
    Button* play_button = nullptr;
    OptionButton* weapon_picker = nullptr;
    MenuButton* parts_menu = nullptr;
    HSlider* zoom_slider = nullptr;
    OptionButton* skin_picker = nullptr;
    OptionButton* clip_picker = nullptr;
    ItemList* joints_list = nullptr;
    CheckButton* in_game_switch = nullptr;
    CheckBox* ragdoll_box = nullptr;
    Button* save_button = nullptr;
    Button* load_button = nullptr;
    Button* storage_button = nullptr;
    Button* exit_button = nullptr;
    Control* in_game_row = nullptr;
    OptionButton* loadout_picker = nullptr;
    OptionButton* pose_picker = nullptr;
    Button* gameplay_play_button = nullptr;
    ConfirmationDialog* confirm_dialog = nullptr;
    // What the ragdoll disables and the in-game preview hides.
    std::vector<Control*> animation_controls;
    std::vector<Control*> gameplay_controls;

    const std::string& message() const;
    bool any_dirty() const;

    // --- skins and clips ---
    void select_skin(int index);
    void populate_clips(std::string_view preferred);
    // The clip at that picker entry.
    void select_clip(int index);
    // The clip of that id, from the picker when it lists it.
    void select_clip(std::string_view id);
    std::string default_clip() const;
    void add_unarmed_run(rig::ClipLibrary& target);
    void add_clip();
    void fit_free_hand();
    void restore_free_hand();
    void detach_qrv_limbs();
    // The clip list's ids of a library, in order, and an entry's title.
    static std::vector<std::string> clip_list(const rig::ClipLibrary& library);
    static std::string clip_title(std::string_view id);

    // --- storage ---
    std::filesystem::path library_path() const;
    std::optional<rig::ClipLibrary> read_library(bool show_missing = false);
    std::optional<rig::ClipLibrary> load_library_file(const std::filesystem::path& path);
    std::filesystem::path legacy_british_path(bool rifle) const;
    bool has_legacy_british_library() const;
    std::optional<rig::ClipLibrary> read_legacy_british_library();
    std::optional<rig::ClipLibrary> load_legacy_british_library(bool rifle);
    [[nodiscard]] bool save_library();
    void request_load();
    void load_library();
    void open_folder();
    void download_library();
    // The merged id of a machine-gun clip beside the base's clips; empty when none is free.
    static std::string merged_id(const rig::ClipLibrary& base, std::string_view id);

    // --- ragdoll and in-game preview ---
    void set_ragdoll(bool enabled);
    void set_gameplay_preview(bool enabled);
    void toggle_gameplay_playback();
    void refresh_gameplay_poses(int loadout);
    void update_gameplay_pose();
    void restart_gameplay_pose();
    // The pose id the in-game preview shows.
    GameplayPose gameplay_pose() const;
    // The pose ids a loadout lists.
    static std::vector<GameplayPose> gameplay_poses_for(int loadout);
    rig::Ragdoll* running_ragdoll() const;

    // --- the screen ---
    static std::shared_ptr<StyleBoxFlat> style(Color fill, Color border, float margin);
    static std::shared_ptr<Theme> editor_theme();
    Label* label(Control* parent, std::string title, int font_size = 14);
    Button* button(Control* parent, std::string title, std::function<void()> action);
    SpinBox* field(Control* parent, std::string title, double minimum, double maximum, double step,
                   std::function<void(double)> action);
    Control* panel(Control* parent, Vector2 minimum_size, bool expand = false);
    // One confirmation at a time: while one shows, another ask is ignored.
    void confirm(std::string prompt, std::function<void()> action);
    void request_exit();
    // A key press no control took, as the keyboard handles it.
    void handle_key(Key key);

    // --- editing ---
    void select_joint(rig::Joint j);
    void seek(double seconds);
    void on_scrub(double seconds);
    void toggle_play();
    void stop();
    // One frame of playback while playing.
    void advance(double delta);
    void sync_pose_fields();
    void on_pose_changed(double value);
    void reset_joint();
    void set_key();
    void remove_key();
    std::vector<double> keys() const;
    void jump_key(int direction);
    void change_loop(bool enabled);
    void resize_clip(double seconds);
    void draw_markers();
    void on_marker_input(InputEvent& event);
    void on_preview_input(InputEvent& event);
    rig::Bone::LocalParts editable_pose(rig::Joint j) const;
    float editable_angle(rig::Joint j) const;
    // The key strip's drawing width and a key's x on it.
    float strip_width() const;
    float strip_x(double seconds) const;
    bool dragging() const { return dragging_; }

    // --- preview ---
    void frame_preview();
    bool comparing() const;
    void draw_grid();
    void draw_guides();
    void refresh_reference_frame();
    void select_weapon(int index);
    [[nodiscard]] bool fit_weapon(std::string_view weapon_id, Hold hold);
    void refresh_weapon_picker();
    std::string clip_weapon_class() const;
    void refresh_clip_fit();
    void apply_grip_pose();
    void restore_grip_pose();
    void refresh_parts();
    void toggle_part(int menu_index);
    void set_part_visible(std::string_view part_id, bool visible);
    void refresh_prone_weapon();
    void refresh_prone_flash();
    void refresh_prone_support();

    const std::vector<WeaponEntry>& weapon_entries() const { return weapon_entries_; }
    // The picker's entries: the Enfield, bare hands, then every catalog item with a held picture.
    static std::vector<WeaponEntry> build_weapon_entries();
    static std::optional<ClipClass> clip_class(std::string_view clip_id);
    // Joints in the preview's own pixels.
    Vector2 joint_in_preview(rig::Joint j) const;
    // The toes the guides use for a clip (the lying clips' own, else the skin's).
    static std::vector<Vector2> guide_toes(std::string_view clip_id);
    Sprite2D* flash_sprite() const;
    float progress() const;

  protected:
    void _ready() override;
    void _process(double delta) override;
    void _unhandled_key_input(InputEvent& event) override;

  private:
    void build_controls();
    void set_animation_controls_enabled(bool enabled);
    void leave();
    bool is_hand_clip() const;
    void show_comparison_cell();

    bool built_ = false;
    bool dragging_ = false;
    Vector2 press_point_;
    Vector2 drag_origin_;
    std::vector<WeaponEntry> weapon_entries_;
    std::function<void()> confirm_action_;
};

}  // namespace qrv::labs
