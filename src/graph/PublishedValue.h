#pragma once
// A value that one owner replaces whole and any thread may read. The owner reads it as it is;
// any other thread reads it through Read, which keeps the value it answered alive for that
// thread until the thread reads again, however often the owner replaces it meanwhile. The lock
// is a short one that takes no other, so a thread that paints may read too.

#include "graph/ThreadRecords.h"

#include <memory>
#include <mutex>
#include <utility>

template <typename T> class CPublishedValue
{
public:
    // For the owner alone.
    T* Get() const { return m_value.get(); }

    // For the owner alone: the old value goes once no reader keeps it.
    void Set(std::shared_ptr<T> value)
    {
        std::shared_ptr<T> old;
        std::lock_guard lock(m_lock);
        old = std::exchange(m_value, std::move(value));
    }

    // For any thread that is not the owner.
    T* Read()
    {
        std::shared_ptr<T> old;
        std::lock_guard lock(m_lock);
        std::shared_ptr<T>& mine = RecordOfThisThread(m_readers, kMostReadingThreads);
        old = std::exchange(mine, m_value);
        return mine.get();
    }

    // For any thread that keeps the value itself: the value in place.
    std::shared_ptr<T> Share()
    {
        std::lock_guard lock(m_lock);
        return m_value;
    }

    // For any thread, where no thread reads with Get: puts a value the thread made in place
    // when current() holds (asked under the lock, so that an owner's Set either comes before
    // the ask or after the value is in place), and answers the value to the thread as Read
    // does, whether it was put in place or not.
    template <typename Current> T* Offer(std::shared_ptr<T> value, const Current& current)
    {
        std::shared_ptr<T> oldValue;
        std::shared_ptr<T> oldMine;
        std::lock_guard lock(m_lock);
        if (current())
            oldValue = std::exchange(m_value, value);
        std::shared_ptr<T>& mine = RecordOfThisThread(m_readers, kMostReadingThreads);
        oldMine = std::exchange(mine, std::move(value));
        return mine.get();
    }

private:
    // Once more threads than this have read, the value kept for the one that read least
    // recently goes.
    static constexpr size_t kMostReadingThreads = 32;
    std::mutex m_lock;
    std::shared_ptr<T> m_value;
    ThreadRecordList<std::shared_ptr<T>> m_readers;
};
