/*
 * Turns the text of an instrument file into parallel lists and hands them out by name over a bus.
 * A trigger passes the path to m_read, which runs CSfzReader away from the pass; TakeInstrument
 * then puts the result in place and fires the outputs. Inside the reader, Read loads the text,
 * Tokenise cuts it up, Parse walks the tokens and ApplyOpcode writes each known opcode into the
 * group or region being filled. The value number, a row's position in kOpcodes, ties the steps
 * together: it indexes the region arrays, the lists and the bus tables, so these must change
 * together.
 */
#include "media/files/InstSFZ.h"

#include "engine/Helpers.h"
#include "graph/ConnectorIn.h"
#include "media/files/MediaComponentSupport.h"
#include "media/files/RiffFile.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "primitives/system/ParsePath.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace
{

// Decides how ApplyOpcode converts the text and where Read files the value: kFloat goes to the
// float lists, kSample to the sample names, and the other kinds to the integer lists.
enum class ValueKind
{
    kFloat,
    kInteger,
    kNote,
    kCount, // an integer that also makes the loop mode one-shot
    kLoopMode,
    kSample,
};

// The initial value serves both number arrays of a region and is cut to a whole number for the
// integer one.
struct OpcodeRow
{
    const char* name;
    ValueKind kind;
    float initial;
};

// The opcodes by value number (row 0 is the no-opcode flag) with their values before any opcode.
constexpr OpcodeRow kOpcodes[SfzRegion::kValueCount] = {
    {"", ValueKind::kInteger, 0},
    {"ampeg_attack", ValueKind::kFloat, 0},
    {"ampeg_decay", ValueKind::kFloat, 0},
    {"ampeg_delay", ValueKind::kFloat, 0},
    {"ampeg_hold", ValueKind::kFloat, 0},
    {"ampeg_release", ValueKind::kFloat, 0},
    {"ampeg_sustain", ValueKind::kFloat, 100},
    {"amplfo_delay", ValueKind::kFloat, 0},
    {"amplfo_depth", ValueKind::kFloat, 0},
    {"amplfo_freq", ValueKind::kFloat, 0},
    {"cutoff", ValueKind::kFloat, 0},
    {"effect1", ValueKind::kFloat, 0},
    {"effect2", ValueKind::kFloat, 0},
    {"fileg_attack", ValueKind::kFloat, 0},
    {"fileg_decay", ValueKind::kFloat, 0},
    {"fileg_delay", ValueKind::kFloat, 0},
    {"fileg_depth", ValueKind::kFloat, 0},
    {"fileg_hold", ValueKind::kFloat, 0},
    {"fileg_release", ValueKind::kFloat, 0},
    {"fileg_sustain", ValueKind::kFloat, 100},
    {"fillfo_delay", ValueKind::kFloat, 0},
    {"fillfo_depth", ValueKind::kFloat, 0},
    {"fillfo_freq", ValueKind::kFloat, 0},
    {"hichan", ValueKind::kInteger, 16},
    {"hikey", ValueKind::kNote, 127},
    {"hirand", ValueKind::kFloat, 1},
    {"hivel", ValueKind::kInteger, 127},
    {"pitch_keycenter", ValueKind::kNote, 60},
    {"pitch_keytrack", ValueKind::kInteger, 100},
    {"lochan", ValueKind::kInteger, 1},
    {"lokey", ValueKind::kNote, 0},
    {"count", ValueKind::kCount, 0},
    {"loop_end", ValueKind::kInteger, 0},
    {"loop_mode", ValueKind::kLoopMode, 0},
    {"loop_start", ValueKind::kInteger, 0},
    {"lorand", ValueKind::kFloat, 0},
    {"lovel", ValueKind::kInteger, 0},
    {"pan", ValueKind::kFloat, 0},
    {"resonance", ValueKind::kFloat, 0},
    {"sample", ValueKind::kSample, 0},
    {"transpose", ValueKind::kInteger, 0},
    {"tune", ValueKind::kInteger, 0},
    {"volume", ValueKind::kFloat, 0},
};

// Row positions in kOpcodes, needed where one opcode writes the slots of others. Inserting a row
// shifts these and the numbers in the bus tables.
constexpr int kHiKey = 24;
constexpr int kPitchKeyCenter = 27;
constexpr int kLoKey = 30;
constexpr int kLoopEnd = 32;
constexpr int kLoopMode = 33;
constexpr int kLoopStart = 34;
constexpr int32_t kLoopOneShot = 1;
constexpr int32_t kLoopContinuous = 2;

struct LoopModeName
{
    const char* word;
    int32_t mode;
};

// Mode 0 has no word here: it is the initial value and stands until an opcode or a sample's loop
// sets a mode.
constexpr LoopModeName kLoopModes[] = {
    {"one_shot", kLoopOneShot}, {"loop_continuous", kLoopContinuous}, {"loop_sustain", 3}};

struct BusName
{
    const char* name;
    int value;
};

// The bus names of the float lists and of the integer lists, with their value numbers.
constexpr BusName kFloatBusNames[] = {
    {"ampeg_attack", 1},  {"ampeg_decay", 2},    {"ampeg_delay", 3},    {"ampeg_hold", 4},
    {"ampeg_release", 5}, {"ampeg_sustain", 6},  {"amplfo_delay", 7},   {"amplfo_depth", 8},
    {"amplfo_freq", 9},   {"cutoff", 10},        {"effect1", 11},       {"effect2", 12},
    {"fileg_attack", 13}, {"fileg_decay", 14},   {"fileg_delay", 15},   {"fileg_depth", 16},
    {"fileg_hold", 17},   {"fileg_release", 18}, {"fileg_sustain", 19}, {"fillfo_delay", 20},
    {"fillfo_depth", 21}, {"fillfo_freq", 22},   {"hirand", 25},        {"lorand", 35},
    {"pan", 37},          {"resonance", 38},     {"volume", 42},
};
// Some names differ from the opcode's spelling: value 31 is parsed as "count" but published as
// "loopcount", and the loop_ opcodes lose their underscore.
constexpr BusName kIntBusNames[] = {
    {"hichan", 23},         {"hikey", 24},    {"hivel", 26},     {"pitch_keycenter", 27},
    {"pitch_keytrack", 28}, {"lochan", 29},   {"lokey", 30},     {"loopcount", 31},
    {"loopend", 32},        {"loopmode", 33}, {"loopstart", 34}, {"lovel", 36},
    {"transpose", 40},      {"tune", 41},
};

// Gives 0 for an unknown name. That number is free because row 0 of kOpcodes is no real value, and
// the bus getters turn it into null.
template <size_t N> int FindBusName(const BusName (&names)[N], const std::string& name)
{
    for (const BusName& row : names)
    {
        if (name == row.name)
            return row.value;
    }
    return 0;
}

bool IsFloatValue(int value)
{
    return kOpcodes[value].kind == ValueKind::kFloat;
}

bool IsLineEnd(std::string_view token)
{
    return token == "\r\n" || token == "\n";
}

bool IsHeader(std::string_view token)
{
    return token == "<region>" || token == "<group>";
}

// Whether ".wav", in any letter case, begins at or after from.
bool ContainsWavExtension(const std::string& value, size_t from)
{
    static constexpr char kExtension[] = ".wav";
    constexpr size_t kLength = sizeof kExtension - 1;
    // The bound keeps every compared character inside the string; a value shorter than four
    // characters skips the loop. The extension need not end the value, so "a.wav.bak" matches too.
    for (size_t at = from; at + kLength <= value.size(); ++at)
    {
        size_t matched = 0;
        while (matched < kLength &&
               std::tolower(uint8_t(value[at + matched])) == kExtension[matched])
            ++matched;
        if (matched == kLength)
            return true;
    }
    return false;
}

// The piece without white space (space, tab, line feed, vertical tab, form feed, carriage
// return) at either end.
std::string_view TrimmedPiece(std::string_view piece)
{
    constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
    const size_t first = piece.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    return piece.substr(first, piece.find_last_not_of(kWhiteSpace) - first + 1);
}

// The pieces between separators (a space, "\r\n", "\n"; the earliest found wins), trimmed, each
// followed by its separator as a token of its own; empty pieces give no token. The tokens are
// views of the text. One pass over the text: a search per separator from every piece would
// read to the end of the text for a separator that no longer appears, for every token.
std::vector<std::string_view> Tokenise(std::string_view text)
{
    // "<region> key=60\r\n" becomes "<region>", " ", "key=60" and "\r\n". Separators are kept
    // because Parse rebuilds sample names with spaces from them, and SkipComment looks for the
    // line ends.
    std::vector<std::string_view> tokens;
    size_t start = 0;
    for (size_t at = 0; at < text.size(); ++at)
    {
        size_t length = 0;
        if (text[at] == ' ' || text[at] == '\n')
            length = 1;
        else if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
            length = 2;
        if (length == 0)
            continue;
        if (std::string_view piece = TrimmedPiece(text.substr(start, at - start)); !piece.empty())
            tokens.push_back(piece);
        tokens.push_back(text.substr(at, length));
        // For "\r\n" this steps over the line feed, which would otherwise be found again as a
        // separator of its own.
        at += length - 1;
        start = at + 1;
    }
    if (std::string_view piece = TrimmedPiece(text.substr(start)); !piece.empty())
        tokens.push_back(piece);
    return tokens;
}

// From a token that starts a comment, past the next line end.
void SkipComment(const std::vector<std::string_view>& tokens, size_t& i)
{
    while (i < tokens.size() && !IsLineEnd(tokens[i]))
        ++i;
    if (i < tokens.size())
        ++i;
}

// Only the start of a token counts, so the slashes in "sample=a//b.wav" do not begin a comment.
bool IsComment(std::string_view token)
{
    return token.starts_with("//");
}

} // namespace

