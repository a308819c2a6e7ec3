#include "streams/InstModMatrix.h"

#include "asm/CodeBufferRoom.h"
#include "engine/AudioEngineLock.h"
#include "engine/Helpers.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "primitives/system/InstSelector.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbol.h"
#include "streams/SoundDataBlock.h"
#include "streams/SoundInitCollector.h"

#include <algorithm>
#include <cstring>

namespace
{

// movaps xmm0,[frame+disp32]; addps xmm0,[frame+disp32]; movaps [frame+disp32],xmm0. The frame
// register (ebp, rbp for 64-bit code) points at the data block; without a REX prefix the bytes
// are the same for both targets.
constexpr uint8_t kLoadRow[] = {0x0F, 0x28, 0x85};
constexpr uint8_t kAddRow[] = {0x0F, 0x58, 0x85};
constexpr uint8_t kStoreRow[] = {0x0F, 0x29, 0x85};

void AppendRowInstruction(const uint8_t (&opcode)[3], int32_t offset, unsigned char* buffer,
                          int32_t& position)
{
    uint8_t bytes[7];
    std::memcpy(bytes, opcode, 3);
    std::memcpy(bytes + 3, &offset, 4);
    AppendCodeBytes(buffer, position, bytes, sizeof bytes);
}

bool IsConcrete(int type)
{
    return type != kCtNone && type != kCtTemplate;
}

// The matrix moves 16-byte rows of four floats: a double stream linked to it makes its
// connectors the float stream of the same kind, so that the link converts.
int AsFloatStream(int type)
{
    switch (type)
    {
    case kCtMonoDouble:
        return kCtMono;
    case kCtPolyDouble:
        return kCtPoly;
    case kCtStreamDouble:
        return kCtStream;
    default:
        return type;
    }
}

} // namespace

CInstModMatrix::CInstModMatrix(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position), m_outputType(kCtTemplate), m_inputType(kCtTemplate),
      m_savedType(kCtTemplate)
{
    // Without a descriptor (tests of a bare table) the matrix still has its routing input and
    // one free connector on each side.
    if (m_inputs.empty())
    {
        m_inputs.push_back(new CConnectorIn(this, 0, 0, 3));
        m_inputs.back()->SetType(kCtString);
    }
    if (m_inputs.size() < 2)
        AppendInput(kCtTemplate);
    if (m_outputs.empty())
        AppendOutput(kCtTemplate);
    ResetRoutes();
    PublishRoutes();
}

CInstModMatrix::~CInstModMatrix() = default;

std::string CInstModMatrix::GetName()
{
    return ComponentText(23047, "Mod Matrix");
}

std::string CInstModMatrix::GetHelpText()
{
    return ComponentText(23048, "Sums stream inputs into stream outputs. The routing text lists "
                                "pairs of input and output numbers, from 0: \"0,0,1,0\" sends "
                                "inputs 0 and 1 to output 0.");
}

// Persistence
// --------------------------------------------------------------------------------------

void CInstModMatrix::Load(platform::Archive& archive, int)
{
    int32_t type = kCtTemplate;
    int32_t inputCount = 0;
    int32_t outputCount = 0;
    std::string text;
    archive >> type >> inputCount >> outputCount >> text;
    // A damaged file must neither make an unbounded number of connectors nor an unknown type.
    inputCount = std::clamp(inputCount, 0, kMaxExtraConnectors);
    outputCount = std::clamp(outputCount, -1, kMaxExtraConnectors);
    if (type <= kCtNone || type >= kConnectorTypeCount)
        type = kCtTemplate;
    m_outputType = m_inputType = m_savedType = type;
    for (int32_t i = 0; i < inputCount; ++i)
        AppendInput(kCtTemplate);
    // Both counts leave out two connectors, but the matrix starts with only one output: the
    // second comes back here, so that the last linked output and its routes survive a load.
    // A count saved as the outputs less one (as earlier files have it) gives one free output
    // too many, which the update after the load takes off again.
    for (int32_t i = 0; i <= outputCount; ++i)
        AppendOutput(m_outputType);
    ApplyTypes();
    m_inputs.back()->SetType(kCtTemplate);
    m_outputs.back()->SetType(kCtTemplate);
    ParseRouting(text);
    m_routingText = text;
    m_trimAfterLoad = true;
    RegisterForUpdateAfterLoad();
}

