// The assembler's instance of the grammar: the one translation unit that compiles it.

#include "asm/AsmBase.h"
#include "asm/AsmCompiler.h"
#include "asm/BuiltinNames.h"

namespace
{

CAsmBase<CAsmCompiler>& Grammar(CAsmCompiler& assembler)
{
    static CAsmBase<CAsmCompiler> grammar(assembler, BuiltinNameList(), WaveTableNameList());
    return grammar;
}

} // namespace

const char* CAsmCompiler::MatchText(const char* first, const char* last)
{
    return Grammar(Instance()).Match(first, last);
}

void CAsmCompiler::ResetParseState()
{
    Grammar(Instance()).ResetParseState();
}

int CAsmCompiler::CurrentPlatform()
{
    return Grammar(Instance()).GetPlatform();
}
