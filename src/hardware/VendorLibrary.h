#pragma once
// Vendor device libraries bound by name, once per process, after their driver check has
// passed. A function the loaded library lacks answers the library's own failure result, so
// that a partial library never crashes a component.

#include "hardware/DriverChecks.h"
#include "platform/sys/DriverLibraries.h"

#include <atomic>
#include <mutex>

// One library function: called through its bound address, else answering kMissing.
template <typename Result, Result kMissing, typename... Args> class VendorFunction
{
public:
    using Pointer = Result (*)(Args...);

    Result operator()(Args... args) const
    {
        return m_pointer != nullptr ? m_pointer(args...) : kMissing;
    }
    void Bind(platform::LibraryHandle library, const char* name)
    {
        m_pointer = reinterpret_cast<Pointer>(platform::FindLibrarySymbol(library, name));
    }
    bool IsBound() const { return m_pointer != nullptr; }

private:
    Pointer m_pointer = nullptr;
};

// The bound functions of one library (a struct of VendorFunction members that BindAll fills
// from the first library of the check's set), made when a check first passes and kept to the
// end of the process, as the library stays loaded.
template <typename Functions> class CVendorLibrary
{
public:
    using Binder = void (*)(Functions& functions, platform::LibraryHandle library);

    constexpr CVendorLibrary(DriverCheck check, platform::DriverLibrarySet set, Binder bind)
        : m_check(check), m_set(set), m_bind(bind)
    {
    }

    // Runs the driver check (its message shown at most once per process when show is set)
    // and answers the functions; null while the library is absent.
    const Functions* IfPresent(bool show = true)
    {
        if (!RunDriverCheck(m_check, show, true))
            return nullptr;
        if (const Functions* bound = m_bound.load(std::memory_order_acquire))
            return bound;
        // The handle the set's search kept: binding loads nothing.
        const platform::LibraryHandle library = platform::GetDriverLibrarySetLibrary(m_set);
        if (library == nullptr)
            return nullptr;
        std::call_once(m_once,
                       [this, library]
                       {
                           auto* functions = new Functions;
                           m_bind(*functions, library);
                           m_bound.store(functions, std::memory_order_release);
                       });
        return m_bound.load(std::memory_order_acquire);
    }
    // Whether the library's search has an answer, so that IfPresent searches nothing.
    bool Searched() const { return platform::IsDriverLibrarySetAnswered(m_set); }
    // The functions once a check has bound them, without a check: a device opened earlier is
    // closed through these even when a later check would fail.
    const Functions* Bound() const { return m_bound.load(std::memory_order_acquire); }

private:
    DriverCheck m_check;
    platform::DriverLibrarySet m_set;
    Binder m_bind;
    std::once_flag m_once;
    std::atomic<const Functions*> m_bound{nullptr};
};
