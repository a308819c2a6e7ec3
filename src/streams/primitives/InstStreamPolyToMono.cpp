/*
 * The texts built here fold the poly outputs of several processes into one mono stream, and the
 * classes place such a text in the main code. When it runs, a text walks a table of data blocks:
 * it first calls the poly code once per block, if its code cell is set, and then collects inPoly
 * from the blocks into outMono. The table and the poly code come from the attached voices
 * component and are reached through bound addresses. In a build, R2L_AllocateOffsets places the
 * variables, R2L_Compile takes the poly code and appends the text, and R2L_InitData writes the
 * start values.
 */
#include "streams/primitives/InstStreamPolyToMono.h"

#include "asm/CodeBufferRoom.h"
#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "asm/Var.h"
#include "engine/AudioEngineLock.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Format.h"
#include "platform/StringTable.h"
#include "streams/InstVoicesToPoly.h"
#include "streams/MonoSoundProcess.h"
#include "streams/SoundDataBlock.h"

#include <algorithm>
#include <array>
#include <bit>
#include <initializer_list>
#include <string_view>

namespace
{

// How an end point's texts combine the processes: the reset value of the minimum and maximum
// (none for a sum, which starts at 0) and the instruction that combines two values.
struct FoldText
{
    const char* reset;
    const char* combine;
};

constexpr FoldText kSumText = {nullptr, "addps"};
// The bits of minus infinity here and of plus infinity below: the first value compared with them
// replaces them.
constexpr FoldText kMaximumText = {"0xff800000", "maxps"};
constexpr FoldText kMinimumText = {"0x7f800000", "minps"};

constexpr const char* kDeclarations = "__const p_codeMem;__const p_nProcesses;__const p_dataMems;";

// Only the 32-bit texts carry declarations; the 64-bit texts use the same names, reset among them,
// without declaring them.
std::string Declarations(const FoldText& text)
{
    return text.reset != nullptr ? platform::Format("%sfloat reset=%s;", kDeclarations, text.reset)
                                 : std::string(kDeclarations);
}

// The accumulator's start value into xmm0.
std::string Start(const FoldText& text)
{
    return text.reset != nullptr ? "movaps xmm0,reset;" : "xorps xmm0,xmm0;";
}

// One process, its block (in edx / rdx) swapped in as the variable base. Masked-out lanes add
// 0 to a sum; for the minimum and maximum they become the reset value (cmpps predicate 7 turns
// an all-ones mask lane, a NaN, into 0 and a 0 lane into all ones), so they never win.
std::string Collect(const FoldText& text, bool is64)
{
    // The same exchange is used twice: the first makes the process's block the base for the mask
    // and inPoly, the second brings back the end point's own block. reset is a variable of the end
    // point, so it may be read only after the second exchange.
    const char* swap = is64 ? "xchg rbp,rdx;" : "xchg ebp,edx;";
    if (text.reset == nullptr)
        return platform::Format("%smovaps xmm1,_CHANNEL_MASK_OFFSET;andps xmm1,inPoly;%s"
                                "%s xmm0,xmm1;",
                                swap, swap, text.combine);
    return platform::Format("%smovaps xmm1,_CHANNEL_MASK_OFFSET;movaps xmm2,xmm1;"
                            "cmpps xmm1,xmm1,7;andps xmm2,inPoly;%sandps xmm1,reset;"
                            "orps xmm1,xmm2;%s xmm0,xmm1;",
                            swap, swap, text.combine);
}

// The packed variants' fold of the four lanes into every lane.
std::string LaneFold(const FoldText& text, bool packed)
{
    if (!packed)
        return {};
    // Lanes 1, 2, 3, 4 under a sum: the moves give 3, 4, 3, 4 and 1, 2, 1, 2, which add to 4, 6,
    // 4, 6. The shuffle by 57 rotates a copy by one lane to 6, 4, 6, 4, and the second add leaves
    // 10 in all four lanes.
    return platform::Format("movaps xmm1,xmm0;movhlps xmm1,xmm1;movlhps xmm0,xmm0;%s xmm0,xmm1;"
                            "movaps xmm1,xmm0;shufps xmm1,xmm1,57;%s xmm0,xmm1;",
                            text.combine, text.combine);
}

// The calls of the poly code, once per process from the last table entry down, with the
// process's data block in edx / rdx. The 64-bit loop expects the table in rdi and the code in
// rsi.
constexpr const char* kCallLoop32 = "push ebx;call_loop:dec ebx;mov edx,[p_dataMems+ebx*4];"
                                    "call esi;cmp ebx,0;jnz call_loop;pop ebx;";
// The count is tested only after a call, so a text must not enter with a count of 0. With 3
// processes it calls entries 2, 1 and 0, and the outer push and pop give the full count back to
// the collecting loop. Writing ebx clears the upper half of rbx, so rbx can serve as the index.
// The pushes around the call keep the index, the code and the table whatever the poly code does to
// those registers.
constexpr const char* kCallLoop64 =
    "push rbx;call_loop:dec ebx;mov rdx,[rdi+8*rbx];push rbx;push rsi;push rdi;call rsi;"
    "pop rdi;pop rsi;pop rbx;cmp ebx,0;jnz call_loop;pop rbx;";
// Count, table and code cell into ebx, rdi and rsi.
constexpr const char* kLoadTable64 = "mov rsi,p_nProcesses;mov ebx,[rsi];mov rdi,p_dataMems;"
                                     "mov rsi,p_codeMem;mov rsi,[rsi];";
constexpr const char* kSave64 = "push rbx;push rsi;push rdi;push rdx;";
// Pops in the reverse order of kSave64, so the two must change together. Early exits in the texts
// jump to a label ahead of this part, never past it, which keeps the stack level.
constexpr const char* kRestore64 = "pop rdx;pop rdi;pop rsi;pop rbx;";

// The parts may be views of temporary strings: these live until the calling expression ends, and
// the result is a copy.
std::string Join(std::initializer_list<std::string_view> texts)
{
    std::string text;
    for (std::string_view part : texts)
        text += part;
    return text;
}

// The start value is loaded before the count is tested, so with no processes outMono receives 0
// for a sum or the infinity for the others. It is loaded again after the calls because the poly
// code may change xmm0. edx and esi are pushed after the jump for an empty table and popped before
// its label, so both paths arrive there with only ebx left to pop.
std::string Fold32(const FoldText& text, bool packed)
{
    return Join(
        {Declarations(text), Start(text),
         "push ebx;mov ebx,[p_nProcesses];cmp ebx,0;jz bypass_all_processing;push edx;push esi;"
         "mov esi,[p_codeMem];cmp esi,0;jz collect_loop;",
         kCallLoop32, Start(text), "collect_loop:dec ebx;mov edx,[p_dataMems+ebx*4];",
         Collect(text, false), "cmp ebx,0;jnz collect_loop;pop esi;pop edx;",
         LaneFold(text, packed), "bypass_all_processing:movaps outMono,xmm0;pop ebx;"});
}

// Follows the steps of Fold32, but saves its registers at the start, so both paths can share one
// restore at the end. The code cell is read on each run: a null there skips the calls and still
// collects.
std::string Fold64(const FoldText& text, bool packed)
{
    return Join({Start(text), kSave64, kLoadTable64,
                 "cmp ebx,0;jz bypass_all_processing;cmp rsi,0;jz collect_loop;", kCallLoop64,
                 Start(text), "collect_loop:dec ebx;mov rdx,[rdi+8*rbx];", Collect(text, true),
                 "cmp ebx,0;jnz collect_loop;", LaneFold(text, packed),
                 "bypass_all_processing:movaps outMono,xmm0;", kRestore64});
}

// The poly code is called on every run, but collecting happens only when ecx has no bit in common
// with the hop mask. With a mask of 3 that is every fourth value of ecx; in between, the jump to
// hop skips the store and outMono keeps its last value. The collecting loop tests the count at its
// top, so an empty table gives 0.
std::string Hop32(bool packed)
{
    return Join({kDeclarations,
                 "__const p_hopSamples;push edx;push ebx;mov ebx,[p_nProcesses];push esi;"
                 "mov esi,[p_codeMem];cmp esi,0;jz bypass_calls;cmp ebx,0;jz bypass_calls;",
                 kCallLoop32,
                 "bypass_calls:test [p_hopSamples],ecx;jnz hop;xorps xmm0,xmm0;"
                 "collect_loop:cmp ebx,0;jz bypass_collect;dec ebx;mov edx,[p_dataMems+ebx*4];",
                 Collect(kSumText, false), "jmp collect_loop;bypass_collect:",
                 LaneFold(kSumText, packed), "movaps outMono,xmm0;hop:pop esi;pop ebx;pop edx;"});
}

// The label hop stands after the store and before the restore, so a skipped run leaves outMono
// alone and still pops its registers.
std::string Hop64(bool packed)
{
    return Join(
        {kSave64, kLoadTable64, "cmp rsi,0;jz bypass_calls;cmp ebx,0;jz bypass_calls;", kCallLoop64,
         "bypass_calls:mov rax,p_hopSamples;test [rax],ecx;jnz hop;xorps xmm0,xmm0;"
         "collect_loop:cmp ebx,0;jz bypass_collect;dec ebx;mov rdx,[rdi+8*rbx];",
         Collect(kSumText, true), "jmp collect_loop;bypass_collect:", LaneFold(kSumText, packed),
         "movaps outMono,xmm0;hop:", kRestore64});
}

// A select index below 0 reads no entry either: the table has none before its first.
std::string Selective32()
{
    // All processes are called, though only one is read. cvtss2si rounds lane 0 of inSelect to the
    // nearest integer: with 3 processes 1.6 reads entry 2, while 2.6 becomes 3 and gives 0. A NaN
    // or a value too large for an int converts to the lowest int, so the test for a negative index
    // catches it too.
    return Join({kDeclarations,
                 "xorps xmm0,xmm0;push ebx;mov ebx,[p_nProcesses];cmp ebx,0;"
                 "jz bypass_all_processing;push edx;push esi;mov esi,[p_codeMem];cmp esi,0;"
                 "jz collect_output;",
                 kCallLoop32,
                 "xorps xmm0,xmm0;collect_output:push eax;cvtss2si eax,inSelect;cmp eax,0;"
                 "jl bypass_select;cmp ebx,eax;jle bypass_select;mov edx,[p_dataMems+eax*4];"
                 "xchg ebp,edx;movaps xmm0,_CHANNEL_MASK_OFFSET;andps xmm0,inPoly;"
                 "xchg ebp,edx;bypass_select:pop eax;pop esi;pop edx;"
                 "bypass_all_processing:movaps outMono,xmm0;pop ebx;"});
}

std::string Selective64()
{
    // Writing eax clears the upper half of rax, so once the index is known not to be negative, rax
    // can address the table directly.
    return Join({"xorps xmm0,xmm0;", kSave64, kLoadTable64,
                 "cmp ebx,0;jz bypass_all_processing;cmp rsi,0;jz collect_output;", kCallLoop64,
                 "xorps xmm0,xmm0;collect_output:push rax;cvtss2si eax,inSelect;cmp eax,0;"
                 "jl bypass_select;cmp ebx,eax;jle bypass_select;mov rdx,[rdi+8*rax];"
                 "xchg rbp,rdx;movaps xmm0,_CHANNEL_MASK_OFFSET;andps xmm0,inPoly;"
                 "xchg rbp,rdx;bypass_select:pop rax;"
                 "bypass_all_processing:movaps outMono,xmm0;",
                 kRestore64});
}

struct KindRow
{
    PolyToMonoKind kind;
    const char* key;
    // Null when the kind has no packed form.
    const char* packedKey;
    unsigned nameTextId;
    unsigned helpTextId;
};

// The rows must follow the order of the PolyToMonoKind values, because GetPolyToMonoCode uses the
// kind as an index into the table made from them.
constexpr KindRow kKindRows[] = {
    {PolyToMonoKind::kSum, "CInstStreamPolyToMono", "CInstStreamPolyToPackedMono", 26364, 26363},
    {PolyToMonoKind::kMinimum, "CInstStreamPolyToMonoMin", "CInstStreamPolyToPackedMonoMin", 26366,
     26365},
    {PolyToMonoKind::kMaximum, "CInstStreamPolyToMonoMax", "CInstStreamPolyToPackedMonoMax", 26368,
     26367},
    {PolyToMonoKind::kHop, "CInstStreamPolyToMonoHop", "CInstStreamPolyToPackedMonoHop", 26370,
     26369},
    {PolyToMonoKind::kSelective, "CInstStreamPolyToMonoSelective", nullptr, 26372, 26371},
};

StreamPrimitiveCode MakeKindCode(const KindRow& row, bool packed)
{
    // A kind without a packed key falls back to its plain key, so a packed request for the
    // selective kind yields the same code as an unpacked one.
    const char* key = packed && row.packedKey != nullptr ? row.packedKey : row.key;
    switch (row.kind)
    {
    case PolyToMonoKind::kSum:
        return MakeStreamCode(key, Fold32(kSumText, packed), Fold64(kSumText, packed),
                              row.nameTextId, row.helpTextId);
    case PolyToMonoKind::kMinimum:
        return MakeStreamCode(key, Fold32(kMinimumText, packed), Fold64(kMinimumText, packed),
                              row.nameTextId, row.helpTextId);
    case PolyToMonoKind::kMaximum:
        return MakeStreamCode(key, Fold32(kMaximumText, packed), Fold64(kMaximumText, packed),
                              row.nameTextId, row.helpTextId);
    case PolyToMonoKind::kHop:
        return MakeStreamCode(key, Hop32(packed), Hop64(packed), row.nameTextId, row.helpTextId);
    case PolyToMonoKind::kSelective:
        break;
    }
    return MakeStreamCode(key, Selective32(), Selective64(), row.nameTextId, row.helpTextId);
}

// Every code, unpacked and packed, by kind; the selective kind has no
// packed code of its own.
using KindCodes = std::array<std::array<StreamPrimitiveCode, 2>, std::size(kKindRows)>;

const KindCodes& GetKindCodes()
{
    // Built on the first call, so other static initialisers may ask for a code before this file's
    // own have run. The table is never deleted, which keeps references to its entries valid during
    // shutdown.
    static const KindCodes& codes = *new KindCodes(
        []
        {
            KindCodes made;
            for (size_t i = 0; i < std::size(kKindRows); ++i)
                for (int packed = 0; packed < 2; ++packed)
                    made[i][size_t(packed)] = MakeKindCode(kKindRows[i], packed != 0);
            return made;
        }());
    return codes;
}

// Exists for its side effect at start-up. The selective code passes through twice under one key,
// since both of its entries hold it.
const bool kCodesRegistered = []
{
    for (const auto& codes : GetKindCodes())
        for (const StreamPrimitiveCode& code : codes)
            RegisterStreamCode(code);
    return true;
}();

// Names beginning with "in" or "out" are bound to connector offsets; all others get room from
// R2L_AllocateOffsets. A new internal variable must therefore avoid both beginnings, or it would
// never be given a place.
bool IsOwnVariable(const std::string& name)
{
    return name.compare(0, 2, "in") != 0 && name.compare(0, 3, "out") != 0;
}

} // namespace