void CInstModMatrix::Save(platform::Archive& archive)
{
    archive << static_cast<int32_t>(m_inputType) << static_cast<int32_t>(m_inputs.size() - 2)
            << static_cast<int32_t>(m_outputs.size() - 2) << m_routingText;
}

void CInstModMatrix::UpdateOutputs()
{
    if (!m_trimAfterLoad)
        return;
    m_trimAfterLoad = false;
    TrimSpareConnectors();
    ParseRouting(m_routingText);
}

// Routes
// ------------------------------------------------------------------------------------------

size_t CInstModMatrix::RoutedInputCount() const
{
    return m_inputs.size() >= 2 ? m_inputs.size() - 2 : 0;
}

size_t CInstModMatrix::RoutedOutputCount() const
{
    return m_outputs.empty() ? 0 : m_outputs.size() - 1;
}

void CInstModMatrix::ResetRoutes()
{
    m_routesPerInput.assign(RoutedInputCount(), {});
    m_routesPerOutput.assign(RoutedOutputCount(), {});
    m_parsed = false;
}

void CInstModMatrix::PublishRoutes()
{
    m_shownRoutes.store(std::make_shared<const std::vector<std::vector<int>>>(m_routesPerInput));
}

void CInstModMatrix::ParseRouting(const std::string& text)
{
    if (m_parsed && text == m_parsedText)
    {
        FitRoutes();
        return;
    }
    m_pairs.clear();
    if (!text.empty())
    {
        std::vector<std::string> parts;
        SplitString(text, parts, ",", true, false);
        for (size_t i = 0; i + 1 < parts.size(); i += 2)
        {
            const int a = platform::ToInt(parts[i]);
            const int b = platform::ToInt(parts[i + 1]);
            if (a >= 0 && b >= 0)
                m_pairs.emplace_back(a, b);
        }
    }
    m_parsedText = text;
    FillRoutes();
}

void CInstModMatrix::FillRoutes()
{
    ResetRoutes();
    const auto inputs = int(m_routesPerInput.size());
    const auto outputs = int(m_routesPerOutput.size());
    for (const auto& [a, b] : m_pairs)
    {
        if (a >= inputs || b >= outputs)
            continue;
        m_routesPerInput[size_t(a)].push_back(b);
        m_routesPerOutput[size_t(b)].push_back(a);
    }
    m_parsed = true;
    PublishRoutes();
}

void CInstModMatrix::FitRoutes()
{
    const size_t inputs = RoutedInputCount();
    const size_t outputs = RoutedOutputCount();
    if (inputs == m_routesPerInput.size() && outputs == m_routesPerOutput.size())
        return;
    // Only the lists at the ends come or go while no pair of the text comes into the counts or
    // leaves them: those lists are empty.
    const auto within = [](const std::pair<int, int>& pair, size_t a, size_t b)
    { return size_t(pair.first) < a && size_t(pair.second) < b; };
    for (const auto& pair : m_pairs)
        if (within(pair, inputs, outputs) !=
            within(pair, m_routesPerInput.size(), m_routesPerOutput.size()))
        {
            FillRoutes();
            return;
        }
    m_routesPerInput.resize(inputs);
    m_routesPerOutput.resize(outputs);
}

bool CInstModMatrix::IsShownInEditor()
{
    CSynth* synth = GetSynth();
    return synth != nullptr && synth->m_currentModule == m_parent;
}

bool CInstModMatrix::ReadRouting(int32_t passId)
{
    const std::string text = m_inputs[0]->GetString(passId);
    ParseRouting(text);
    if (text == m_routingText)
        return false;
    m_routingText = text;
    if (IsShownInEditor())
        GetSynth()->RequestRedraw(this, nullptr, false);
    return true;
}

