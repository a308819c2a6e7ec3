/*
 * Turns user-written assembly or DSP text into a code object and keeps the connectors, the bound
 * variables and the saved form in step with it. The text goes from m_state.text through
 * m_assemblyText, where DSP source is translated in place, to the assembler, and the result
 * becomes m_code. After a new code object, UpdateConnectors has to run before BindInputVariables,
 * because binding compares variable names with the connector names set from the declarations.
 * During a layout pass the same declarations decide where the outputs lie in the data block and
 * which upstream offsets the stream inputs read. Stream kind and pass ids are shared between the
 * type requests of both directions, so that one change reaches all generic connectors and a pass
 * does not run in circles.
 */
#include "dsp/InstStreamCode.h"

#include "editor/code/TextBody.h"

#include "asm/AsmCompiler.h"
#include "asm/CompiledCode.h"
#include "asm/Var.h"
#include "dsp/DspTranslator.h"
#include "editor/code/CodeParser.h"
#include "editor/code/MultiLineEditor.h"
#include "engine/AudioEngineLock.h"
#include "engine/FileVersion.h"
#include "engine/Helpers.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/StoredGeometry.h"
#include "platform/Archive.h"
#include "platform/ProcessState.h"
#include "registry/ConnectorTypes.h"
#include "streams/SoundDataBlock.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{

// First version of the current layout, with the code objects at the end.
constexpr int kLayoutVersion = 154;
// Markers as line and value pairs from this version on; as a list of values from 144.
// The old layout holds a second code object from this version on.
constexpr int kSecondOldCodeVersion = 86;
// Texts saved by this version or earlier name the first stage "stage 1".
constexpr int kStageRenumberVersion = 112;
// Texts saved before this version get the compatibility line of the DSP language.
constexpr int kCompatibilityLineVersion = 139;
constexpr const char* kCompatibilityLine =
    "# COMPATIBILITY_3_0_8 // remove this line and check for errors\r\n";

// Assembles text for the target; never null.
std::unique_ptr<CCompiledCode> Assemble(const std::string& text, int32_t target)
{
    // The unique_ptr takes over the raw object from the assembler. A failed assembly still yields
    // an object, with m_hasError set, so callers read the flag instead of testing for null.
    return std::unique_ptr<CCompiledCode>(CAsmCompiler::AssembleCode(text.c_str(), target));
}

} // namespace

CInstStreamCode::CInstStreamCode(int16_t typeCode, CInstCustom* parent, platform::PointF position)
    : CInstStreamBase(typeCode, parent, position),
      m_language(typeCode == kTypeIdDspCode ? kCodeLanguageDsp : kCodeLanguageAssembly)
{
    RegisterForUpdateAfterLoad();
}

// A connector is either active in m_inputs or m_outputs or parked in a spare list. Only the parked
// ones are deleted here.
CInstStreamCode::~CInstStreamCode()
{
    for (CConnectorIn* input : m_spareInputs)
        delete input;
    for (CConnectorOut* output : m_spareOutputs)
        delete output;
}

// While this holds, Save writes an empty text and Load drops the text it read, so a stored code
// object is then the only source of real code.
bool CInstStreamCode::IsReadingSchematic()
{
    CSynth* synth = GetSynth();
    return synth != nullptr && synth->m_readingSchematic;
}

// For DSP code m_assemblyText holds the untranslated source for now. m_pending records that, and
// GetAssemblyText later overwrites the member with the translation, so the member must not be read
// directly in between.
void CInstStreamCode::TakeSourceText()
{
    m_assemblyText = m_state.text;
    m_pending = m_language == kCodeLanguageDsp;
    m_translationFailed = false;
}

const std::string& CInstStreamCode::GetSourceText() const
{
    return m_state.text;
}

std::string CInstStreamCode::GetAssemblyText()
{
    if (m_pending)
    {
        // Cleared before the attempt, so a text that fails to translate is not tried again on each
        // call. TakeSourceText sets it again for a new text.
        m_pending = false;
        // The translator reports its internal errors as a failed translation; anything that
        // still escapes it is one too, and leaves the component usable with an empty text.
        try
        {
            DspTranslationResult result;
            m_assemblyText = TranslateDspCode(m_assemblyText, &result);
            // m_translationFailed is up to date only after this call, so callers fetch the text
            // first and combine the flag with the assembler's error afterwards.
            m_translationFailed = !result.parsed;
        }
        catch (...)
        {
            m_assemblyText.clear();
            m_translationFailed = true;
        }
    }
    return m_assemblyText;
}

