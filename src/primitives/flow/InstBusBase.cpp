/*
 * Keeps a list of element names, parsed from the text at input 0, and a resizable body width for
 * the bus components. The names are parsed on first use and then kept until ParseNames runs again,
 * so whoever learns of a new text has to call it. Derived classes own the element connectors and
 * supply the hooks that append, count and fetch them; loading, the geometry and the label drawing
 * here work through those hooks or the connector lists. The body width also fixes where the
 * outputs sit, so a change of width has to be followed by PlaceOutputs.
 */
#include "primitives/flow/InstBusBase.h"

#include "editor/support/graphics/GOStdPrimitiveLabel.h"
#include "engine/AudioEngineLock.h"
#include "engine/Helpers.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "primitives/system/InstSelector.h"
#include "registry/PrimitiveSymbol.h"

#include <algorithm>
#include <cmath>

CInstBusBase::CInstBusBase(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInst(typeId, parent, position)
{
    m_bodyWidth = GetDefaultBodyWidth();
    RegisterForUpdateAfterLoad();
}

CInstBusBase::~CInstBusBase() = default;

float CInstBusBase::GetDefaultBodyWidth() const
{
    return m_symbol != nullptr ? m_symbol->GetWidth() - 2 : 0.0f;
}

void CInstBusBase::Load(platform::Archive& archive, int version)
{
    uint8_t count = 0;
    archive >> count;
    if (version >= kBodyWidthVersion)
    {
        float width = 0;
        archive >> width;
        // The finite test comes first because a NaN would pass through std::clamp unchanged.
        m_bodyWidth = std::isfinite(width) ? std::clamp(width, GetDefaultBodyWidth(), kMaxBodyWidth)
                                           : GetDefaultBodyWidth();
    }
    // The saved links attach to these; the names come back after the load.
    for (uint8_t i = 0; i < count; ++i)
        AppendElement();
    // Runs after the loop so that outputs appended there also take the loaded width.
    PlaceOutputs();
}

void CInstBusBase::Save(platform::Archive& archive)
{
    // The cap keeps the cast to one byte from wrapping: 256 elements would otherwise be saved as
    // 0.
    archive << static_cast<uint8_t>(std::min(GetElementCount(), kMaxElements)) << m_bodyWidth;
}

bool CInstBusBase::Resize(platform::PointF size)
{
    float descriptor = m_symbol != nullptr ? m_symbol->GetWidth() : 0.0f;
    float requested = std::isfinite(size.X) ? size.X : descriptor;
    // The upper limit is 2 above kMaxBodyWidth because 2 is taken off afterwards. With a
    // descriptor width of 20, a request of 50.4 gives 48 and a request of 5 gives 18.
    float width = std::round(std::clamp(requested, descriptor, kMaxBodyWidth + 2) - 2);
    bool changed = width != m_bodyWidth;
    m_bodyWidth = width;
    PlaceOutputs();
    return changed;
}

void CInstBusBase::PlaceOutputs()
{
    for (CConnectorOut* output : m_outputs)
        output->m_xOffset = static_cast<int16_t>(m_bodyWidth);
}

platform::RectF CInstBusBase::GetRect(float zoom)
{
    // One row is added to the longer connector list. Four inputs and one output give 5 rows and a
    // height of 11 units before zoom.
    int rows = std::max({GetMinimumRows(), int(m_inputs.size()) + 1, int(m_outputs.size()) + 1});
    return {(m_x - 1.0f) * zoom, m_y * zoom, (m_bodyWidth + 2) * zoom, (2.0f * rows + 1) * zoom};
}

platform::RectF CInstBusBase::GetLabelRect(platform::PointF point)
{
    return {point.X, point.Y - 1.5f, m_bodyWidth + 2, 2.0f};
}

void CInstBusBase::DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                          const platform::RectF* clip, uint32_t flags)
{
    SizeGrowingBody(*this, m_bodyWidth);
    CInst::DrawAt(graphics, position, zoom, clip, flags);
}

void CInstBusBase::DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                            const platform::RectF*, uint32_t)
{
    if (graphics == nullptr || m_bodyWidth <= 2)
        return;
    const bool inputs = HasElementInputs();
    const size_t names = GetNames().size();
    for (size_t element = 0; element < GetElementCount(); ++element)
    {
        CConnectorBase* connector = GetElement(element);
        // Output labels sit 2 units right, so that they end at the body's right edge.
        DrawFittedConnectorLabel(graphics, position, zoom, inputs, float(connector->m_yOffset),
                                 inputs ? 0.0f : 2.0f, m_bodyWidth - 2,
                                 element < names ? connector->GetName() : kNotApplicableShort);
    }
}

const std::vector<std::string>& CInstBusBase::GetNames()
{
    if (!m_namesParsed)
        ParseNames();
    return m_names;
}

void CInstBusBase::ParseNames()
{
    std::string text = m_inputs[0]->GetString(NewPassId());
    m_names.clear();
    // Set for an empty text too, so that an empty list counts as parsed and GetNames does not pull
    // the input on each call.
    m_namesParsed = true;
    if (!text.empty())
        SplitString(text, m_names, ",", true, true);
}

size_t CInstBusBase::GetTargetCount() const
{
    // Counts the names as they stand without parsing them, so callers run GetNames or ParseNames
    // first.
    return std::min(m_names.size(), kMaxElements);
}

void CInstBusBase::RebuildAudio()
{
    CSynth* synth = GetSynth();
    if (synth == nullptr || synth->m_compileSuspended)
        return;
    synth->RebuildAudioOutsideHold();
}

// Duplicates all match: "a" in "a, b, a" gives 0 and 2. An index can lie beyond the connectors,
// since names past kMaxElements get none, so callers check it before use.
std::vector<size_t> CInstBusBase::Matching(const std::string& name, bool everyForEmpty)
{
    const std::vector<std::string>& names = GetNames();
    std::vector<size_t> matching;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name || (everyForEmpty && name.empty()))
            matching.push_back(i);
    return matching;
}

int CInstBusBase::FirstMatching(const std::string& name)
{
    const std::vector<std::string>& names = GetNames();
    auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : int(found - names.begin());
}