void CInstModMatrix::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 0)
        return;
    if (!ReadRouting(passId))
        return;
    CSynth* synth = GetSynth();
    if (synth != nullptr && m_allocated && !synth->m_compileSuspended && IsStream())
    {
        // The code below every output is compiled again with the new sums.
        for (CConnectorOut* output : std::vector<CConnectorOut*>(m_outputs))
        {
            output->L2R_OffsetChange(passId, this);
            AudioEngineGuard lock;
            output->L2R_ReLink(passId);
        }
    }
}

// Connectors and types
// ----------------------------------------------------------------------------

platform::RectF CInstModMatrix::GetRect(float zoom)
{
    return GetGrowingBodyRect(*this, zoom);
}

int16_t CInstModMatrix::GetOutputX() const
{
    return static_cast<int16_t>(m_symbol != nullptr ? m_symbol->GetBody().Width - 2 : 6);
}

void CInstModMatrix::AppendInput(int type)
{
    const int index = int(m_inputs.size());
    auto* input = new CConnectorIn(this, index, 0, static_cast<int16_t>(2 * index + 3));
    input->SetType(type);
    m_inputs.push_back(input);
}

void CInstModMatrix::AppendOutput(int type)
{
    const int index = int(m_outputs.size());
    auto* output =
        new CConnectorOut(this, index, GetOutputX(), static_cast<int16_t>(2 * index + 3));
    output->SetType(type);
    m_outputs.push_back(output);
}

namespace
{

// Takes spares back, lowest index first (the spares' back): up to and including the highest one
// that has links (all of them when forced), with the type; then, when forced or the last
// connector has links, one more as the free one (a new one when none is kept). Unless linked
// spares are looked for, none has links: a settle leaves none.
template <typename Connector, typename Append>
void TakeBackSpares(std::vector<Connector*>& list, std::vector<std::unique_ptr<Connector>>& spares,
                    int type, bool force, bool lookForLinks, Append append)
{
    if (spares.empty())
    {
        if (force || list.back()->HasLinks())
        {
            list.back()->SetType(type);
            append(kCtTemplate);
        }
        return;
    }
    size_t count = force ? spares.size() : 0;
    for (size_t i = 0; lookForLinks && count == 0 && i < spares.size(); ++i)
        if (spares[i]->HasLinks())
            count = spares.size() - i;
    auto takeNext = [&](int takenType)
    {
        Connector* connector = spares.back().release();
        spares.pop_back();
        connector->SetIndex(int(list.size()));
        connector->SetType(takenType);
        list.push_back(connector);
    };
    for (size_t i = 0; i < count; ++i)
        takeNext(type);
    if (force || list.back()->HasLinks())
    {
        if (spares.empty())
            append(kCtTemplate);
        else
            takeNext(kCtTemplate);
    }
}

// Keeps the connectors past the last linked one but one, the lowest index last in the spares.
template <typename Connector>
void TrimSpares(std::vector<Connector*>& list, std::vector<std::unique_ptr<Connector>>& spares,
                size_t least)
{
    while (list.size() >= least && !list.back()->HasLinks() && !list[list.size() - 2]->HasLinks())
    {
        spares.emplace_back(list.back());
        list.pop_back();
    }
    list.back()->SetType(kCtTemplate);
}

// The connectors at the end of the list, where a settle adds or removes them, take the type as
// every other one already holds it.
template <typename Connector> void TypeTheEnd(std::vector<Connector*>& list, size_t first, int type)
{
    for (size_t i = std::max(first, list.size() >= 2 ? list.size() - 2 : 0); i < list.size(); ++i)
        list[i]->SetType(type);
}

} // namespace

void CInstModMatrix::UpdateConnectors(bool force, bool lookForLinks)
{
    TakeBackSpares(m_inputs, m_spareInputs, m_inputType, force, lookForLinks,
                   [this](int type) { AppendInput(type); });
    TakeBackSpares(m_outputs, m_spareOutputs, m_outputType, force, lookForLinks,
                   [this](int type) { AppendOutput(type); });
}