void CInstStreamCode::Recompile()
{
    if (GetSynth() == nullptr)
        return;
    // The translation and the assembly may take milliseconds, which no block of this or another
    // instance waits for: they run before the code changes under the audio mutex.
    std::unique_ptr<CCompiledCode> code = Assemble(GetAssemblyText(), kTargetX64);
    AudioEngineGuard lock;
    // The old code leaves its running processes before the new object takes its place. Both steps
    // stay under one lock, together with the connector changes, so audio work does not meet a
    // half-changed component.
    ReplaceCode(nullptr);
    m_code = std::move(code);
    SetAssemblyFailed(m_code->m_hasError || m_translationFailed);
    UpdateConnectors(false);
    BindInputVariables(m_code.get());
}

CConnectorIn* CInstStreamCode::AddInputConnector(int type, bool)
{
    const int index = int(m_inputs.size());
    CConnectorIn* input;
    if (!m_spareInputs.empty())
    {
        // Spares are taken from the front because UpdateConnectors parks them there. The front one
        // is therefore the connector that last stood at this index.
        input = m_spareInputs.front();
        m_spareInputs.erase(m_spareInputs.begin());
        input->SetIndex(index);
    }
    else
        input = new CConnectorIn(this, index, 0, int16_t(2 * index + 3));
    input->SetType(type);
    m_inputs.push_back(input);
    return input;
}

CConnectorOut* CInstStreamCode::AddOutputConnector(int type, bool)
{
    const int index = int(m_outputs.size());
    const int16_t x = int16_t(m_width + 2);
    CConnectorOut* output;
    if (!m_spareOutputs.empty())
    {
        output = m_spareOutputs.front();
        m_spareOutputs.erase(m_spareOutputs.begin());
        output->SetIndex(index);
        // Resize moves only the active outputs, so a spare may still hold the x position of an
        // earlier width.
        output->m_xOffset = x;
    }
    else
        output = new CConnectorOut(this, index, x, int16_t(2 * index + 1));
    output->SetType(type);
    m_outputs.push_back(output);
    return output;
}

// Works in three steps for each side: add what the declarations lack, park unlinked surplus, then
// give the connectors their declared type, index and name. Without a code object nothing changes.
void CInstStreamCode::UpdateConnectors(bool keepSurplus)
{
    if (!m_code)
        return;
    bool changed = false;

    const std::vector<CodeConnector>& outputs = m_code->m_outputs;
    const size_t declaredOutputs = outputs.size();
    // Output 0 is fixed and not declared, so it is left out of the count: four outputs mean three
    // declared places, and declaration j belongs to output j + 1.
    const size_t present = m_outputs.empty() ? 0 : m_outputs.size() - 1;
    for (size_t k = present; k < declaredOutputs; ++k)
    {
        AddOutputConnector(outputs[k].type, true);
        changed = true;
    }
    if (present > declaredOutputs && !keepSurplus)
        for (size_t look = 0; look < present - declaredOutputs; ++look)
        {
            // Each turn looks at the last output again. If that one is linked, the remaining turns
            // change nothing, so a linked connector also keeps the unlinked ones before it and the
            // indexes stay without gaps.
            CConnectorOut* last = m_outputs.back();
            if (last->HasLinks())
                continue;
            m_outputs.pop_back();
            m_spareOutputs.insert(m_spareOutputs.begin(), last);
            changed = true;
        }
    for (size_t j = 0; j < declaredOutputs && j + 1 < m_outputs.size(); ++j)
    {
        CConnectorOut* output = m_outputs[j + 1];
        output->SetType(outputs[j].type);
        output->SetIndex(int(j + 1));
        output->SetName(outputs[j].name);
    }

    const std::vector<CodeConnector>& inputs = m_code->m_inputs;
    const size_t declaredInputs = inputs.size();
    const size_t presentInputs = m_inputs.size();
    for (size_t i = presentInputs; i < declaredInputs; ++i)
    {
        AddInputConnector(inputs[i].type, true);
        changed = true;
    }
    if (presentInputs > declaredInputs && !keepSurplus)
        for (size_t look = 0; look < presentInputs - declaredInputs; ++look)
        {
            CConnectorIn* last = m_inputs.back();
            if (last->HasLinks())
                continue;
            m_inputs.pop_back();
            // Inserting at the front keeps the spares in index order. Going from four inputs to
            // two parks input 3 and then input 2, which leaves the list as 2, 3, and a later
            // addition gets 2 back first.
            m_spareInputs.insert(m_spareInputs.begin(), last);
            changed = true;
        }
    for (size_t i = 0; i < declaredInputs && i < m_inputs.size(); ++i)
    {
        CConnectorIn* input = m_inputs[i];
        input->SetType(inputs[i].type);
        input->SetIndex(int(i));
        input->SetName(inputs[i].name);
        // The declared type is sent upstream, with a fresh pass id for each input, since a
        // component such as this one ignores a second type request under an id it has already
        // accepted.
        input->R2L_SetInOutType(NewPassId(), inputs[i].type);
    }

    // The loops above set generic connectors back to their declared generic type, so the kind
    // resolved earlier has to be applied again.
    SetStreamKind(m_streamKind, NewPassId());

    // The height only grows here. Parking connectors does not shrink a body the user has sized.
    if (changed)
        m_height = std::max(m_height, float(2 * std::max(m_outputs.size(), m_inputs.size() + 1)));
}

