/*
 * Turns assembly texts into the code that stream components run. MakeStreamCode builds a record
 * holding the class text and the text to assemble, RegisterStreamCode announces that text to the
 * library, and the component's constructor later asks for code by the same key. Families pick a
 * record by type id, and the TableLanes functions write the table-reading part of such texts for
 * 32-bit and 64-bit code.
 */
#include "streams/primitives/InstStreamPrimitive.h"

#include "asm/CodeLibrary.h"
#include "asm/CompiledCode.h"
#include "platform/Format.h"
#include "platform/Log.h"
#include "platform/StringTable.h"

#include <algorithm>

StreamPrimitiveCode MakeStreamCode(std::string key, std::string classText, unsigned nameTextId,
                                   unsigned helpTextId)
{
    StreamPrimitiveCode code{std::move(key), std::move(classText), {}, nameTextId, helpTextId};
    // Copied from the record, because the classText parameter has already been moved from.
    code.text = code.classText;
    return code;
}

StreamPrimitiveCode MakeStreamCode(std::string key, std::string classText,
                                   const std::string& code64, unsigned nameTextId,
                                   unsigned helpTextId)
{
    StreamPrimitiveCode code{std::move(key), std::move(classText), {}, nameTextId, helpTextId};
    code.text = "x86_32;" + code.classText + "x86_64;" + code64 + "x86;";
    return code;
}

const StreamPrimitiveCode& RegisterStreamCode(const StreamPrimitiveCode& code)
{
    RegisterNamedCodeSource(code.key, code.text);
    return code;
}

int16_t StreamOperationFamily::ToBaseTypeId(int16_t typeId) const
{
    for (const LegacyTypeId& ids : legacyIds)
        if (ids.legacyId == typeId)
            return ids.baseId;
    return typeId;
}

const StreamPrimitiveCode& StreamOperationFamily::GetCodeOfType(int16_t typeId) const
{
    // An old id is mapped first, so only current ids need an entry in operations. The list must
    // not be empty, since the fallback takes its front.
    const int16_t baseId = ToBaseTypeId(typeId);
    for (const StreamOperation& operation : operations)
        if (operation.typeId == baseId)
            return operation.code;
    return operations.front().code;
}

// The record is held by reference and must outlive the component, which reads its text ids from it
// later.
CInstStreamPrimitive::CInstStreamPrimitive(int16_t typeCode, CInstCustom* parent,
                                           platform::PointF position,
                                           const StreamPrimitiveCode& code)
    : CInstStreamBase(typeCode, parent, position), m_primitiveCode(code)
{
    // A hit ends here and the text is not looked at, so components that share a key must share its
    // text too.
    if (UseNamedCode(code.key))
        return;
    UseOrCompileCode(code.key, code.text);
    // The assembler has logged where the text stopped matching; say whose text it was.
    if (m_code && m_code->m_hasError)
        platform::Log(platform::Format("Stream code \"%s\" does not assemble", code.key.c_str()));
}

std::string CInstStreamPrimitive::GetName()
{
    return platform::LoadResourceString(m_primitiveCode.nameTextId);
}

std::string CInstStreamPrimitive::GetHelpText()
{
    return platform::LoadResourceString(m_primitiveCode.helpTextId);
}

std::string TableLanes32(std::initializer_list<StreamTableLoad> loads)
{
    std::string text;
    for (int lane = 0; lane < 4; ++lane)
    {
        text += platform::Format("mov eax,tmp[%d];", lane);
        for (const StreamTableLoad& load : loads)
            text += platform::Format("%s [%s+eax%s];", load.instruction, load.table, load.scale);
    }
    return text;
}

std::string TableLanes64(std::initializer_list<StreamTableLoad> loads)
{
    // One register per table: rcx for the first, rdx for a second.
    static const char* const kRegisters[] = {"rcx", "rdx"};
    // There are only two registers to hold tables, so loads after the second produce no code.
    const size_t count = std::min<size_t>(loads.size(), 2);
    std::string text;
    for (size_t index = 0; index < count; ++index)
        text += platform::Format("push %s;", kRegisters[index]);
    size_t index = 0;
    for (const StreamTableLoad& load : loads)
        if (index < count)
            text += platform::Format("mov %s,%s;", kRegisters[index++], load.table);
    for (int lane = 0; lane < 4; ++lane)
    {
        // Writing eax clears the upper half of rax, so the 32-bit index can address memory as rax.
        text += platform::Format("mov eax,tmp[%d];", lane);
        index = 0;
        for (const StreamTableLoad& load : loads)
            if (index < count)
                text += platform::Format("%s [%s+rax%s];", load.instruction, kRegisters[index++],
                                         load.scale);
    }
    // Popped in reverse, rdx before rcx, because the stack returns the last push first.
    for (index = count; index-- > 0;)
        text += platform::Format("pop %s;", kRegisters[index]);
    return text;
}
