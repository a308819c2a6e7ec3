/*
 * Lets files with retired component types load by putting a module in the place of each such
 * component. A static table holds a recipe for each replaceable id; the recipes are built into
 * module records and registered once as resources, and the constructor loads the one that fits.
 * LoadCommon and Load then read the retired component's own record, keeping, passing on or
 * skipping its data by id. UpdateOutputs finally carries the kept values into the components
 * inside and fires the triggers the retired kind needs after loading.
 */
#include "primitives/system/InstDeprecated.h"

#include "engine/FileVersion.h"
#include "engine/Helpers.h"
#include "graph/ConnectorIn.h"
#include "graph/InstModuleGui.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "graph/ModuleResources.h"
#include "platform/Archive.h"
#include "platform/Log.h"
#include "primitives/flow/InstAllArray.h"
#include "primitives/flow/InstAllTSwitch.h"
#include "primitives/gui/InstMouseDrag.h"
#include "registry/ConnectorTypes.h"
#include "registry/FactoryTable.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace
{

constexpr int16_t kTypeIdModule = 1;
constexpr int16_t kTypeIdInputPin = 2;
constexpr int16_t kTypeIdOutputPin = 4;
constexpr int16_t kTypeIdFloatArrayFFT = 1195;

// A replacement: the retired id, its module resource, and the content's recipe: the types of
// its input pins from the top, the type of its one output pin (0: none) and the component
// that carries the retired kind's saved data or state (0: none).
struct Replacement
{
    int retiredTypeId;
    int resourceId;
    std::initializer_list<int> inputs;
    int output;
    int16_t inner;
};

// clang-format off
const Replacement kReplacements[] = {
    // Sliders and the pad: the value's range on inputs 1 and 2 (and 5 and 6), the value kept
    // by a drag accumulator.
    {108, 4605, {kCtView, kCtFloat, kCtFloat}, kCtFloat, CInstMouseDragAccu::kTypeId},
    {110, 4604, {kCtView, kCtFloat, kCtFloat}, kCtFloat, CInstMouseDragAccu::kTypeId},
    {111, 4603, {kCtView, kCtFloat, kCtFloat, kCtFloat, kCtFloat, kCtFloat, kCtFloat}, kCtPoint,
     CInstMouseDragAccu::kTypeId},
    // A panel whose size follows the area of input 1.
    {146, 4556, {kCtView, kCtArea}, kCtView, kTypeIdModuleGuiPanel},
    // Arrays and spectra that keep their data in the component inside.
    {87, 4560, {kCtFloatArray}, kCtFloatArray, CInstAllArray::kTypeId},
    {182, 4562, {kCtFloatArray}, kCtFloatArray, CInstAllArray::kTypeId},
    {178, 4561, {kCtFloatArray, kCtInt, kCtTrigger}, kCtFloatArray, kTypeIdFloatArrayFFT},
    {479, 4590, {kCtFloatArray}, kCtFloatArray, 1195},
    {480, 4591, {kCtFloatArray}, kCtFloatArray, 1196},
    {503, 4592, {kCtFloatArray}, kCtFloatArray, 1197},
    {504, 4593, {kCtFloatArray}, kCtFloatArray, 1198},
};
// clang-format on

const Replacement* FindReplacement(int retiredTypeId)
{
    for (const Replacement& replacement : kReplacements)
        if (replacement.retiredTypeId == retiredTypeId)
            return &replacement;
    return nullptr;
}

CInst* AddTo(CInstCustom& module, int16_t typeId, float x, float y)
{
    CInst* component = CreateInstById(typeId, &module, {x, y});
    module.m_content->AddComponent(component);
    return component;
}

// Builds the recipe's module in memory and returns its saved bytes; the module itself is dropped.
// Input pins stand in a column in table order, so three inputs land at y 2, 6 and 10.
std::vector<uint8_t> BuildRecord(const Replacement& replacement)
{
    auto module =
        std::make_unique<CInstCustom>(kTypeIdModule, nullptr, platform::PointF{0, 0}, nullptr);
    module->SetLabel(FormatString("Retired %d", replacement.retiredTypeId));
    float y = 2;
    for (int type : replacement.inputs)
    {
        // Inside the module an input pin is a source, so the type goes on the pin's output; for
        // the output pin below it goes on the input.
        AddTo(*module, kTypeIdInputPin, 0, y)->SetOutputType(0, type);
        y += 4;
    }
    if (replacement.output != 0)
    {
        CInst* pin = AddTo(*module, kTypeIdOutputPin, 40, 2);
        pin->SetInputType(0, replacement.output);
    }
    if (replacement.inner != 0)
        AddTo(*module, replacement.inner, 16, 2);
    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    module->SaveCommon(archive);
    return file.Detach();
}

void RegisterReplacementResources()
{
    static std::once_flag once;
    // A constructor on another thread waits here until every record is registered, so its own is
    // there to load. A recipe must not contain a component that is itself built as a
    // CInstDeprecated with a replacement: that would enter this call from within and deadlock.
    std::call_once(once,
                   []
                   {
                       // Stamped with the current file version, so that the record is read back in
                       // the layout it was just saved in.
                       for (const Replacement& replacement : kReplacements)
                           RegisterModuleResource(replacement.resourceId,
                                                  MakeModuleResource(uint16_t(kCurrentFileVersion),
                                                                     BuildRecord(replacement)));
                   });
}

// Bytes that the retired kind saved and nothing reads any more.
struct SkippedData
{
    int retiredTypeId;
    uint32_t bytes;
};
constexpr SkippedData kSkippedData[] = {
    {26, 8}, {48, 8}, {51, 8}, {50, 24}, {71, 12}, {538, 4},
};

void Skip(platform::Archive& archive, uint64_t bytes)
{
    archive.CheckCount(bytes);
    platform::File& file = archive.GetFile();
    file.Seek(file.GetPosition() + bytes);
}

// A 32-bit count of elements of the size, and the elements, skipped.
void SkipCounted(platform::Archive& archive, uint64_t elementSize)
{
    const uint32_t count = archive.Get<uint32_t>();
    archive.CheckCount(count, elementSize);
    // The 64-bit element size widens the product, so a huge 32-bit count cannot wrap. A count of 3
    // with 4-byte elements skips 12 bytes after the count.
    Skip(archive, count * elementSize);
}

} // namespace

