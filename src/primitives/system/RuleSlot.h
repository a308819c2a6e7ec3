#pragma once
// The rule object of a grammar rule component: a slot that holds the component's current
// parser. Parsers of other components refer to the slot, not to the parser inside it, so they
// run whatever the slot holds when the parse runs; copies of a CRuleSlot are handles to the
// same slot, and a slot lives as long as a handle or a parser refers to it. The parsers work
// on 8-bit text and skip white space (isspace of the unsigned byte) before each primitive.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CRuleSlot
{
public:
    // A new, empty slot; an empty slot never matches.
    CRuleSlot();
    ~CRuleSlot();
    CRuleSlot(const CRuleSlot&);
    CRuleSlot& operator=(const CRuleSlot&);

    bool HoldsParser() const;

    // Each builder replaces the slot's parser; next, when not null, follows it (by reference).
    // The literal's characters up to its first NUL, byte for byte, case-sensitive.
    void SetLiteral(const std::string& text, const CRuleSlot* next);
    // One character from lowest to highest, compared as signed bytes.
    void SetRange(char lowest, char highest, const CRuleSlot* next);
    // A real number: optional sign, digits with an optional point and fraction, optional
    // exponent. onMatch gets its text (after the skipped white space) as soon as it matches,
    // whatever happens to the rest of the parse.
    void SetNumber(std::function<void(const std::string&)> onMatch, const CRuleSlot* next);
    // One character of a class, in the C locale: letters and digits, or letters alone.
    enum class CharClass
    {
        kAlnum,
        kAlpha,
    };
    void SetCharClass(CharClass charClass, const CRuleSlot* next);
    // A decimal integer with an optional sign that fits 32 bits; onMatch as for SetNumber.
    void SetInteger(std::function<void(const std::string&)> onMatch, const CRuleSlot* next);
    // The subject; onMatch gets the text it matched (after the skipped white space) as soon as
    // it matches, whatever happens to the rest of the parse.
    void SetAction(const CRuleSlot& subject, std::function<void(const std::string&)> onMatch,
                   const CRuleSlot* next);
    // The subject, or nothing with the position put back.
    void SetOptional(const CRuleSlot& subject);
    // first; when it fails, second from the same place.
    void SetAlternative(const CRuleSlot& first, const CRuleSlot& second);
    // One match of the subject, then as many as SetRepetition gives.
    void SetOneOrMore(const CRuleSlot& subject);
    void SetSequence(const CRuleSlot& first, const CRuleSlot& second);
    // As many matches of the subject as it gives; ends at the first attempt that fails or
    // consumes nothing, with the position put back to where that attempt began.
    void SetRepetition(const CRuleSlot& subject);
    // The slot takes the parser the other slot holds now.
    void ShareParserOf(const CRuleSlot& other);
    // Drops the parser and the slots it refers to: rules linked in a circle keep each other
    // alive until one of them is cleared.
    void Clear();

    // Skips leading white space, then runs the slot's parser over text (up to its first NUL);
    // true when it matched and stopped exactly at the end. A parse that enters more slots than
    // its budget of steps, or (a last resort) runs longer than the time limit, ends without a
    // match and is logged; a parse started by an action of another spends that one's budget
    // (the outer parse's budget bounds all the work its actions start). Besides the slots
    // entered, the budget pays for the text the parse reads again: white space skipped, long
    // literals, matches handed to actions.
    bool ParseWhole(const std::string& text) const;

    // A parse's budget: so many slots entered for each character of the text (and one more)
    // and each slot its parser can reach, and never fewer than the least. Work, not time, ends a
    // parse, so that a text gets the same answer however busy the machine is.
    static constexpr uint64_t kParseStepsPerCharacterAndRule = 256;
    static constexpr uint64_t kLeastParseSteps = uint64_t(1) << 16;
    // The last resort for a budget of steps that a large grammar over a long text makes too
    // long to wait for: far longer than any parse within its budget takes on a busy machine.
    static constexpr int64_t kDefaultParseTimeLimitMilliseconds = 10000;
    // Sets the time a parse may take for every slot; answers the previous limit.
    static int64_t SetParseTimeLimit(int64_t milliseconds);

    // The stored parser; defined where the parsers are, which refer to it.
    struct Slot;

private:
    std::shared_ptr<Slot> m_slot;
};
