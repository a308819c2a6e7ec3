// The module's pins: connector order from the pins' places, the data types of Template and
// stream pins, and the connector queries the module answers through its pins.

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstAllIn.h"
#include "graph/InstAllOut.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/ModulePinRules.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace
{

// One counter serves all modules. It is a count and not a flag, so that one module leaving its
// finishing phase does not end the phase of another that is still in it.
std::atomic<int>& FinishingLoadCount()
{
    static std::atomic<int> count{0};
    return count;
}

// A connector without a type counts as an untyped Template, so the resolve methods need to test
// for one value only.
int TemplateIfNone(int type)
{
    return type == kCtNone ? kCtTemplate : type;
}

// Pins with the connectors of their index, sorted by the pins' places: top to bottom, then left
// to right; equal places keep their order, and a place that is no number comes last.
template <typename Pin, typename Connector>
void SortByPlace(std::vector<Pin*>& pins, std::vector<Connector*>& connectors)
{
    // Null entries leave each vector on its own; the rest keep their order.
    std::erase(pins, nullptr);
    std::erase(connectors, nullptr);
    // Only indexes that have both a pin and a connector are sorted. With three pins and two
    // connectors, the first two pairs may swap and the third pin stays at index 2.
    const size_t count = std::min(pins.size(), connectors.size());
    // NaN compares false with every number, which would break the strict ordering that stable_sort
    // requires. As infinity, a NaN Y sorts after all finite rows, and a NaN X sorts last within
    // its row.
    const auto key = [](float value) { return std::isnan(value) ? INFINITY : value; };
    std::vector<std::pair<platform::PointF, size_t>> places;
    places.reserve(count);
    for (size_t k = 0; k < count; ++k)
    {
        const platform::RectF rect = pins[k]->GetRect(1.0f);
        places.push_back({{key(rect.X), key(rect.Y)}, k});
    }
    // Places (10,50), (40,20) and (5,20) at indexes 0, 1 and 2 come out as 2, 1, 0: the two pins
    // at Y 20 come first, the one with the smaller X leading.
    std::stable_sort(places.begin(), places.end(),
                     [](const auto& a, const auto& b)
                     {
                         return a.first.Y < b.first.Y ||
                                (a.first.Y == b.first.Y && a.first.X < b.first.X);
                     });
    std::vector<Pin*> sortedPins;
    std::vector<Connector*> sortedConnectors;
    sortedPins.reserve(pins.size());
    sortedConnectors.reserve(connectors.size());
    for (const auto& place : places)
    {
        // Pin and connector are taken from the same old index, so a pin keeps its connector
        // through the sort. GetInputForPin and the resolve methods rely on that pairing.
        sortedPins.push_back(pins[place.second]);
        sortedConnectors.push_back(connectors[place.second]);
    }
    // Entries without a partner keep their place after the sorted ones.
    for (size_t k = count; k < pins.size(); ++k)
        sortedPins.push_back(pins[k]);
    for (size_t k = count; k < connectors.size(); ++k)
        sortedConnectors.push_back(connectors[k]);
    pins.swap(sortedPins);
    connectors.swap(sortedConnectors);
}

} // namespace

// True while any module is inside the resolving part of FinishLoadingPins, not only this one.
bool CInstCustom::IsFinishingLoad()
{
    return FinishingLoadCount().load() > 0;
}

// Calls with true and false must come in pairs. A missing false would keep unlinked typed Template
// pins from ever turning back into Templates; a surplus false at count 0 changes nothing.
void CInstCustom::SetFinishingLoad(bool finishing)
{
    if (finishing)
        ++FinishingLoadCount();
    else if (FinishingLoadCount().load() > 0)
        --FinishingLoadCount();
}

// The order matters: ArrangePins first, because the resolve methods match pins and connectors by
// index. The finishing count is raised around the resolving so that a typed Template pin keeps its
// loaded type although its links may not be there yet.
void CInstCustom::FinishLoadingPins()
{
    ArrangePins();
    SetFinishingLoad(true);
    ResolveInputPinTypes();
    ResolveOutputPinTypes();
    SetFinishingLoad(false);
}

// Pin order ------------------------------------------------------------------------------------

