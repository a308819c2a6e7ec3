#pragma once
// The property controls that the edit, colour and trigger button components show in their
// module's property panel, as MODULE resources built in code. Pin 0 of each reads the owner's
// label, pin 1 the owner's output 0; the output pin answers the owner's OnPropertyValue.
//
// - Edit control: an in-place edit over the panel showing the owner's value as text; the
//   typed text answers, and the owner's Float or Int request reads it through the output
//   connector's conversion.
// - Check box: the owner's Boolean as its word; a left press in the panel reports the
//   opposite value, which is what the owner takes.
// - Colour control: a swatch filled with the owner's colour; a left press opens the colour
//   chooser on that colour and its choice answers.
// - Push button: the owner's label on the panel; a left press reports a press.
// - Drop list (the index selector's): the selected option's text; a left press opens the
//   options (the owner's index 2) as a menu checked at the selection (pin 1), and the index
//   chosen answers the owner's Int request.
//
// Each panel is fed by the control's "Properties" wireless in, through which the property
// panel of the owner's module reaches it.

constexpr int kEditControlResource = 4000;
constexpr int kColourControlResource = 4001;
constexpr int kPushButtonResource = 4002;
constexpr int kCheckBoxResource = 4003;
constexpr int kDropListResource = 4004;

// Each registers its control as the resource's bytes, once; later calls do nothing.
void RegisterEditControlResource();
void RegisterColourControlResource();
void RegisterPushButtonResource();
void RegisterCheckBoxResource();
void RegisterDropListResource();