void CInstModMatrix::TrimSpareConnectors()
{
    TrimSpares(m_inputs, m_spareInputs, 3);
    TrimSpares(m_outputs, m_spareOutputs, 2);
}

bool CInstModMatrix::IsStream() const
{
    return IsConnectorTypeInCategory(m_outputType, kCategoryStream);
}

void CInstModMatrix::ApplyTypes()
{
    if (!IsStream() && IsConcrete(m_outputType))
        m_outputType = m_inputType = kCtStream;
    for (size_t i = 1; i < m_inputs.size(); ++i)
        m_inputs[i]->SetType(m_inputType);
    for (CConnectorOut* output : m_outputs)
    {
        output->SetType(m_outputType);
        output->m_xOffset = GetOutputX();
    }
    m_typesFollow = true;
}

void CInstModMatrix::SetInputType(int index, int type)
{
    CInst::SetInputType(index, type);
    m_typesFollow = false;
}

void CInstModMatrix::SetOutputType(int index, int type)
{
    CInst::SetOutputType(index, type);
    m_typesFollow = false;
}

bool CInstModMatrix::SettlesAtTheEnds(int index, size_t count) const
{
    return m_typesFollow && index >= 0 && size_t(index) < count;
}

void CInstModMatrix::SettleTypes(bool everyConnector)
{
    if (everyConnector)
    {
        ApplyTypes();
    }
    else
    {
        TypeTheEnd(m_inputs, 1, m_inputType);
        TypeTheEnd(m_outputs, 0, m_outputType);
        if (!m_outputs.empty())
            m_outputs.back()->m_xOffset = GetOutputX();
    }
    if (IsConcrete(m_outputType))
        m_savedType = m_outputType;
    TrimSpareConnectors();
    if (m_inputs.size() == 2 && m_outputs.size() == 1 && !m_inputs[1]->HasLinks() &&
        !m_outputs[0]->HasLinks())
    {
        m_inputType = m_outputType = kCtTemplate;
        ApplyTypes();
    }
    ReadRouting(NewPassId());
}

void CInstModMatrix::OnInputUnlinked(int index)
{
    // A link of a connector in the list, with every connector typed by the last settle: the
    // settle changes the ends only. A connector kept aside, or a change of type, goes over all.
    const bool atTheEnds = SettlesAtTheEnds(index, m_inputs.size());
    const int inputType = m_inputType;
    const int outputType = m_outputType;
    UpdateConnectors(false, !atTheEnds);
    if (index == 0 && !m_inputs[0]->HasLinks())
    {
        ResetRoutes();
        PublishRoutes();
    }
    const int linked = index >= 0 && size_t(index) < m_inputs.size()
                           ? m_inputs[size_t(index)]->GetSourceType()
                           : kCtTemplate;
    // An input that lost its source takes the matrix back to the last concrete type, never to
    // Template while other links still carry streams.
    if (m_outputType == kCtTemplate && IsConcrete(AsFloatStream(linked)))
        m_inputType = m_outputType = AsFloatStream(linked);
    if (linked == kCtTemplate && m_inputs.size() >= 3 && IsConcrete(m_savedType))
        m_inputType = m_outputType = m_savedType;
    SettleTypes(!atTheEnds || m_inputType != inputType || m_outputType != outputType);
}

void CInstModMatrix::OnOutputUnlinked(int index)
{
    const bool atTheEnds = SettlesAtTheEnds(index, m_outputs.size());
    const int inputType = m_inputType;
    UpdateConnectors(false, !atTheEnds);
    const int resolved = index >= 0 && size_t(index) < m_outputs.size()
                             ? m_outputs[size_t(index)]->ResolveInputType(NewPassId())
                             : kCtTemplate;
    // Only the inputs follow what the outputs feed; the outputs take their type from a source.
    if (m_inputType == kCtTemplate && IsConcrete(AsFloatStream(resolved)))
        m_inputType = AsFloatStream(resolved);
    SettleTypes(!atTheEnds || m_inputType != inputType);
}