const StreamPrimitiveCode& GetPolyToMonoCode(PolyToMonoKind kind, bool packed)
{
    return GetKindCodes()[size_t(kind)][packed ? 1 : 0];
}

CInstStreamPolyToMonoBase::CInstStreamPolyToMonoBase(int16_t typeCode, CInstCustom* parent,
                                                     platform::PointF position,
                                                     const StreamPrimitiveCode& code)
    : CInst(typeCode, parent, position), m_primitiveCode(code)
{
    RegisterForUpdateAfterLoad();
    AddToModuleAttachList();
    // Built with or without an engine: the library is safe to use from any
    // thread.
    m_code = CloneNamedCode(code.key, code.text);
    // The address of the cell is bound, not the code it points to, so a later change of
    // m_codeMemory takes effect without binding again.
    m_code->BindSymbol("p_codeMem", AddressOf(&m_codeMemory));
    BindProcessTable();
}

CInstStreamPolyToMonoBase::~CInstStreamPolyToMonoBase()
{
    // Done first, while the end point is still whole and its members can be used.
    if (m_voices != nullptr)
        m_voices->ForgetEndPoint(this);
    AudioEngineGuard lock;
    if (m_code)
        m_code->ForgetUsers();
    RemoveFromModuleAttachList();
}

std::string CInstStreamPolyToMonoBase::GetName()
{
    return platform::LoadResourceString(m_primitiveCode.nameTextId);
}

