/*
 * Moves the values of linked presets to and from table texts, program files and bank files. A load
 * reads the whole file first, without touching a preset, and then applies the bytes between
 * BeginRead and EndRead, which hold the engine still and trigger the outputs at the end. A save
 * goes the other way: it builds all bytes in the trigger and leaves only the disk write to a
 * separate step. PresetFileHeader is the fixed block that both directions share. The resulting
 * texts are kept in m_text, which the outputs read later.
 */
#include "primitives/system/InstPresetFiles.h"

#include "engine/AudioEngineLock.h"
#include "engine/Helpers.h"
#include "engine/InstPresetBase.h"
#include "engine/InstPresetManager.h"
#include "engine/Paths.h"
#include "engine/Synth.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "platform/sys/GuiPass.h"
#include "primitives/system/ParsePath.h"

#include <algorithm>
#include <cstring>

namespace
{

void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    // The highest byte goes first: 152 is 0x00000098 and is stored as 00 00 00 98.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

uint32_t GetBigEndian(const uint8_t* bytes)
{
    // Each byte is widened to uint32_t before its shift; as a plain int, a first byte of 0x80 or
    // more would be shifted into the sign bit.
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

std::string InputText(CInst& component, int index, int32_t passId)
{
    CConnectorIn* input = component.GetInput(index);
    return input != nullptr ? input->GetString(passId) : std::string();
}

int32_t InputNumber(CInst& component, int index, int32_t passId)
{
    CConnectorIn* input = component.GetInput(index);
    return input != nullptr ? input->GetInt(passId) : 0;
}

bool InputFlag(CInst& component, int index, int32_t passId)
{
    CConnectorIn* input = component.GetInput(index);
    return input != nullptr && input->GetBoolean(passId);
}

void Fire(CInst& component, int index)
{
    // Each call takes a new pass id, so two outputs fired in a row run as two passes.
    if (CConnectorOut* output = component.GetOutput(index))
        output->L2R_TriggerId(component.NewPassId());
}

// The plug-in id: at least four characters, blanks added on the right.
std::string PaddedId(std::string id)
{
    // "AB" becomes "AB" and two blanks. Callers copy or compare exactly four bytes of the result,
    // so a shorter text would be read past its end; characters after the fourth have no effect.
    if (id.size() < 4)
        id.append(4 - id.size(), ' ');
    return id;
}

// Program names separated by commas or line breaks, each trimmed.
std::vector<std::string> SplitProgramNames(const std::string& text)
{
    std::vector<std::string> names;
    SplitString(text, names, ",", true, true);
    return names;
}

} // namespace

std::vector<uint8_t> PresetFileHeader::Write() const
{
    // Starting from zeros fills whatever is not set below: the rest of the program name, and in a
    // bank the whole stretch between the program count and the chunk size.
    std::vector<uint8_t> bytes(bank ? kBankSize : kProgramSize, 0);
    std::memcpy(bytes.data(), "CcnK", 4);
    PutBigEndian(bytes, 4, byteSize);
    std::memcpy(bytes.data() + 8, bank ? "FBCh" : "FPCh", 4);
    PutBigEndian(bytes, 12, version);
    std::memcpy(bytes.data() + 16, id, 4);
    PutBigEndian(bytes, 20, static_cast<uint32_t>(fxVersion));
    PutBigEndian(bytes, 24, static_cast<uint32_t>(programCount));
    // The name field has 28 bytes. Copying at most 27 keeps a zero at its end, so a name of 40
    // characters is cut to 27.
    if (!bank)
        std::memcpy(bytes.data() + 28, programName.data(),
                    std::min<size_t>(programName.size(), 27));
    PutBigEndian(bytes, bytes.size() - 4, chunkSize);
    return bytes;
}

// Tests the length and both marks before it sets a field, so a refused block leaves the object as
// it was. The format version, the id and the version range are left to the caller.
bool PresetFileHeader::Read(const uint8_t* bytes, size_t size, bool expectBank)
{
    const size_t expected = expectBank ? kBankSize : kProgramSize;
    if (size < expected || std::memcmp(bytes, "CcnK", 4) != 0 ||
        std::memcmp(bytes + 8, expectBank ? "FBCh" : "FPCh", 4) != 0)
        return false;
    bank = expectBank;
    byteSize = GetBigEndian(bytes + 4);
    version = GetBigEndian(bytes + 12);
    std::memcpy(id, bytes + 16, 4);
    fxVersion = static_cast<int32_t>(GetBigEndian(bytes + 20));
    programCount = static_cast<int32_t>(GetBigEndian(bytes + 24));
    programName.clear();
    // The length is limited to the 28 bytes of the field, so a name without a closing zero does
    // not run on into the chunk size.
    if (!bank)
        programName.assign(reinterpret_cast<const char*>(bytes + 28),
                           strnlen(reinterpret_cast<const char*>(bytes + 28), 28));
    chunkSize = GetBigEndian(bytes + expected - 4);
    return true;
}

std::string CInstPresetReader::R2L_GetString(int32_t, int index)
{
    return index == 1 ? m_paintedText.Read(GetSynth(), [this] { return m_text; }) : std::string();
}

// Opens the batch update and then takes the engine lock. A caller has to go on to EndRead with the
// same options, since their bits decide in both places how audio and voices are treated. Without
// an engine neither is opened, and EndRead likewise returns at once.
void CInstPresetReader::BeginRead(int32_t options)
{
    CSynth* synth = GetSynth();
    if (synth == nullptr)
        return;
    synth->BeginBatchUpdate(true, (options & kBatchKeepAudioRunning) == 0,
                            (options & kBatchKeepVoices) == 0);
    LockAudioEngine();
}

void CInstPresetReader::EndRead(int32_t options, int32_t program, const std::function<void()>& fire)
{
    CSynth* synth = GetSynth();
    if (synth == nullptr)
        return;
    // Gives back the lock from BeginRead before the program switch and the outputs, which run
    // linked components.
    UnlockAudioEngine();
    {
        // The program switch and the outputs are a pass; a load's step outside the pass holds
        // only the GUI lock until here.
        platform::GuiPassScope pass;
        if (CConnectorOut* presets = GetOutput(0))
            presets->L2R_SetCurrentProg(program, true);
        {
            // The lock is taken again just for this flag and ends with the inner block, so fire()
            // runs without it. Compiling is allowed again by then, but the batch update stays open
            // until all outputs are done.
            AudioEngineGuard lock;
            synth->m_compileSuspended = false;
        }
        fire();
    }
    synth->EndBatchUpdate(true, (options & kBatchKeepAudioRunning) == 0, true,
                          (options & kBatchRelinkOnly) == 0);
}

// The program that the first linked preset is on, or 0 with no presets. Passed to EndRead, it
// keeps that program selected when the data read does not choose another.
int32_t CInstPresetReader::FirstPresetProgram()
{
    std::vector<CInstPresetBase*> presets;
    CollectPresetInsts(presets);
    return presets.empty() ? 0 : presets.front()->m_currentProgram;
}

CInstPresetFromPlainText::CInstPresetFromPlainText(CInstCustom* parent, platform::PointF position)
    : CInstPresetReader(kTypeId, parent, position)
{
}

std::string CInstPresetFromPlainText::GetName()
{
    return ComponentText(23858, "Presets From Text");
}

std::string CInstPresetFromPlainText::GetHelpText()
{
    return ComponentText(23859, "Reads a preset table text into the linked presets.");
}

void CInstPresetFromPlainText::L2R_TriggerId(int32_t passId, int index)
{
    // When the trigger is deferred, nothing has been read yet; the inputs are read only in the
    // call that goes ahead.
    if (index == 3 && m_handOver.Defer(*this, index))
        return;
    if (index != 3)
        return;
    std::string text = InputText(*this, 0, passId);
    const bool oneProgram = InputFlag(*this, 2, passId);
    const int32_t options = InputNumber(*this, 1, passId);
    BeginRead(options);
    m_text.clear();
    std::vector<std::string> names;
    const bool read = ReadPresetTable(text, names, oneProgram);
    if (read)
        JoinStrings(names, m_text, "\r\n", false);
    // The lambda may capture locals by reference because EndRead calls it before returning. Output
    // 1 is triggered even after a failed read, when m_text is empty; then 2 reports success or 3
    // failure.
    EndRead(options, FirstPresetProgram(),
            [&]
            {
                Fire(*this, 1);
                Fire(*this, read ? 2 : 3);
            });
}

CInstPresetToPlainText::CInstPresetToPlainText(CInstCustom* parent, platform::PointF position)
    : CInstPresetStorage(kTypeId, parent, position)
{
}

std::string CInstPresetToPlainText::GetName()
{
    return ComponentText(23873, "Presets To Text");
}

std::string CInstPresetToPlainText::GetHelpText()
{
    return ComponentText(23874, "Writes the linked presets as a preset table text.");
}

void CInstPresetToPlainText::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 2)
        return;
    std::vector<std::string> names = SplitProgramNames(InputText(*this, 0, passId));
    std::string text;
    WritePresetTable(text, names, InputFlag(*this, 1, passId));
    {
        // The table is built before the lock and the old text is freed after it, so the lock
        // covers no more than the swap.
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_text.swap(text);
    }
    Fire(*this, 1);
    Fire(*this, 2);
}

