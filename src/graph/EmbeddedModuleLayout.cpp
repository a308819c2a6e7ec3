// The property item's hosted control: converting its pins into property pins, the layout of
// its panel items kept between controls, and the saved form of that layout.

#include "graph/EmbeddedModule.h"

#include "editor/schematic/GuiItemHandle.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstAllInProp.h"
#include "graph/InstAllOutProp.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/InstWirelessIn.h"
#include "graph/InstWirelessOut.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "graph/StoredGeometry.h"
#include "platform/Archive.h"
#include "registry/ConnectorTypes.h"

#include <memory>

namespace
{

// From this version on each layout record holds its anchor edges and anchor.
constexpr int kAnchorVersion = 157;
// The colour component: its old two-item layouts gain a narrow first item.
constexpr int16_t kTypeIdColor = 403;
// Bytes of a layout record without its anchor rectangle.
constexpr size_t kRecordSize = 6 * sizeof(float) + 5;
// The anchor edges in the order a layout record holds them.
constexpr uint8_t kRecordEdges[4] = {platform::RectEdgeBool::kLeft, platform::RectEdgeBool::kTop,
                                     platform::RectEdgeBool::kRight,
                                     platform::RectEdgeBool::kBottom};

// A wireless out that reaches the control's "Properties" ins; deleted when it goes.
std::unique_ptr<CInstWirelessOut> MakePropertiesBus(CInstCustom* module)
{
    // The bus has no parent and is in no component list, so the caller's pointer is what keeps it
    // alive.
    auto out = std::make_unique<CInstWirelessOut>(kTypeIdWirelessOut, nullptr,
                                                  platform::PointF{0, 0});
    // Type and label are set before collecting, so that the module sees the finished bus when it
    // looks for the ins that belong to it.
    out->SetInputType(0, kCtView);
    out->SetLabel(kPropertiesBusLabel);
    module->CollectWirelessInsFor(out.get());
    return out;
}

} // namespace

// Attaching converts the pins and then settles the layout: a kept layout is applied to the new
// control, otherwise the control's own layout becomes the kept one. Detaching with null records
// the layout and lets the control go without deleting it, so the control must still be alive at
// that call.
void CEmbeddedModule::SetModule(CInstCustom* module)
{
    if (module != nullptr)
    {
        m_module = module;
        ConvertPins();
        if (!m_layout.empty() || !m_orderList.empty())
            ApplyLayout();
        else
            CaptureLayout();
        return;
    }
    // A second detach has to stop here. CaptureLayout clears the kept lists before it looks for
    // items, so running it without a control would lose the layout meant for the next one.
    if (m_module == nullptr)
        return;
    CaptureLayout();
    m_module = nullptr;
}

// Pins ---------------------------------------------------------------------------------------------

void CEmbeddedModule::ConvertPins()
{
    // The replacements append themselves to the module's lists, so the loops run over copies and
    // the lists start empty. Order is kept but null entries drop out: A, null, B becomes A', B'.
    std::vector<CInstAllIn*> inputPins = m_module->m_inputPins;
    std::vector<CInstAllOut*> outputPins = m_module->m_outputPins;
    m_module->m_inputPins.clear();
    m_module->m_outputPins.clear();
    for (CInstAllIn* pin : inputPins)
        if (pin != nullptr)
            ReplaceInputPin(pin);
    for (CInstAllOut* pin : outputPins)
        if (pin != nullptr)
            ReplaceOutputPin(pin);
    // Arranging waits until both lists are complete.
    m_module->ArrangePins();
}

