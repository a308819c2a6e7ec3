#pragma once
// The script component's body parts in grid units, shared by its hit test, painting and mouse
// handling.

#include <cstdint>

namespace ruby_edit_body
{

// Part codes of the body's mouse target.
inline constexpr int32_t kPartCodePane = 1;
inline constexpr int32_t kPartScrollBar = 2;
inline constexpr int32_t kPartOnOffButton = 3;
inline constexpr int32_t kPartGripper = 7;
inline constexpr int32_t kPartSplitter = 9;

inline constexpr float kFrameWidth = 4.0f;
inline constexpr float kFrameHeight = 2.0f;
inline constexpr float kSplitterHeight = 0.5f;
inline constexpr float kGripperWidth = 1.125f;
inline constexpr float kGripperHeight = 1.0f;
inline constexpr float kGripperOffset = 0.25f;
inline constexpr float kScrollBarWidth = 1.25f;
// The on/off button is at most this high.
inline constexpr float kButtonHeight = 2.0f;

// A rectangle of the body, in grid units relative to the component.
struct Box
{
    float left;
    float top;
    float width;
    float height;
    bool Contains(float x, float y) const
    {
        return x >= left && x < left + width && y >= top && y < top + height;
    }
};

// The code pane of a body of width W with a status pane of height P under it.
inline Box CodePane(float width, float height, float pane)
{
    return {1.0f, 0.0f, width, height - pane};
}

// The on/off button of a body of width W with a status pane of height P.
inline Box OnOffButton(float width, float height, float pane)
{
    const float left = width - 2.0f > 0 ? width - 2.0f : 0.0f;
    const float right = width + 1.0f - left > 0 ? width + 1.0f - left : 0.0f;
    const float buttonHeight =
        pane - kSplitterHeight < kButtonHeight ? pane - kSplitterHeight : kButtonHeight;
    return {left, height - buttonHeight, right, buttonHeight};
}

// The gripper under the last of count connectors, on the inputs' or the outputs' side.
inline Box Gripper(bool inputs, float width, int count)
{
    return {inputs ? -0.5f : width + 1.5f, 2.0f * float(count) + kGripperOffset, kGripperWidth,
            kGripperHeight};
}

} // namespace ruby_edit_body
