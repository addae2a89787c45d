#include "platform/http_request.h"

#include <unistd.h>

#include <mutex>
#include <string>

#include "platform/http_transfer.h"
#include "platform/loadable_module.h"

namespace ringwell::platform {
namespace {

void Say(const std::string& text) {
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text.data(), text.size());
}

// The transfers, from the program itself when it links them, else from the HTTP module, loaded at the first
// request; null when the module cannot be loaded, which every request then reports as a failure.
const HttpTransfer* Transfer() {
    static std::once_flag once;
    static const HttpTransfer* transfer = nullptr;
    std::call_once(once, [] {
        if (&RingwellHttpTransfer != nullptr) {
            transfer = RingwellHttpTransfer();
            return;
        }
        const ModuleEntry entry = LoadModuleEntry(kHttpModuleFile, kHttpModuleEntry);
        if (entry.address == nullptr) {
            Say("ringwell: no web request can be made: " + entry.error + "\n");
            return;
        }
        using Entry = const HttpTransfer* (*)();
        transfer = reinterpret_cast<Entry>(entry.address)();
    });
    return transfer;
}

}  // namespace

// The store is made at the first request that carries the jar, so that a jar alone loads nothing.
struct HttpCookieJar::State {
    std::once_flag made;
    void* share = nullptr;
};

HttpCookieJar::HttpCookieJar() : state_(std::make_unique<State>()) {}

HttpCookieJar::~HttpCookieJar() {
    if (state_->share) Transfer()->freeCookieShare(state_->share);
}

std::optional<std::string> HttpFetch(const HttpRequest& request) {
    const HttpTransfer* transfer = Transfer();
    if (transfer == nullptr) return std::nullopt;
    void* share = nullptr;
    if (request.cookies) {
        HttpCookieJar::State& jar = *request.cookies->GetState();
        std::call_once(jar.made, [&] { jar.share = transfer->newCookieShare(); });
        share = jar.share;
    }
    return transfer->fetch(request, share);
}

}  // namespace ringwell::platform