std::string CInstPresetToPlainText::R2L_GetString(int32_t, int index)
{
    return index == 1 ? m_paintedText.Read(GetSynth(), [this] { return m_text; }) : std::string();
}

CInstPresetShowOrder::CInstPresetShowOrder(CInstCustom* parent, platform::PointF position)
    : CInstPresetStorage(kTypeId, parent, position)
{
}

std::string CInstPresetShowOrder::GetName()
{
    return ComponentText(25710, "Preset Order");
}

std::string CInstPresetShowOrder::GetHelpText()
{
    return ComponentText(25711, "Lists the parameter names of the linked presets in order.");
}

void CInstPresetShowOrder::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 1)
        return;
    std::vector<CInstPresetBase*> presets;
    // Input 0 chooses the order: true lists the presets as host parameters, false by their preset
    // order.
    if (InputFlag(*this, 0, passId))
        CollectPresetsForParameters(presets);
    else
        CollectPresetsByOrder(presets);
    std::vector<std::string> names;
    for (CInstPresetBase* preset : presets)
        names.push_back(preset->GetParamName());
    std::string text;
    JoinStrings(names, text, "\r\n", false);
    {
        OptionalAudioEngineGuard lock(GetSynth() != nullptr);
        m_text.swap(text);
    }
    Fire(*this, 1);
}

