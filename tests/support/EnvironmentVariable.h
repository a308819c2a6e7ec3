#pragma once
// Changes to the process's environment that threads reading it meanwhile never see half made:
// the script interpreter as it starts, the font and window libraries, our folder look-ups.
// setenv adds a variable by moving the array of variables and freeing the old one, and unsetenv
// shifts the array's entries, both under a reader that walks the array without a lock. Here each
// change builds a new array, switches the environment to it in one store and keeps the old one
// and every string to the end of the process: a reader sees the whole old environment or the
// whole new one.

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

// The variables to change: a value to set, or none to remove the variable.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// Makes all of the changes at once.
inline void ChangeEnvironment(const EnvironmentChanges& changes)
{
    // Never freed: a thread may still walk an old array, or read a string, as the process ends.
    struct Kept
    {
        std::mutex mutex;
        std::deque<std::string> entries;        // "NAME=value", each put in by a change
        std::deque<std::vector<char*>> arrays;  // every array the environment was switched to
    };
    static Kept* const kept = new Kept;
    std::lock_guard lock(kept->mutex);
    std::vector<char*> array;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    {
        const char* equals = std::strchr(*entry, '=');
        const size_t length = equals != nullptr ? equals - *entry : std::strlen(*entry);
        if (changes.count(std::string(*entry, length)) == 0)
            array.push_back(*entry);
    }
    for (const auto& [name, value] : changes)
    {
        if (!value)
            continue;
        kept->entries.push_back(name + "=" + *value);
        array.push_back(kept->entries.back().data());
    }
    array.push_back(nullptr);
    kept->arrays.push_back(std::move(array));
    __atomic_store_n(&environ, kept->arrays.back().data(), __ATOMIC_RELEASE);
}

// The variable's value now, or none.
inline std::optional<std::string> EnvironmentValue(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// Sets the variables (or removes those given none) for the life of the object, then gives each
// back its old value, or removes it where it had none.
class ScopedEnvironment
{
public:
    explicit ScopedEnvironment(const EnvironmentChanges& changes)
    {
        for (const auto& change : changes)
            m_saved[change.first] = EnvironmentValue(change.first);
        ChangeEnvironment(changes);
    }
    ~ScopedEnvironment() { ChangeEnvironment(m_saved); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    EnvironmentChanges m_saved;
};

// One variable set (or removed, given none) for the life of the object.
class ScopedEnvironmentVariable : public ScopedEnvironment
{
public:
    ScopedEnvironmentVariable(const std::string& name, std::optional<std::string> value)
        : ScopedEnvironment({{name, std::move(value)}})
    {
    }
};