void CInstStreamCode::BindInputVariables(CCompiledCode* code)
{
    if (code == nullptr)
        return;
    for (CConnectorIn* input : m_inputs)
    {
        const int type = input->GetType();
        // Stream inputs get their place in the data block from R2L_AllocateOffsets, and template
        // inputs are placeholders without a declared type, so neither is bound to a value.
        if (IsConnectorTypeInCategory(type, kCategoryStream) || type == kCtTemplate)
            continue;
        const std::string name = input->GetName();
        for (CVar* var : code->m_vars)
            if (var->GetName() == name)
                var->SetConnector(input);
    }
}

void CInstStreamCode::SetInputValue(int32_t passId, int index)
{
    // A trigger from any thread: the code stays in place while its processes are written.
    AudioEngineGuard lock;
    CConnectorIn* input = GetInput(index);
    if (!m_code || input == nullptr)
        return;
    const int type = input->GetType();
    if (IsConnectorTypeInCategory(type, kCategoryStream) || type == kCtTemplate)
        return;
    m_code->SetVarInProcesses(input->GetName(), passId);
}

void CInstStreamCode::SetStreamKind(int type, int32_t passId)
{
    // Stored even without a code object, so that UpdateConnectors can apply the kind once there is
    // one.
    m_streamKind = type;
    if (!m_code)
        return;
    // The loops run over copies, so they do not depend on the code object's lists while the
    // resolving calls are under way. The declared type is passed along because the connector's
    // current type may already be a resolved one.
    const std::vector<CodeConnector> outputs = m_code->m_outputs;
    for (size_t j = 0; j < outputs.size(); ++j)
        ResolveOutputStreamType(int(j + 1), type, outputs[j].type);
    const std::vector<CodeConnector> inputs = m_code->m_inputs;
    for (size_t i = 0; i < inputs.size(); ++i)
        ResolveInputStreamType(int(i), type, passId, inputs[i].type);
}

void CInstStreamCode::ApplyCompatibility(int version)
{
    std::string& text = m_state.text;
    if (version <= kStageRenumberVersion)
    {
        for (size_t at = text.find("stage"); at != std::string::npos;
             at = text.find("stage", at + 5))
        {
            if (m_language == kCodeLanguageAssembly)
            {
                // Everything between the word and the next semicolon must be 1 apart from blanks.
                // "stage 1;" and "stage1;" both become "stage2;", while "stage0;" stays. The
                // result reads 2, so the search does not convert it twice.
                const size_t end = text.find(';', at + 5);
                if (end == std::string::npos)
                    continue;
                if (Trimmed(text.substr(at + 5, end - at - 5)) == "1")
                    ReplaceAll(text, text.substr(at, end - at + 1), "stage2;");
            }
            else
            {
                const size_t open = text.find('(', at);
                // Only blanks may stand between the word and the parenthesis: "stage (1)" becomes
                // "stage(2)", but a name such as stage1 followed later by a parenthesis is passed
                // over.
                if (open == std::string::npos || Trimmed(text.substr(at, open - at)) != "stage")
                    continue;
                const size_t close = text.find(')', open);
                if (close == std::string::npos)
                    continue;
                if (Trimmed(text.substr(open + 1, close - open - 1)) == "1")
                    ReplaceAll(text, text.substr(at, close - at + 1), "stage(2)");
            }
        }
    }
    if (version < kCompatibilityLineVersion)
        text = kCompatibilityLine + text;
}