void CInstModMatrix::R2L_SetInOutType(int32_t passId, int32_t type, int)
{
    if (!IsNewPass(passId, m_setTypePassId) || m_outputs.empty())
        return;
    const int current = m_outputs[0]->GetType();
    const bool bothFloat = IsConnectorTypeInCategory(current, kCategoryFloatStream) &&
                           IsConnectorTypeInCategory(type, kCategoryFloatStream);
    const bool bothBoolean = IsConnectorTypeInCategory(current, kCategoryBooleanStream) &&
                             IsConnectorTypeInCategory(type, kCategoryBooleanStream);
    if (bothFloat || bothBoolean)
        SetAllTypes(passId, type);
}

void CInstModMatrix::SetAllTypes(int32_t passId, int32_t type)
{
    for (size_t i = 1; i + 1 < m_inputs.size(); ++i)
    {
        m_inputs[i]->SetType(type);
        m_inputs[i]->R2L_SetInOutType(passId, type);
    }
    for (size_t i = 0; i + 1 < m_outputs.size(); ++i)
        m_outputs[i]->SetType(type);
    m_inputType = m_outputType = m_savedType = type;
}

// Drawing
// -----------------------------------------------------------------------------------------

void CInstModMatrix::DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                            const platform::RectF* clip, uint32_t flags)
{
    if (m_symbol != nullptr)
        SizeGrowingBody(*this, m_symbol->GetBody().Width);
    CInst::DrawAt(graphics, position, zoom, clip, flags);
}

void CInstModMatrix::DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                              const platform::RectF*, uint32_t)
{
    if (graphics == nullptr)
        return;
    const std::shared_ptr<const std::vector<std::vector<int>>> routes = m_shownRoutes.load();
    // The colour of output 0's type, else of the first stream input, else near white.
    uint32_t colour = 0xFFFCFEFF;
    if (!m_outputs.empty())
        colour = m_outputs[0]->GetLinkColour(0);
    else if (m_inputs.size() > 1)
        colour = m_inputs[1]->GetLinkColour(0);
    const float width = m_symbol != nullptr ? m_symbol->GetBody().Width : 8.0f;
    platform::Pen pen(platform::Color(colour), 0.4f * zoom);
    for (size_t k = 0; k < routes->size(); ++k)
        for (int o : (*routes)[k])
            graphics->DrawLine(&pen, position.X * zoom, (position.Y + 5 + 2.0f * float(k)) * zoom,
                               (position.X + width - 2) * zoom,
                               (position.Y + 3 + 2.0f * float(o)) * zoom);
}

// Streams
// -------------------------------------------------------------------------------------------------

void CInstModMatrix::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int)
{
    if (!IsStream() || !IsNewPass(passId, m_allocatePassId))
        return;
    m_outputOffsets.clear();
    for (size_t i = 0; i < m_outputs.size(); ++i)
    {
        m_outputOffsets.push_back(runningOffset);
        AdvanceDataLayout(runningOffset, kDataBlockRowSize);
    }
    for (size_t i = 1; i < m_inputs.size(); ++i)
        m_inputs[i]->R2L_AllocateOffsets(passId, runningOffset);
    m_allocated = true;
}

int32_t CInstModMatrix::R2L_GetOffset(int32_t, int index)
{
    if (!IsStream() || index < 0 || size_t(index) >= m_outputOffsets.size())
        return 0;
    return m_outputOffsets[size_t(index)];
}

