// The phone's one HTTP routine: a blocking GET, or POST of a body, that returns the whole answer's body.
// Every web service of the phone goes through it, on the thread that asks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ringwell::platform {

inline constexpr std::uint32_t kHttpDefaultTimeoutMs = 30000;
inline constexpr std::string_view kHttpDefaultAgent = "TAVHTTP";
inline constexpr std::string_view kHttpDefaultAccept = "*/*";
inline constexpr std::string_view kHttpFormContentType = "Content-Type: application/x-www-form-urlencoded";
// No answer the phone asks for comes near this; a larger one is refused rather than held in memory.
inline constexpr std::size_t kHttpMaxBodyBytes = 8 * 1024 * 1024;

// The cookies that servers set, kept in memory for as long as the jar lives and sent back to them on later
// requests that carry the jar. Requests may share a jar from several threads.
class HttpCookieJar {
  public:
    HttpCookieJar();
    ~HttpCookieJar();
    HttpCookieJar(const HttpCookieJar&) = delete;
    HttpCookieJar& operator=(const HttpCookieJar&) = delete;

    struct State;
    [[nodiscard]] State* GetState() const { return state_.get(); }

  private:
    std::unique_ptr<State> state_;
};

struct HttpRequest {
    std::string_view url;
    // None: a GET. A body, even an empty one: a POST.
    std::optional<std::string_view> body;
    // 0: kHttpDefaultTimeoutMs, for connecting and for each wait on the peer.
    std::uint32_t timeoutMs = 0;
    // With a body: send kHttpFormContentType.
    bool form = false;
    // Empty: kHttpDefaultAgent.
    std::string_view agent;
    // Empty: kHttpDefaultAccept.
    std::span<const std::string_view> acceptTypes;
    std::size_t maxBodyBytes = kHttpMaxBodyBytes;
    // Set from any thread, it ends the transfer within about a second, as a failure.
    const std::atomic<bool>* abort = nullptr;
    // None: cookies are neither kept nor sent.
    HttpCookieJar* cookies = nullptr;
};

// The body of the answer, whatever its status (a server tells why it refuses in the body of an error),
// nothing otherwise: a scheme other than http or https, a certificate that does not verify, a redirect
// from https to http, an empty body, a body over the limit, or any failure of the transfer. A GET never
// carries a Content-Type header.
[[nodiscard]] std::optional<std::string> HttpFetch(const HttpRequest& request);

// Whether a redirect from `from` to `location` would lower https to http.
[[nodiscard]] bool RedirectLowersSecurity(std::string_view from, std::string_view location);

// The form the web services call: body none for a GET.
[[nodiscard]] inline std::optional<std::string> HttpPostForm(std::string_view url,
                                                             std::optional<std::string_view> body,
                                                             std::uint32_t timeoutMs, bool form,
                                                             std::string_view agent = {},
                                                             std::span<const std::string_view> accept = {}) {
    return HttpFetch(HttpRequest{url, body, timeoutMs, form, agent, accept});
}

}  // namespace ringwell::platform
