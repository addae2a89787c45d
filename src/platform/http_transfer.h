// The transfers behind HttpFetch, as the HTTP module offers them: the module links the transfer library, and
// only a phone that makes a web request loads it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/http_request.h"

namespace ringwell::platform {

struct HttpTransfer {
    // A store of cookies that requests on several threads may share; null when none can be made.
    void* (*newCookieShare)();
    void (*freeCookieShare)(void* share);
    // What HttpFetch answers; `cookieShare` null: cookies are neither kept nor sent.
    std::optional<std::string> (*fetch)(const HttpRequest& request, void* cookieShare);
};

inline constexpr std::string_view kHttpModuleFile = "ringwell-http.so";
inline constexpr const char* kHttpModuleEntry = "RingwellHttpTransfer";

}  // namespace ringwell::platform

// The module's entry. A program that links the transfers itself, as the tests do, has it at start and loads
// no module; in one that does not, the weak reference is null.
extern "C" __attribute__((weak)) const ringwell::platform::HttpTransfer* RingwellHttpTransfer();