// Persistence ------------------------------------------------------------------------------------

void CInstStreamCode::Save(platform::Archive& archive)
{
    // The order of these writes is the order in which Load reads the current layout; a change here
    // needs a new layout version there.
    archive << m_width << m_height;
    archive << uint8_t(m_inputs.size());
    // The fixed output 0 is not counted: with three outputs the file holds 2, and Load adds that
    // many.
    archive << uint8_t(m_outputs.empty() ? 0 : m_outputs.size() - 1);
    archive.WriteString(IsReadingSchematic() ? std::string() : m_state.text);
    SaveLineMarkers(archive, m_state.markers);

    // The process-wide save target: the native target, or the one an export writes for.
    const int32_t mode = platform::GetProcessState().saveTargetArchitecture.load();
    if (mode == kTargetX64)
    {
        archive << uint8_t(m_code ? 1 : 0);
        if (m_code)
            m_code->Save(archive);
        return;
    }
    // For another target the text is assembled into a temporary object that is written and
    // dropped. m_code, which this processor runs, is left alone.
    std::unique_ptr<CCompiledCode> code;
    {
        AudioEngineGuard lock;
        code = Assemble(GetAssemblyText(), mode);
    }
    archive << uint8_t(1);
    code->Save(archive);
}

void CInstStreamCode::LoadMarkers(platform::Archive& archive, int version)
{
    LoadLineMarkers(archive, version, m_state.markers);
}

// Each object is read in full even when it turns out unusable, because the archive position must
// reach the data behind it. When none is usable m_code stays null and Load assembles the text
// instead.
void CInstStreamCode::LoadCodeObjects(platform::Archive& archive, int version, int count)
{
    for (int i = 0; i < count; ++i)
    {
        auto code = std::make_unique<CCompiledCode>();
        code->Load(archive, version);
        // Only code assembled for this processor by the current format can run as it is; a
        // stored object whose references could not all be bound, or whose variables no data
        // block holds, is assembled anew as well (and refused again by the assembler).
        if (code->m_target == kTargetX64 && version >= GetCurrentFileVersion() &&
            !code->HasDroppedReferences() &&
            code->GetDataSize() <= kMaxDataBlockSize - kDataBlockHeaderSize)
            ReplaceCode(std::move(code));
    }
}

void CInstStreamCode::Load(platform::Archive& archive, int version)
{
    ReplaceCode(nullptr);
    const bool reading = IsReadingSchematic();
    auto loadSize = [&]
    {
        const float width = ReadStoredGridValue(archive);
        const float height = ReadStoredGridValue(archive);
        // Resize takes the size with its margins and subtracts 4 and 2 again. Values of 20 and 18
        // go in as 24 and 20 and come out as 20 and 18, unless the connectors need more height.
        Resize({width + 4, height + 2});
        const int inputs = archive.Get<uint8_t>();
        const int outputs = archive.Get<uint8_t>();
        for (int i = 0; i < inputs; ++i)
            AddInputConnector(kCtTemplate, false);
        for (int i = 0; i < outputs; ++i)
            AddOutputConnector(kCtTemplate, false);
    };
    auto loadText = [&]
    {
        std::string text = archive.ReadString();
        m_state.text = reading ? std::string() : std::move(text);
    };

    if (version >= kLayoutVersion)
    {
        loadSize();
        loadText();
        LoadMarkers(archive, version);
        LoadCodeObjects(archive, version, archive.Get<uint8_t>());
    }
    else
    {
        // Code objects of the old layout are read only to move past them; the code is assembled
        // from the text further down.
        if (archive.Get<uint8_t>() != 0)
            CCompiledCode().Load(archive, version);
        loadText();
        // Has to come before the text is copied to m_assemblyText below, or the assembler would
        // get the old stage numbers.
        ApplyCompatibility(version);
        loadSize();
        archive.ReadString();
        archive.Get<uint8_t>();
        if (version >= kSecondOldCodeVersion && archive.Get<uint8_t>() != 0)
            CCompiledCode().Load(archive, version);
        LoadMarkers(archive, version);
    }

    if (reading)
    {
        m_assemblyText.clear();
        m_pending = false;
    }
    else if (m_language == kCodeLanguageAssembly)
    {
        m_assemblyText = m_state.text;
        m_pending = false;
    }
    else if (GetSynth() == nullptr)
    {
        m_assemblyText.clear();
        m_pending = false;
    }
    else
        TakeSourceText();

    if (m_displayEditor)
        m_displayEditor->SetState(m_state);
    m_firstDrawn = false;

    // Stored code needs no announcement. Code assembled here does, and UpdateOutputs then triggers
    // output 0. While a schematic is being read the text is empty, so this path yields code
    // assembled from an empty text.
    if (m_code || GetSynth() == nullptr)
        m_announce = false;
    else
    {
        m_code = Assemble(GetAssemblyText(), kTargetX64);
        SetAssemblyFailed(m_code->m_hasError || m_translationFailed);
        m_announce = true;
    }
    // Surplus connectors are kept, so the indexes from the file remain valid even where the text
    // declares fewer.
    UpdateConnectors(true);
    BindInputVariables(m_code.get());
}