std::string CInstPresetShowOrder::R2L_GetString(int32_t, int index)
{
    return index == 1 ? m_paintedText.Read(GetSynth(), [this] { return m_text; }) : std::string();
}

// ReadWholeFile is static and sees only its request, so the trigger has to put everything the load
// needs in there. Apply works on the component and its presets and therefore runs under the GUI
// lock.
CInstPresetLoad::CInstPresetLoad(CInstCustom* parent, platform::PointF position)
    : CInstPresetReader(kTypeId, parent, position),
      m_fileRead(
          &ReadWholeFile, [this](LoadRequest& request) { Apply(request); },
          COutsidePassWork<LoadRequest, LoadRequest>::kGuiLock)
{
}

std::string CInstPresetLoad::GetName()
{
    return ComponentText(20366, "Load Presets");
}

std::string CInstPresetLoad::GetHelpText()
{
    return ComponentText(20367, "Loads a program file or a bank file into the linked presets.");
}

int32_t CInstPresetLoad::R2L_GetInt(int32_t, int index)
{
    return index == 4 ? m_version : 0;
}

void CInstPresetLoad::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 6 || m_handOver.Defer(*this, index))
        return;
    LoadRequest request;
    request.path = ResolveSchematicFilePath(*this, InputText(*this, 0, passId));
    request.oneProgram = InputFlag(*this, 2, passId);
    request.id = PaddedId(InputText(*this, 3, passId));
    request.lowest = std::max(InputNumber(*this, 4, passId), 0);
    request.highest = INT32_MAX;
    // The upper limit counts only when linked; otherwise there is none. It is raised to the lower
    // one if needed: limits 5 and 3 become 5 and 5, which lets just version 5 through.
    if (CConnectorIn* upper = GetInput(5); upper != nullptr && upper->HasLinks())
        request.highest = std::max(InputNumber(*this, 5, passId), request.lowest);
    request.options = InputNumber(*this, 1, passId);
    m_fileRead.RequestOrRunAtOnce(GetSynth(), std::move(request));
}

