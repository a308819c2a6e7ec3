// CInstHandle: the tooltip description, the structural comparison of synced modules and the
// forwarding of mouse and drag-and-drop events to the component.

#include "editor/schematic/InstHandle.h"

#include "dsp/InstStreamCode.h"
#include "editor/schematic/MouseEventInfo.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "platform/Log.h"
#include "script/component/InstRubyEdit.h"

#include <algorithm>

namespace
{

constexpr const char* kModuleBody = "Module component - these are built from low-level primitives "
                                    "and other modules. Double-click to go inside";
constexpr const char* kSupersededBody =
    "SUPERCEDED\nThis component is either no longer supported or has been replaced by an updated "
    "version.";
constexpr const char* kModuleErrorWarning =
    "\nWARNING: module contains one or more errors. Navigate inside and look for any Ruby "
    "components with errors, infinite loops (dotted red links) or sub modules which themselves "
    "show an error";

// The text that must match for two components to stay in sync: the code of the code
// components and the script component; null for every other component.
const std::string* SyncedText(CInst* component, std::string& scratch)
{
    // The result points either into the component itself or at the caller's scratch string, so the
    // caller keeps both alive while it reads the text.
    const int16_t typeId = component->GetTypeId();
    if (typeId == kTypeIdAsmCode || typeId == kTypeIdDspCode)
    {
        // The cast is checked although the type id already matched; a component that is not a
        // CInstStreamCode yields null, the same answer as a component without text.
        auto* code = dynamic_cast<CInstStreamCode*>(component);
        return code != nullptr ? &code->GetSourceText() : nullptr;
    }
    if (typeId == CInstRubyEdit::kTypeId)
    {
        auto* script = dynamic_cast<CInstRubyEdit*>(component);
        if (script == nullptr)
            return nullptr;
        // The code is held in the caller's string, so the returned pointer stays good after this
        // function ends.
        scratch = script->GetCode();
        return &scratch;
    }
    return nullptr;
}

// Compares cheap properties first: grid position, label and connector counts. A module is then
// judged by its contents, any other component by its type and its synced text.
bool SameComponent(CInst* a, CInst* b)
{
    if (a->m_x != b->m_x || a->m_y != b->m_y || a->m_label != b->m_label ||
        a->m_inputs.size() != b->m_inputs.size() || a->m_outputs.size() != b->m_outputs.size())
        return false;
    // Nested modules recurse through CanSyncWith, so a difference at any depth makes the outer
    // modules differ. If b is not a module, CanSyncWith finds no module on that side and returns
    // false.
    if (a->IsModule())
        return CInstHandle(a).CanSyncWith(CInstHandle(b));
    // Components without a symbol never match, not even each other.
    if (a->m_symbol == nullptr || b->m_symbol == nullptr || a->GetTypeId() != b->GetTypeId())
        return false;
    // Each side has its own scratch string, because two script components would otherwise
    // overwrite one another's text before the comparison.
    std::string scratchA;
    std::string scratchB;
    const std::string* textA = SyncedText(a, scratchA);
    const std::string* textB = SyncedText(b, scratchB);
    // With a null on either side the pointers themselves are compared: two nulls mean there is no
    // text to differ, so the components match, while one null against a real text is a mismatch.
    if (textA == nullptr || textB == nullptr)
        return textA == textB;
    return *textA == *textB;
}

// The position of the connector's owner in the component list; the list's end when absent.
size_t OwnerPosition(const std::vector<CInst*>& components, const CConnectorBase* connector)
{
    // The two modules hold different component objects, so owners can't be compared by pointer;
    // their places in the two lists are compared instead.
    CInst* owner = connector != nullptr ? connector->m_owner : nullptr;
    const auto found = std::find(components.begin(), components.end(), owner);
    if (found == components.end())
        platform::Log("=============== CanSyncWith failed when comparing links");
    return size_t(found - components.begin());
}

// The link's position in its end's link order; -1 without that end.
int PositionIn(const CConnectorBase* end, CLink* link)
{
    if (end == nullptr)
        return -1;
    // A link that its end does not list gives -1 as well, the same value as a missing end.
    const auto found = std::find(end->m_links.begin(), end->m_links.end(), link);
    return found == end->m_links.end() ? -1 : int(found - end->m_links.begin());
}

// Two links match when they join the same connector indices, hold the same place in the link order
// of both ends, and have owners at equal positions in their component lists.
bool SameLink(CLink* l, const std::vector<CInst*>& componentsA, CLink* m,
              const std::vector<CInst*>& componentsB)
{
    if (l->GetInIndex() != m->GetInIndex() || l->GetOutIndex() != m->GetOutIndex())
        return false;
    // Order counts: if one input lists its links as first, second and its counterpart as second,
    // first, the modules are not in sync.
    if (PositionIn(l->m_output, l) != PositionIn(m->m_output, m) ||
        PositionIn(l->m_input, l) != PositionIn(m->m_input, m))
        return false;
    return OwnerPosition(componentsA, l->m_output) == OwnerPosition(componentsB, m->m_output) &&
           OwnerPosition(componentsA, l->m_input) == OwnerPosition(componentsB, m->m_input);
}

} // namespace