void CInstModMatrix::R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                                 int32_t& codePosition, int)
{
    if (!IsStream() || stage < 0 || stage > 3 || !IsNewPass(passId, m_compilePassIds[stage]))
        return;
    const size_t inputs = m_routesPerInput.size();
    for (size_t k = 0; k < inputs; ++k)
        if (!m_routesPerInput[k].empty())
            m_inputs[k + 1]->R2L_Compile(passId, stage, codeBuffer, codePosition);
    const size_t outputs = std::min(m_routesPerOutput.size(), m_outputOffsets.size());
    for (size_t o = 0; o < outputs; ++o)
    {
        const std::vector<int>& routed = m_routesPerOutput[o];
        if (routed.empty())
            continue;
        for (size_t r = 0; r < routed.size(); ++r)
            AppendRowInstruction(r == 0 ? kLoadRow : kAddRow,
                                 m_inputs[size_t(routed[r]) + 1]->GetOffset(passId), codeBuffer,
                                 codePosition);
        AppendRowInstruction(kStoreRow, m_outputOffsets[o], codeBuffer, codePosition);
    }
    // Outputs without routes carry the header's zero row, written once in the stage that runs
    // at every sample.
    if (stage != 1)
        return;
    bool loaded = false;
    for (size_t o = 0; o < outputs; ++o)
    {
        if (!m_routesPerOutput[o].empty())
            continue;
        if (!loaded)
            AppendRowInstruction(kLoadRow, kZeroRowOffset, codeBuffer, codePosition);
        loaded = true;
        AppendRowInstruction(kStoreRow, m_outputOffsets[o], codeBuffer, codePosition);
    }
}

void CInstModMatrix::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int)
{
    m_boundObject = soundProcess;
    if (!IsStream() || !IsNewPass(passId, m_initDataPassId))
        return;
    for (size_t i = 1; i + 1 < m_inputs.size(); ++i)
        m_inputs[i]->R2L_InitData(passId, soundProcess);
}

void CInstModMatrix::R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int index)
{
    if (!IsStream() || collector == nullptr)
        return;
    const std::vector<int>* routed = index >= 0 && size_t(index) < m_routesPerOutput.size()
                                         ? &m_routesPerOutput[size_t(index)]
                                         : nullptr;
    for (size_t k = 0; k < m_routesPerInput.size(); ++k)
    {
        CConnectorIn* input = m_inputs[k + 1];
        if (routed != nullptr && std::find(routed->begin(), routed->end(), int(k)) != routed->end())
        {
            input->R2L_InitSound(passId, collector);
            continue;
        }
        // Inputs not routed to this output contribute no envelopes.
        if (collector->IsFirstPass())
            continue;
        const bool collect = collector->GetCollectEnvelopes();
        collector->SetCollectEnvelopes(false);
        input->R2L_InitSound(passId, collector);
        collector->SetCollectEnvelopes(collect);
    }
}

void CInstModMatrix::L2R_ReLink(int32_t passId, int)
{
    if (!IsStream() || !IsNewPass(passId, m_reLinkPassId))
        return;
    for (size_t o = 0; o + 1 < m_outputs.size() && o < m_routesPerOutput.size(); ++o)
    {
        if (m_routesPerOutput[o].empty())
            continue;
        m_outputs[o]->L2R_OffsetChange(passId, this);
        m_outputs[o]->L2R_ReLink(passId);
    }
}

bool CInstModMatrix::L2R_StreamIsActive(int32_t passId, int)
{
    if (!IsStream())
        return false;
    if (!IsNewPass(passId, m_activePassId))
        return m_active;
    m_active = false;
    for (CConnectorOut* output : m_outputs)
        if (output->L2R_StreamIsActive(passId))
        {
            m_active = true;
            break;
        }
    return m_active;
}

void CInstModMatrix::L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int)
{
    if (!IsStream() || !IsNewPass(passId, m_endPointPassId))
        return;
    for (CConnectorOut* output : m_outputs)
        output->L2R_GetPolyStreamEndPoints(passId, endPoints);
    for (size_t i = 1; i < m_inputs.size(); ++i)
        m_inputs[i]->R2L_GetPolyStreamEndPoints(passId, endPoints);
}

void CInstModMatrix::R2L_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int)
{
    if (!IsStream() || !IsNewPass(passId, m_endPointPassId))
        return;
    for (size_t i = 1; i < m_inputs.size(); ++i)
        m_inputs[i]->R2L_GetPolyStreamEndPoints(passId, endPoints);
    for (CConnectorOut* output : m_outputs)
        output->L2R_GetPolyStreamEndPoints(passId, endPoints);
}