std::string CInstStreamPolyToMonoBase::GetHelpText()
{
    return platform::LoadResourceString(m_primitiveCode.helpTextId);
}

void CInstStreamPolyToMonoBase::UpdateOutputs()
{
    if (GetSynth() == nullptr)
        return;
    const int32_t passId = NewPassId();
    // Output 0 is the mono stream and output 1 the code listing; both are told under one pass id.
    L2R_TypeChanged(passId, 0);
    L2R_TriggerId(passId, 1);
}

void CInstStreamPolyToMonoBase::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int)
{
    // Several readers of the output can arrive in one pass; without this test each would move the
    // output and the variables to new offsets.
    if (!IsNewPass(passId, m_allocatePassId))
        return;
    // The output's row comes first and is reserved even without code. Input 0 is not followed from
    // here: the poly section has its own layout, made through AllocatePolyOffsets.
    m_outputOffset = runningOffset;
    AdvanceDataLayout(runningOffset, kDataBlockRowSize);
    if (!m_code)
        return;
    m_code->BindVar("outMono", m_outputOffset);
    BindExtraInputs(passId);
    for (CVar* var : m_code->m_vars)
    {
        if (!IsOwnVariable(var->GetName()))
            continue;
        m_code->BindVar(var->GetName(), runningOffset);
        AdvanceDataLayout(runningOffset, var->GetSize());
    }
}

