/*
 * Connects one value input to one of a growing row of outputs, picked by an index input.
 * UpdateChoice reads and clamps the index and is the only place that sets the choice; requests
 * from the right go through ValueFor and messages from the left through RelayFrom, which both
 * refresh it first. Outputs that are not chosen answer empty values, or for streams the offset of
 * a zero held here. The last output normally stays free and untyped, and linking it makes the row
 * grow. The connector type is shared by the value input and the used outputs and is taken from the
 * first typed link.
 */
#include "primitives/flow/InstMultiplexer.h"

#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "platform/Archive.h"
#include "platform/draw/Graphics.h"
#include "platform/draw/Pen.h"
#include "primitives/system/InstSelector.h"
#include "registry/ConnectorTypes.h"
#include "registry/PrimitiveSymbol.h"
#include "streams/MonoSoundProcess.h"
#include "streams/SoundDataBlock.h"
#include "streams/SoundInitCollector.h"

#include <algorithm>

CInstMultiplexer::CInstMultiplexer(int16_t, CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position), m_type(kCtTemplate)
{
    // Has UpdateOutputs bring the choice in line with the index input after a load.
    RegisterForUpdateAfterLoad();
}

CInstMultiplexer::~CInstMultiplexer() = default;

std::string CInstMultiplexer::GetName()
{
    return ComponentText(23640, "Multiplexer");
}

std::string CInstMultiplexer::GetHelpText()
{
    return ComponentText(23641, "Routes the value input to the output chosen by the index input; "
                                "the other outputs answer neutral values.");
}

// Persistence
// --------------------------------------------------------------------------------------

void CInstMultiplexer::Load(platform::Archive& archive, int)
{
    int32_t extra = 0;
    int32_t type = kCtTemplate;
    archive >> extra >> type;
    // A damaged file must neither make an unbounded number of outputs nor an unknown type.
    extra = std::clamp(extra, 0, kMaxExtraOutputs);
    if (type <= kCtNone || type >= kConnectorTypeCount)
        type = kCtTemplate;
    // These come on top of the output a new component already has: a saved 3 gives four outputs,
    // matching the size less one that Save writes.
    for (int32_t i = 0; i < extra; ++i)
        AppendOutput(type);
    m_type = type;
    ApplyType();
    // ApplyType has typed the whole row, so the free output at the end is made untyped again.
    m_outputs.back()->SetType(kCtTemplate);
}

void CInstMultiplexer::Save(platform::Archive& archive)
{
    archive << static_cast<int32_t>(m_outputs.size() - 1) << static_cast<int32_t>(m_type);
}

void CInstMultiplexer::UpdateOutputs()
{
    UpdateChoice(NewPassId());
}

// Shape, typing and growth
// ----------------------------------------------------------------------------

platform::RectF CInstMultiplexer::GetRect(float zoom)
{
    return GetGrowingBodyRect(*this, zoom);
}

platform::RectF CInstMultiplexer::GetLabelRect(platform::PointF point)
{
    return {point.X, point.Y - 1.5f, 8.0f, 2.0f};
}

bool CInstMultiplexer::IsStream() const
{
    // The stream methods below ask this first, so the same component passes quietly over offset
    // and compile passes while it carries another type.
    return IsConnectorTypeInCategory(m_type, kCategoryStream);
}

int16_t CInstMultiplexer::GetOutputX() const
{
    // Two units less than the symbol's width; the 6 used without a symbol fits the width of 8 that
    // DrawBody assumes then.
    return static_cast<int16_t>(m_symbol != nullptr ? int(m_symbol->GetWidth()) - 2 : 6);
}

void CInstMultiplexer::ApplyType()
{
    // Types the last output as well. A caller that wants it free must reset it afterwards, as Load
    // and TrimOutputs do.
    for (CConnectorOut* output : m_outputs)
    {
        output->SetType(m_type);
        output->m_xOffset = GetOutputX();
    }
    m_inputs[1]->SetType(m_type);
}

