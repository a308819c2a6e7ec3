/*
 * Converts between one colour and four integers, on demand: a pull on an output pulls the inputs
 * under the same pass id and computes the answer from them. Triggers carry no value; they are
 * passed on so that receivers know to pull again. The two builders must answer with a pointer, so
 * they keep their result in m_colours, while the two splitters answer plain integers and keep
 * nothing.
 */
#include "primitives/gui/InstColorConvert.h"

#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/OutputTrigger.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/draw/DrawColors.h"

CInstColorFromARGB::CInstColorFromARGB(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstColorFromARGB::GetName()
{
    return ComponentText(22380, "Colour from ARGB");
}

std::string CInstColorFromARGB::GetHelpText()
{
    return ComponentText(22381, "Builds a colour from alpha, red, green and blue (0 to 255).");
}

platform::Color* CInstColorFromARGB::R2L_GetColor(int32_t passId, int)
{
    // The mask wraps out-of-range values instead of limiting them and keeps a channel from
    // spilling into its neighbour: 256 becomes 0 and -1 becomes 255. Inputs 255, 256, -1 and 16
    // give 0xFF00FF10.
    const uint32_t alpha = static_cast<uint32_t>(InputInt(*this, 0, passId)) & 0xFF;
    const uint32_t red = static_cast<uint32_t>(InputInt(*this, 1, passId)) & 0xFF;
    const uint32_t green = static_cast<uint32_t>(InputInt(*this, 2, passId)) & 0xFF;
    const uint32_t blue = static_cast<uint32_t>(InputInt(*this, 3, passId)) & 0xFF;
    platform::Color colour(alpha << 24 | red << 16 | green << 8 | blue);
    // The local colour ends with this call, so the pointer handed out must be to the kept one. It
    // holds until the same thread asks again, so a caller that needs the colour for longer must
    // copy it.
    return m_colours.Keep(GetSynth(), colour);
}

void CInstColorFromARGB::L2R_TriggerId(int32_t passId, int)
{
    TriggerOutput(*this, 0, passId);
}

CInstColorFromAHSV::CInstColorFromAHSV(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstColorFromAHSV::GetName()
{
    return ComponentText(25939, "Colour from AHSV");
}

std::string CInstColorFromAHSV::GetHelpText()
{
    return ComponentText(25940, "Builds a colour from alpha, hue (degrees), saturation and "
                                "value (0 to 255).");
}

platform::Color* CInstColorFromAHSV::R2L_GetColor(int32_t passId, int)
{
    // Unlike in the ARGB builder, the four values go on unmasked; limits and the wrapping of the
    // hue are left to ColorFromAHSV.
    const int32_t alpha = InputInt(*this, 0, passId);
    const int32_t hue = InputInt(*this, 1, passId);
    const int32_t saturation = InputInt(*this, 2, passId);
    const int32_t value = InputInt(*this, 3, passId);
    platform::Color colour(ColorFromAHSV(alpha, hue, saturation, value));
    return m_colours.Keep(GetSynth(), colour);
}

void CInstColorFromAHSV::L2R_TriggerId(int32_t passId, int)
{
    TriggerOutput(*this, 0, passId);
}

CInstColorToARGB::CInstColorToARGB(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstColorToARGB::GetName()
{
    return ComponentText(21262, "Colour to ARGB");
}

std::string CInstColorToARGB::GetHelpText()
{
    return ComponentText(21263, "Splits a colour into alpha, red, green and blue (0 to 255).");
}

int32_t CInstColorToARGB::R2L_GetInt(int32_t passId, int index)
{
    // Keeps the shift below within 0 to 24; index 4 would shift by -8, which is undefined in C++.
    if (index < 0 || index > 3)
        return 0;
    const uint32_t colour = InputColour(*this, 0, passId, 0);
    // Index 0 shifts by 24 for alpha and index 3 by 0 for blue. For 0x80FF4020, index 2 shifts by
    // 8 and gives 0x40, which is 64.
    return static_cast<int32_t>((colour >> (24 - 8 * index)) & 0xFF);
}

void CInstColorToARGB::L2R_TriggerId(int32_t passId, int)
{
    // The outputs share the incoming pass id, so the pulls that follow can belong to one pass.
    TriggerAllOutputs(*this, passId);
}

CInstColorToAHSV::CInstColorToAHSV(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstColorToAHSV::GetName()
{
    return ComponentText(25928, "Colour to AHSV");
}

std::string CInstColorToAHSV::GetHelpText()
{
    return ComponentText(25929, "Splits a colour into alpha, hue (0 to 360), saturation and "
                                "value (0 to 255).");
}

int32_t CInstColorToAHSV::R2L_GetInt(int32_t passId, int index)
{
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t value = 0;
    int32_t alpha = 0;
    // All four parts are computed on each pull, whichever one is asked for. Alpha comes last in
    // this call but is output 0, so the switch below must not follow the argument order.
    ColorToAHSV(InputColour(*this, 0, passId, 0), hue, saturation, value, alpha);
    switch (index)
    {
    case 0:
        return alpha;
    case 1:
        return hue;
    case 2:
        return saturation;
    case 3:
        return value;
    default:
        return 0;
    }
}

void CInstColorToAHSV::L2R_TriggerId(int32_t passId, int)
{
    TriggerAllOutputs(*this, passId);
}