SfzRegion::SfzRegion()
{
    // Both arrays get the value, but only the one matching the opcode's kind is read later. Value
    // 24 (hikey) starts at 127, for instance, so a region without key limits spans 0 to 127.
    for (int value = 1; value < kValueCount; ++value)
    {
        floats[size_t(value)] = kOpcodes[value].initial;
        ints[size_t(value)] = int32_t(kOpcodes[value].initial);
    }
}

CInstSFZ::CInstSFZ(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position),
      m_read(&ReadOutsidePass, [this](SfzInstrument& read) { TakeInstrument(read); })
{
}

// Static, so it has no component to touch: the path comes in by argument and everything read goes
// back in the result, which TakeInstrument receives.
SfzInstrument CInstSFZ::ReadOutsidePass(std::string& path)
{
    const CSlowStep slow("sfz file");
    return CSfzReader::Read(path);
}

void CInstSFZ::TakeInstrument(SfzInstrument& read)
{
    // The move comes before the triggers, so that whoever reads the bus in answer to an output
    // finds the new lists. A failed read replaces the old instrument as well, with empty lists and
    // its status.
    m_instrument = std::move(read);
    for (int output = 0; output < int(m_outputs.size()); ++output)
        TriggerOutput(*this, output, NewPassId());
}

void CInstSFZ::Load(platform::Archive& archive, int version)
{
    // The word is read and dropped to leave the archive at the data that follows. It must keep the
    // size of what Save writes.
    if (version > 110)
        archive.Get<int32_t>();
}