void CInstMultiplexer::AppendOutput(int type)
{
    size_t index = m_outputs.size();
    // The rows are two units apart: output 0 sits at 3, output 1 at 5, output 2 at 7. DrawBody
    // uses the same formula to hit the chosen row.
    auto* output = new CConnectorOut(this, int(index), 6, static_cast<int16_t>(2 * index + 3));
    output->SetType(type);
    m_outputs.push_back(output);
}

void CInstMultiplexer::ArrangeOutputs()
{
    // Brings back the outputs TrimOutputs took away or, when there are none, adds a free one once
    // the last is linked. Both callers trim afterwards, which takes any surplus off again.
    if (!m_spares.empty())
    {
        // The most recently removed comes back first.
        while (!m_spares.empty())
        {
            // Trimming works from the end, so taking the spares in reverse restores the old order:
            // if 4 and then 3 were removed, 3 returns first and gets index 3 again.
            CConnectorOut* output = m_spares.back().release();
            m_spares.pop_back();
            output->SetIndex(int(m_outputs.size()));
            output->SetType(m_type);
            m_outputs.push_back(output);
        }
    }
    else if (m_outputs.back()->HasLinks())
    {
        // The formerly free output has a link now and takes the common type before a new free one
        // follows it.
        m_outputs.back()->SetType(m_type);
        AppendOutput(kCtTemplate);
    }
}

void CInstMultiplexer::TrimOutputs()
{
    // Stops at one free output behind the last linked one: with five outputs and links on 0 and 1,
    // outputs 4 and 3 go and 2 stays. An unlinked output between linked ones is kept, so the
    // indexes of the others do not shift.
    while (m_outputs.size() >= 2 && !m_outputs.back()->HasLinks() &&
           !m_outputs[m_outputs.size() - 2]->HasLinks())
    {
        // The spare list takes over the ownership, so the connector object lives on and can be put
        // back by ArrangeOutputs.
        m_spares.emplace_back(m_outputs.back());
        m_outputs.pop_back();
    }
    m_outputs.back()->SetType(kCtTemplate);
}

void CInstMultiplexer::ReturnToTemplateWhenBare()
{
    // A link at the index input does not count, as it says nothing about the value's type. The
    // test for a single output relies on TrimOutputs having run before.
    if (m_outputs.size() == 1 && !m_inputs[1]->HasLinks() && !m_outputs[0]->HasLinks())
    {
        m_type = kCtTemplate;
        ApplyType();
    }
}

void CInstMultiplexer::OnInputUnlinked(int)
{
    // A type is taken over only while there is none yet. Once typed, the component keeps its type
    // until its value input and outputs are bare.
    int source = m_inputs[1]->GetSourceType();
    if (m_type == kCtTemplate && source != kCtNone && source != kCtTemplate)
    {
        m_type = source;
        ApplyType();
    }
    ArrangeOutputs();
    TrimOutputs();
    ReturnToTemplateWhenBare();
    // Comes after the row has its final length, because the highest index allowed depends on the
    // number of outputs.
    UpdateChoice(NewPassId());
    m_outputs.back()->SetType(kCtTemplate);
}

void CInstMultiplexer::OnOutputUnlinked(int index)
{
    // Runs before the lookup below, so that the index is resolved in a row that has its spares
    // back.
    ArrangeOutputs();
    int resolved = index >= 0 && size_t(index) < m_outputs.size()
                       ? m_outputs[size_t(index)]->ResolveInputType(NewPassId())
                       : kCtTemplate;
    // An output with no definite type on its far side leaves the type as it is.
    if (m_type == kCtTemplate && resolved != kCtNone && resolved != kCtTemplate)
        m_type = resolved;
    // Needed even when the type did not change, as it also sets the horizontal place of outputs
    // that were just added. It types the free output too, which TrimOutputs then undoes.
    ApplyType();
    TrimOutputs();
    ReturnToTemplateWhenBare();
    UpdateChoice(NewPassId());
}

