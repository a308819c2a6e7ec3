#pragma once
// Records kept for each thread that reads a value, so that an answer one thread was given is
// never rebuilt by another thread's request while the first still uses it.

#include <cstddef>
#include <list>
#include <thread>
#include <utility>

template <typename Record> using ThreadRecordList = std::list<std::pair<std::thread::id, Record>>;

// The given thread's record in the list, made when it has none; the most recent reader's
// comes last, and once more than most threads have read, the least recent one's goes. The
// caller holds the lock that guards the list.
template <typename Record>
Record& RecordOfThread(ThreadRecordList<Record>& records, std::thread::id thread, size_t most)
{
    auto found = records.begin();
    while (found != records.end() && found->first != thread)
        ++found;
    if (found == records.end())
    {
        if (records.size() >= most)
            records.pop_front();
        found = records.emplace(records.end(), thread, Record());
    }
    records.splice(records.end(), records, found);
    return found->second;
}

// The calling thread's record, as above.
template <typename Record>
Record& RecordOfThisThread(ThreadRecordList<Record>& records, size_t most)
{
    return RecordOfThread(records, std::this_thread::get_id(), most);
}