void CInstStreamPolyToMonoBase::R2L_Compile(int32_t passId, int32_t, unsigned char* codeBuffer,
                                            int32_t& codePosition, int)
{
    if (!IsNewPass(passId, m_compilePassId) || !m_code)
        return;
    CConnectorIn* input = GetInput(0);
    const int32_t inputOffset = input != nullptr ? input->GetOffset(passId) : -1;
    // Leaving before TakePolyCode matters: an end point that appends nothing must not use up the
    // pass's single right to call the poly code.
    if (inputOffset == -1)
        return;
    BindExtraInputs(passId);
    // Of all end points of one voices component only the first to compile in a
    // pass calls the poly code; the others only collect.
    m_codeMemory = m_voices != nullptr ? m_voices->TakePolyCode(passId) : nullptr;
    BindProcessTable();
    m_code->BindVar("inPoly", inputOffset);
    // A text without stage marks assembles into slot 1.
    AppendCodeStage(m_code, 1, codeBuffer, codePosition);
}

void CInstStreamPolyToMonoBase::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int)
{
    // Recorded ahead of the tests, so a repeated pass or a null process also replaces the old
    // value.
    m_boundObject = soundProcess;
    if (!IsNewPass(passId, m_initDataPassId) || !m_code || soundProcess == nullptr)
        return;
    m_code->AddMonoProcess(soundProcess);
    CSoundDataBlock& block = soundProcess->GetData();
    for (CVar* var : m_code->m_vars)
    {
        // Input variables lie at offsets owned by whatever feeds them, so their values are not
        // written here; outMono is, along with the internal variables. A variable whose range
        // falls outside the block is skipped rather than written past its end.
        if (var->GetName().compare(0, 2, "in") == 0 ||
            !block.Contains(var->GetOffset(), var->GetSize()))
            continue;
        var->WriteValue(passId, block.GetBytes());
    }
}

