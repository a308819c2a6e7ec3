/*
 * Ends the path of mouse events: each component here picks out its kinds of event, keeps one value
 * from them, triggers output 0 and gives the value when that output is read. The value is stored
 * before the trigger, so a reader that reacts to it gets the new one. Button and wheel events are
 * claimed, which tells the sender that they were used. The last component handles no events and
 * answers the position question instead.
 */
#include "primitives/gui/InstMouseButton.h"

#include "editor/schematic/MouseEventInfo.h"
#include "engine/Helpers.h"
#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "primitives/gui/InputValues.h"
#include "primitives/gui/draw/CursorNames.h"

#include <cmath>

namespace
{

struct ButtonKind
{
    int16_t typeId;
    int32_t kind;
    unsigned nameId;
    const char* name;
    unsigned helpId;
};

// Each row ties a type id to the one event kind it reacts to and to its texts: a component created
// with 637 fires on kMouseRightDown and ignores the other five kinds.
constexpr ButtonKind kButtonKinds[] = {
    {634, kMouseLeftDown, 24857, "Mouse Left Down", 24858},
    {635, kMouseLeftUp, 24863, "Mouse Left Up", 24864},
    {636, kMouseLeftDoubleClick, 24869, "Mouse Left Double Click", 24870},
    {637, kMouseRightDown, 24875, "Mouse Right Down", 24876},
    {638, kMouseRightUp, 24881, "Mouse Right Up", 24882},
    {639, kMouseRightDoubleClick, 24887, "Mouse Right Double Click", 24888},
};

// An id that is not in the table gets the first row, the left press, so the returned reference is
// valid for every id.
const ButtonKind& FindButtonKind(int16_t typeId)
{
    for (const ButtonKind& button : kButtonKinds)
        if (button.typeId == typeId)
            return button;
    return kButtonKinds[0];
}

} // namespace

// CInstMouseButton -------------------------------------------------------------------------------

CInstMouseButton::CInstMouseButton(int16_t typeId, CInstCustom* parent, platform::PointF position)
    : CInst(typeId, parent, position), m_kind(FindButtonKind(typeId).kind)
{
}

std::string CInstMouseButton::GetName()
{
    const ButtonKind& button = FindButtonKind(GetTypeId());
    return ComponentText(button.nameId, button.name);
}

std::string CInstMouseButton::GetHelpText()
{
    const ButtonKind& button = FindButtonKind(GetTypeId());
    return ComponentText(button.helpId, "The position of a mouse button event.");
}

void CInstMouseButton::L2R_Mouse(int32_t, CMouseEventInfo& event, int)
{
    if (event.m_kind != m_kind)
        return;
    // The position stays until the next event of this kind, so the output can be read long after
    // the click.
    m_point = event.m_point;
    TriggerOutput(*this, 0, NewPassId());
    event.m_claimed = true;
}

platform::PointF CInstMouseButton::R2L_GetPoint(int32_t, int index)
{
    return index == 0 ? m_point : platform::PointF{};
}

// CInstViewMouseMove -----------------------------------------------------------------------------

CInstViewMouseMove::CInstViewMouseMove(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstViewMouseMove::GetName()
{
    return ComponentText(23588, "Mouse Move");
}

std::string CInstViewMouseMove::GetHelpText()
{
    return ComponentText(23589, "The position of the mouse over a view.");
}

void CInstViewMouseMove::L2R_Mouse(int32_t, CMouseEventInfo& event, int)
{
    // Both kinds are taken, so the position keeps following during a drag. An area in front sends
    // a captured move a second time as a plain one, and then output 0 fires for each.
    if (event.m_kind != kMouseMove && event.m_kind != kMouseCapturedMove)
        return;
    m_point = event.m_point;
    TriggerOutput(*this, 0, NewPassId());
}

platform::PointF CInstViewMouseMove::R2L_GetPoint(int32_t, int index)
{
    return index == 0 ? m_point : platform::PointF{};
}

// CInstMouseWheel --------------------------------------------------------------------------------

CInstMouseWheel::CInstMouseWheel(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstMouseWheel::GetName()
{
    return ComponentText(26242, "Mouse Wheel");
}

std::string CInstMouseWheel::GetHelpText()
{
    return ComponentText(26243, "The notches the mouse wheel turned over a mouse area.");
}

void CInstMouseWheel::L2R_Mouse(int32_t, CMouseEventInfo& event, int)
{
    if (event.m_kind != kMouseWheel && event.m_kind != kMouseCapturedWheel)
        return;
    m_notches = event.m_wheel;
    event.m_claimed = true;
    TriggerOutput(*this, 0, NewPassId());
}

float CInstMouseWheel::R2L_GetFloat(int32_t, int index)
{
    return index == 0 ? m_notches : 0.0f;
}

int32_t CInstMouseWheel::R2L_GetInt(int32_t, int index)
{
    // Infinity and NaN have no integer value and converting them is undefined, so they give 0.
    // Otherwise the fraction is cut towards zero: 1.5 gives 1, -1.5 gives -1 and 0.75 gives 0,
    // although the float output still shows the part of a notch.
    if (index != 0 || !std::isfinite(m_notches))
        return 0;
    return int32_t(std::trunc(m_notches));
}

// CInstMouseInfo ---------------------------------------------------------------------------------

CInstMouseInfo::CInstMouseInfo(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
}

std::string CInstMouseInfo::GetName()
{
    return ComponentText(21474, "Mouse Info");
}

std::string CInstMouseInfo::GetHelpText()
{
    return ComponentText(21475, "The cursor and hint shown over a mouse area.");
}

CMouseTarget* CInstMouseInfo::L2R_GetMousePositionInfo(int32_t passId, platform::PointF, int)
{
    // Both inputs are read anew for each question, so a changed cursor name or hint shows at the
    // next one. The answer points to the member and is overwritten then.
    m_target.m_code = ParseCursorName(InputString(*this, 1, passId));
    m_target.m_text = InputString(*this, 2, passId);
    // The hint holds a backslash followed by the letter n, two characters, which become one line
    // break.
    ReplaceAll(m_target.m_text, "\\n", "\n");
    return &m_target;
}
