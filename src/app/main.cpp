// The program's entry.
#include "app/tav_application.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
    // Before any thread exists, so that only the watcher ever takes the termination signals.
    ringwell::platform::TerminationSignals::BlockInThisThread();
    return ringwell::RunProgram(argc, argv);
}
