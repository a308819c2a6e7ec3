// The script component's body on the schematic: its size and the parts a point falls on.

#include "script/component/InstRubyEdit.h"

#include <algorithm>

namespace
{

// Part codes of the body.
constexpr int32_t kPartCodePane = 1;
constexpr int32_t kPartOnOffButton = 3;
constexpr int32_t kPartGripper = 7;
constexpr int32_t kPartSplitter = 9;

constexpr float kFrameWidth = 4.0f;
constexpr float kFrameHeight = 2.0f;
constexpr float kSplitterHeight = 0.5f;
constexpr float kGripperWidth = 1.125f;
constexpr float kGripperHeight = 1.0f;

bool Contains(float left, float top, float width, float height, platform::PointF point)
{
    return point.X >= left && point.X < left + width && point.Y >= top && point.Y < top + height;
}

} // namespace

float CInstRubyEdit::GetStatusPaneHeight() const
{
    const auto rows = static_cast<float>(std::max(m_inputs.size(), m_outputs.size()));
    return std::max(std::min(m_consoleHeight, m_bodyHeight - std::max(2.0f * rows, 2.0f)), 0.0f);
}

bool CInstRubyEdit::Resize(platform::PointF size)
{
    return SetBodySize(size.X - kFrameWidth, size.Y - kFrameHeight);
}

CMouseTarget* CInstRubyEdit::GetMouseTarget(platform::PointF point)
{
    const float width = m_bodyWidth;
    const float height = m_bodyHeight;
    const float pane = GetStatusPaneHeight();
    auto answer = [this](int32_t part)
    {
        m_mouseTarget.m_code = part;
        m_mouseTarget.m_text.clear();
        return &m_mouseTarget;
    };
    const float buttonLeft = std::max(width - 2.0f, 0.0f);
    const float buttonHeight = std::min(2.0f, pane - kSplitterHeight);
    if (buttonHeight > 0 &&
        Contains(buttonLeft, height - buttonHeight, std::max(width + 1.0f - buttonLeft, 0.0f),
                 buttonHeight, point))
        return answer(kPartOnOffButton);
    if (Contains(1.0f, 0.0f, width, height - pane, point))
        return answer(kPartCodePane);
    if (pane <= 0)
        return nullptr;
    if (Contains(1.0f, height - pane, width, kSplitterHeight, point))
        return answer(kPartSplitter);
    const float inputRow = 2.0f * static_cast<float>(m_inputs.size()) + 0.25f;
    const float outputRow = 2.0f * static_cast<float>(m_outputs.size()) + 0.25f;
    if (Contains(-0.5f, inputRow, kGripperWidth, kGripperHeight, point) ||
        Contains(width + 1.5f, outputRow, kGripperWidth, kGripperHeight, point))
        return answer(kPartGripper);
    return nullptr;
}