void CInstMultiplexer::DrawAt(platform::Graphics* graphics, platform::PointF position, float zoom,
                              const platform::RectF* clip, uint32_t flags)
{
    // The body is sized before the base draws.
    if (m_symbol != nullptr)
        SizeGrowingBody(*this, m_symbol->GetWidth() - 2);
    CInst::DrawAt(graphics, position, zoom, clip, flags);
}

void CInstMultiplexer::DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                                const platform::RectF*, uint32_t)
{
    if (graphics == nullptr || m_outputs.empty())
        return;
    float width = m_symbol != nullptr ? m_symbol->GetWidth() : 8.0f;
    platform::Pen pen(platform::Color(m_outputs[0]->GetLinkColour(0)), 0.4f * zoom);
    // The line runs from the left edge at height 5 to the chosen output's row, so choice 2 ends at
    // height 7. It takes the colour of the first output's links.
    graphics->DrawLine(&pen, position.X * zoom, (position.Y + 5) * zoom,
                       (position.X + width - 2) * zoom, (position.Y + 2.0f * m_chosen + 3) * zoom);
}

// Choosing
// ---------------------------------------------------------------------------------------------

bool CInstMultiplexer::UpdateChoice(int32_t passId)
{
    // The free output at the end cannot be chosen while there are others: with four outputs an
    // index of 7 becomes 2 and -1 becomes 0. A lone output gives 0.
    int32_t last = std::max(0, int(m_outputs.size()) - 2);
    int32_t chosen = std::clamp(m_inputs[0]->GetInt(passId), 0, last);
    // The answer tells callers whether the choice moved, and an unchanged one costs neither a
    // redraw nor an offset message.
    if (chosen == m_chosen)
        return false;
    m_chosen = chosen;
    CSynth* synth = GetSynth();
    // A redraw is asked for only when the module holding the component is the current one.
    if (synth != nullptr && synth->m_currentModule == m_parent)
        synth->RequestRedraw(this, nullptr, false);
    // Every output is told, not just two, and only after offsets have been allocated once. The old
    // choice now answers with the zero's offset and the new one with the value's.
    if (IsStream() && m_allocatePassId >= 0)
        for (CConnectorOut* output : m_outputs)
            output->L2R_OffsetChange(passId, this);
    return true;
}

CConnectorOut* CInstMultiplexer::RelayFrom(int32_t passId, int)
{
    // The index is read again for each message, so the route is right even when no trigger
    // announced a new index.
    UpdateChoice(passId);
    return GetOutput(m_chosen);
}

CConnectorIn* CInstMultiplexer::ValueFor(int32_t passId, int index)
{
    UpdateChoice(passId);
    // A null answer means the asking output is not chosen; callers turn it into an empty value or
    // do nothing.
    return index == m_chosen ? m_inputs[1] : nullptr;
}

void CInstMultiplexer::L2R_TriggerId(int32_t passId, int index)
{
    bool changed = UpdateChoice(passId);
    // A trigger from the value input goes to the chosen output whether or not the choice moved
    // just now.
    if (index != 0)
    {
        if (CConnectorOut* output = GetOutput(m_chosen))
            output->L2R_TriggerId(passId);
        return;
    }
    // A trigger at the index input that leaves the choice where it was stops here.
    if (!changed)
        return;
    // Only the newly chosen output is triggered; the one left behind gets no trigger from here.
    if (CConnectorOut* output = GetOutput(m_chosen))
        output->L2R_TriggerId(passId);
    CSynth* synth = GetSynth();
    // Relinking makes sense only for a stream whose offsets were allocated, and it is left out
    // while compiling is suspended.
    if (!IsStream() || m_allocatePassId < 0 || synth == nullptr || synth->m_compileSuspended)
        return;
    // The code downstream of every output re-reads its data: the value or the zero.
    for (CConnectorOut* output : m_outputs)
    {
        // Taken anew for each output, so the lock is released between two of them instead of being
        // held over the whole row.
        AudioEngineGuard lock;
        output->L2R_ReLink(passId);
    }
}

void CInstMultiplexer::T_Event(CTimedEventBase* event, int index)
{
    // Timed events are relayed from the value input alone; one arriving at the index input is
    // dropped.
    if (index != 1)
        return;
    if (CConnectorOut* output = RelayFrom(NewPassId(), index))
        output->T_Event(event);
}