void CInstSFZ::Save(platform::Archive& archive)
{
    archive << int32_t(1897);
}

void CInstSFZ::L2R_TriggerId(int32_t passId, int index)
{
    // When the trigger is handed over, this call ends before input 0 is read; the path is then
    // fetched by the later call that requests the read.
    if (index != 1 || m_handOver.Defer(*this, index))
        return;
    m_read.RequestOrRunAtOnce(GetSynth(), GetInput(0)->GetString(passId));
}

void CInstSFZ::LoadInstrument(const std::string& path)
{
    m_instrument = CSfzReader::Read(path);
}

SfzInstrument CSfzReader::Read(const std::string& path)
{
    CSfzReader reader;
    // Set before Parse, because ApplyOpcode resolves sample names against this folder while the
    // tokens are still being walked.
    reader.m_folder = CParsePath(path, false, false).GetFolder();
    SfzInstrument& read = reader.m_read;
    AudioFile::FilePointer file = AudioFile::OpenMediaFile(path, "rb");
    if (file == nullptr)
    {
        read.status = kSfzNotOpened;
        return read;
    }
    std::string text;
    char block[4096];
    for (size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;)
        text.append(block, got);
    // Cuts the text at its first zero byte, if it has one. This has to come before Tokenise, whose
    // tokens are views of this string; text must stay alive and unchanged until Parse returns.
    text.resize(std::strlen(text.c_str()));

    if (!reader.Parse(Tokenise(text)))
    {
        // Regions finished before the failure are not published, since the lists are filled only
        // after a complete parse.
        read.status = kSfzNotParsed;
        return read;
    }
    // Each region adds one entry to every list in use, so index n means the same region in all of
    // them. A value the file never set is published with its initial or group value, which keeps
    // the lists equally long.
    for (const SfzRegion& region : reader.m_regions)
    {
        for (int value = 1; value < SfzRegion::kValueCount; ++value)
        {
            if (kOpcodes[value].kind == ValueKind::kSample)
                read.samples.push_back(region.sample);
            else if (IsFloatValue(value))
                read.floatLists[size_t(value)].push_back(region.floats[size_t(value)]);
            else
                read.intLists[size_t(value)].push_back(region.ints[size_t(value)]);
        }
    }
    return read;
}

