/*
 * Keeps the process-wide list of living voice owners: construction adds an owner, destruction
 * removes it, and IsLive searches by address without using the pointer.
 */
#include "streams/Voices.h"

#include "engine/AudioEngineLock.h"

#include <algorithm>
#include <vector>

namespace
{

// The owners that exist; few, so a vector searched in place serves.
std::vector<const IVoices*>& LiveOwners()
{
    // Never destroyed, so owners that die during static destruction still find the list.
    static auto* owners = new std::vector<const IVoices*>();
    return *owners;
}

} // namespace

IVoices::IVoices()
{
    AudioEngineGuard lock;
    LiveOwners().push_back(this);
}

IVoices::~IVoices()
{
    AudioEngineGuard lock;
    std::vector<const IVoices*>& owners = LiveOwners();
    owners.erase(std::remove(owners.begin(), owners.end(), this), owners.end());
}

bool IVoices::IsLive(const IVoices* owner)
{
    const std::vector<const IVoices*>& owners = LiveOwners();
    return owner != nullptr && std::find(owners.begin(), owners.end(), owner) != owners.end();
}
