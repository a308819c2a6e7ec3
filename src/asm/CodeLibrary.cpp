/*
 * Assembles pieces of code on first request and keeps them for the rest of the process, keyed by
 * name. Numbered library entries use their own text as the name, so they go through the same store
 * as named code. The conversion functions pick an entry number from the stream kinds, take a
 * private clone and bind its variables to data-block offsets. A separate registry only collects
 * source texts, which GetNamedCodeSources lists together with the library's; registering a source
 * assembles nothing.
 */
#include "asm/CodeLibrary.h"

#include "asm/AsmCompiler.h"
#include "asm/CompiledCode.h"
#include "platform/Format.h"
#include "registry/ConnectorTypes.h"

#include <map>
#include <mutex>
#include <string_view>

namespace
{

// Data-block fields of the value watch (entry 3), relative to the frame register.
constexpr int kWatchOffset = 4336;
// The value 1 selects the double path of the watch; any other value runs the float path.
constexpr int kWatchIsDouble = 4340;
// Index of the last history entry written. While it is negative, the watch skips the comparison
// with the old extremes, so the current value becomes both minimum and maximum. Starting from -1,
// the first value lands in entry 0.
constexpr int kWatchPosition = 4344;
constexpr int kWatchMinimum = 4352;
// Four doubles need two registers: the first two lanes use the plain field, the last two this one,
// 16 bytes on. The float path leaves the High fields alone.
constexpr int kWatchMinimumHigh = 4368;
constexpr int kWatchMaximum = 4384;
constexpr int kWatchMaximumHigh = 4400;
// An entry is 16 bytes for floats (index shifted by 4) and 32 for doubles (shifted by 5), so 256
// entries take 4096 or 8192 bytes from here.
constexpr int kWatchHistory = 4416;
constexpr int kWatchHistoryHigh = 4432;
// Wraps the position in a ring of 256 entries: 255 + 1 = 256, and 256 & 255 = 0. This works only
// for a power of two less one.
constexpr int kWatchHistoryMask = 255;
// The voice counter's reference position in the data block (entry 2).
constexpr int kVoiceStartOffset = 4144;

// One piece of a numbered text: a plain text, or a format with its number (kNoNumber: none).
struct TextPiece
{
    // Treated as a format only when number is not kNoNumber.
    const char* text;
    int number;
};
constexpr int kNoNumber = -1;

// Turns the counter in ecx into a count from the voice's start: 100 with a start of 40 becomes 60.
// The push saves the old rcx and leaves the stack 8 bytes deeper, so a matching pop has to follow
// before the routine returns.
constexpr TextPiece kVoiceCounterPieces[] = {
    {"push rcx;", kNoNumber},
    {"mov eax,[rbp+%d];", kVoiceStartOffset},
    {"sub ecx,eax;", kNoNumber},
};

// The label "doubleprecission" is spelled so in every stored text; keep it.
constexpr TextPiece kValueWatchPieces[] = {
    {"cmp [rbp+%d],1;", kWatchIsDouble},
    {"je doubleprecission;", kNoNumber},
    {"mov eax,[rbp+%d];", kWatchOffset},
    {"movaps xmm0,[rbp+rax];movaps xmm2,xmm0;movaps xmm4,xmm0;", kNoNumber},
    {"mov eax,[rbp+%d];", kWatchPosition},
    {"cmp eax,0;jl bypassfirst1;", kNoNumber},
    {"minps xmm2,[rbp+%d];", kWatchMinimum},
    {"maxps xmm4,[rbp+%d];", kWatchMaximum},
    {"bypassfirst1:", kNoNumber},
    {"movaps [rbp+%d],xmm2;", kWatchMinimum},
    {"movaps [rbp+%d],xmm4;", kWatchMaximum},
    {"inc eax;", kNoNumber},
    {"and eax,%d;", kWatchHistoryMask},
    {"mov [rbp+%d],eax;", kWatchPosition},
    {"shl eax,4;", kNoNumber},
    {"movaps [rbp+rax+%d],xmm0;", kWatchHistory},
    {"jmp done;doubleprecission:", kNoNumber},
    {"mov eax,[rbp+%d];", kWatchOffset},
    {"movapd xmm0,[rbp+rax];movapd xmm1,[rbp+rax+16];movapd xmm2,xmm0;movapd xmm3,xmm1;"
     "movapd xmm4,xmm0;movapd xmm5,xmm1;",
     kNoNumber},
    {"mov eax,[rbp+%d];", kWatchPosition},
    {"cmp eax,0;jl bypassfirst2;", kNoNumber},
    {"minpd xmm2,[rbp+%d];", kWatchMinimum},
    {"minpd xmm3,[rbp+%d];", kWatchMinimumHigh},
    {"maxpd xmm4,[rbp+%d];", kWatchMaximum},
    {"maxpd xmm5,[rbp+%d];", kWatchMaximumHigh},
    {"bypassfirst2:", kNoNumber},
    {"movapd [rbp+%d],xmm2;", kWatchMinimum},
    {"movapd [rbp+%d],xmm3;", kWatchMinimumHigh},
    {"movapd [rbp+%d],xmm4;", kWatchMaximum},
    {"movapd [rbp+%d],xmm5;", kWatchMaximumHigh},
    {"inc eax;", kNoNumber},
    {"and eax,%d;", kWatchHistoryMask},
    {"mov [rbp+%d],eax;", kWatchPosition},
    {"shl eax,5;", kNoNumber},
    {"movapd [rbp+rax+%d],xmm0;", kWatchHistory},
    {"movapd [rbp+rax+%d],xmm1;", kWatchHistoryHigh},
    {"done:", kNoNumber},
};

struct FixedEntry
{
    int number;
    const char* text;
};

// The entries with fixed texts. `io` is the stream value, `tmp` 32 bytes of scratch; an
// index in brackets counts 32-bit units. Predicate 4 of the compares is unordered
// not-equal, so any value other than exactly zero becomes true (a true mask is a NaN).
// Boolean to double (17, 27) tests the lanes' bits for zero and widens 1.0 per true lane.
constexpr FixedEntry kFixedEntries[] = {
    {0, "push rbp;mov rbp,rdx;"},
    {1, "pop rbp;ret;"},
    // Load: 10 + 3 x source kind + target kind.
    {10, "movaps xmm0,io;"},
    {11, "fld io[0];dfstp tmp[0];fld io[1];dfstp tmp[2];fld io[2];dfstp tmp[4];fld io[3];"
         "dfstp tmp[6];movapd xmm0,tmp[0];movapd xmm1,tmp[4];"},
    {12, "xorps xmm0,xmm0; cmpps xmm0,io,4;"},
    {13, "dfld io[0];fstp tmp[0];dfld io[2];fstp tmp[1];dfld io[4];fstp tmp[2];dfld io[6];"
         "fstp tmp[3];movaps xmm0,tmp[0];"},
    {14, "movapd xmm0,io[0];movapd xmm1,io[4];"},
    {15, "xorpd xmm0,xmm0; xorpd xmm1,xmm1;cmppd xmm0,io[0],4; cmppd xmm1,io[4],4;"
         "shufps xmm0,xmm1,136;"},
    {16, "fld1;fst tmp[0];fst tmp[1];fst tmp[2];fstp tmp[3];xorps xmm0,xmm0;cmpps xmm0,io,4;"
         "andps xmm0,tmp;"},
    {17, "fld1;fst tmp[0];fst tmp[1];fst tmp[2];fstp tmp[3];pxor xmm1,xmm1;pcmpeqd xmm1,io;"
         "andnps xmm1,tmp;cvtps2pd xmm0,xmm1;movhlps xmm1,xmm1;cvtps2pd xmm1,xmm1;"},
    {18, "movaps xmm0,io;"},
    // Merge: 20 + 3 x source kind + target kind.
    {20, "addps xmm0,io;"},
    {21, "fld io[0];dfstp tmp[0];fld io[1];dfstp tmp[2];fld io[2];dfstp tmp[4];fld io[3];"
         "dfstp tmp[6];addpd xmm0,tmp[0];addpd xmm1,tmp[4];"},
    {22, "xorps xmm1,xmm1; cmpps xmm1,io,4;orps xmm0,xmm1;"},
    {23, "dfld io[0];fstp tmp[0];dfld io[2];fstp tmp[1];dfld io[4];fstp tmp[2];dfld io[6];"
         "fstp tmp[3];addps xmm0,tmp[0];"},
    {24, "addpd xmm0,io[0];addpd xmm1,io[4];"},
    {25, "xorpd xmm1,xmm1; xorpd xmm2,xmm2;cmppd xmm1,io[0],4; cmppd xmm2,io[4],4;"
         "shufps xmm1,xmm2,136;orps xmm0,xmm1;"},
    {26, "fld1;fst tmp[0];fst tmp[1];fst tmp[2];fstp tmp[3];xorps xmm1,xmm1;cmpps xmm1,io,4;"
         "andps xmm1,tmp;addps xmm0,xmm1;"},
    {27, "fld1;fst tmp[0];fst tmp[1];fst tmp[2];fstp tmp[3];pxor xmm3,xmm3;pcmpeqd xmm3,io;"
         "andnps xmm3,tmp;cvtps2pd xmm2,xmm3;movhlps xmm3,xmm3;cvtps2pd xmm3,xmm3;"
         "addpd xmm0,xmm2;addpd xmm1,xmm3;"},
    {28, "orps xmm0,io;"},
    // Store: 30 + kind.
    {30, "movaps io,xmm0;"},
    {31, "movapd io[0],xmm0;movapd io[4],xmm1;"},
    {32, "movaps io,xmm0;"},
};

// The highest number with an entry.
constexpr int kLastEntry = 32;

// The pieces are joined without separators, so each must bring its own ';' or ':'. The piece "mov
// eax,[rbp+%d];" with 4144 becomes "mov eax,[rbp+4144];". The result is also the entry's key in
// the store, so it has to come out the same each time.
template <std::size_t N> std::string JoinPieces(const TextPiece (&pieces)[N])
{
    std::string text;
    for (const TextPiece& piece : pieces)
        text += piece.number == kNoNumber ? std::string(piece.text)
                                          : platform::Format(piece.text, piece.number);
    return text;
}

// The stored code objects, by name in byte order. Entries stay until the process ends.
struct NamedCodeStore
{
    std::mutex mutex;
    // Entries are neither replaced nor removed, which is why pointers to the objects may be used
    // after the lock is gone.
    std::map<std::string, std::unique_ptr<CCompiledCode>> codes;
};

NamedCodeStore& Store()
{
    // Never destroyed: an audio thread may still run library code while the process exits.
    static NamedCodeStore& store = *new NamedCodeStore;
    return store;
}

// The object under name, assembled from source when absent. Called with the store's lock held,
// which the assembly gives up: a holder of the audio mutex that only looks a name up never waits
// for another thread's assembly. The first object put in place under a name stays.
CCompiledCode& FindOrCompile(NamedCodeStore& store, std::unique_lock<std::mutex>& lock,
                             const std::string& name, const std::string& source)
{
    auto found = store.codes.find(name);
    if (found != store.codes.end())
        return *found->second;
    lock.unlock();
    // Both strings must stay unchanged through this unlocked stretch. Another thread may assemble
    // the same name meanwhile, so the earlier search result no longer counts afterwards.
    std::unique_ptr<CCompiledCode> code(CAsmCompiler::AssembleCode(source.c_str(), kTargetX64));
    lock.lock();
    // If another thread was faster, try_emplace keeps its object and the one assembled here is
    // destroyed on return. Every caller thus gets the same object for a name.
    return *store.codes.try_emplace(name, std::move(code)).first->second;
}

struct SourceRegistry
{
    // Separate from the store's lock, so registering a source does not wait for users of the
    // store.
    std::mutex mutex;
    std::map<std::string, std::string> sources;
};

SourceRegistry& Sources()
{
    // Never destroyed, like the store it fills.
    static SourceRegistry& registry = *new SourceRegistry;
    return registry;
}

// Where the conversion functions take their entries; null for the library itself.
ConversionEntrySource g_conversionEntrySource = nullptr;

// A source that is set replaces the library completely: when it returns null there is no second
// try in the library, and the callers throw.
std::unique_ptr<CCompiledCode> CloneConversionEntry(int number)
{
    return g_conversionEntrySource ? g_conversionEntrySource(number) : CloneLibraryCode(number);
}

// Load sets the registers from io and ignores what they held. Merge combines io with them:
// addition for float and double targets, a bitwise or for boolean ones. Floats and masks are in
// xmm0, doubles in xmm0 and xmm1.
enum class ConversionStep
{
    kLoad,
    kMerge,
};

std::unique_ptr<CCompiledCode> GetConversionCode(ConversionStep step, int sourceType,
                                                 int targetType, std::int32_t valueOffset,
                                                 std::int32_t scratchOffset)
{
    const int sourceKind = GetStreamValueKind(sourceType);
    const int targetKind = GetStreamValueKind(targetType);
    const int base = step == ConversionStep::kLoad ? kLibraryLoadBase : kLibraryMergeBase;
    // With kinds float 0, double 1 and boolean 2, a double going to a boolean has load number 10 +
    // 3 x 1 + 2 = 15 and merge number 25.
    const int number = base + 3 * sourceKind + targetKind;
    std::unique_ptr<CCompiledCode> code = CloneConversionEntry(number);
    if (!code)
        throw platform::Format(step == ConversionStep::kLoad
                                   ? "Missing type conversion load code %d"
                                   : "Missing type conversion merge code %d",
                               number);
    // Binding changes the object, which is why it is done on a clone and not on the shared entry.
    code->BindVar("io", valueOffset);
    // The entries for equal kinds use io alone, so the caller may pass a negative scratch offset
    // for them.
    if (sourceKind == targetKind)
        return code;
    // A negative offset means that the caller has no scratch and expected equal kinds; 0 is
    // accepted. The check covers every pair of different kinds, even those to boolean, whose texts
    // do not use tmp. It throws a const char*, which a handler for std::string does not catch.
    if (scratchOffset < 0)
        throw "Unexpected stream type difference";
    code->BindVar("tmp", scratchOffset);
    return code;
}

} // namespace

