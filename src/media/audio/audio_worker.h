// A thread of the audio manager's own for the work that may wait on the outside world: opening a sound
// device, reading a whole file. Jobs run there one after another; what a job gives back is queued to the
// thread that asked for it, so that thread never waits.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "core/thread/work_dispatcher.h"

namespace ringwell {

class AudioWorker {
  public:
    // What a job gives back, run on the thread that asked.
    using Answer = std::function<void()>;
    using Job = std::function<Answer()>;

    AudioWorker() = default;
    AudioWorker(const AudioWorker&) = delete;
    AudioWorker& operator=(const AudioWorker&) = delete;
    ~AudioWorker() { Stop(); }

    // Queues the job, whose answer goes to `answerTo`; false, with nothing queued, once stopped.
    bool Submit(Job job, VsWorkTarget answerTo);
    // Drops the jobs that wait, waits for the one that runs and ends the thread: no answer is queued after
    // it returns.
    void Stop();

  private:
    void Serve();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::pair<Job, VsWorkTarget>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace ringwell