bool CSfzReader::Parse(const std::vector<std::string_view>& tokens)
{
    // Shared by the loop below and readOpcodes, which leaves it on the next header or at the end
    // of the tokens.
    size_t i = 0;
    // Reads opcodes into the target up to the next header; false when a sample value never
    // names a WAV file.
    auto readOpcodes = [&](SfzRegion& target)
    {
        while (i < tokens.size() && !IsHeader(tokens[i]))
        {
            const std::string_view token = tokens[i];
            if (IsComment(token))
            {
                SkipComment(tokens, i);
                continue;
            }
            // Advanced before the opcode is looked at, so that a sample value can go on with the
            // token after its own.
            ++i;
            // Separator tokens and stray words have no equals sign and are passed over here.
            size_t equals = token.find('=');
            if (equals == std::string_view::npos)
                continue;
            std::string name(token.substr(0, equals));
            std::string value(token.substr(equals + 1));
            // A file name may contain spaces, which Tokenise has split. For "sample=My Kick.wav"
            // the value starts as "My", grows to "My " and then to "My Kick.wav", where the
            // extension is found and the loop ends.
            if (name == "sample")
            {
                // Only the text a token adds (with the three characters before it, where the
                // extension may begin) is searched, so a long value costs its length once.
                size_t searched = 0;
                while (!ContainsWavExtension(value, searched))
                {
                    if (i >= tokens.size())
                        return false;
                    searched = value.size() < 3 ? 0 : value.size() - 3;
                    value += tokens[i++];
                }
            }
            ApplyOpcode(target, name, value);
        }
        return true;
    };

    while (i < tokens.size())
    {
        const std::string_view token = tokens[i];
        if (IsComment(token))
            SkipComment(tokens, i);
        else if (token == "<group>")
        {
            ++i;
            if (!readOpcodes(m_group))
                return false;
        }
        else if (token == "<region>")
        {
            ++i;
            // The region starts as a copy of the group, so its own opcodes override the group's
            // without changing them for later regions.
            SfzRegion region = m_group;
            if (!readOpcodes(region))
                return false;
            // The flag is copied from the group too: a bare <region> is kept when its group has
            // set a known opcode, and dropped when neither has.
            if (!region.noOpcode)
                m_regions.push_back(std::move(region));
        }
        else
            ++i;
    }
    return true;
}

