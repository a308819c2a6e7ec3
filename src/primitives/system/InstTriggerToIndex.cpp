/*
 * Reports the index of the trigger input that fired last, over a row of inputs that grows and
 * shrinks with the links. After a link change the row is first extended to end in an unlinked
 * input, then cut back so that only one such input trails. Inputs cut off are parked in
 * m_spareInputs with their objects intact and are reused before new ones are made.
 */
#include "primitives/system/InstTriggerToIndex.h"

#include "editor/schematic/UiFont.h"
#include "editor/support/graphics/GOStdPrimitiveLabel.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/OutputTrigger.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/draw/Font.h"
#include "platform/draw/Graphics.h"
#include "primitives/gui/draw/TextDrawing.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>

namespace
{

// Streams from these versions on store the count alone, or a flag and padding around it.
constexpr int kCountOnlyVersion = 148;
constexpr int kFlaggedCountVersion = 128;
// With rows two units apart from y = 1, the last input, 15999, lies at 1 + 2 * 15999 = 31999,
// which still fits int16_t.
constexpr int32_t kMaxInputs = 16000;
constexpr float kIndexLabelWidth = 4;
constexpr int32_t kIndexLabelFont = 21;
constexpr uint32_t kIndexLabelColour = 0xFF000000u;
constexpr float kUnlimitedWidth = 1e6f;

} // namespace

CInstTriggerToIndex::CInstTriggerToIndex(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

CInstTriggerToIndex::~CInstTriggerToIndex()
{
    // Parked inputs have left m_inputs, so they are deleted from this list.
    for (CConnectorIn* input : m_spareInputs)
        delete input;
}

std::string CInstTriggerToIndex::GetName()
{
    return ComponentText(22563, "Trigger to Index");
}

std::string CInstTriggerToIndex::GetHelpText()
{
    return ComponentText(22564, "Outputs the index of the trigger input that fired last.");
}

void CInstTriggerToIndex::Save(platform::Archive& archive)
{
    // The last input is left out: a row of four stores 3.
    archive << static_cast<int32_t>(m_inputs.size()) - 1;
}

void CInstTriggerToIndex::Load(platform::Archive& archive, int version)
{
    int32_t count = 0;
    if (version >= kCountOnlyVersion)
        count = archive.Get<int32_t>();
    else if (version >= kFlaggedCountVersion)
    {
        // Four values are stored and the third is the count; the others are read only to bring the
        // archive to what follows.
        archive.Get<uint8_t>();
        archive.Get<int32_t>();
        count = archive.Get<int32_t>();
        archive.Get<int32_t>();
    }
    else
    {
        // A stored 3 makes 4 inputs, and 15999 is the largest value accepted.
        count = archive.Get<int32_t>();
        archive.Get<int32_t>();
        archive.Get<int32_t>();
        // Checked before the count grows by the free input it leaves out.
        if (count < 0 || count >= kMaxInputs)
            platform::ThrowFileCorrupted();
        ++count;
    }
    // Each input takes a row of the body, whose rows are 16-bit.
    if (count < 0 || count > kMaxInputs)
        platform::ThrowFileCorrupted();
    for (int32_t i = 0; i < count; ++i)
        AppendInput();
}

void CInstTriggerToIndex::AppendInput()
{
    const int index = static_cast<int>(m_inputs.size());
    CConnectorIn* input = nullptr;
    if (!m_spareInputs.empty())
    {
        // The input parked last returns first, which gives each one back its former place; its
        // offsets can therefore stay as they are.
        input = m_spareInputs.back();
        m_spareInputs.pop_back();
        input->m_index = index;
    }
    else
    {
        const CConnectorIn* first = m_inputs.empty() ? nullptr : m_inputs.front();
        const int16_t x = first != nullptr ? first->m_xOffset : 0;
        const int16_t y =
            static_cast<int16_t>((first != nullptr ? first->m_yOffset : 1) + 2 * index);
        input = new CConnectorIn(this, index, x, y);
        input->SetType(kCtTrigger);
    }
    m_inputs.push_back(input);
}

void CInstTriggerToIndex::EnsureSpareInput()
{
    // A parked input that has links must return to the row, and those parked after it come back
    // first, since they had lower indexes. With 5, 4, 3 parked and 4 linked, keep is 1: 3 and 4
    // return, 5 stays. Each AppendInput takes one from the list, so the loop ends.
    auto linked = std::find_if(m_spareInputs.begin(), m_spareInputs.end(),
                               [](CConnectorIn* input) { return input->HasLinks(); });
    if (linked != m_spareInputs.end())
    {
        const size_t keep = static_cast<size_t>(linked - m_spareInputs.begin());
        while (m_spareInputs.size() > keep)
            AppendInput();
    }
    if (!m_inputs.empty() && !m_inputs.back()->HasLinks())
        return;
    AppendInput();
}

void CInstTriggerToIndex::RemoveTrailingInputs()
{
    // Cuts only while the last two are both unlinked, so one input remains in any case. With links
    // on 0 and 1 of five inputs, 4 and 3 go and 2 stays. An unlinked input between linked ones is
    // kept, so the later indexes do not shift.
    while (m_inputs.size() >= 2 && !m_inputs.back()->HasLinks() &&
           !m_inputs[m_inputs.size() - 2]->HasLinks())
    {
        m_spareInputs.push_back(m_inputs.back());
        m_inputs.pop_back();
    }
}

void CInstTriggerToIndex::L2R_TriggerId(int32_t passId, int index)
{
    // Stored before firing, so a reader that answers the trigger gets the new index.
    m_lastIndex = index;
    TriggerOutput(*this, 0, passId);
}

int32_t CInstTriggerToIndex::R2L_GetInt(int32_t, int)
{
    return m_paintedIndex.Read(GetSynth(), [this] { return m_lastIndex; });
}

void CInstTriggerToIndex::OnInputUnlinked(int)
{
    // This order matters: linked inputs must be back in the row before its tail is judged.
    EnsureSpareInput();
    RemoveTrailingInputs();
    TriggerOutput(*this, 0, NewPassId());
}

void CInstTriggerToIndex::DrawBody(platform::Graphics* graphics, platform::PointF position,
                                   float zoom, const platform::RectF*, uint32_t)
{
    if (graphics == nullptr || m_inputs.size() < 2)
        return;
    std::unique_ptr<platform::Font> font = CreateUiFont(kIndexLabelFont, zoom);
    const float limit = kIndexLabelWidth * zoom;
    // The last input gets no number, which is why fewer than two inputs draw nothing.
    for (size_t i = 0; i + 1 < m_inputs.size(); ++i)
    {
        const std::string text = FitLabelText(
            platform::Format("%d", static_cast<int>(i)),
            [&](const std::string& candidate) {
                // Measured against a very large width so that the text does not wrap; the limit is
                // in zoomed units, 8 at zoom 2.
                return MeasureTextRect(*graphics, candidate, font.get(), kUnlimitedWidth).Width <=
                       limit;
            });
        const CConnectorIn* input = m_inputs[i];
        // The band is centred on the input's row: for a y offset of 3 it runs from 2.2 to 3.8
        // below the body's position, before zoom.
        const platform::RectF rect{(position.X + float(input->m_xOffset) + 1) * zoom,
                                   (position.Y + float(input->m_yOffset) - 0.8f) * zoom, limit,
                                   1.6f * zoom};
        DrawStringInRect(*graphics, rect, text, font.get(), kIndexLabelColour, 0, 1, false);
    }
}

platform::RectF CInstTriggerToIndex::GetLabelRect(platform::PointF point)
{
    return {point.X, point.Y - 1.5f, 6, 2};
}