bool CInstDeprecated::HasReplacement(int retiredTypeId)
{
    return FindReplacement(retiredTypeId) != nullptr;
}

// The base gets the module's type id instead of the retired one, which makes the component save as
// a plain module. The retired id is kept unsigned: a type code of -1 becomes 65535.
CInstDeprecated::CInstDeprecated(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInstCustom(kTypeIdModule, parent, position, nullptr),
      m_retiredTypeId(static_cast<uint16_t>(typeCode))
{
    if (const Replacement* replacement = FindReplacement(m_retiredTypeId))
    {
        RegisterReplacementResources();
        // Loading the resource comes through LoadCommon too. The flag makes it read a full module
        // record now, and the retired component's record on the later call.
        m_loadingReplacement = true;
        LoadFromResource(replacement->resourceId);
        m_loadingReplacement = false;
    }
    else
    {
        SetLabel(FormatString("Retired %d", m_retiredTypeId));
        platform::Log(
            FormatString("Retired component type %d loaded as an empty module", m_retiredTypeId));
    }
    // Through int: a negative float converted straight to an unsigned type is undefined.
    m_x = static_cast<uint16_t>(static_cast<int32_t>(position.X));
    m_y = static_cast<uint16_t>(static_cast<int32_t>(position.Y));
    // These are the ids with a case in UpdateOutputs; an id added there needs its place here as
    // well, or its work after loading is not asked for.
    switch (m_retiredTypeId)
    {
    case 108:
    case 110:
    case 111:
    case 146:
    case 168:
    case 178:
    case 230:
    case 446:
    case 447:
    case 618:
        RegisterForUpdateAfterLoad();
        break;
    default:
        break;
    }
}

void CInstDeprecated::LoadCommon(platform::Archive& archive, int version)
{
    if (m_loadingReplacement)
        return CInstCustom::LoadCommon(archive, version);
    // Taken before the read, which overwrites m_label. The read goes to CInst and not to
    // CInstCustom, because a retired record holds no module content.
    const std::string label = m_label;
    // The retired component's record: position, label, then its own data (Load).
    CInst::LoadCommon(archive, version);
    if (m_label.empty())
        m_label = label;
}

void CInstDeprecated::Load(platform::Archive& archive, int version)
{
    // An id in the skip table ends here, so a case for it in the switch below would not be
    // reached.
    for (const SkippedData& skipped : kSkippedData)
        if (skipped.retiredTypeId == m_retiredTypeId)
            return Skip(archive, skipped.bytes);
    // Passes the archive to the first component found, trying the types in the order given. With
    // none inside, nothing could read the saved data and the archive would stand at the wrong
    // place for what follows, so the load fails as corrupted.
    auto loadInner = [&](std::initializer_list<int16_t> typeIds)
    {
        for (int16_t typeId : typeIds)
            if (CInst* inner = FindComponentByType(typeId))
                return inner->Load(archive, version);
        throw platform::ArchiveException(platform::ArchiveException::kCorrupted,
                                         platform::kFileCorrupted);
    };
    switch (m_retiredTypeId)
    {
    case 526:
        // The byte is there from version 115 on; a record of version 114 or older has nothing to
        // skip.
        if (version > 114)
            Skip(archive, 1);
        break;
    case 120:
        SkipCounted(archive, 4);
        SkipCounted(archive, 4);
        break;
    case 156:
        SkipCounted(archive, 8);
        break;
    // Kind 108 saved only a y value, 110 only an x value and 111 both, x first. They are kept as
    // saved, because the range that scales them comes from inputs that are read only in
    // SetDragPoint.
    case 108:
        archive >> m_yValue;
        break;
    case 110:
        archive >> m_xValue;
        break;
    case 111:
        archive >> m_xValue >> m_yValue;
        break;
    case 87:
    case 182:
        loadInner({CInstAllArray::kTypeId});
        break;
    case 146:
        loadInner({kTypeIdModuleGuiPanel});
        break;
    case 479:
    case 480:
    case 503:
    case 504:
        // The recipes of these four ids each hold one of the four types, so the search finds the
        // one present.
        loadInner({1195, 1196, 1197, 1198});
        break;
    default:
        break;
    }
}

float CInstDeprecated::InputFloat(int index, int32_t passId)
{
    CConnectorIn* input = GetInput(index);
    return input != nullptr ? input->GetFloat(passId) : 0.0f;
}

void CInstDeprecated::TriggerInput(int index, bool onlyWhenLinked)
{
    // An input the module does not have is passed over in silence.
    CConnectorIn* input = GetInput(index);
    if (input != nullptr && (!onlyWhenLinked || input->HasLinks()))
        input->L2R_TriggerId(NewPassId());
}

// Gives the drag accumulator the saved value as a fraction of its range. For id 110 with 10 and 20
// on inputs 1 and 2, a saved 12.5 becomes x 0.25. An axis the kind does not use keeps value 0 in
// the range 0 to 1 and ends at 0.
void CInstDeprecated::SetDragPoint()
{
    const int32_t passId = NewPassId();
    float xMin = 0, xMax = 1, yMin = 0, yMax = 1;
    if (m_retiredTypeId == 108)
    {
        yMin = InputFloat(1, passId);
        yMax = InputFloat(2, passId);
    }
    else
    {
        xMin = InputFloat(1, passId);
        xMax = InputFloat(2, passId);
    }
    // The pad has taken its x range from inputs 1 and 2 above; its y range follows on 5 and 6.
    if (m_retiredTypeId == 111)
    {
        yMin = InputFloat(5, passId);
        yMax = InputFloat(6, passId);
    }
    // Equal ends give 0 instead of a division by zero. A reversed range works: 5 between 10 and 0
    // is -5 / -10, which is 0.5. Values outside the range are held at its ends.
    auto scaled = [](float value, float low, float high)
    { return high - low != 0 ? std::clamp((value - low) / (high - low), 0.0f, 1.0f) : 0.0f; };
    // Set before the switches are reevaluated, since they pass this point on.
    if (auto* drag =
            static_cast<CInstMouseDragAccu*>(FindComponentByType(CInstMouseDragAccu::kTypeId)))
        drag->m_value = {scaled(m_xValue, xMin, xMax), scaled(m_yValue, yMin, yMax)};
    // Every trigger switch inside takes the new point and passes it on, all with one pass id.
    std::vector<CInst*> switches;
    CollectComponentsOfType(switches, CInstAllTSwitch::kTypeId, 0);
    const int32_t switchPass = NewPassId();
    for (CInst* held : switches)
        static_cast<CInstAllTSwitch*>(held)->Reevaluate(switchPass);
}

void CInstDeprecated::UpdateOutputs()
{
    CInstCustom::UpdateOutputs();
    switch (m_retiredTypeId)
    {
    case 108:
    case 110:
    case 111:
        SetDragPoint();
        break;
    case 146:
        if (auto* panel = static_cast<CInstModuleGui*>(FindComponentByType(kTypeIdModuleGuiPanel)))
        {
            CConnectorIn* input = GetInput(1);
            platform::RectF* area = input != nullptr ? input->GetArea(NewPassId()) : nullptr;
            // Without an area the panel keeps its size. An area of 100 by 50 makes a panel of 104
            // by 52, the area itself staying the panel's inner part.
            if (area != nullptr)
            {
                panel->Resize({area->Width + 4, area->Height + 2});
                panel->SetPanelArea(false, *area);
            }
        }
        break;
    case 168:
        TriggerInput(0, true);
        break;
    case 178:
        // Fires the inner component's own trigger input directly, not through the module's third
        // pin.
        if (CInst* fft = FindComponentByType(kTypeIdFloatArrayFFT))
            if (CConnectorIn* input = fft->GetInput(2))
                input->L2R_TriggerId(NewPassId());
        break;
    case 230:
        TriggerInput(3, false);
        TriggerInput(4, true);
        break;
    case 446:
    case 447:
        TriggerInput(3, false);
        TriggerInput(4, false);
        break;
    case 618:
        TriggerInput(5, true);
        break;
    default:
        break;
    }
}
