#pragma once
// The Wiimotes connected by Wiimote components, in order of connection; a Wiimote's number is
// its 1-based position at the time it connected. The infra-red and nunchuck components select
// a Wiimote by number. Used on the user-interface thread only.

#include <vector>

namespace platform
{
class IWiimote;
}

extern std::vector<platform::IWiimote*>& g_connectedWiimotes;

// The Wiimote at the 1-based number's position; null outside the list.
platform::IWiimote* FindConnectedWiimote(int number);
void ForgetConnectedWiimote(platform::IWiimote* wiimote);