// Streams
// -------------------------------------------------------------------------------------------------

void CInstMultiplexer::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int)
{
    // Several outputs may ask in one pass, but space is laid out once. A second round would move
    // the zero and advance the running offset again.
    if (!IsStream() || !IsNewPass(passId, m_allocatePassId))
        return;
    m_inputs[1]->R2L_AllocateOffsets(passId, runningOffset);
    // The zero gets its place behind what the value input has laid out, and the running offset
    // then moves past it.
    m_zero.SetOffset(runningOffset);
    AdvanceDataLayout(runningOffset, m_zero.GetSize());
}

int32_t CInstMultiplexer::R2L_GetOffset(int32_t passId, int index)
{
    if (!IsStream())
        return 0;
    UpdateChoice(NewPassId());
    // The routing of a stream consists of this address alone: R2L_Compile adds no code here, so a
    // new choice only has to make the code downstream ask for its offset again.
    return index == m_chosen ? m_inputs[1]->GetOffset(passId) : m_zero.GetOffset();
}

void CInstMultiplexer::R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                                   int32_t& codePosition, int)
{
    // The stage is tested before it indexes the pass ids, which are kept apart for stages 0 to 3,
    // so one pass may visit each stage once. The value is compiled whichever output asks.
    if (!IsStream() || stage < 0 || stage > 3 || !IsNewPass(passId, m_compilePassIds[stage]))
        return;
    m_inputs[1]->R2L_Compile(passId, stage, codeBuffer, codePosition);
}

void CInstMultiplexer::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int)
{
    if (!IsStream() || !IsNewPass(passId, m_initDataPassId))
        return;
    m_inputs[1]->R2L_InitData(passId, soundProcess);
    // The zero can be written only when the sound process has a data buffer; its bytes are what
    // the unchosen outputs point at.
    if (soundProcess != nullptr && soundProcess->GetData().GetBytes() != nullptr)
        m_zero.WriteValue(passId, soundProcess->GetData().GetBytes());
}

void CInstMultiplexer::R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int index)
{
    if (!IsStream() || collector == nullptr)
        return;
    // Added for every asking output, chosen or not, as any of them may be reading the zero.
    collector->AddVar(&m_zero);
    UpdateChoice(NewPassId());
    bool chosen = index == m_chosen;
    // In the first pass an unchosen output leaves the value input out altogether; in later passes
    // it is still visited, but without envelopes.
    if (collector->IsFirstPass())
    {
        if (chosen)
            m_inputs[1]->R2L_InitSound(passId, collector);
        return;
    }
    if (chosen)
    {
        m_inputs[1]->R2L_InitSound(passId, collector);
        return;
    }
    // Only the chosen path collects envelopes.
    bool collect = collector->GetCollectEnvelopes();
    collector->SetCollectEnvelopes(false);
    m_inputs[1]->R2L_InitSound(passId, collector);
    // The earlier setting is put back rather than simply switched on, as collecting may have been
    // off already further down the path.
    collector->SetCollectEnvelopes(collect);
}

void CInstMultiplexer::R2L_BusAllocateOffsets(const std::string& name, int32_t passId,
                                              int32_t& runningOffset, int)
{
    // The bus versions of the stream passes go to the value input for any output and without a
    // pass check here; no zero stands in for a bus.
    m_inputs[1]->R2L_BusAllocateOffsets(name, passId, runningOffset);
}

void CInstMultiplexer::R2L_BusCompile(const std::string& name, int32_t passId, int32_t stage,
                                      unsigned char* codeBuffer, int32_t& codePosition, int)
{
    m_inputs[1]->R2L_BusCompile(name, passId, stage, codeBuffer, codePosition);
}

void CInstMultiplexer::R2L_BusInitData(const std::string& name, int32_t passId,
                                       CMonoSoundProcess* soundProcess, int)
{
    m_inputs[1]->R2L_BusInitData(name, passId, soundProcess);
}