// CInst ------------------------------------------------------------------------------------------

void CInstStreamCode::UpdateOutputs()
{
    const int32_t passId = NewPassId();
    if (m_code)
        for (size_t i = 0; i < m_code->m_inputs.size() && i < m_inputs.size(); ++i)
            if (IsConnectorTypeInCategory(m_code->m_inputs[i].type, kCategoryConcreteStream))
                L2R_TypeChanged(passId, int(i));
    if (m_announce)
        if (CConnectorOut* output = GetOutput(0))
            output->L2R_TriggerId(NewPassId());
}

bool CInstStreamCode::Resize(platform::PointF size)
{
    const float width = std::round(std::max(size.X - 4, 1.0f));
    // Inputs sit one row lower than outputs, hence the extra 1. With three inputs and two outputs
    // the minimum is 8, and the last input lies at 7.
    const float minimum = float(2 * std::max(m_outputs.size(), m_inputs.size() + 1));
    const float height = std::round(std::max(size.Y - 2, minimum));
    const bool changed = width != m_width || height != m_height;
    m_width = width;
    m_height = height;
    for (CConnectorOut* output : m_outputs)
        output->m_xOffset = int16_t(m_width + 2);
    return changed;
}

platform::RectF CInstStreamCode::GetRect(float zoom)
{
    return TextBodyRect({float(m_x), float(m_y)}, m_width, m_height, zoom);
}

platform::RectF CInstStreamCode::GetLabelRect(platform::PointF point)
{
    return TextBodyLabelRect(point, m_width);
}

void CInstStreamCode::OnInputUnlinked(int index)
{
    const size_t present = m_inputs.size();
    // An index past the active inputs counts on into the spares. With two inputs, index 3 means
    // spare 1; if that one is linked, spares 0 and 1 come back as inputs 2 and 3, and its link
    // then keeps it from being parked again below.
    if (index >= 0 && size_t(index) >= present)
    {
        const size_t spare = size_t(index) - present;
        if (spare < m_spareInputs.size() && m_spareInputs[spare]->HasLinks())
            while (m_inputs.size() <= size_t(index))
                AddInputConnector(kCtTemplate, true);
    }
    UpdateConnectors(false);
}

bool CInstStreamCode::IsDeclaredGenericOutput(size_t declared) const
{
    return m_code && declared < m_code->m_outputs.size() &&
           IsGenericStreamType(m_code->m_outputs[declared].type);
}

void CInstStreamCode::OnOutputUnlinked(int index)
{
    if (index <= 0)
        return;
    if (IsDeclaredGenericOutput(size_t(index - 1)))
    {
        const int32_t passId = NewPassId();
        // The kind goes back to the generic stream type first, then the generic outputs pass on
        // their types under the same pass id. UpdateConnectors comes last because it reapplies
        // m_streamKind and may park the output that was just unlinked.
        SetStreamKind(kCtStream, passId);
        for (size_t j = 1; j < m_outputs.size(); ++j)
            if (IsDeclaredGenericOutput(j - 1))
                m_outputs[j]->L2R_TypeChanged(passId);
    }
    UpdateConnectors(false);
}

bool CInstStreamCode::IsOutputStream(int index)
{
    return index > 0 && IsDeclaredGenericOutput(size_t(index - 1));
}

