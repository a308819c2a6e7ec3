/*
 * Measures a text only when its bounds are requested and keeps the answer per thread under the
 * pass id. Further requests of that thread in the same pass get the kept rectangle, while a new
 * pass id reads the inputs and measures again. Triggers do not measure; they only tell output 0
 * that the bounds may have changed.
 */
#include "primitives/gui/InstMeasureText.h"

#include "editor/schematic/SchematicWnd.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/StringFormat.h"
#include "primitives/gui/InputValues.h"

CInstMeasureText::CInstMeasureText(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstMeasureText::GetName()
{
    return ComponentText(23304, "Measure Text");
}

std::string CInstMeasureText::GetHelpText()
{
    return ComponentText(23303, "The bounds of a text laid out in an area.");
}

void CInstMeasureText::L2R_TriggerId(int32_t passId, int)
{
    // A pass that arrives through several inputs fires the output once.
    if (IsNewPass(passId, m_triggerPassId))
        TriggerOutput(*this, 0, passId);
}

platform::RectF* CInstMeasureText::R2L_GetArea(int32_t passId, int)
{
    CSynth* engine = GetSynth();
    {
        // The lock covers only the lookup. It is released before Measure, which calls into the
        // components at the inputs and lays out text.
        CRequestLock lock(engine);
        Measured& mine = m_measured.OfThisThread(engine);
        if (mine.passId == passId)
            return &mine.bounds;
    }
    Measured made{passId, Measure(passId)};
    // The pointer leads into this thread's kept answer, so a later request with another pass id
    // may change what it shows.
    return &m_measured.Keep(engine, made)->bounds;
}

// Answers an empty rectangle at the origin without an engine, a schematic window, an area or a
// text; these cases do not raise the measure count.
platform::RectF CInstMeasureText::Measure(int32_t passId)
{
    platform::RectF bounds{0, 0, 0, 0};
    CSynth* synth = GetSynth();
    if (synth == nullptr || synth->m_schematicWnd == nullptr)
        return bounds;
    const std::string text = InputString(*this, 0, passId);
    const platform::RectF* area = InputArea(*this, 1, passId);
    if (area == nullptr || text.empty())
        return bounds;
    ++m_measureCount;
    std::unique_ptr<platform::Graphics> graphics = synth->m_schematicWnd->GetGraphics();
    CConnectorIn* fontInput = GetInput(2);
    CConnectorIn* formatInput = GetInput(3);
    const platform::Font* font =
        fontInput != nullptr ? fontInput->R2L_GetFont(passId, 1.0f) : nullptr;
    const platform::StringFormat* format =
        formatInput != nullptr ? formatInput->R2L_GetStringFormat(passId) : nullptr;
    const platform::Font fallbackFont("Arial Black", 1.0f, platform::FontStyleRegular,
                                      platform::Unit::Pixel);
    platform::StringFormat centred;
    centred.SetAlignment(platform::StringAlignment::Center);
    centred.SetLineAlignment(platform::StringAlignment::Center);
    // A window without a surface yet measures on a scratch picture.
    platform::Bitmap scratch(1, 1);
    if (graphics == nullptr)
        graphics = std::make_unique<platform::Graphics>(&scratch);
    graphics->MeasureString(text, font != nullptr ? font : &fallbackFont, *area,
                            format != nullptr ? format : &centred, &bounds);
    return bounds;
}
