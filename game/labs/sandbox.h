#pragma once
// The developer page: one button per lab, open to every user. One class serves two scenes: the
// section page "dev/sandbox" and, with `classic_animations` on, the page of the classic 2D animation
// tools "dev/classic_animations". The scene supplies the fixed nodes (Title, Back, Sections holding
// the panels MainTools and ClassicTools) and binds each button to one of the operations; the page
// sizes itself by the content-scale rule while it is shown and gives the view its old scaling back
// when it goes, since the labs it opens leave the scaling as they find it.
#include <memory>
#include <string_view>

#include "engine/core/signal.h"
#include "engine/core/vector2.h"
#include "engine/ui/content_scale.h"
#include "engine/ui/control.h"

namespace qrv {
class BoxContainer;
class Button;
class Label;
}  // namespace qrv

namespace qrv::labs {

class sandbox : public Control {
  public:
    static constexpr std::string_view SCENE_ID = "dev/sandbox";
    static constexpr std::string_view CLASSICS = "dev/classic_animations";
    static constexpr std::string_view MENU = "coop/menu";
    static constexpr std::string_view SHADING_LAB = "dev/british_trail/flanders_style_lab";
    static constexpr std::string_view WEAPON_LAB = "dev/weapon_lab";
    static constexpr std::string_view BENCHMARK = "dev/benchmark/benchmark";
    static constexpr std::string_view ANIMATION_LAB = "dev/animation_lab";
    static constexpr std::string_view ANIMATION_TRAIL = "dev/animation_trail";

    static constexpr std::string_view CLASSIC_TITLE = "Классические 2D-анимации";
    static constexpr std::string_view CLASSIC_BACK = "К разделам";

    // How the page is sized for a window of `window` device pixels.
    struct Layout {
        double scale = 1.0;
        Vector2i logical_size;
        int title_font = 30;
        int button_font = 22;
        float sections_width = 560.0f;
    };
    // `force_touch` sizes the page as a phone's on any platform; `css_inner_width` is the browser
    // window's inner width (web only, 0 when unknown).
    static Layout layout_for(Vector2i window, ContentScale::Platform platform, bool force_touch,
                             double css_inner_width = 0.0);

    // The section page or its classic variant, with the fixed nodes and the buttons bound.
    static std::unique_ptr<sandbox> make_scene(bool classic);

    sandbox();
    ~sandbox() override;
    std::string_view get_class() const override { return "sandbox"; }

    // ---- Settings of the scene, read when the page starts ----
    bool classic_animations = false;
    bool force_touch = false;

    // ---- The buttons' operations; each ends the page by switching screens ----
    void open_shaders();
    void open_weapons();
    void open_benchmark();
    void open_classics();
    void open_animations();
    void open_animation_trail();
    void back();

    // ---- Looking in ----
    const Layout& layout() const { return layout_; }
    ContentScale::Platform platform() const;
    // Lays the page out for the view's current size.
    void apply_layout();

  protected:
    void _ready() override;
    void _exit_tree() override;
    void _unhandled_input(InputEvent& event) override;

  private:
    void change_to(std::string_view scene_id);

    bool started_ = false;
    bool saved_ = false;
    Vector2i saved_override_;
    bool saved_stretch_ = false;
    Connection view_resized_;
    Layout layout_;
    Control* main_tools_ = nullptr;
    Control* classic_tools_ = nullptr;
    Label* title_ = nullptr;
    Button* back_ = nullptr;
    Control* sections_ = nullptr;
};

}  // namespace qrv::labs
