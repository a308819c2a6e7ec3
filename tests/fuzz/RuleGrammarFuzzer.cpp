// A grammar of rule slots and a text, read from the input as tests/support/RuleGrammarBytes.h
// says, and the text parsed with slot 0 as the parser component parses. Parses run with a
// short time limit besides their budget of steps, so that grammars that backtrack without end
// cost little.

#include "support/RuleGrammarBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool budgetSet = (CRuleSlot::SetParseTimeLimit(20), true);
    (void)budgetSet;
    rulebytes::RuleGrammar grammar;
    rulebytes::ReadRuleGrammar(data, size, grammar);
    grammar.slots[0].ParseWhole(grammar.text);
    return 0;
}
