#pragma once
// What a stand-in scene shows until its real scene exists: which scene it stands for, the match it
// was opened with, and a way out. Without it a player who starts a mode would face an empty screen.
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/control.h"

namespace qrv::shell {

class PlaceholderCard : public Control {
  public:
    PlaceholderCard(std::string title, std::vector<std::string> lines, std::function<void()> leave);
    std::string_view get_class() const override { return "PlaceholderCard"; }

    const std::string& title() const { return title_; }
    const std::vector<std::string>& lines() const { return lines_; }

  protected:
    void _ready() override;

  private:
    std::string title_;
    std::vector<std::string> lines_;
    std::function<void()> leave_;
    bool built_ = false;
};

}  // namespace qrv::shell
