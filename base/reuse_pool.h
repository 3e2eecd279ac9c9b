// Objects kept from one use to the next (buffers, an encoder's workspace),
// for whichever thread asks next, instead of one per thread in a
// thread_local. On Windows the tool chain frees a thread's thread_local
// storage at the thread's end before it runs the destructors of the objects
// in it: a buffer destroyed there frees what the freed storage now holds,
// which under load is another thread's block, and the process heap is
// broken (a crash, or every thread stopped on the heap's lock). Nothing of
// the core therefore keeps an object with a destructor in a thread_local.
//
// A pool holds at most as many objects as were ever in use at once. It
// gives a thread the object that thread returned last while no other
// thread has taken it since, else the one returned last by any thread:
// the one most likely still in the asking processor's cache. A workspace
// of some 700 KiB handed from thread to thread costs the small files of a
// build on two processors a fifth of its time.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace teishutsu {

template <typename T>
class ReusePool {
  public:
    // One object of the pool, taken until the lease ends; it keeps what the
    // last user left in it (a buffer its capacity and its bytes).
    class Lease {
      public:
        Lease(Lease&& other) noexcept : pool_(other.pool_), object_(std::move(other.object_)) {}
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() {
            if (object_) pool_.Return(std::move(object_));
        }

        T& operator*() const { return *object_; }
        T* operator->() const { return object_.get(); }

      private:
        friend class ReusePool;
        Lease(ReusePool& pool, std::unique_ptr<T> object)
            : pool_(pool), object_(std::move(object)) {}

        ReusePool& pool_;
        std::unique_ptr<T> object_;
    };

    ReusePool() = default;
    ReusePool(const ReusePool&) = delete;
    ReusePool& operator=(const ReusePool&) = delete;

    // A returned object if there is one, else a new T.
    Lease Take() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!free_.empty()) {
                auto chosen = std::find_if(free_.begin(), free_.end(), [](const auto& object) {
                    return object.get() == LastReturnedHere();
                });
                if (chosen == free_.end()) chosen = free_.end() - 1;
                std::unique_ptr<T> object = std::move(*chosen);
                free_.erase(chosen);
                return Lease(*this, std::move(object));
            }
        }
        return Lease(*this, std::make_unique<T>());
    }

  private:
    // The object of this type the calling thread returned last, to any
    // pool; only ever compared, so one that is gone does no harm. A plain
    // pointer: nothing to destroy at the thread's end.
    static T*& LastReturnedHere() {
        thread_local T* last = nullptr;
        return last;
    }

    void Return(std::unique_ptr<T> object) noexcept {
        LastReturnedHere() = object.get();
        const std::lock_guard<std::mutex> lock(mutex_);
        try {
            free_.push_back(std::move(object));
        } catch (...) {
            // No room to keep it: it goes, and the next user makes another.
        }
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<T>> free_;
};

}  // namespace teishutsu