// Looks up without assembling, so an absent name gives null. With copy the caller owns the clone;
// without it the pointer belongs to the store and must not be deleted.
CCompiledCode* GetNamedCode(const std::string& name, bool copy)
{
    NamedCodeStore& store = Store();
    std::lock_guard lock(store.mutex);
    auto found = store.codes.find(name);
    if (found == store.codes.end())
        return nullptr;
    return copy ? found->second->Clone() : found->second.get();
}

// The source matters only while the name is absent. A later call with the same name and another
// source gets the first object back.
CCompiledCode* CompileNamedCode(const std::string& name, const std::string& source)
{
    NamedCodeStore& store = Store();
    std::unique_lock lock(store.mutex);
    return &FindOrCompile(store, lock, name, source);
}

std::unique_ptr<CCompiledCode> CloneNamedCode(const std::string& name, const std::string& source)
{
    NamedCodeStore& store = Store();
    std::unique_lock lock(store.mutex);
    return std::unique_ptr<CCompiledCode>(FindOrCompile(store, lock, name, source).Clone());
}

// The name serves as the source too, so it must be assembly text unless an object is already
// stored under it. The copy is made while the lock is held.
std::uint32_t CopyNamedCodeStage(const std::string& name, std::uint8_t* destination, int stage)
{
    NamedCodeStore& store = Store();
    std::unique_lock lock(store.mutex);
    return FindOrCompile(store, lock, name, name).CopyStage(destination, stage);
}