void CInstMultiplexer::R2L_BusInitSound(const std::string& name, int32_t passId,
                                        CSoundInitCollector* collector, int)
{
    m_inputs[1]->R2L_BusInitSound(name, passId, collector);
}

int32_t CInstMultiplexer::R2L_BusGetOffset(const std::string& name, int32_t passId, int)
{
    // Unlike R2L_GetOffset this does not look at the choice, so each output gets the same offset
    // of the named bus stream.
    return m_inputs[1]->R2L_BusGetOffset(name, passId);
}

void CInstMultiplexer::R2L_BusGetNames(int32_t passId, std::vector<std::string>& names, int)
{
    m_inputs[1]->R2L_BusGetNames(passId, names);
}

void CInstMultiplexer::R2L_SetInOutType(int32_t passId, int32_t type, int)
{
    if (!IsNewPass(passId, m_lastPassId))
        return;
    // Leaves out the last output, which stays free. Writing the bound as i + 1 keeps an empty row
    // from wrapping the unsigned size.
    for (size_t i = 0; i + 1 < m_outputs.size(); ++i)
        m_outputs[i]->SetType(type);
    m_inputs[1]->SetType(type);
    m_inputs[1]->R2L_SetInOutType(passId, type);
    // The type is imposed from the right even on a component that already has another one, and is
    // passed on to the left as well.
    m_type = type;
}

void CInstMultiplexer::R2L_BusSetInOutType(const std::string& name, int32_t passId, int32_t type,
                                           int index)
{
    if (CConnectorIn* value = ValueFor(passId, index))
        value->R2L_BusSetInOutType(name, passId, type);
}

bool CInstMultiplexer::L2R_StreamIsActive(int32_t passId, int)
{
    // The answer is kept per pass, so several paths that meet here ask the outputs once.
    if (passId == m_streamActivePassId)
        return m_streamActive;
    // Noted before the outputs are asked, so a path that leads back here returns the kept answer
    // instead of recursing without end.
    m_streamActivePassId = passId;
    m_streamActive =
        std::any_of(m_outputs.begin(), m_outputs.end(),
                    [&](CConnectorOut* output) { return output->L2R_StreamIsActive(passId); });
    return m_streamActive;
}

void CInstMultiplexer::R2L_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int)
{
    // The searches to the left and to the right share one pass id. The walk spreads to both sides,
    // and the shared id lets it through here once, from whichever side it comes.
    if (!IsStream() || !IsNewPass(passId, m_endPointPassId))
        return;
    m_inputs[1]->R2L_GetPolyStreamEndPoints(passId, endPoints);
    for (CConnectorOut* output : m_outputs)
        output->R2L_GetPolyStreamEndPoints(passId, endPoints);
}

void CInstMultiplexer::L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int)
{
    if (!IsStream() || !IsNewPass(passId, m_endPointPassId))
        return;
    for (CConnectorOut* output : m_outputs)
        output->L2R_GetPolyStreamEndPoints(passId, endPoints);
    // This side comes last here because the walk entered from the left; the R2L version asks it
    // first.
    m_inputs[1]->L2R_GetPolyStreamEndPoints(passId, endPoints);
}

void CInstMultiplexer::R2L_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                                     EndPointSet& endPoints, int)
{
    if (!IsNewPass(passId, m_endPointPassId))
        return;
    m_inputs[1]->R2L_BusGetPolyStreamEndPoints(name, passId, endPoints);
    for (CConnectorOut* output : m_outputs)
        output->R2L_BusGetPolyStreamEndPoints(name, passId, endPoints);
}

void CInstMultiplexer::L2R_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                                     EndPointSet& endPoints, int index)
{
    // Follows only the chosen output and keeps no pass id of its own, unlike the three searches
    // above. The index is read with a fresh id, while the walk's own id goes on.
    if (CConnectorOut* output = RelayFrom(NewPassId(), index))
        output->L2R_BusGetPolyStreamEndPoints(name, passId, endPoints);
}

