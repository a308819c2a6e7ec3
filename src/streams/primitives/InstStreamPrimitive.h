#pragma once
// The frame of the stream primitives: components whose per-sample work is one fixed text of
// stream assembly, assembled once per process under a key of the library of named code and
// copied into every instance. A class that serves several operations keeps one text per
// operation, each under its own key.
//
// The text of a class is kept as the class builds it for 32-bit code. Where it names a table or
// a symbol inside brackets, 64-bit code cannot reach the address through a 32-bit field: such a
// class assembles its text as an "x86_32;" section beside an "x86_64;" section of its own that
// loads the address into a register first. Declarations count in every section, so the 64-bit
// section holds instructions only.

#include "dsp/InstStreamBase.h"

#include <span>
#include <string>

// The code of one stream primitive class, or of one operation of a class that serves several.
struct StreamPrimitiveCode
{
    std::string key;       // its key in the library of named code
    std::string classText; // the text as the class builds it
    std::string text;      // the text assembled: classText, or classText beside a 64-bit section
    unsigned nameTextId = 0;
    unsigned helpTextId = 0;
};

// A code whose class text serves every target.
StreamPrimitiveCode MakeStreamCode(std::string key, std::string classText, unsigned nameTextId,
                                   unsigned helpTextId);
// A code whose class text is 32-bit code only, beside instructions of our own for 64-bit code.
StreamPrimitiveCode MakeStreamCode(std::string key, std::string classText,
                                   const std::string& code64, unsigned nameTextId,
                                   unsigned helpTextId);
// Registers the code's text as one the library will be asked for; returns the code, so that it
// can initialise a constant of its source file.
const StreamPrimitiveCode& RegisterStreamCode(const StreamPrimitiveCode& code);

// One operation of a class that serves several: the type id that selects it and its code.
struct StreamOperation
{
    int16_t typeId;
    StreamPrimitiveCode code;
};
// An older type id that stands for the operation of a current one, under which it is saved.
struct LegacyTypeId
{
    int16_t legacyId;
    int16_t baseId;
};
// The operations of a class that serves several, and its older type ids.
struct StreamOperationFamily
{
    std::span<const StreamOperation> operations;
    std::span<const LegacyTypeId> legacyIds;

    // The current id of a type id (an older id maps to its current one).
    int16_t ToBaseTypeId(int16_t typeId) const;
    // The code of the operation that the type id selects; the first one for an id that selects
    // none.
    const StreamPrimitiveCode& GetCodeOfType(int16_t typeId) const;
};

class CInstStreamPrimitive : public CInstStreamBase
{
public:
    // Takes a copy of the code stored under the key, assembling and storing the text first when
    // no instance of this process did. A text that does not assemble leaves the empty, flagged
    // code of the assembler (stored like any other) and logs its key. Without an engine the
    // component has no code.
    CInstStreamPrimitive(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                         const StreamPrimitiveCode& code);

    const StreamPrimitiveCode& GetPrimitiveCode() const { return m_primitiveCode; }
    const std::string& GetClassText() const { return m_primitiveCode.classText; }

    std::string GetName() override;
    std::string GetHelpText() override;

private:
    const StreamPrimitiveCode& m_primitiveCode;
};

// A class of one code: CodeOf(Arguments...) gives it.
template <int16_t TypeId, auto CodeOf, auto... Arguments>
class CInstStreamFixedCode : public CInstStreamPrimitive
{
public:
    static constexpr int16_t kTypeId = TypeId;
    static const StreamPrimitiveCode& GetCodeOfClass() { return CodeOf(Arguments...); }
    CInstStreamFixedCode(int16_t typeCode, CInstCustom* parent, platform::PointF position)
        : CInstStreamPrimitive(typeCode, parent, position, GetCodeOfClass())
    {
    }
};

// A class whose type id chooses its operation: FamilyOf(Arguments...) gives the operations. It
// is made, and saved, under the current id of an older one.
template <auto FamilyOf, auto... Arguments> class CInstStreamOperation : public CInstStreamPrimitive
{
public:
    static const StreamOperationFamily& GetFamily() { return FamilyOf(Arguments...); }
    static const StreamPrimitiveCode& GetCodeOfType(int16_t typeId)
    {
        return GetFamily().GetCodeOfType(typeId);
    }
    CInstStreamOperation(int16_t typeCode, CInstCustom* parent, platform::PointF position)
        : CInstStreamPrimitive(GetFamily().ToBaseTypeId(typeCode), parent, position,
                               GetCodeOfType(typeCode))
    {
    }
};

// Four lanes of a table read: "mov eax,tmp[k];" then each load of loads, for lanes 0 to 3. A
// load names its table with the text "TABLE", which the 32-bit form replaces by the table and
// the 64-bit form by the register that holds the table's address.
struct StreamTableLoad
{
    const char* instruction; // "fld", "dfld"
    const char* table;       // "sine", "dcosine", ...
    const char* scale;       // "*4" for entries addressed by index, "" for byte offsets
};
// The 32-bit lanes: "mov eax,tmp[0];fld [sine+eax*4];...".
std::string TableLanes32(std::initializer_list<StreamTableLoad> loads);
// The 64-bit lanes: the table addresses go into rcx (and rdx for a second table), saved around.
std::string TableLanes64(std::initializer_list<StreamTableLoad> loads);