// An empty result means that the number has no entry, as with 19 or 29; the callers test for that
// instead of checking ranges.
std::string GetLibraryCodeText(int number)
{
    if (number == kLibraryVoiceCounter)
        return JoinPieces(kVoiceCounterPieces);
    if (number == kLibraryValueWatch)
        return JoinPieces(kValueWatchPieces);
    for (const FixedEntry& entry : kFixedEntries)
    {
        if (entry.number == number)
            return entry.text;
    }
    return {};
}

// Entries with equal texts share one stored object: 10 and 18 are both "movaps xmm0,io;", and 30
// and 32 match as well. Binding a variable on the pointer got without copy would therefore change
// it for every user of that text.
CCompiledCode* GetLibraryCode(int number, bool copy)
{
    const std::string text = GetLibraryCodeText(number);
    if (text.empty())
        return nullptr;
    NamedCodeStore& store = Store();
    std::unique_lock lock(store.mutex);
    CCompiledCode& code = FindOrCompile(store, lock, text, text);
    return copy ? code.Clone() : &code;
}

// Takes over the clone; a number without an entry gives a null pointer.
std::unique_ptr<CCompiledCode> CloneLibraryCode(int number)
{
    return std::unique_ptr<CCompiledCode>(GetLibraryCode(number, true));
}