void CInstMultiplexer::L2R_ReLink(int32_t passId, int index)
{
    // Guards against a message that comes back in the same pass. L2R_TriggerId does not pass
    // through here when it relinks, as it calls each output directly.
    if (!IsNewPass(passId, m_reLinkPassId))
        return;
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_ReLink(passId);
}

// Requests answered from the value input for the chosen output
// ----------------------------------------------------------------

namespace
{
// Input 1's answer when the output is chosen; the empty value otherwise.
template <typename Answer, typename Ask> Answer AskValue(CConnectorIn* value, Ask ask)
{
    // The empty value is what Answer{} gives: false, 0, an empty text or a null pointer.
    return value != nullptr ? ask(*value) : Answer{};
}
} // namespace

// Expects parameters called passId and index in the method that uses it. The lambda states its
// result type, so that whatever the connector returns is converted to the same type as the empty
// value.
#define MULTIPLEXER_VALUE(Answer, Call)                                                            \
    AskValue<Answer>(ValueFor(passId, index), [&](CConnectorIn& in) -> Answer { return in.Call; })

void CInstMultiplexer::R2L_SetView(int32_t passId, CLink*, int index)
{
    // Only the chosen output may set a view; a request from another one does not reach the value
    // input.
    if (CConnectorIn* value = ValueFor(passId, index))
        value->R2L_SetView(passId);
}

void CInstMultiplexer::R2L_ClearView(int32_t passId, int)
{
    // Passed on for any output, so a view that was set while an output was chosen can still be
    // cleared after the choice has moved.
    m_inputs[1]->R2L_ClearView(passId);
}

bool CInstMultiplexer::R2L_GetBoolean(int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(bool, GetBoolean(passId));
}

int32_t CInstMultiplexer::R2L_GetInt(int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(int32_t, GetInt(passId));
}

float CInstMultiplexer::R2L_GetFloat(int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(float, GetFloat(passId));
}

std::string CInstMultiplexer::R2L_GetString(int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(std::string, GetString(passId));
}

platform::RectF* CInstMultiplexer::R2L_GetArea(int32_t passId, int index)
{
    // Here and in the other requests that answer with a pointer, an unchosen output gives null,
    // which the asking side has to expect.
    return MULTIPLEXER_VALUE(platform::RectF*, GetArea(passId));
}

platform::StringFormat* CInstMultiplexer::R2L_GetStringFormat(int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(platform::StringFormat*, R2L_GetStringFormat(passId));
}

platform::PointF CInstMultiplexer::R2L_GetPoint(int32_t passId, int index)
{
    // An unchosen output gives a default-made point rather than a null.
    return MULTIPLEXER_VALUE(platform::PointF, GetPoint(passId));
}

CInst::PointArray* CInstMultiplexer::R2L_GetPointArray(int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(PointArray*, GetPointArray(passId));
}

platform::Color* CInstMultiplexer::R2L_GetColor(int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(platform::Color*, GetColor(passId));
}

CPaintTool* CInstMultiplexer::R2L_GetPaintTool(int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(CPaintTool*, R2L_GetPaintTool(passId));
}

platform::Font* CInstMultiplexer::R2L_GetFont(int32_t passId, float zoom, int index)
{
    return MULTIPLEXER_VALUE(platform::Font*, R2L_GetFont(passId, zoom));
}

platform::Bitmap* CInstMultiplexer::R2L_GetBitmap(int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(platform::Bitmap*, GetBitmap(passId));
}

CMemBlock* CInstMultiplexer::R2L_GetMem(int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(CMemBlock*, R2L_GetMem(passId));
}

CInst::IntArray* CInstMultiplexer::R2L_GetIntArray(int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(IntArray*, GetIntArray(passId));
}

CInst::FloatArray* CInstMultiplexer::R2L_GetFloatArray(int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(FloatArray*, GetFloatArray(passId));
}

CInst::StringArray* CInstMultiplexer::R2L_GetStringArray(int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(StringArray*, GetStringArray(passId));
}

CInst::BitmapArray* CInstMultiplexer::R2L_GetBitmapArray(int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(BitmapArray*, R2L_GetBitmapArray(passId));
}