void CInstCustom::ArrangePins()
{
    // Besides ordering, this drops null entries from both lists, which is why the loops below use
    // the connectors without a null test.
    SortByPlace(m_inputPins, m_inputs);
    for (size_t i = 0; i < m_inputs.size(); ++i)
    {
        int index = static_cast<int>(i);
        m_inputs[i]->SetIndex(index);
        // Inputs sit one column left of the module's grid, outputs in its last column. The output
        // offset depends on the grid width, so it holds only for the width at the time of this
        // call.
        m_inputs[i]->m_xOffset = -1;
        m_inputs[i]->m_yOffset = ModuleConnectorRow(index);
        if (i < m_inputPins.size())
            m_inputPins[i]->SetInIndex(index);
    }
    SortByPlace(m_outputPins, m_outputs);
    for (size_t i = 0; i < m_outputs.size(); ++i)
    {
        int index = static_cast<int>(i);
        m_outputs[i]->SetIndex(index);
        m_outputs[i]->m_xOffset = static_cast<int16_t>(GetGridWidth() - 1);
        m_outputs[i]->m_yOffset = ModuleConnectorRow(index);
        if (i < m_outputPins.size())
            m_outputPins[i]->SetOutIndex(index);
    }
    // The longer side sets the least height, at two rows per connector plus two: five inputs and
    // three outputs need 2 * 5 + 2 = 12. A module that is already higher keeps its height, so
    // removing pins does not shrink it.
    int32_t pins = static_cast<int32_t>(std::max(m_inputs.size(), m_outputs.size()));
    int32_t height = std::max(GetGridHeight(), 2 * pins + 2);
    if (height == GetGridHeight())
        return;
    StoreGridSize(GetGridWidth(), height);
    if (m_currentGui != nullptr)
        m_currentGui->UpdateLayout();
}

// The index is narrowed to 16 bits before the range check, so 65535 counts as -1 and gives null.
// An entry of the list may itself be null, so callers test the result in either case.
CInstAllIn* CInstCustom::GetInputPin(int index)
{
    auto shortIndex = static_cast<int16_t>(index);
    if (shortIndex < 0 || static_cast<size_t>(shortIndex) >= m_inputPins.size())
        return nullptr;
    return m_inputPins[shortIndex];
}

CInstAllOut* CInstCustom::GetOutputPin(int index)
{
    auto shortIndex = static_cast<int16_t>(index);
    if (shortIndex < 0 || static_cast<size_t>(shortIndex) >= m_outputPins.size())
        return nullptr;
    return m_outputPins[shortIndex];
}

// This is the connector on the inner side. An input pin passes its signal on into the content, so
// its connector there is an output; the matching outer input is in m_inputs at the same index.
CConnectorOut* CInstCustom::InputPinConnector(int index)
{
    CInstAllIn* pin = GetInputPin(index);
    return pin != nullptr ? pin->GetPinConnector() : nullptr;
}

CConnectorIn* CInstCustom::OutputPinConnector(int index)
{
    CInstAllOut* pin = GetOutputPin(index);
    return pin != nullptr ? pin->GetPinConnector() : nullptr;
}

CConnectorIn* CInstCustom::GetInputForPin(CInstAllIn* pin)
{
    // The search could match a null argument to a null entry in the list, so null is refused
    // separately. Otherwise the pin's position is also the index of its outer connector, as
    // ArrangePins keeps both lists in step.
    auto found = std::find(m_inputPins.begin(), m_inputPins.end(), pin);
    if (pin == nullptr || found == m_inputPins.end())
        return nullptr;
    return GetInput(static_cast<int>(found - m_inputPins.begin()));
}

CConnectorOut* CInstCustom::GetOutputForPin(CInstAllOut* pin)
{
    auto found = std::find(m_outputPins.begin(), m_outputPins.end(), pin);
    if (pin == nullptr || found == m_outputPins.end())
        return nullptr;
    return GetOutput(static_cast<int>(found - m_outputPins.begin()));
}

bool CInstCustom::HasOnlyAudioMidiPins()
{
    // all_of is true for an empty list, so a module lacking inputs or outputs has to be turned
    // down here first.
    if (m_inputs.empty() || m_outputs.empty())
        return false;
    auto audioOrMidi = [](CConnectorBase* connector)
    {
        int type = connector->GetType();
        return type == kCtMono || type == kCtStream || type == kCtMidi;
    };
    return std::all_of(m_inputs.begin(), m_inputs.end(), audioOrMidi) &&
           std::all_of(m_outputs.begin(), m_outputs.end(), audioOrMidi);
}

// Needs exactly one MIDI input and two outputs. The outputs may differ from each other, one mono
// and one stream.
bool CInstCustom::HasMidiInStereoOut()
{
    if (m_inputs.size() != 1 || m_outputs.size() != 2 || m_inputs[0]->GetType() != kCtMidi)
        return false;
    return std::all_of(m_outputs.begin(), m_outputs.end(),
                       [](CConnectorOut* output)
                       { return output->GetType() == kCtMono || output->GetType() == kCtStream; });
}

