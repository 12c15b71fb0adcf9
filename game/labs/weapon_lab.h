#pragma once
// The developer screen on which the anchor points of every catalog weapon and carried item are
// placed on its picture: main grip, second hand, muzzle and ejection port. A point is dragged on the
// zoomable, mirrorable preview or typed as X and Y, tried out with test fire and saved to
// "anchors.json" in the data folder's "weapon_lab", which the catalog reads on every anchor lookup,
// so a saved point moves the weapon in the game at once. Built in code; the scene is only the root.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/control.h"
#include "game/labs/preview_geometry.h"
#include "game/rig/anchor_points.h"
#include "game/rig/catalog.h"
#include "game/rig/weapon_view.h"

namespace qrv {
class Button;
class CheckBox;
class GridContainer;
class ConfirmationDialog;
class HSlider;
class ItemList;
class Label;
class OptionButton;
class SpinBox;
class SystemBridge;
class WebPageBridge;
}  // namespace qrv

namespace qrv::rig {
class RigPictures;
}

namespace qrv::labs {

class TestFire;
class WeaponPreview;

class WeaponLab : public Control {
  public:
    static constexpr std::string_view SCENE_ID = "dev/weapon_lab";
    static constexpr std::string_view SECTIONS = "dev/sandbox";
    static constexpr float DEFAULT_PIXEL_SCALE = 5.0f;
    static constexpr int ANCHOR_LIMIT = rig::Catalog::ANCHOR_LIMIT;
    static constexpr float MIN_ZOOM = 1.0f;
    static constexpr float MAX_ZOOM = 48.0f;
    // Below this width the three columns stand one under another.
    static constexpr float NARROW_WIDTH = 760.0f;
    static constexpr std::string_view DOWNLOAD_NAME = "weapon_anchors.json";
    static constexpr std::string_view CONFIRM_TEXT = "Вернуться к разделам? Несохранённые правки будут потеряны.";

    using Edits = std::map<std::string, rig::AnchorPoints>;

    WeaponLab();
    ~WeaponLab() override;
    std::string_view get_class() const override { return "WeaponLab"; }

    // ---- Set before the lab enters the screen (tests); by default the game's own ----
    std::filesystem::path workspace_directory = rig::Catalog::storage_directory();
    std::shared_ptr<SystemBridge> system;
    std::shared_ptr<WebPageBridge> web;
    // The pictures to show; null: the tree's own store.
    rig::RigPictures* picture_store = nullptr;

    // ---- State ----
    Edits edits;
    bool dirty = false;
    const rig::CatalogItem* active_item = nullptr;
    const rig::CatalogItem* configuration = nullptr;
    rig::WeaponView active_view;
    std::string point_id;
    bool dragging = false;
    bool firing = false;

    // ---- Operations ----
    void select_item(int row);
    void select_configuration(int index);
    void select_point(int index);
    void set_point(Vector2i point);
    void reset_view();
    void shoot_preview();
    void unload_preview();
    void listen_preview();
    void load_points();
    [[nodiscard]] bool save_points();
    void show_storage();
    void request_exit();
    void back_to_sections();
    // Burst fire: starts with a shot; held, it fires again every frame at the weapon's own rate.
    void start_burst();
    void stop_burst();

    // ---- Looking in ----
    // The catalog items of the list, in row order.
    const std::vector<const rig::CatalogItem*>& rows() const { return rows_; }
    std::vector<const rig::CatalogItem*> configurations() const { return configurations_; }
    // The view's defaults with its edits laid over them.
    rig::AnchorPoints current_points() const;
    // The picture shows: it exists and has no zero side.
    bool picture_shown() const { return picture_ok_; }
    const PreviewGeometry& geometry() const;
    std::filesystem::path anchor_file() const;
    ItemList* list() const { return list_; }
    OptionButton* modification_picker() const { return mod_picker_; }
    OptionButton* point_picker() const { return point_picker_; }
    CheckBox* points_box() const { return points_box_; }
    CheckBox* mirror_box() const { return mirror_box_; }
    CheckBox* casings_box() const { return casings_box_; }
    HSlider* zoom_slider() const { return zoom_; }
    SpinBox* x_field() const { return x_field_; }
    SpinBox* y_field() const { return y_field_; }
    Button* shoot_button() const { return shoot_; }
    Button* burst_button() const { return burst_; }
    Button* unload_button() const { return unload_; }
    Button* listen_button() const { return listen_; }
    Button* storage_button() const { return storage_; }
    Button* save_button() const { return save_; }
    Button* exit_button() const { return exit_; }
    Label* name_label() const { return name_; }
    Label* kind_label() const { return kind_; }
    Label* size_label() const { return size_; }
    Label* details_label() const { return details_; }
    Label* feedback_label() const { return feedback_; }
    ConfirmationDialog* confirm_dialog() const { return confirm_; }
    WeaponPreview* preview() const { return preview_; }
    TestFire* test_fire() const { return test_fire_; }

    // The pointer on the preview, in its pixels, as the mouse reports it.
    bool press_preview(Vector2 at);
    void move_preview(Vector2 at);
    void release_preview();

  protected:
    void _ready() override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;

  private:
    void build();
    void fill_list();
    void arrange_columns();
    void refresh_fields();
    void refresh_preview();
    void zoom_changed();
    void mirror_changed();
    void field_changed();
    void show_feedback(std::string text);
    bool in_browser() const;
    rig::RigPictures* pictures() const;
    float zoom() const;
    std::string view_key() const;

    bool built_ = false;
    bool picture_ok_ = false;
    std::vector<const rig::CatalogItem*> rows_;
    std::vector<const rig::CatalogItem*> configurations_;
    std::vector<std::string> picker_kinds_;

    GridContainer* title_row_ = nullptr;
    GridContainer* columns_ = nullptr;
    ItemList* list_ = nullptr;
    OptionButton* mod_picker_ = nullptr;
    OptionButton* point_picker_ = nullptr;
    CheckBox* points_box_ = nullptr;
    CheckBox* mirror_box_ = nullptr;
    CheckBox* casings_box_ = nullptr;
    HSlider* zoom_ = nullptr;
    SpinBox* x_field_ = nullptr;
    SpinBox* y_field_ = nullptr;
    Button* shoot_ = nullptr;
    Button* burst_ = nullptr;
    Button* unload_ = nullptr;
    Button* listen_ = nullptr;
    Button* storage_ = nullptr;
    Button* save_ = nullptr;
    Button* exit_ = nullptr;
    Button* reset_ = nullptr;
    Label* name_ = nullptr;
    Label* kind_ = nullptr;
    Label* size_ = nullptr;
    Label* details_ = nullptr;
    Label* feedback_ = nullptr;
    ConfirmationDialog* confirm_ = nullptr;
    WeaponPreview* preview_ = nullptr;
    TestFire* test_fire_ = nullptr;
};

}  // namespace qrv::labs