// The stage is copied after the store's lock has been released, which relies on entries staying in
// place. An unknown number copies nothing and gives 0.
std::uint32_t CopyLibraryCodeStage(int number, std::uint8_t* destination, int stage)
{
    const CCompiledCode* code = GetLibraryCode(number, false);
    return code ? code->CopyStage(destination, stage) : 0;
}

// Category 2 is tested first, and any type outside categories 2 and 3 counts as float, so an
// unexpected type is not reported.
int GetStreamValueKind(int type)
{
    if (IsConnectorTypeInCategory(type, 2))
        return kStreamDouble;
    if (IsConnectorTypeInCategory(type, 3))
        return kStreamBoolean;
    return kStreamFloat;
}

// Starts the value in the registers, so it has to run before any merge into the same value.
std::unique_ptr<CCompiledCode> GetConversionLoadCode(int sourceType, int targetType,
                                                     std::int32_t valueOffset,
                                                     std::int32_t scratchOffset)
{
    return GetConversionCode(ConversionStep::kLoad, sourceType, targetType, valueOffset,
                             scratchOffset);
}

// Needs the registers as a load or merge with the same target kind left them. It may use further
// registers for its work: boolean to double overwrites xmm2 and xmm3, and float to boolean
// overwrites xmm1.
std::unique_ptr<CCompiledCode> GetConversionMergeCode(int sourceType, int targetType,
                                                      std::int32_t valueOffset,
                                                      std::int32_t scratchOffset)
{
    return GetConversionCode(ConversionStep::kMerge, sourceType, targetType, valueOffset,
                             scratchOffset);
}