// Builds a property pin with the old pin's type id and position, moves type, links, mirrored
// module connector and index over to it, and then deletes the old pin. The old pin must give up
// all of these before it goes.
void CEmbeddedModule::ReplaceInputPin(CInstAllIn* oldPin)
{
    auto* pin = new CInstAllInProp(oldPin->GetTypeId(), m_module,
                                   {static_cast<float>(oldPin->GetX()),
                                    static_cast<float>(oldPin->GetY())},
                                   this);
    m_module->m_inputPins.push_back(pin);
    m_module->m_content->AddComponent(pin);
    CConnectorOut* oldConnector = oldPin->GetPinConnector();
    CConnectorOut* connector = pin->GetPinConnector();
    if (oldConnector != nullptr && connector != nullptr)
    {
        // The type is set before the links arrive, so they never meet a connector of the wrong
        // type.
        connector->SetType(oldConnector->GetType());
        // Iterates over a copy, because moving a link to another connector can change the old
        // connector's link list during the loop.
        for (CLink* link : std::vector<CLink*>(oldConnector->GetLinks()))
            link->SetOutConnector(connector);
    }
    // The new pin takes over the module connector the old one mirrored.
    pin->m_detachedConnector = oldPin->m_detachedConnector;
    // Clearing the old pin's reference leaves the new pin as the one that holds the module
    // connector when the old pin is destroyed.
    oldPin->m_detachedConnector = nullptr;
    pin->m_inIndex = oldPin->m_inIndex;
    oldPin->m_inIndex = -1;
    // Taken out of the content before the delete, otherwise the component list would keep a
    // dangling pointer that a walk such as FindPropertyPinHost would follow.
    m_module->m_content->RemoveComponent(oldPin);
    delete oldPin;
}

// The counterpart of ReplaceInputPin. Inside the module an output pin receives its value, so its
// connector is an in connector and the links' in ends are moved.
void CEmbeddedModule::ReplaceOutputPin(CInstAllOut* oldPin)
{
    auto* pin = new CInstAllOutProp(oldPin->GetTypeId(), m_module,
                                    {static_cast<float>(oldPin->GetX()),
                                     static_cast<float>(oldPin->GetY())},
                                    this);
    m_module->m_outputPins.push_back(pin);
    m_module->m_content->AddComponent(pin);
    CConnectorIn* oldConnector = oldPin->GetPinConnector();
    CConnectorIn* connector = pin->GetPinConnector();
    if (oldConnector != nullptr && connector != nullptr)
    {
        connector->SetType(oldConnector->GetType());
        for (CLink* link : std::vector<CLink*>(oldConnector->GetLinks()))
            link->SetInConnector(connector);
    }
    pin->m_detachedConnector = oldPin->m_detachedConnector;
    oldPin->m_detachedConnector = nullptr;
    pin->m_outIndex = oldPin->m_outIndex;
    oldPin->m_outIndex = -1;
    m_module->m_content->RemoveComponent(oldPin);
    delete oldPin;
}

// Layout -------------------------------------------------------------------------------------------

bool CEmbeddedModule::GatherGuiItems(std::vector<CGuiItemHandle>& items)
{
    // Without a control the vector stays as the caller passed it. CaptureLayout and ApplyLayout
    // pass an empty one and go by its contents, not by the result.
    if (m_module == nullptr)
        return false;
    std::unique_ptr<CInstWirelessOut> bus = MakePropertiesBus(m_module);
    // The pass id comes from the owner when there is one, and from the control itself otherwise.
    int32_t passId = m_owner != nullptr ? m_owner->NewPassId() : m_module->NewPassId();
    bus->L2R_GetGuiItems(passId, items, 0);
    return !items.empty();
}

// Rebuilds the kept layout from the control as it stands: one record for each panel item, in the
// order the bus delivers them, and the order index of each wireless in. Position in the list is
// the only key, so ApplyLayout depends on a control that delivers its items in the same order.
void CEmbeddedModule::CaptureLayout()
{
    // Cleared first, so a call without a control leaves both lists empty. SetModule and Save check
    // for a control before calling.
    m_layout.clear();
    m_orderList.clear();
    std::vector<CGuiItemHandle> items;
    GatherGuiItems(items);
    for (const CGuiItemHandle& item : items)
    {
        LayoutRecord record;
        if (CInstModuleGui* gui = item.GetModuleGui())
        {
            platform::PointF position = gui->GetPanelPosition();
            record.panelX = position.X;
            record.panelY = position.Y;
            record.bodyWidth = gui->GetBodyWidth();
            record.bodyHeight = gui->GetBodyHeight();
            record.viewWidth = gui->GetViewRect().Width;
            record.viewHeight = gui->GetViewRect().Height;
            // Edge flags are stored as 0 or 1 in the order of kRecordEdges, which is also their
            // order in the saved form.
            for (int i = 0; i < 4; ++i)
                record.anchorEdges[i] = gui->TestEdgeFlags(kRecordEdges[i]) ? 1 : 0;
            if (const platform::RectF* anchor = gui->GetAnchor())
            {
                record.hasAnchor = 1;
                record.anchor = *anchor;
            }
        }
        // An item without a module GUI still gets a default record. Skipping it would shift the
        // records after it onto the wrong items.
        m_layout.push_back(record);
    }
    if (m_module == nullptr)
        return;
    std::unique_ptr<CInstWirelessOut> bus = MakePropertiesBus(m_module);
    for (CInstWirelessIn* in : bus->GetIns())
        m_orderList.push_back(in->GetOrderIndex());
}

