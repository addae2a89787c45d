#include "nat/burrow/web_page_fetcher.h"

#include <string>

#include "platform/http_request.h"

namespace ringwell {

void WebPageFetcher::Fetch(const CVsString& url, std::function<void(CVsString)> reply) {
    std::unique_lock lock(mutex_);
    if (cancelled_ || running_) {
        lock.unlock();
        reply(CVsString());
        return;
    }
    // The last fetch has ended; its thread only waits to be joined.
    if (thread_.joinable()) thread_.join();
    running_ = true;
    thread_ = std::thread([this, target = std::string(url.view()), reply = std::move(reply)] {
        platform::HttpRequest request;
        request.url = target;
        request.abort = &abort_;
        const std::optional<std::string> body = platform::HttpFetch(request);
        const std::scoped_lock done(mutex_);
        running_ = false;
        if (!cancelled_) reply(body ? CVsString(*body) : CVsString());
    });
}

void WebPageFetcher::Cancel() {
    std::thread finishing;
    {
        const std::scoped_lock lock(mutex_);
        cancelled_ = true;
        abort_ = true;
        finishing = std::move(thread_);
    }
    if (finishing.joinable()) finishing.join();
}

}  // namespace ringwell
