#pragma once
// Devices numbered in the order their components connected them, so that other components
// can select one by number: a device's number is its 1-based slot and stays while the device
// does. A removed device leaves its slot empty, so that no other device's number changes;
// empty slots at the end are dropped. Used on one thread.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

template <typename T> class CNumberedDevices
{
public:
    // Gives the device the next number, leaving any slot it had, and answers the number.
    int32_t Add(T* device)
    {
        Remove(device);
        m_slots.push_back(device);
        return static_cast<int32_t>(m_slots.size());
    }
    // Empties the device's slot.
    void Remove(const T* device)
    {
        std::replace(m_slots.begin(), m_slots.end(), const_cast<T*>(device),
                     static_cast<T*>(nullptr));
        while (!m_slots.empty() && m_slots.back() == nullptr)
            m_slots.pop_back();
    }
    // The device of the number; null for numbers without one.
    T* Find(int32_t number) const
    {
        if (number < 1 || static_cast<size_t>(number) > m_slots.size())
            return nullptr;
        return m_slots[static_cast<size_t>(number) - 1];
    }
    // The slots up to the last device's, empty ones included.
    size_t GetSlotCount() const { return m_slots.size(); }
    bool IsEmpty() const { return m_slots.empty(); }

private:
    std::vector<T*> m_slots;
};