void CInstCustom::PushFixedInputPinTypes()
{
    if (m_synth == nullptr)
        return;
    // Uses the same pin test as WantsUpdateAfterLoad, and gives each pin its own pass id so that
    // its spread counts as a separate pass.
    for (size_t i = 0; i < m_inputPins.size(); ++i)
        if (m_inputPins[i] != nullptr && m_inputPins[i]->IsAnyFixedStream())
            L2R_TypeChanged(NewPassId(), static_cast<int>(i));
}

// Type resolution ------------------------------------------------------------------------------

void CInstCustom::ResolveInputPinTypes()
{
    // Nothing is resolved while the content is being read; LoadCommon calls FinishLoadingPins
    // after the content, which leads back here.
    if (m_readingContent)
        return;
    size_t count = std::min(m_inputs.size(), m_inputPins.size());
    for (size_t i = 0; i < count; ++i)
    {
        CConnectorIn* outer = m_inputs[i];
        CInstAllIn* pin = m_inputPins[i];
        CConnectorOut* inner = pin != nullptr ? pin->GetPinConnector() : nullptr;
        if (outer == nullptr || inner == nullptr)
            continue;
        // The inner connector's type is the starting point, and both sides end with the same type.
        // What happens between depends on whether the pin is a Template and which side has links.
        int type = inner->GetType();
        // A pin that is no Template dictates its type to the outer side. A fixed stream type is
        // also passed on from the outer connector, before both types are set below.
        if (!pin->IsOutputTemplate(0))
        {
            type = TemplateIfNone(type);
            if (pin->IsAnyFixedStream())
                outer->R2L_SetInOutType(NewPassId(), type);
        }
        else if (TemplateIfNone(type) == kCtTemplate)
        {
            type = kCtTemplate;
            // An untyped Template takes its type from the one side that is linked: a mono source
            // outside makes both connectors mono. With links on both sides or on neither, or
            // without an engine, it stays a Template.
            if (!inner->HasLinks())
            {
                if (outer->HasLinks() && m_synth != nullptr)
                    type = TemplateIfNone(outer->GetSourceType());
            }
            else if (!outer->HasLinks() && m_synth != nullptr)
            {
                type = TemplateIfNone(inner->ResolveInputType(NewPassId()));
            }
        }
        else if (!outer->HasLinks() && !inner->HasLinks() && !IsFinishingLoad())
        {
            // A typed Template pin with no link on either side turns back into a Template.
            pin->m_pinFlags = 0;
            type = kCtTemplate;
        }
        outer->SetType(type);
        inner->SetType(type);
    }
}

// Mirrors ResolveInputPinTypes with the sides swapped: the inner connector is now an input fed by
// the content, and the outer one is an output. Generic stream pins get an extra step of their own.
void CInstCustom::ResolveOutputPinTypes()
{
    if (m_readingContent)
        return;
    size_t count = std::min(m_outputs.size(), m_outputPins.size());
    for (size_t i = 0; i < count; ++i)
    {
        CConnectorOut* outer = m_outputs[i];
        CInstAllOut* pin = m_outputPins[i];
        CConnectorIn* inner = pin != nullptr ? pin->GetPinConnector() : nullptr;
        if (outer == nullptr || inner == nullptr)
            continue;
        int generic = pin->IsInputStream(0)          ? kCtStream
                      : pin->IsInputStreamBoolean(0) ? kCtStreamBoolean
                      : pin->IsInputStreamDouble(0)  ? kCtStreamDouble
                                                     : 0;
        int type = inner->GetType();
        if (generic != 0)
        {
            // The inner connector is first set back to the generic type, so that an earlier,
            // narrower type does not persist. The type is read again after L2R_TypeChanged, since
            // that call may have changed it.
            inner->SetType(generic);
            outer->L2R_TypeChanged(NewPassId());
            type = inner->GetType();
            // The type goes back into the content if nothing is linked outside or if it is still
            // the generic one. A linked output whose type came out different skips this.
            if (m_synth != nullptr && (!outer->HasLinks() || type == generic))
                inner->R2L_SetInOutType(NewPassId(), type);
        }
        else if (pin->IsAnyFixedStream())
        {
            inner->R2L_SetInOutType(NewPassId(), type);
        }
        int resolved = TemplateIfNone(type);
        if (pin->IsInputTemplate(0))
        {
            if (resolved == kCtTemplate)
            {
                // Here the outer side answers with what its targets accept and the inner side with
                // its source's type, the reverse of the input pins.
                if (!inner->HasLinks())
                {
                    if (outer->HasLinks() && m_synth != nullptr)
                        resolved = TemplateIfNone(outer->ResolveInputType(NewPassId()));
                }
                else if (!outer->HasLinks() && m_synth != nullptr)
                {
                    resolved = TemplateIfNone(inner->GetSourceType());
                }
            }
            else if (!outer->HasLinks() && !inner->HasLinks() && !IsFinishingLoad())
            {
                pin->m_pinFlags = 0;
                resolved = kCtTemplate;
            }
        }
        outer->SetType(resolved);
        inner->SetType(resolved);
    }
}