// Builds a title line and an optional body below it. Later steps override earlier ones: help
// component, then module label, then the superseded notice, with the error warning appended last.
std::string CInstHandle::GetDescription() const
{
    if (m_component == nullptr)
        return std::string();
    std::string title = m_component->GetName();
    std::string body = GetHelpText();
    CInstCustom* module = AsModule();
    if (module != nullptr)
    {
        // A help component inside the module supplies the whole text, so the generic body is
        // dropped.
        if (module->FindHelpComponent() != nullptr)
        {
            title = module->GetModuleHelpText();
            body.clear();
        }
        else
        {
            if (!module->m_label.empty())
                title = module->m_label;
            // An empty module keeps the text from GetHelpText.
            if (!module->m_content->m_components.empty())
                body = kModuleBody;
        }
    }
    // Replaces the body even when a help component cleared it, so the notice is shown for modules
    // with their own help too.
    if (m_component->IsSuperseded())
        body = kSupersededBody;
    // Appended, not assigned, so it follows whatever body was chosen. The warning begins with a
    // line break of its own, which leaves a blank line after the title when the body is empty.
    if (module != nullptr && module->HasError())
        body += kModuleErrorWarning;
    return body.empty() ? title : title + "\n" + body;
}

// Components and links are paired by their position in the two lists, so the lists must agree in
// order as well as in content. A handle that is not on a module never syncs.
bool CInstHandle::CanSyncWith(const CInstHandle& other) const
{
    CInstCustom* a = AsModule();
    CInstCustom* b = other.AsModule();
    if (a == nullptr || b == nullptr)
        return false;
    const std::vector<CInst*>& componentsA = a->m_content->m_components;
    const std::vector<CInst*>& componentsB = b->m_content->m_components;
    const std::vector<CLink*>& linksA = a->m_content->m_links;
    const std::vector<CLink*>& linksB = b->m_content->m_links;
    // Equal sizes are also what allows the loops below to index the second module's lists with the
    // first one's counter.
    if (linksA.size() != linksB.size() || componentsA.size() != componentsB.size())
        return false;
    for (size_t i = 0; i < componentsA.size(); ++i)
        if (!SameComponent(componentsA[i], componentsB[i]))
            return false;
    // Links come after the components, since a link's ends are identified by positions in
    // component lists already known to correspond.
    for (size_t j = 0; j < linksA.size(); ++j)
        if (!SameLink(linksA[j], componentsA, linksB[j], componentsB))
            return false;
    return true;
}

// Mouse forwarding
// ---------------------------------------------------------------------------------

bool CInstHandle::Send(int32_t kind, platform::PointF point, float zoom, float wheel,
                       const std::vector<std::string>* files) const
{
    if (m_component == nullptr)
        return false;
    // The point arrives in zoomed coordinates and is divided back to the component's scale: (200,
    // 100) at zoom 2 becomes (100, 50). Zoom must not be zero.
    CMouseEventInfo event(kind, {point.X / zoom, point.Y / zoom}, zoom);
    event.m_wheel = wheel;
    // The list is copied into the event; only the drag-and-drop senders pass one.
    if (files != nullptr)
        event.m_files = *files;
    m_component->OnMouse(event);
    // The component reports through the event object whether it used the event, so the flag is
    // read only after OnMouse returns.
    return event.m_handled;
}

bool CInstHandle::SendLeftPress(platform::PointF point, float zoom) const
{
    return Send(kMouseLeftDown, point, zoom, 0, nullptr);
}

bool CInstHandle::SendLeftRelease(platform::PointF point, float zoom) const
{
    return Send(kMouseLeftUp, point, zoom, 0, nullptr);
}

// A release that ends a capture has its own event kind, so the component can tell it from a plain
// left release.
bool CInstHandle::SendCapturedRelease(platform::PointF point, float zoom) const
{
    return Send(kMouseCaptureEnded, point, zoom, 0, nullptr);
}

bool CInstHandle::SendHoverMove(platform::PointF point, float zoom) const
{
    return Send(kMouseMove, point, zoom, 0, nullptr);
}

// Sent under a different kind from hovering, which lets a component separate a drag it has
// captured from the pointer merely passing over it.
bool CInstHandle::SendCapturedMove(platform::PointF point, float zoom) const
{
    return Send(kMouseCapturedMove, point, zoom, 0, nullptr);
}

bool CInstHandle::SendRightPress(platform::PointF point, float zoom) const
{
    return Send(kMouseRightDown, point, zoom, 0, nullptr);
}

bool CInstHandle::SendRightRelease(platform::PointF point, float zoom) const
{
    return Send(kMouseRightUp, point, zoom, 0, nullptr);
}

bool CInstHandle::SendLeftDoubleClick(platform::PointF point, float zoom) const
{
    return Send(kMouseLeftDoubleClick, point, zoom, 0, nullptr);
}

bool CInstHandle::SendRightDoubleClick(platform::PointF point, float zoom) const
{
    return Send(kMouseRightDoubleClick, point, zoom, 0, nullptr);
}

// The wheel amount is passed on unscaled; zoom affects only the point.
bool CInstHandle::SendWheel(platform::PointF point, float zoom, float notches) const
{
    return Send(kMouseWheel, point, zoom, notches, nullptr);
}

bool CInstHandle::SendCapturedWheel(platform::PointF point, float zoom, float notches) const
{
    return Send(kMouseCapturedWheel, point, zoom, notches, nullptr);
}

bool CInstHandle::SendDragEnter(platform::PointF point, float zoom,
                                const std::vector<std::string>& files) const
{
    return Send(kMouseDragEnter, point, zoom, 0, &files);
}

bool CInstHandle::SendDragLeave(platform::PointF point, float zoom,
                                const std::vector<std::string>& files) const
{
    return Send(kMouseDragOver, point, zoom, 0, &files);
}

bool CInstHandle::SendDrop(platform::PointF point, float zoom,
                           const std::vector<std::string>& files) const
{
    return Send(kMouseDrop, point, zoom, 0, &files);
}