int32_t CInstStreamPolyToMonoBase::R2L_GetOffset(int32_t, int)
{
    return m_outputOffset;
}

void CInstStreamPolyToMonoBase::L2R_OffsetChange(int32_t passId, CInst*, int index)
{
    if (!m_code || !IsNewPass(passId, m_offsetChangePassId))
        return;
    if (index == 0)
    {
        const int32_t offset = GetInput(0)->GetOffset(passId);
        // An offset of -1 means the input has none, and the earlier binding stays.
        if (offset != -1)
            m_code->BindVar("inPoly", offset);
    }
    BindExtraInputs(passId);
}

void CInstStreamPolyToMonoBase::L2R_ReLink(int32_t passId, int)
{
    if (m_voices != nullptr)
        m_voices->Relink(passId);
}

std::string CInstStreamPolyToMonoBase::R2L_GetString(int32_t, int)
{
    return m_voices != nullptr ? m_voices->GetCodeText() : "No compiled yet";
}

void CInstStreamPolyToMonoBase::L2R_GetPolyStreamEndPoints(int32_t, EndPointSet& endPoints,
                                                           int index)
{
    if (index == 0)
        endPoints.insert(this);
}

void CInstStreamPolyToMonoBase::AttachVoices(CInstVoicesToPoly* voices)
{
    m_voices = voices;
    BindProcessTable();
}

