#pragma once
// The property controls of the font, pen and string format components, as MODULE resources
// built in code. Each shows its owner's value in three rows of a panel, one attribute a row,
// a caption on the left and the attribute on the right:
//
// - Font control: the family (a left press chooses among the installed families), the size
//   and the style words (typed).
// - Pen control: the colour (a swatch; a left press opens the colour chooser), the width
//   (typed) and the dash style (a left press chooses it).
// - String format control: the alignment and the line alignment (a left press chooses each)
//   and the flag words (typed).
//
// Pin 0 reads the owner's label, pin 1 its value; a component of the owner's own kind inside
// the control builds the value from the rows, and its output answers the owner's request
// through the output pin. The rows hold what they show: a value the owner sends (a trigger
// into pin 1) or one the user chooses or types, so that a change of one attribute keeps the
// others. Only the user's changes report to the owner.

// Each registers its control as the resource's bytes, once; later calls do nothing.
void RegisterFontControlResource();
void RegisterPenControlResource();
void RegisterStringFormatControlResource();