// Writes the kept layout back by position. With three records and two items the third record is
// unused; with more items than records the extra items keep their own layout. The same holds for
// the order indices.
void CEmbeddedModule::ApplyLayout()
{
    if (m_module == nullptr)
        return;
    std::vector<CGuiItemHandle> items;
    GatherGuiItems(items);
    for (size_t i = 0; i < m_layout.size() && i < items.size(); ++i)
    {
        CInstModuleGui* gui = items[i].GetModuleGui();
        if (gui == nullptr)
            continue;
        const LayoutRecord& record = m_layout[i];
        gui->SetPanelPosition({record.panelX, record.panelY});
        gui->SetBodySize(record.bodyWidth, record.bodyHeight);
        // A record holds the size of the view but not its origin, so the control's own X and Y are
        // kept.
        const platform::RectF view = gui->GetViewRect();
        gui->SetViewRect({view.X, view.Y, record.viewWidth, record.viewHeight}, true);
        // Each edge is written whether set or not, so flags the control brought along do not
        // survive.
        for (int e = 0; e < 4; ++e)
            gui->SetEdgeFlags(false, kRecordEdges[e], record.anchorEdges[e] != 0);
        // A record without an anchor leaves the anchor of the control's item as it is.
        if (record.hasAnchor == 1)
            gui->SetAnchor(record.anchor);
        // Relayout comes after position, sizes, edges and anchor are all in place, so it works
        // with the complete record.
        if (CInstCustom* guiModule = gui->GetParent())
            guiModule->RelayoutAfterGuiChange();
    }
    // The ins are a reference into the bus, which therefore has to live until the loop ends.
    std::unique_ptr<CInstWirelessOut> bus = MakePropertiesBus(m_module);
    const std::vector<CInstWirelessIn*>& ins = bus->GetIns();
    for (size_t i = 0; i < m_orderList.size() && i < ins.size(); ++i)
        ins[i]->SetOrderIndex(m_orderList[i]);
}

// Saved form ---------------------------------------------------------------------------------------

void CEmbeddedModule::Save(platform::Archive& archive)
{
    // A live control may have been changed since the last capture, so its layout is taken again.
    // Without a control the lists kept from the last one are written as they are.
    if (m_module != nullptr)
        CaptureLayout();
    archive << static_cast<uint32_t>(m_layout.size());
    for (const LayoutRecord& record : m_layout)
    {
        archive << record.panelX << record.panelY << record.bodyWidth << record.bodyHeight
                << record.viewWidth << record.viewHeight;
        for (uint8_t edge : record.anchorEdges)
            archive << edge;
        archive << record.hasAnchor;
        // The rectangle follows only when the flag byte is 1, and Load decides by the same test. A
        // record thus takes 29 bytes without an anchor and 45 with one.
        if (record.hasAnchor == 1)
            archive << record.anchor.X << record.anchor.Y << record.anchor.Width
                    << record.anchor.Height;
    }
    archive << static_cast<uint32_t>(m_orderList.size());
    for (int16_t order : m_orderList)
        archive << order;
}