void CInstStreamPolyToMonoBase::DetachVoices(CInstVoicesToPoly* voices)
{
    // A component that is no longer the attached one must not cut the link to its successor.
    if (voices != m_voices)
        return;
    m_voices = nullptr;
    BindProcessTable();
}

bool CInstStreamPolyToMonoBase::IsActive()
{
    // A fresh pass id for each question, so marks left by an earlier walk cannot stop this one.
    const int32_t passId = NewPassId();
    CConnectorOut* output = GetOutput(0);
    return output != nullptr && output->L2R_StreamIsActive(passId);
}

// This method, InitPolySound and CompilePoly enter the poly section through input 0, which the
// mono passes of the same object do not follow. That keeps the poly offsets and code apart from
// those of the main code.
void CInstStreamPolyToMonoBase::AllocatePolyOffsets(int32_t passId, int32_t& runningOffset)
{
    if (CConnectorIn* input = GetInput(0))
        input->R2L_AllocateOffsets(passId, runningOffset);
}

void CInstStreamPolyToMonoBase::InitPolySound(int32_t passId, CSoundInitCollector* collector)
{
    if (CConnectorIn* input = GetInput(0))
        input->R2L_InitSound(passId, collector);
}

void CInstStreamPolyToMonoBase::CompilePoly(int32_t passId, int32_t stage,
                                            unsigned char* codeBuffer, int32_t& codePosition)
{
    if (CConnectorIn* input = GetInput(0))
        input->R2L_Compile(passId, stage, codeBuffer, codePosition);
}

// Carries a relink on to the mono side; L2R_ReLink itself only hands it to the voices component.
void CInstStreamPolyToMonoBase::ReLinkMono(int32_t passId)
{
    if (CConnectorOut* output = GetOutput(0))
        output->L2R_ReLink(passId);
}

void CInstStreamPolyToMonoBase::OnPolyProcessesChanged(int32_t passId)
{
    BindProcessTable();
    // The end point that calls the section's code follows it to where the build put it, so
    // that it never calls a buffer the build released, even before the main code is built
    // again.
    if (m_codeMemory != nullptr && m_voices != nullptr)
        m_codeMemory = m_voices->GetPolyCode();
    if (CConnectorOut* listing = GetOutput(1))
        listing->L2R_TriggerId(passId);
}

// Must run again whenever the voices component or its table may have changed, since the code holds
// plain addresses. Without voices it points the code at the end point's own table and clears the
// code cell, so no poly code is called.
void CInstStreamPolyToMonoBase::BindProcessTable()
{
    if (m_voices != nullptr)
        m_processTable = m_voices->GetProcessTable();
    else
    {
        m_processTable = &m_fallbackTable;
        m_codeMemory = nullptr;
    }
    if (!m_code)
        return;
    m_code->BindSymbol("p_dataMems", AddressOf(m_processTable));
    // The count lies inside the table at a fixed offset; taking both addresses from one table
    // keeps the count and the entries in step.
    m_code->BindSymbol("p_nProcesses", AddressOf(m_processTable) + kProcessCountOffset);
}

// A hook for inputs beyond inPoly, run while offsets are allocated, before compiling and on an
// offset change. The selective class uses it for inSelect.
void CInstStreamPolyToMonoBase::BindExtraInputs(int32_t) {}