std::unique_ptr<CCompiledCode> GetConversionStoreCode(int type, std::int32_t valueOffset)
{
    // The value is stored in its own kind, so no scratch is needed. A double takes 30 + 1 = 31,
    // which writes xmm0 at the offset and xmm1 16 bytes after it, since io[4] counts 32-bit units.
    const int number = kLibraryStoreBase + GetStreamValueKind(type);
    std::unique_ptr<CCompiledCode> code = CloneConversionEntry(number);
    if (!code)
        throw platform::Format("Missing type conversion store code %d", number);
    code->BindVar("io", valueOffset);
    return code;
}

// A second registration under a name replaces the first text, but an object already assembled
// stays as it is. The constant result lets a static variable's initializer make the call, and the
// registry is built on first use, so this works before main.
bool RegisterNamedCodeSource(const std::string& name, const std::string& source)
{
    SourceRegistry& registry = Sources();
    std::lock_guard lock(registry.mutex);
    registry.sources[name] = source;
    return true;
}

std::vector<NamedCodeSource> GetNamedCodeSources()
{
    std::vector<NamedCodeSource> result;
    {
        // The block ends the lock before the library texts are built.
        SourceRegistry& registry = Sources();
        std::lock_guard lock(registry.mutex);
        for (const auto& [name, source] : registry.sources)
            result.push_back({name, source});
    }
    // Walks the numbers, gaps included, so an entry above kLastEntry would be left out. Equal
    // texts such as 10 and 18 appear twice in the list.
    for (int number = 0; number <= kLastEntry; ++number)
    {
        std::string text = GetLibraryCodeText(number);
        if (!text.empty())
            result.push_back({text, text});
    }
    // This text has no entry number, so the loop above does not reach it.
    result.push_back({kVoiceCounterRestoreCode, kVoiceCounterRestoreCode});
    return result;
}

// Returns the earlier source so that the caller can put it back; null selects the library again.
// The pointer is a plain variable, so change it only while no other thread asks for conversions.
ConversionEntrySource SetConversionEntrySourceForTest(ConversionEntrySource source)
{
    ConversionEntrySource previous = g_conversionEntrySource;
    g_conversionEntrySource = source;
    return previous;
}
