#pragma once
// A grammar of rule slots and a text to parse, read from bytes as the grammar harness and the
// regression tests take them. Byte 0 gives the slot count (1 + byte % 8). Each slot then has
// an operation byte (value % 13 picks the builder, in the order of kRuleOperations), operands
// a and b and a next byte (top bit set: no next rule; else slot next % count); a literal
// follows with a length byte and that many bytes of text. Slot operands are slot a % count
// and slot b % count; a range takes a and b as its characters, a class a's low bit (1: letters
// alone). The rest of the bytes is the text that slot 0 parses; bytes missing before it read
// as 0.

#include "primitives/system/RuleSlot.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rulebytes
{

enum RuleOperation : uint8_t
{
    kLiteral,
    kRange,
    kNumber,
    kCharClass,
    kInteger,
    kAction,
    kOptional,
    kAlternative,
    kOneOrMore,
    kSequence,
    kRepetition,
    kShare,
    kClear,
    kRuleOperations,
};

struct RuleGrammar
{
    std::vector<CRuleSlot> slots;
    std::string text;

    // Clears every slot, so that rules linked in a circle free each other.
    ~RuleGrammar()
    {
        for (CRuleSlot& slot : slots)
            slot.Clear();
    }
};

inline void ReadRuleGrammar(const uint8_t* data, size_t size, RuleGrammar& grammar)
{
    size_t at = 0;
    const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    const size_t count = 1 + next() % 8;
    grammar.slots.resize(count);
    const auto slot = [&](uint8_t operand) -> const CRuleSlot&
    { return grammar.slots[operand % count]; };
    const auto report = [](const std::string&) {};
    for (CRuleSlot& target : grammar.slots)
    {
        const uint8_t operation = next() % kRuleOperations;
        const uint8_t a = next(), b = next(), link = next();
        const CRuleSlot* following = (link & 0x80) != 0 ? nullptr : &slot(link);
        switch (operation)
        {
        case kLiteral:
        {
            std::string text;
            for (uint8_t length = next(); length > 0 && at < size; --length)
                text.push_back(char(next()));
            target.SetLiteral(text, following);
            break;
        }
        case kRange:
            target.SetRange(char(a), char(b), following);
            break;
        case kNumber:
            target.SetNumber(report, following);
            break;
        case kCharClass:
            target.SetCharClass((a & 1) != 0 ? CRuleSlot::CharClass::kAlpha
                                             : CRuleSlot::CharClass::kAlnum,
                                following);
            break;
        case kInteger:
            target.SetInteger(report, following);
            break;
        case kAction:
            target.SetAction(slot(a), report, following);
            break;
        case kOptional:
            target.SetOptional(slot(a));
            break;
        case kAlternative:
            target.SetAlternative(slot(a), slot(b));
            break;
        case kOneOrMore:
            target.SetOneOrMore(slot(a));
            break;
        case kSequence:
            target.SetSequence(slot(a), slot(b));
            break;
        case kRepetition:
            target.SetRepetition(slot(a));
            break;
        case kShare:
            target.ShareParserOf(slot(a));
            break;
        default:
            target.Clear();
            break;
        }
    }
    grammar.text.assign(reinterpret_cast<const char*>(data) + at, size - at);
}

} // namespace rulebytes