// Reads what Save writes, in the same field order, and accepts older versions whose records end
// after the six floats. The layout is applied at once when a control is hosted; otherwise it waits
// for the next SetModule.
void CEmbeddedModule::Load(platform::Archive& archive, int version)
{
    // Clearing before the resize makes each record start from its defaults, which is what the
    // edges and anchor of older versions keep.
    m_layout.clear();
    m_orderList.clear();
    // The check below uses the smallest possible record: 29 bytes from kAnchorVersion on, 24
    // before it. An anchor rectangle only adds to that.
    const uint32_t count = archive.Get<uint32_t>();
    // A count that the stream cannot hold is a corrupted file, not an allocation.
    archive.CheckCount(count, version >= kAnchorVersion ? kRecordSize : kRecordSize - 5);
    m_layout.resize(count);
    for (LayoutRecord& record : m_layout)
    {
        for (float* value : {&record.panelX, &record.panelY, &record.bodyWidth, &record.bodyHeight,
                             &record.viewWidth, &record.viewHeight})
            *value = ReadStoredGridValue(archive);
        if (version >= kAnchorVersion)
        {
            for (uint8_t& edge : record.anchorEdges)
                archive >> edge;
            archive >> record.hasAnchor;
        }
        if (record.hasAnchor == 1)
            record.anchor = ReadStoredGridRect(archive);
    }
    // Records match items by position, so a two-record layout would otherwise sit one item off. A
    // first record at X 10 with view width 80 gives a new one at X 90 with width 1, and the list
    // becomes narrow, first, second. A layout that already has three records is left alone.
    if (m_owner != nullptr && m_owner->GetTypeId() == kTypeIdColor && m_layout.size() == 2)
    {
        // The old colour control gains a narrow first item at the right end of its first one.
        LayoutRecord narrow = m_layout[0];
        narrow.panelX += narrow.viewWidth;
        narrow.viewWidth = 1.0f;
        m_layout.insert(m_layout.begin(), narrow);
    }
    const uint32_t orderCount = archive.Get<uint32_t>();
    archive.CheckCount(orderCount, sizeof(int16_t));
    m_orderList.resize(orderCount);
    for (int16_t& order : m_orderList)
        archive >> order;
    // Applied last, once the records are complete and the order list is read.
    if (m_module != nullptr)
        ApplyLayout();
}

// Into the control ---------------------------------------------------------------------------------

void CEmbeddedModule::L2R_TriggerId(int32_t passId, int index)
{
    // A trigger that arrives while no control is hosted is dropped.
    if (m_module != nullptr)
        m_module->L2R_TriggerId(passId, index);
}

// This and the getters below carry requests into the control, opposite to the GetOwner functions.
// The index goes on unchecked, and without a control the answer is the neutral value of the type.
bool CEmbeddedModule::R2L_GetBoolean(int32_t passId, int index)
{
    return m_module != nullptr && m_module->R2L_GetBoolean(passId, index);
}

int32_t CEmbeddedModule::R2L_GetInt(int32_t passId, int index)
{
    return m_module != nullptr ? m_module->R2L_GetInt(passId, index) : 0;
}

float CEmbeddedModule::R2L_GetFloat(int32_t passId, int index)
{
    return m_module != nullptr ? m_module->R2L_GetFloat(passId, index) : 0.0f;
}

std::string CEmbeddedModule::R2L_GetString(int32_t passId, int index)
{
    return m_module != nullptr ? m_module->R2L_GetString(passId, index) : std::string();
}

// From here on the neutral answer is a null pointer, so callers must be ready for null whenever no
// control is hosted.
platform::StringFormat* CEmbeddedModule::R2L_GetStringFormat(int32_t passId, int index)
{
    return m_module != nullptr ? m_module->R2L_GetStringFormat(passId, index) : nullptr;
}

platform::Color* CEmbeddedModule::R2L_GetColor(int32_t passId, int index)
{
    return m_module != nullptr ? m_module->R2L_GetColor(passId, index) : nullptr;
}

CPaintTool* CEmbeddedModule::R2L_GetPaintTool(int32_t passId, int index)
{
    return m_module != nullptr ? m_module->R2L_GetPaintTool(passId, index) : nullptr;
}

platform::Font* CEmbeddedModule::R2L_GetFont(int32_t passId, float zoom, int index)
{
    return m_module != nullptr ? m_module->R2L_GetFont(passId, zoom, index) : nullptr;
}

platform::Bitmap* CEmbeddedModule::R2L_GetBitmap(int32_t passId, int index)
{
    return m_module != nullptr ? m_module->R2L_GetBitmap(passId, index) : nullptr;
}
