#pragma once
// The library of shared machine code. Stream components of one class share one assembled
// text, stored under the class name (the library of named code); audio outputs, voices and
// inputs that combine stream links take small fixed texts by number (the numbered library:
// buffer prologue and epilogue, the voice counter, the value watch and the stream-value
// conversions). Every distinct text is assembled once per process, for the processor this
// code runs on (target 2), and kept until the process ends; callers patch their own clones.
//
// The library is safe to use from several threads: a text is assembled once even when two
// threads ask for it at the same time.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CCompiledCode;

// Library of named code.

// The object stored under name; null when there is none. With copy false it stays owned by
// the library and must not be patched; with copy true it is a new clone owned by the caller.
CCompiledCode* GetNamedCode(const std::string& name, bool copy);
// Assembles source and stores the result under name; returns the stored object (owned by
// the library). A text that does not assemble is stored as the assembler's empty, flagged
// object. When name is stored already, the stored object is returned and source is ignored.
CCompiledCode* CompileNamedCode(const std::string& name, const std::string& source);
// A clone of the object stored under name, assembling and storing source first when the
// name is not stored yet. Never null.
std::unique_ptr<CCompiledCode> CloneNamedCode(const std::string& name, const std::string& source);
// Copies one stage slot of the code stored under name into destination (which must have
// room); a name not stored yet is compiled with the name as its own text. Returns the bytes
// copied: 0 for a slot outside 0..3.
std::uint32_t CopyNamedCodeStage(const std::string& name, std::uint8_t* destination, int stage);

// Numbered library.

// Entry numbers.
inline constexpr int kLibraryPrologue = 0;
inline constexpr int kLibraryEpilogue = 1;
inline constexpr int kLibraryVoiceCounter = 2;
inline constexpr int kLibraryValueWatch = 3;
inline constexpr int kLibraryLoadBase = 10;
inline constexpr int kLibraryMergeBase = 20;
inline constexpr int kLibraryStoreBase = 30;
// The snippet that ends voice code after entry 2: restores the sample position.
inline constexpr const char* kVoiceCounterRestoreCode = "pop ecx;";

// The assembly text of entry number; empty when the number has no entry.
std::string GetLibraryCodeText(int number);
// The code of entry number, stored under its own text; null when the number has no entry.
// With copy true the result is a clone owned by the caller.
CCompiledCode* GetLibraryCode(int number, bool copy);
// A clone of entry number owned by the caller; null when the number has no entry.
std::unique_ptr<CCompiledCode> CloneLibraryCode(int number);
// Copies one stage slot of entry number into destination; 0 when the number has no entry.
std::uint32_t CopyLibraryCodeStage(int number, std::uint8_t* destination, int stage);

// Stream-value conversions.

// Kind of the stream value of a connector data type: 0 float, 1 double, 2 boolean.
enum StreamValueKind : int
{
    kStreamFloat = 0,
    kStreamDouble = 1,
    kStreamBoolean = 2,
};
int GetStreamValueKind(int type);

// The code that loads the value at valueOffset of the data block, converted from the kind
// of sourceType to the kind of targetType, into the working registers (xmm0, and xmm1 for
// the upper lanes of a double); the merge code adds it into them (or-s it for a boolean
// target); the store code writes the working registers to valueOffset. scratchOffset is the
// data-block offset of 32 bytes of scratch memory for a conversion between kinds, negative
// when the caller has none. Offsets are multiples of 16. The objects belong to the caller.
// A conversion between kinds without scratch memory throws the text "Unexpected stream
// type difference" (const char*); a kind pair without an entry throws a std::string.
std::unique_ptr<CCompiledCode> GetConversionLoadCode(int sourceType, int targetType,
                                                     std::int32_t valueOffset,
                                                     std::int32_t scratchOffset);
std::unique_ptr<CCompiledCode> GetConversionMergeCode(int sourceType, int targetType,
                                                      std::int32_t valueOffset,
                                                      std::int32_t scratchOffset);
std::unique_ptr<CCompiledCode> GetConversionStoreCode(int type, std::int32_t valueOffset);

// For tests: where the three conversion functions take the clone of a numbered entry (null
// restores CloneLibraryCode). A source that answers null for a number stands for an entry
// the library lacks. Returns the source before.
using ConversionEntrySource = std::unique_ptr<CCompiledCode> (*)(int number);
ConversionEntrySource SetConversionEntrySourceForTest(ConversionEntrySource source);

// Texts that the library will be asked for.
//
// Every text that a stream component stores in the library is registered here as well,
// once, at static initialisation of the component's source file:
//     const bool kRegistered = RegisterNamedCodeSource("CInstStreamFoo", kFooCode);
// A test assembles every registered text for target 2, so a text that does not assemble
// for the processor it runs on fails the build's tests, not a user's schematic.

struct NamedCodeSource
{
    std::string name;
    std::string source;
};

// Registers source under name; a later registration of a name replaces its text. Returns
// true, so that it can initialise a constant.
bool RegisterNamedCodeSource(const std::string& name, const std::string& source);
// Every registered text in name order, then the texts of every numbered entry in number
// order, then the fixed snippets that callers take by text ("pop ecx;").
std::vector<NamedCodeSource> GetNamedCodeSources();
