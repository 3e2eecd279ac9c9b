/*
 * Runs bodies on threads and collects how they ended. Start counts a body in, its thread counts
 * itself out as its last step, and Wait sleeps until the count is 0, then joins and raises. The
 * mutex guards the count and the first error but not the list of threads, so Start and Wait must
 * not overlap.
 */
#include "base/work_threads.h"

#include <algorithm>
#include <utility>

namespace teishutsu {

int DefaultThreadCount(int usableProcessors) {
    return std::clamp(usableProcessors, 1, 8);
}

int ThreadCountSetting(int requested, int usableProcessors) {
    return requested > 0 ? requested : DefaultThreadCount(usableProcessors);
}

WorkThreads::~WorkThreads() {
    JoinAll();
}

void WorkThreads::Start(std::function<void()> body) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Counted before the thread exists, since a body that ends at once would otherwise take
        // the count below 0.
        ++running_;
    }
    try {
        threads_.emplace_back([this, body = std::move(body)] {
            std::exception_ptr error;
            try {
                body();
            } catch (...) {
                error = std::current_exception();
            }
            const std::lock_guard<std::mutex> lock(mutex_);
            if (error && !error_) error_ = std::move(error);
            if (--running_ == 0) ended_.notify_all();
        });
    } catch (...) {
        // No thread will count this body out, and Wait would never see 0.
        const std::lock_guard<std::mutex> lock(mutex_);
        --running_;
        throw;
    }
}

void WorkThreads::Wait(const std::function<void()>& idle) {
    std::exception_ptr idleError;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto allEnded = [&] { return running_ == 0; };
        if (!idle) {
            ended_.wait(lock, allEnded);
        } else {
            while (!ended_.wait_for(lock, kProgressPollPeriod, allEnded)) {
                if (idleError) continue;
                // Ending threads need the mutex to count themselves out while `idle` runs.
                lock.unlock();
                try {
                    idle();
                } catch (...) {
                    idleError = std::current_exception();
                }
                lock.lock();
            }
        }
    }
    JoinAll();
    std::exception_ptr error;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        error = std::exchange(error_, nullptr);
    }
    // A body's error wins over one from `idle`.
    if (error) std::rethrow_exception(error);
    if (idleError) std::rethrow_exception(idleError);
}

void WorkThreads::JoinAll() {
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
    threads_.clear();
}

}  // namespace teishutsu