void CSfzReader::ApplyOpcode(SfzRegion& region, const std::string& name, const std::string& value)
{
    // Has no row in kOpcodes, so it is handled before the search. "key=60" sets the lowest key,
    // the highest key and the key centre to 60; a later lokey or hikey can still widen the range.
    if (name == "key")
    {
        int32_t note = CInstSFZ::ParseNote(value);
        for (int target : {kLoKey, kHiKey, kPitchKeyCenter})
            region.ints[size_t(target)] = note;
        region.noOpcode = false;
        return;
    }
    // Starts at 1 because row 0 has an empty name, which a token such as "=5" would match. An
    // unknown opcode runs to kValueCount and leaves the region, its flag included, untouched.
    int number = 1;
    while (number < SfzRegion::kValueCount && name != kOpcodes[number].name)
        ++number;
    if (number == SfzRegion::kValueCount)
        return;
    region.noOpcode = false;
    size_t slot = size_t(number);
    switch (kOpcodes[number].kind)
    {
    case ValueKind::kFloat:
        region.floats[slot] = float(platform::ToDouble(value));
        break;
    case ValueKind::kInteger:
        region.ints[slot] = platform::ToInt(value);
        break;
    case ValueKind::kNote:
        region.ints[slot] = CInstSFZ::ParseNote(value);
        break;
    case ValueKind::kCount:
        region.ints[slot] = platform::ToInt(value);
        // Replaces whatever loop mode stood before; a loop_mode further on in the region can still
        // change it.
        region.ints[kLoopMode] = kLoopOneShot;
        break;
    case ValueKind::kLoopMode:
        for (const LoopModeName& mode : kLoopModes)
        {
            if (value == mode.word)
                region.ints[slot] = mode.mode;
        }
        break;
    case ValueKind::kSample:
    {
        // The resolved path is both published and used to look up the loop, so the two refer to
        // the same file.
        region.sample = ResolveSamplePath(value);
        int32_t start = 0;
        int32_t end = 0;
        // Without a readable loop in the file, the loop values stay as the opcodes or the group
        // left them.
        if (CInstSFZ::ReadSampleLoop(region.sample, start, end))
        {
            // Zero counts as not set, so loop points given before the sample opcode win over those
            // in the file, and points given after it overwrite them.
            if (region.ints[kLoopStart] == 0)
                region.ints[kLoopStart] = start;
            // Stored as one past the file's loop end: 999 becomes 1000. The addition is unsigned
            // because the end comes straight from the file, and the largest int32_t plus one would
            // overflow.
            if (region.ints[kLoopEnd] == 0)
                region.ints[kLoopEnd] = int32_t(uint32_t(end) + 1);
            region.ints[kLoopMode] = kLoopContinuous;
        }
        break;
    }
    }
}

std::string CSfzReader::ResolveSamplePath(const std::string& value) const
{
    CParsePath path(value, false, false);
    if (path.IsRelative())
    {
        // An instrument file named without a folder has no folder to resolve against: the
        // sample keeps its relative path, which lies beside that file as a bare name does,
        // rather than an empty path that would lose the sample.
        std::string absolute = path.GetAbsolutePath(m_folder);
        return absolute.empty() ? path.GetPath(false, false) : absolute;
    }
    // A folder from the root stays as it is; a bare file name lies in the instrument's folder.
    if (!path.GetFolder().empty())
        return path.GetPath(false, false);
    return m_folder + value;
}

