#pragma once
// One function of a vendor library bound by name: called through its bound address, or
// answering kAbsent when the library lacks it, so that a partial library never crashes a
// component.

#include "platform/sys/SharedLibrary.h"

template <int kAbsent, typename... Args> class LibraryFunction
{
public:
    using Pointer = int (*)(Args...);

    int operator()(Args... args) const
    {
        return m_pointer != nullptr ? m_pointer(args...) : kAbsent;
    }
    void Bind(platform::LibraryHandle library, const char* name)
    {
        m_pointer = reinterpret_cast<Pointer>(platform::FindLibrarySymbol(library, name));
    }
    bool IsBound() const { return m_pointer != nullptr; }

private:
    Pointer m_pointer = nullptr;
};