CInstStreamPolyToMonoHop::CInstStreamPolyToMonoHop(int16_t typeCode, CInstCustom* parent,
                                                   platform::PointF position)
    : CInstStreamPolyToMonoBase(typeCode, parent, position,
                                GetPolyToMonoCode(PolyToMonoKind::kHop, typeCode == kPackedTypeId))
{
    // The base constructor has already made m_code. The text reads the mask through this address
    // on each run, so a new hop needs no rebuild.
    m_code->BindSymbol("p_hopSamples", AddressOf(&m_hopMask));
}

// Returns a mask of low bits for the test in the Hop texts. A hop of 4 gives t = 1 and mask 3; a
// hop of 5 gives t = 2 and mask 7, so it is rounded up to 8. A hop below 1 gives 0, which lets
// every run collect. The shift is capped at the bit width of kMaxHopMask.
int32_t CInstStreamPolyToMonoHop::HopMask(int32_t hop)
{
    if (hop < 1)
        return 0;
    if (hop == 1)
        return 1;
    // The next power of two not below the hop: 2^(t + 1) with t the integer
    // part of log2(hop - 1).
    const int t = std::bit_width(uint32_t(hop - 1)) - 1;
    const int maxBits = std::bit_width(uint32_t(kMaxHopMask));
    return (int32_t(1) << std::min(t + 1, maxBits)) - 1;
}

void CInstStreamPolyToMonoHop::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 1 || GetSynth() == nullptr)
        return;
    AudioEngineGuard lock;
    CConnectorIn* input = GetInput(1);
    // An unconnected input counts as hop 0, so the output is refreshed on every run.
    m_hopMask = HopMask(input != nullptr ? input->GetInt(passId) : 0);
}

CInstStreamPolyToMonoSelective::CInstStreamPolyToMonoSelective(int16_t typeCode,
                                                               CInstCustom* parent,
                                                               platform::PointF position)
    : CInstStreamPolyToMonoBase(typeCode, parent, position,
                                GetPolyToMonoCode(PolyToMonoKind::kSelective, false))
{
}

void CInstStreamPolyToMonoSelective::UpdateOutputs()
{
    if (GetSynth() == nullptr)
        return;
    CInstStreamPolyToMonoBase::UpdateOutputs();
    L2R_TypeChanged(NewPassId(), 1);
}

void CInstStreamPolyToMonoSelective::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset,
                                                         int index)
{
    // The select chain gets its offsets first, so that the base method's call of BindExtraInputs
    // can already find the one for inSelect.
    if (CConnectorIn* select = GetInput(1))
        select->R2L_AllocateOffsets(passId, runningOffset);
    CInstStreamPolyToMonoBase::R2L_AllocateOffsets(passId, runningOffset, index);
}

void CInstStreamPolyToMonoSelective::R2L_Compile(int32_t passId, int32_t stage,
                                                 unsigned char* codeBuffer, int32_t& codePosition,
                                                 int index)
{
    // The code that produces the select value has to stand earlier in the buffer than the text
    // that reads it.
    if (CConnectorIn* select = GetInput(1))
        select->R2L_Compile(passId, stage, codeBuffer, codePosition);
    CInstStreamPolyToMonoBase::R2L_Compile(passId, stage, codeBuffer, codePosition, index);
}

void CInstStreamPolyToMonoSelective::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess,
                                                  int index)
{
    // The base method skips "in" variables, so the start value of inSelect has to come from the
    // chain behind the input.
    if (CConnectorIn* select = GetInput(1))
        select->R2L_InitData(passId, soundProcess);
    CInstStreamPolyToMonoBase::R2L_InitData(passId, soundProcess, index);
}

void CInstStreamPolyToMonoSelective::BindExtraInputs(int32_t passId)
{
    CConnectorIn* select = GetInput(1);
    const int32_t offset = select != nullptr ? select->GetOffset(passId) : -1;
    // Without an offset inSelect keeps its last binding.
    if (offset != -1 && m_code)
        m_code->BindVar("inSelect", offset);
}
