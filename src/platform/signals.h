// The signals that ask the phone to end (SIGINT, SIGTERM): taken on a thread of their own and handed to the
// program as an ordinary call, so that closing runs the same way as from the close button.
#pragma once

#include <functional>
#include <memory>

namespace ringwell::platform {

class TerminationSignals {
  public:
    // Called with the signal's number, on the watcher's thread.
    using Handler = std::function<void(int signal)>;

    // Blocks the signals in the calling thread. Threads started afterwards inherit the mask, so call it
    // before any other thread exists; the watcher then is the only one that receives them.
    static void BlockInThisThread();

    TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;
    ~TerminationSignals();

    // Starts the watcher; false when it cannot be made.
    bool Start(Handler handler);
    // Wakes the watcher and joins it.
    void Stop();

  private:
    struct Watcher;
    std::unique_ptr<Watcher> watcher_;
};

}  // namespace ringwell::platform
