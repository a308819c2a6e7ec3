#include "hardware/controllers/ConnectedWiimotes.h"

#include <algorithm>

std::vector<platform::IWiimote*>& g_connectedWiimotes = *new std::vector<platform::IWiimote*>;

platform::IWiimote* FindConnectedWiimote(int number)
{
    if (number < 1 || static_cast<size_t>(number) > g_connectedWiimotes.size())
        return nullptr;
    return g_connectedWiimotes[static_cast<size_t>(number) - 1];
}

void ForgetConnectedWiimote(platform::IWiimote* wiimote)
{
    std::erase(g_connectedWiimotes, wiimote);
}