CInst::MemArray* CInstMultiplexer::R2L_GetMemArray(int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(MemArray*, R2L_GetMemArray(passId));
}

float* CInstMultiplexer::R2L_GetColorMatrix(int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(float*, R2L_GetColorMatrix(passId));
}

CInst* CInstMultiplexer::R2L_GetView(int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(CInst*, R2L_GetView(passId));
}

platform::RectF* CInstMultiplexer::R2L_GetViewArea(int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(platform::RectF*, R2L_GetViewArea(passId));
}

CSchematicControlArea* CInstMultiplexer::R2L_GetWndArea(int32_t passId, const platform::RectF& rect,
                                                        float scale, int index)
{
    // The rectangle and the scale go on unchanged; this component adds no offset or scaling of its
    // own.
    return MULTIPLEXER_VALUE(CSchematicControlArea*, R2L_GetWndArea(passId, rect, scale));
}

void CInstMultiplexer::R2L_InvalidateView(int32_t passId, int index)
{
    // An output that is not chosen shows nothing of the value input's view, so its requests to
    // repaint are dropped.
    if (CConnectorIn* value = ValueFor(passId, index))
        value->R2L_InvalidateView(passId);
}

void CInstMultiplexer::R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect,
                                              int index)
{
    if (CConnectorIn* value = ValueFor(passId, index))
        value->R2L_InvalidateViewArea(passId, rect);
}

float CInstMultiplexer::R2L_BusGetFloat(const std::string& name, int32_t passId, int index)
{
    // The bus requests follow the choice like the plain ones: the name goes on as it is, and an
    // unchosen output gives the empty value for any name.
    return MULTIPLEXER_VALUE(float, R2L_BusGetFloat(name, passId));
}

int32_t CInstMultiplexer::R2L_BusGetInt(const std::string& name, int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(int32_t, R2L_BusGetInt(name, passId));
}

std::string CInstMultiplexer::R2L_BusGetString(const std::string& name, int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(std::string, R2L_BusGetString(name, passId));
}

platform::PointF CInstMultiplexer::R2L_BusGetPoint(const std::string& name, int32_t passId,
                                                   int index)
{
    return MULTIPLEXER_VALUE(platform::PointF, R2L_BusGetPoint(name, passId));
}

platform::RectF* CInstMultiplexer::R2L_BusGetArea(const std::string& name, int32_t passId,
                                                  int index)
{
    return MULTIPLEXER_VALUE(platform::RectF*, R2L_BusGetArea(name, passId));
}

platform::Color* CInstMultiplexer::R2L_BusGetColor(const std::string& name, int32_t passId,
                                                   int index)
{
    return MULTIPLEXER_VALUE(platform::Color*, R2L_BusGetColor(name, passId));
}

CPaintTool* CInstMultiplexer::R2L_BusGetPaintTool(const std::string& name, int32_t passId,
                                                  int index)
{
    return MULTIPLEXER_VALUE(CPaintTool*, R2L_BusGetPaintTool(name, passId));
}

CInst::IntArray* CInstMultiplexer::R2L_BusGetIntArray(const std::string& name, int32_t passId,
                                                      int index)
{
    return MULTIPLEXER_VALUE(IntArray*, R2L_BusGetIntArray(name, passId));
}

CInst::FloatArray* CInstMultiplexer::R2L_BusGetFloatArray(const std::string& name, int32_t passId,
                                                          int index)
{
    return MULTIPLEXER_VALUE(FloatArray*, R2L_BusGetFloatArray(name, passId));
}

CInst::StringArray* CInstMultiplexer::R2L_BusGetStringArray(const std::string& name, int32_t passId,
                                                            int index)
{
    return MULTIPLEXER_VALUE(StringArray*, R2L_BusGetStringArray(name, passId));
}

CInst::PointArray* CInstMultiplexer::R2L_BusGetPointArray(const std::string& name, int32_t passId,
                                                          int index)
{
    return MULTIPLEXER_VALUE(PointArray*, R2L_BusGetPointArray(name, passId));
}

