#pragma once
// Told when an object it registered with goes away; value outputs register with the sound
// processes they write into.

template <typename T> class IRemoveListener
{
public:
    virtual ~IRemoveListener() = default;
    virtual void OnRemove(T* object) = 0;
};
