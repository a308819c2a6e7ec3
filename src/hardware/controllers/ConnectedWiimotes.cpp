/*
 * Creates the shared Wiimote list, never deleted, so late destructors can use it.
 */
#include "hardware/controllers/ConnectedWiimotes.h"

CNumberedDevices<platform::IWiimote>& g_connectedWiimotes =
    *new CNumberedDevices<platform::IWiimote>;
