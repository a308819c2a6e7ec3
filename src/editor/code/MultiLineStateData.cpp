/*
 * Compares two editor states; a scrolled view alone makes them differ.
 */
#include "editor/code/MultiLineStateData.h"

bool CMultiLineStateData::IsSameAs(const CMultiLineStateData& other) const
{
    return text == other.text && markers == other.markers && firstLine == other.firstLine;
}
