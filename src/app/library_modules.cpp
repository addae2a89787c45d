#include "app/library_modules.h"

#include <csignal>

#include "core/thread/message_tables.h"
#include "net/socket.h"

namespace ringwell {
namespace {

std::unique_ptr<LibraryModule> MakeModule(std::size_t index) {
    switch (index) {
        case 0: {  // the core library: its module object explains the core's result codes
            auto core = std::make_unique<LibraryModule>(
                [](LibraryModule& module) {
                    VsSetInstanceHandle(&module);
                    return true;
                },
                [](LibraryModule& module) {
                    if (VsGetInstanceHandle() == &module) VsSetInstanceHandle(nullptr);
                });
            core->SetTables(VsGetMessageCodeTable(), VsGetMessageTextTable());
            return core;
        }
        case 1:  // the sockets module
            return std::make_unique<LibraryModule>(
                [](LibraryModule&) {
                    // A peer that closes first must give a failed send, not end the phone.
                    std::signal(SIGPIPE, SIG_IGN);
                    return VsSocketStartup();
                },
                [](LibraryModule&) { VsSocketCleanup(); });
        default:  // the voice codec library: its table is constant and needs no start
            return std::make_unique<LibraryModule>(nullptr, nullptr);
    }
}

}  // namespace

bool LibraryModules::Start(std::string_view modulePath) {
    for (std::size_t i = 0; i < kCount; ++i) {
        auto module = MakeModule(i);
        module->SetStartup(modulePath);
        const bool started = module->Execute();
        if (!started) {
            module->Shutdown();
            break;
        }
        modules_[i] = std::move(module);
    }
    return true;
}

void LibraryModules::Stop() {
    for (std::size_t i = kCount; i-- > 0;) {
        if (!modules_[i]) continue;
        modules_[i]->Shutdown();
        modules_[i].reset();
    }
}

}  // namespace ringwell