int32_t CInstSFZ::ParseNote(const std::string& value)
{
    // Zero may mean that the text is a name rather than a number, so it goes on to the name rules;
    // a plain "0" is then too short for a name and gives 0 as well.
    if (int32_t number = platform::ToInt(value); number != 0)
        return number;
    // Three characters hold the longest name: letter, accidental and octave digit.
    std::string name = Trimmed(value).substr(0, 3);
    if (name.size() < 2)
        return 0;
    static constexpr int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7}; // a to g
    char letter = char(std::tolower(uint8_t(name[0])));
    int32_t note = letter >= 'a' && letter <= 'g' ? kSemitones[letter - 'a'] : 0;
    // Octave 4 adds (4 + 1) * 12 = 60, so c4 is 60 and a3 is 9 + 48 = 57. Characters other than 0
    // to 8 add nothing.
    auto octave = [](char c) { return c >= '0' && c <= '8' ? (c - '0' + 1) * 12 : 0; };
    // A "b" is a flat only in second place; in first place it is the note. So eb2 is 4 - 1 + 36 =
    // 39, and bb3 is 11 - 1 + 48 = 58.
    if (name[1] == '#' || name[1] == 'b')
    {
        note += name[1] == '#' ? 1 : -1;
        if (name.size() > 2)
            note += octave(name[2]);
    }
    else
        note += octave(name[1]);
    return note;
}

bool CInstSFZ::ReadSampleLoop(const std::string& path, int32_t& start, int32_t& end)
{
    AudioFile::FilePointer file = AudioFile::OpenMediaFile(path, "rb");
    uint64_t formEnd = 0;
    AudioFile::RiffChunk chunk;
    // The search starts at byte 12, behind the RIFF tag, the form size and the WAVE tag.
    if (file == nullptr || !AudioFile::ReadWaveForm(file.get(), formEnd) ||
        !AudioFile::FindRiffChunk(file.get(), 12, formEnd, AudioFile::MakeFourCC("smpl"), chunk))
        return false;
    // Seven header fields, the loop count, the sampler data size, then per loop: cue point id,
    // type, start, end, fraction and play count.
    uint8_t fields[9 * 4 + 6 * 4];
    // The buffer takes the nine header words and the first loop, 60 bytes in all. A chunk too
    // short for one loop is refused here, and further loops are not read.
    if (chunk.size < sizeof fields ||
        !AudioFile::ReadAt(file.get(), chunk.dataOffset, fields, sizeof fields))
        return false;
    // The loop count is word 7. It is checked because a chunk without loops may still be 60 bytes
    // long, with other data where the loop would be.
    if (AudioFile::ReadLittle32(fields + 7 * 4) == 0)
        return false;
    // The first loop begins at word 9, so its start is word 11 (byte 44) and its end word 12 (byte
    // 48). Both outputs are written only on success.
    start = int32_t(AudioFile::ReadLittle32(fields + 11 * 4));
    end = int32_t(AudioFile::ReadLittle32(fields + 12 * 4));
    return true;
}

// Also 0 before the first load, so this value alone does not tell that a file has been read.
int32_t CInstSFZ::R2L_GetInt(int32_t, int)
{
    return m_instrument.status;
}

// The pointer leads into m_instrument, so the contents behind it change when the next instrument
// is put in place.
CInst::FloatArray* CInstSFZ::R2L_BusGetFloatArray(const std::string& name, int32_t, int)
{
    int value = FindBusName(kFloatBusNames, name);
    return value != 0 ? &m_instrument.floatLists[size_t(value)] : nullptr;
}

CInst::IntArray* CInstSFZ::R2L_BusGetIntArray(const std::string& name, int32_t, int)
{
    int value = FindBusName(kIntBusNames, name);
    return value != 0 ? &m_instrument.intLists[size_t(value)] : nullptr;
}

CInst::StringArray* CInstSFZ::R2L_BusGetStringArray(const std::string& name, int32_t, int)
{
    return name == "sample" ? &m_instrument.samples : nullptr;
}
