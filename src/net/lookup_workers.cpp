#include "net/lookup_workers.h"

#include <utility>

namespace ringwell {

CVsLookupWorkers::CVsLookupWorkers(std::size_t threads, std::size_t mostWaiting) : mostWaiting_(mostWaiting) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Serve(); });
}

CVsLookupWorkers::~CVsLookupWorkers() { Stop(); }

bool CVsLookupWorkers::Submit(const std::string& key, Job job, Done done, bool own) {
    {
        const std::lock_guard guard(lock_);
        if (stopping_) return false;
        if (const auto found = lookups_.find(key); found != lookups_.end()) {
            found->second.askers.push_back(std::move(done));
            return true;
        }
        if (own ? lookups_.size() >= mostWaiting_ + kOwnReserve : strangers_ >= mostWaiting_) return false;
        Lookup lookup;
        lookup.job = std::move(job);
        lookup.askers.push_back(std::move(done));
        lookup.own = own;
        lookups_.emplace(key, std::move(lookup));
        if (own) {
            queue_.push_front(key);
        } else {
            ++strangers_;
            queue_.push_back(key);
        }
    }
    wake_.notify_one();
    return true;
}

void CVsLookupWorkers::Stop() {
    {
        const std::lock_guard guard(lock_);
        if (stopping_ && threads_.empty()) return;
        stopping_ = true;
        for (const std::string& key : queue_) {
            if (!lookups_[key].own) --strangers_;
            lookups_.erase(key);
        }
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

std::size_t CVsLookupWorkers::Waiting() const {
    const std::lock_guard guard(lock_);
    return lookups_.size();
}

void CVsLookupWorkers::Serve() {
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        const std::string key = std::move(queue_.front());
        queue_.pop_front();
        const Job job = lookups_[key].job;
        guard.unlock();
        const AddressList answer = job();
        guard.lock();
        // Askers that joined while it ran are answered too; after a stop, nobody is.
        std::vector<Done> askers = std::move(lookups_[key].askers);
        if (!lookups_[key].own) --strangers_;
        lookups_.erase(key);
        if (stopping_) return;
        guard.unlock();
        for (const Done& done : askers) done(answer);
        guard.lock();
    }
}

}  // namespace ringwell
