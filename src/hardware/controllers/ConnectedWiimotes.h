#pragma once
// The Wiimotes connected by Wiimote components, numbered in order of connection. The
// infra-red and nunchuck components select a Wiimote by number. Used on the user-interface
// thread only.

#include "hardware/NumberedDevices.h"

namespace platform
{
class IWiimote;
}

extern CNumberedDevices<platform::IWiimote>& g_connectedWiimotes;