// Returns the request with the file's bytes added. A missing file, a short read and an exception
// all leave the bytes unset, which ReadPresets reports as a failed load.
CInstPresetLoad::LoadRequest CInstPresetLoad::ReadWholeFile(LoadRequest& request)
{
    const CSlowStep slow("preset file read");
    LoadRequest read = std::move(request);
    // A folder opens for reading here, and its length is the largest a file could have.
    if (!FileExists(read.path))
        return read;
    try
    {
        platform::DiskFile file(NativePath(read.path), platform::DiskFile::kRead);
        std::vector<uint8_t> bytes(size_t(file.GetLength()));
        if (file.Read(bytes.data(), bytes.size()) == bytes.size())
            read.bytes = std::move(bytes);
    }
    catch (const std::exception&)
    {
    }
    return read;
}

void CInstPresetLoad::Apply(LoadRequest& request)
{
    BeginRead(request.options);
    m_text.clear();
    std::vector<std::string> names;
    int32_t program = ReadPresets(request, names);
    const bool loaded = program >= 0;
    if (loaded)
        JoinStrings(names, m_text, "\r\n", false);
    // Only a bank brings its own current program. After a single program or a failed load the
    // presets stay on the one they have.
    if (!loaded || request.oneProgram)
        program = FirstPresetProgram();
    // Output 1 announces the text in either case. After a load the version on output 4 goes out
    // before the success trigger on 2, so it is already announced when that arrives.
    EndRead(request.options, program,
            [&]
            {
                Fire(*this, 1);
                if (loaded)
                {
                    Fire(*this, 4);
                    Fire(*this, 2);
                }
                else
                    Fire(*this, 3);
            });
}

// Returns the program to select, or -1 if the file is refused or broken.
int32_t CInstPresetLoad::ReadPresets(const LoadRequest& request, std::vector<std::string>& names)
{
    if (!request.bytes)
        return -1;
    auto inRange = [&](int32_t version)
    { return version >= request.lowest && version <= request.highest; };
    try
    {
        platform::MemFile file(*request.bytes);
        platform::Archive archive(file, platform::Archive::kLoad);
        // The header is tested before any preset is touched.
        std::vector<uint8_t> bytes(request.oneProgram ? PresetFileHeader::kProgramSize
                                                      : PresetFileHeader::kBankSize);
        PresetFileHeader header;
        // The order matters: the block must be complete before it is parsed, and parsed before its
        // fields are compared. A bank file is refused when one program is asked for, and the
        // reverse. This read also moves the file on to the chunk, where the archive continues.
        if (file.Read(bytes.data(), bytes.size()) != bytes.size() ||
            !header.Read(bytes.data(), bytes.size(), !request.oneProgram) || header.version != 1 ||
            std::memcmp(header.id, request.id.data(), 4) != 0 || !inRange(header.fxVersion))
            return -1;
        int32_t version = header.fxVersion;
        // The chunk can carry a version of its own, which replaces the header's and has to pass
        // the same range test.
        if (CInstPresetStorage::ReadChunkHeader(archive, version) && !inRange(version))
            return -1;
        const int32_t program = ReadPresetChunk(archive, names, request.oneProgram);
        // Set only on success, so a failed load leaves output 4 at the version of the last good
        // one.
        if (program >= 0)
            m_version = version;
        return program;
    }
    catch (const std::exception&)
    {
        // A chunk that ends too early or cannot be read ends here as a failure. Apply thus still
        // gets to EndRead, without which the lock and the batch update would stay open.
        return -1;
    }
}

