#pragma once
// The system clipboard, as a Game service: SdlClipboard in a windowed game, FakeClipboard in tests.
#include <string>

namespace qrv {

class Clipboard {
  public:
    virtual ~Clipboard() = default;
    // False when the system refused the text.
    [[nodiscard]] virtual bool set_text(const std::string& text) = 0;
    virtual std::string get_text() const = 0;
};

class FakeClipboard : public Clipboard {
  public:
    bool set_text(const std::string& value) override {
        if (!accepts) return false;
        text = value;
        return true;
    }
    std::string get_text() const override { return text; }

    std::string text;
    bool accepts = true;
};

}  // namespace qrv
