#pragma once
// The bitmap control: the MODULE resource that the picture component shows in its module's
// property panel. Its second input pin reads the owner's picture, its panel draws that picture
// at its pixel size and its output pin answers it, and a trigger into the control repaints the
// panel.

// Registers the control as the resource's bytes, once; later calls do nothing.
void RegisterBitmapControlResource();