CInstPresetSave::CInstPresetSave(CInstCustom* parent, platform::PointF position)
    : CInstPresetStorage(kTypeId, parent, position),
      m_fileWrite(&WriteFile, [this](bool& written) { Fire(*this, written ? 1 : 2); })
{
    // A save asked for just before the close is written all the same.
    m_fileWrite.KeepWorkWhenGone();
}

std::string CInstPresetSave::GetName()
{
    return ComponentText(20388, "Save Presets");
}

std::string CInstPresetSave::GetHelpText()
{
    return ComponentText(20389, "Saves the linked presets as a program file or a bank file.");
}

void CInstPresetSave::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 5)
        return;
    SaveRequest request;
    request.path = ResolveSchematicFilePath(*this, InputText(*this, 0, passId));
    std::vector<std::string> names = SplitProgramNames(InputText(*this, 1, passId));
    const bool oneProgram = InputFlag(*this, 2, passId);
    const std::string id = PaddedId(InputText(*this, 3, passId));
    const int32_t version = std::max(InputNumber(*this, 4, passId), 0);
    // The presets are read here, in the trigger, so the later write needs only finished bytes and
    // a path. If building fails, output 2 is triggered at once and no file is touched.
    std::optional<std::vector<uint8_t>> bytes = BuildFile(names, oneProgram, id, version);
    if (!bytes)
    {
        Fire(*this, 2);
        return;
    }
    request.bytes = std::move(*bytes);
    m_fileWrite.RequestOrRunAtOnce(GetSynth(), std::move(request));
}

std::optional<std::vector<uint8_t>> CInstPresetSave::BuildFile(std::vector<std::string>& names,
                                                               bool oneProgram,
                                                               const std::string& id,
                                                               int32_t version)
{
    try
    {
        // The chunk is written first because the header in front of it needs its length and
        // program count.
        platform::MemFile chunk;
        platform::Archive chunkArchive(chunk, platform::Archive::kStore);
        WriteChunkHeader(chunkArchive, version);
        PresetFileHeader header;
        header.bank = !oneProgram;
        header.programCount = WritePresetChunk(chunkArchive, names, oneProgram, false);
        if (oneProgram)
        {
            header.programCount = 1;
            header.programName = names.empty() ? std::string() : names.front();
        }
        std::memcpy(header.id, id.data(), 4);
        header.fxVersion = version;
        header.chunkSize = static_cast<uint32_t>(chunk.GetLength());
        // The size leaves out the first eight bytes, which are the mark and the size field itself.
        // With a chunk of 100 bytes a program file stores 152 and a bank file 252.
        header.byteSize = header.chunkSize + (oneProgram ? 52 : 152);
        std::vector<uint8_t> bytes = header.Write();
        bytes.insert(bytes.end(), chunk.GetBytes().begin(), chunk.GetBytes().end());
        return bytes;
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

bool CInstPresetSave::WriteFile(SaveRequest& request)
{
    const CSlowStep slow("preset file write");
    try
    {
        CreateFolderPath(GetPathFolder(request.path));
        platform::DiskFile file(NativePath(request.path), platform::DiskFile::kWrite);
        file.Write(request.bytes.data(), request.bytes.size());
        // Flushing inside the try block makes an error thrown at this point count as a failed
        // write, so output 1 is not triggered for it.
        file.Flush();
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}
