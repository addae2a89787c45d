#include "media/audio/audio_worker.h"

namespace ringwell {

bool AudioWorker::Submit(Job job, VsWorkTarget answerTo) {
    {
        std::scoped_lock guard(lock_);
        if (stopping_) return false;
        queue_.emplace_back(std::move(job), std::move(answerTo));
        if (!thread_.joinable()) thread_ = std::thread([this] { Serve(); });
    }
    wake_.notify_one();
    return true;
}

void AudioWorker::Stop() {
    std::deque<std::pair<Job, VsWorkTarget>> dropped;
    {
        std::scoped_lock guard(lock_);
        stopping_ = true;
        dropped.swap(queue_);
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    // What waited goes here, on the caller's thread, with whatever it held.
    dropped.clear();
}

void AudioWorker::Serve() {
    for (;;) {
        std::pair<Job, VsWorkTarget> next;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        Answer answer = next.first();
        next.first = nullptr;
        if (answer) CVsWorkDispatcher::PostWork(next.second, VsWork(std::move(answer)));
    }
}

}  // namespace ringwell