float* CInstMultiplexer::R2L_BusGetColorMatrix(const std::string& name, int32_t passId, int index)
{
    return MULTIPLEXER_VALUE(float*, R2L_BusGetColorMatrix(name, passId));
}

#undef MULTIPLEXER_VALUE

void CInstMultiplexer::R2L_PresetFloatAutomation(int32_t parameterIndex, float value, int index)
{
    // The call brings no pass id, so a fresh one is used to read the index.
    if (CConnectorIn* input = ValueFor(NewPassId(), index))
        input->R2L_PresetFloatAutomation(parameterIndex, value);
}

void CInstMultiplexer::R2L_PresetFloatAutomationRecording(int32_t parameterIndex, int32_t recording,
                                                          int index)
{
    // An unchosen output drops the recording state just as it drops the value above.
    if (CConnectorIn* input = ValueFor(NewPassId(), index))
        input->R2L_PresetFloatAutomationRecording(parameterIndex, recording);
}

// Messages through the chosen output
// ---------------------------------------------------------------------------------

void CInstMultiplexer::L2R_BusTriggerId(const std::string& name, int32_t passId, int index)
{
    // RelayFrom does not look at the index it is given, so the messages of this section go to the
    // chosen output whichever input they arrive at.
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_BusTriggerId(name, passId);
}

void CInstMultiplexer::L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index)
{
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_MidiEvent(passId, message);
}

void CInstMultiplexer::L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items,
                                       int index)
{
    // Only items behind the chosen output are added; when there is no such output the list stays
    // as it came.
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_GetGuiItems(passId, items);
}

void CInstMultiplexer::L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index)
{
    // The event goes on by reference, so what the receiver changes in it is seen by the sender.
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_Mouse(passId, event);
}

void CInstMultiplexer::L2R_Draw(int32_t passId, platform::Graphics* graphics,
                                platform::PointF origin, float zoom, const platform::RectF& clip,
                                uint32_t flags, int index)
{
    // Drawing uses the same route as the mouse messages, so what is drawn and what answers the
    // mouse lie behind the same output.
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_Draw(passId, graphics, origin, zoom, clip, flags);
}

CMouseTarget* CInstMultiplexer::L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                                         int index)
{
    CConnectorOut* output = RelayFrom(passId, index);
    // Null stands for no target, also when there is no output to ask.
    return output != nullptr ? output->L2R_GetMousePositionInfo(passId, point) : nullptr;
}

void CInstMultiplexer::L2R_GetWirelessOuts(int32_t passId, std::vector<CInstWirelessOut*>& outs,
                                           int index)
{
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_GetWirelessOuts(passId, outs);
}

void CInstMultiplexer::L2R_ViewAreaChanged(int32_t passId, int index)
{
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_ViewAreaChanged(passId);
}

void CInstMultiplexer::L2R_VoiceNew(int32_t passId, int32_t voiceId, int32_t pitch,
                                    int32_t velocity, int32_t tag, IVoices* voiceOwner, int index)
{
    // The index is read again for each voice message, so new, attack, update and release each go
    // to the output chosen when they arrive.
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_VoiceNew(passId, voiceId, pitch, velocity, tag, voiceOwner);
}

void CInstMultiplexer::L2R_VoiceAttack(int32_t passId, int32_t voiceId, int32_t pitch,
                                       int32_t velocity, int32_t tag, int index)
{
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_VoiceAttack(passId, voiceId, pitch, velocity, tag);
}

void CInstMultiplexer::L2R_VoiceUpdate(int32_t passId, int32_t voiceId, int32_t pitch,
                                       int32_t velocity, int32_t tag, int index)
{
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_VoiceUpdate(passId, voiceId, pitch, velocity, tag);
}

void CInstMultiplexer::L2R_VoiceRelease(int32_t passId, int32_t voiceId, int32_t pitch,
                                        int32_t velocity, int32_t tag, int index)
{
    if (CConnectorOut* output = RelayFrom(passId, index))
        output->L2R_VoiceRelease(passId, voiceId, pitch, velocity, tag);
}
