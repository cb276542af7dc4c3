// Removal of unfinished temporary files when the program is stopped by SIGINT or SIGTERM.
#pragma once

namespace daxen::cli {

// Installs the SIGINT and SIGTERM handlers: they remove every registered path, then end the
// process by the same signal. Also ignores SIGPIPE, so that a pipe closed by its reader makes
// a write fail with an error instead of ending the program without cleaning up.
void install_interrupt_cleanup();

// Registers `path` for removal while the object lives. The text must outlive the object and
// stay unchanged. Registering the path before the file is created closes the window in
// which an interrupt could leave it behind.
class RemoveOnInterrupt {
  public:
    explicit RemoveOnInterrupt(const char* path);
    ~RemoveOnInterrupt();
    RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
    RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;

    // False when every slot was taken; the path is then not removed on an interrupt.
    bool registered() const { return slot_ >= 0; }

  private:
    int slot_ = -1;
};

}  // namespace daxen::cli