// The order matters: own outputs are placed first, then the inputs lay out the components
// upstream, then the code's own variables follow. Stream input variables come last, because they
// share the upstream output's place, whose offset is known only after that component's layout.
void CInstStreamCode::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int)
{
    if (!IsNewPass(passId, m_allocatePassId))
        return;
    m_outputOffsets.clear();
    const std::vector<CConnectorIn*> inputs(m_inputs);
    if (!m_code)
    {
        // Without code the request still travels on, so the components upstream are laid out.
        // m_outputOffsets stays empty, and R2L_GetOffset then answers 0.
        for (CConnectorIn* input : inputs)
            input->R2L_AllocateOffsets(passId, runningOffset);
        return;
    }
    const std::vector<CodeConnector>& outputs = m_code->m_outputs;
    m_outputOffsets.reserve(outputs.size());
    for (const CodeConnector& output : outputs)
    {
        m_code->BindVar(output.name, runningOffset);
        m_outputOffsets.push_back(runningOffset);
        AdvanceDataLayout(runningOffset, GetStreamValueSize(output.type));
    }
    for (CConnectorIn* input : inputs)
        input->R2L_AllocateOffsets(passId, runningOffset);
    AllocateOwnVariables(runningOffset);
    const std::vector<CodeConnector>& declared = m_code->m_inputs;
    // Linked surplus inputs beyond the declarations have forwarded the request above, but no
    // variable belongs to them.
    for (size_t i = 0; i < inputs.size() && i < declared.size(); ++i)
        if (IsConnectorTypeInCategory(declared[i].type, kCategoryStream))
            m_code->BindVar(declared[i].name, inputs[i]->GetOffset(passId));
}

// Valid only after R2L_AllocateOffsets has run, since it reads the recorded offsets. Output 0
// carries text and has no place in the data block, so it answers 0, as does an index without a
// recorded offset.
int32_t CInstStreamCode::R2L_GetOffset(int32_t, int index)
{
    if (index <= 0 || size_t(index - 1) >= m_outputOffsets.size())
        return 0;
    return m_outputOffsets[size_t(index - 1)];
}

// DSP code answers with its translation, so the user can see the generated assembly; assembly code
// answers with a dump of the code object instead.
std::string CInstStreamCode::R2L_GetString(int32_t, int)
{
    if (!m_code)
        return {};
    if (m_language == kCodeLanguageDsp)
        return GetAssemblyText();
    return m_code->DumpText();
}

void CInstStreamCode::L2R_TriggerId(int32_t passId, int index)
{
    SetInputValue(passId, index);
}

void CInstStreamCode::L2R_TypeChanged(int32_t passId, int index)
{
    if (m_code && index >= 0 && size_t(index) < m_code->m_inputs.size() &&
        IsConnectorTypeInCategory(m_code->m_inputs[size_t(index)].type, kCategoryConcreteStream))
    {
        // A concrete stream input does not adapt to the incoming type but sends its own back
        // upstream, under a new id because that is a separate request. The guard is the one
        // R2L_SetInOutType uses, so a pass accepted by either method is ignored by the other.
        if (!IsNewPass(passId, m_setInOutTypePassId))
            return;
        if (CConnectorIn* input = GetInput(index))
            input->R2L_SetInOutType(NewPassId(), input->GetType());
        return;
    }
    SetInputValue(passId, index);
    CInst::L2R_TypeChanged(passId, index);
}

void CInstStreamCode::R2L_SetInOutType(int32_t passId, int32_t type, int index)
{
    if (!IsNewPass(passId, m_setInOutTypePassId))
        return;
    // One generic output changes the kind of all generic connectors. The pass id goes along to the
    // inputs, so a request that returns here through a loop stops at the guard above.
    if (IsOutputStream(index))
        SetStreamKind(type, passId);
}

bool CInstStreamCode::IsOutputName(const std::string& name)
{
    if (!m_code)
        return false;
    for (const CodeConnector& output : m_code->m_outputs)
        if (output.name == name)
            return true;
    return false;
}

// Only stream inputs count. The variable of a non-stream input is laid out with the code's own
// state and needs that space, because its value is written there through the bound connector.
bool CInstStreamCode::IsInputName(const std::string& name)
{
    if (!m_code)
        return false;
    for (const CodeConnector& input : m_code->m_inputs)
        if (input.name == name && IsConnectorTypeInCategory(input.type, kCategoryStream))
            return true;
    return false;
}
