#pragma once
// Ending the running game: quitting with an exit code and asking to be started again afterwards.
// Code that ends the game goes through this interface so tests can watch it happen.
namespace qrv {

class ProcessControl {
  public:
    virtual ~ProcessControl() = default;

    // Ends the game after the current frame with this exit code.
    virtual void quit(int exit_code) = 0;
    // Starts the game again once it has exited.
    virtual void restart_on_exit() = 0;
};

}  // namespace qrv
