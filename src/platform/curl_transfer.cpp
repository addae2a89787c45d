// The HTTP transfers over libcurl: the HTTP module, which the phone loads at its first web request.
#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/http_transfer.h"

namespace ringwell::platform {
namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool EnsureCurlReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

struct Sink {
    std::string body;
    std::size_t limit = 0;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
    // Answering less than was offered ends the transfer with an error.
    if (bytes > sink->limit - std::min(sink->limit, sink->body.size())) return 0;
    sink->body.append(data, bytes);
    return bytes;
}

// Asked about once a second while a transfer runs, and more often while data flows.
int CheckAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* abort = static_cast<const std::atomic<bool>*>(user);
    return abort->load(std::memory_order_acquire) ? 1 : 0;
}

// Each header line of each answer on the way, redirects included: a Location that would lower an https
// address to http ends the transfer, whichever hop it comes from.
struct HopGuard {
    CURL* easy = nullptr;
};

std::size_t CheckHeader(char* data, std::size_t size, std::size_t count, void* user) {
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (!StartsWithNoCase(line, "location:")) return bytes;
    std::string_view target = line.substr(9);
    while (!target.empty() && (target.front() == ' ' || target.front() == '\t')) target.remove_prefix(1);
    const auto* guard = static_cast<const HopGuard*>(user);
    long status = 0;
    if (curl_easy_getinfo(guard->easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return 0;
    if (status < 300 || status > 399) return bytes;
    const char* current = nullptr;
    if (curl_easy_getinfo(guard->easy, CURLINFO_EFFECTIVE_URL, &current) != CURLE_OK || current == nullptr)
        return 0;
    return RedirectLowersSecurity(current, target) ? 0 : bytes;
}

struct CookieShare {
    CookieShare() = default;
    CookieShare(const CookieShare&) = delete;
    CookieShare& operator=(const CookieShare&) = delete;
    ~CookieShare() {
        if (share) curl_share_cleanup(share);
    }

    std::mutex mutex;
    CURLSH* share = nullptr;
};

void LockShare(CURL*, curl_lock_data, curl_lock_access, void* user) {
    static_cast<std::mutex*>(user)->lock();
}
void UnlockShare(CURL*, curl_lock_data, void* user) { static_cast<std::mutex*>(user)->unlock(); }

void FreeCookieShare(void* share) { std::unique_ptr<CookieShare>(static_cast<CookieShare*>(share)).reset(); }

void* NewCookieShare() {
    if (!EnsureCurlReady()) return nullptr;
    auto cookies = std::make_unique<CookieShare>();
    cookies->share = curl_share_init();
    if (!cookies->share) return nullptr;
    bool ok = curl_share_setopt(cookies->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) == CURLSHE_OK;
    ok = ok && curl_share_setopt(cookies->share, CURLSHOPT_LOCKFUNC, &LockShare) == CURLSHE_OK;
    ok = ok && curl_share_setopt(cookies->share, CURLSHOPT_UNLOCKFUNC, &UnlockShare) == CURLSHE_OK;
    ok = ok && curl_share_setopt(cookies->share, CURLSHOPT_USERDATA, &cookies->mutex) == CURLSHE_OK;
    return ok ? cookies.release() : nullptr;
}

std::string AcceptHeader(std::span<const std::string_view> types) {
    std::string header = "Accept: ";
    if (types.empty()) return header.append(kHttpDefaultAccept);
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (i > 0) header += ", ";
        header.append(types[i]);
    }
    return header;
}

}  // namespace

bool RedirectLowersSecurity(std::string_view from, std::string_view location) {
    // A relative location keeps the scheme it is resolved against.
    return StartsWithNoCase(from, "https:") && StartsWithNoCase(location, "http:");
}

namespace {

std::optional<std::string> Fetch(const HttpRequest& request, void* cookieShare) {
    const bool secure = StartsWithNoCase(request.url, "https://");
    if (!secure && !StartsWithNoCase(request.url, "http://")) return std::nullopt;
    if (!EnsureCurlReady()) return std::nullopt;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return std::nullopt;
    CURL* e = easy.get();

    const std::string url(request.url);
    const std::string agent(request.agent.empty() ? kHttpDefaultAgent : request.agent);
    const long timeoutMs =
        static_cast<long>(request.timeoutMs == 0 ? kHttpDefaultTimeoutMs : request.timeoutMs);
    Sink sink{{}, request.maxBodyBytes};

    std::unique_ptr<curl_slist, ListDeleter> headers;
    auto addHeader = [&headers](const std::string& line) {
        if (curl_slist* grown = curl_slist_append(headers.get(), line.c_str())) {
            (void)headers.release();
            headers.reset(grown);
        }
    };
    addHeader(AcceptHeader(request.acceptTypes));
    // Every answer comes from the server itself, never from a cache on the way.
    addHeader("Pragma: no-cache");
    addHeader("Cache-Control: no-cache");
    // Without the form flag a body goes out with no type at all; the transfer library would add one.
    if (request.body)
        addHeader(request.form ? std::string(kHttpFormContentType) : std::string("Content-Type:"));
    addHeader("Expect:");

    bool ok = curl_easy_setopt(e, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    // A redirect may raise http to https, never lower https to http: not at the first hop, nor at a later
    // one.
    ok = ok && curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https") == CURLE_OK;
    HopGuard hopGuard{e};
    ok = ok && curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CheckHeader) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_HEADERDATA, &hopGuard) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    ok =
        ok && curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0)) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_NOPROXY, "*") == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_USERAGENT, agent.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs) == CURLE_OK;
    // A peer that sends nothing for the time-out ends the request.
    ok = ok && curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
    ok =
        ok && curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, (timeoutMs + 999) / 1000)) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Collect) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
    if (request.abort) {
        ok = ok && curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &CheckAbort) == CURLE_OK;
        ok = ok && curl_easy_setopt(e, CURLOPT_XFERINFODATA, request.abort) == CURLE_OK;
        ok = ok && curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    }
    // An empty cookie file switches the cookie engine on without reading any file.
    if (cookieShare != nullptr) {
        ok = ok &&
             curl_easy_setopt(e, CURLOPT_SHARE, static_cast<CookieShare*>(cookieShare)->share) == CURLE_OK;
        ok = ok && curl_easy_setopt(e, CURLOPT_COOKIEFILE, "") == CURLE_OK;
    }
    if (request.body) {
        ok = ok && curl_easy_setopt(e, CURLOPT_POST, 1L) == CURLE_OK;
        ok = ok && curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                                    static_cast<curl_off_t>(request.body->size())) == CURLE_OK;
        ok = ok && curl_easy_setopt(e, CURLOPT_POSTFIELDS,
                                    request.body->empty() ? "" : request.body->data()) == CURLE_OK;
    }
    if (!ok || (request.abort && request.abort->load(std::memory_order_acquire)) ||
        curl_easy_perform(e) != CURLE_OK)
        return std::nullopt;

    // The status is not looked at: a provider's refusal comes as the body of an error status, and the
    // user is to read it.
    if (sink.body.empty()) return std::nullopt;
    return std::move(sink.body);
}

}  // namespace
}  // namespace ringwell::platform

extern "C" __attribute__((visibility("default"))) const ringwell::platform::HttpTransfer*
RingwellHttpTransfer() {
    static constexpr ringwell::platform::HttpTransfer kTransfer{&ringwell::platform::NewCookieShare,
                                                                &ringwell::platform::FreeCookieShare,
                                                                &ringwell::platform::Fetch};
    return &kTransfer;
}