// Connector queries and unlink handlers --------------------------------------------------------

void CInstCustom::OnInputUnlinked(int index)
{
    CInstAllIn* pin = GetInputPin(index);
    CConnectorOut* inner = pin != nullptr ? pin->GetPinConnector() : nullptr;
    CConnectorIn* outer = GetInput(index);
    // A pin linked on both sides can still be an untyped Template. Before resolving again, it
    // takes over the type the outer connector reports, so that the links inside keep a definite
    // type.
    if (inner != nullptr && outer != nullptr && IsInputTemplate(index) &&
        inner->GetType() == kCtTemplate)
    {
        int source = outer->GetSourceType();
        if (source != kCtTemplate && source != kCtNone)
        {
            inner->SetType(source);
            // The flag records the type's category on the pin. ResolveInputPinTypes clears the
            // flags again if the pin is still a Template and neither side has a link.
            pin->m_pinFlags |= GenericFlagForCategory(source);
        }
    }
    ResolveInputPinTypes();
}

void CInstCustom::OnOutputUnlinked(int index)
{
    CInstAllOut* pin = GetOutputPin(index);
    CConnectorIn* inner = pin != nullptr ? pin->GetPinConnector() : nullptr;
    if (inner == nullptr)
    {
        ResolveOutputPinTypes();
        return;
    }
    int generic = IsOutputStream(index)          ? kCtStream
                  : IsOutputStreamBoolean(index) ? kCtStreamBoolean
                  : IsOutputStreamDouble(index)  ? kCtStreamDouble
                                                 : 0;
    if (generic != 0)
    {
        // A generic stream pin falls back to its generic type through the pin itself, and the
        // general resolving is skipped.
        pin->ApplyInputType(0, generic, false);
        return;
    }
    if (IsOutputTemplate(index) && inner->GetType() == kCtTemplate)
    {
        CConnectorOut* outer = GetOutput(index);
        int resolved = outer != nullptr ? outer->ResolveInputType(NewPassId()) : 0;
        if (resolved != kCtTemplate && resolved != kCtNone)
        {
            inner->SetType(resolved);
            pin->m_pinFlags |= GenericFlagForCategory(resolved);
        }
    }
    ResolveOutputPinTypes();
}

// In these queries the direction flips: the module's input is output 0 of its input pin, and the
// module's output is input 0 of its output pin. Without a pin the answer is false.
bool CInstCustom::IsInputStream(int index)
{
    CInstAllIn* pin = GetInputPin(index);
    return pin != nullptr && pin->IsOutputStream(0);
}

bool CInstCustom::IsOutputStream(int index)
{
    CInstAllOut* pin = GetOutputPin(index);
    return pin != nullptr && pin->IsInputStream(0);
}

bool CInstCustom::IsInputTemplate(int index)
{
    CInstAllIn* pin = GetInputPin(index);
    return pin != nullptr && pin->IsOutputTemplate(0);
}

bool CInstCustom::IsOutputTemplate(int index)
{
    CInstAllOut* pin = GetOutputPin(index);
    return pin != nullptr && pin->IsInputTemplate(0);
}

// Without a pin at this index the list is left as it was passed in.
void CInstCustom::GetInputTypes(std::vector<int>& types, int index)
{
    if (CInstAllIn* pin = GetInputPin(index))
        pin->GetOutputTypes(types, 0);
}

void CInstCustom::GetOutputTypes(std::vector<int>& types, int index)
{
    if (CInstAllOut* pin = GetOutputPin(index))
        pin->GetInputTypes(types, 0);
}

bool CInstCustom::IsInputBoundTo(void* object, int index)
{
    CInstAllIn* pin = GetInputPin(index);
    return pin != nullptr && pin->IsOutputBoundTo(object, 0);
}

bool CInstCustom::IsOutputBoundTo(void* object, int index)
{
    CInstAllOut* pin = GetOutputPin(index);
    return pin != nullptr && pin->IsInputBoundTo(object, 0);
}

// The pin decides about its type if there is one; an index without a pin goes to the base class.
void CInstCustom::SetInputType(int index, int type)
{
    if (CInstAllIn* pin = GetInputPin(index))
        pin->SetOutputType(0, type);
    else
        CInst::SetInputType(index, type);
}

void CInstCustom::SetOutputType(int index, int type)
{
    if (CInstAllOut* pin = GetOutputPin(index))
        pin->SetInputType(0, type);
    else
        CInst::SetOutputType(index, type);
}
