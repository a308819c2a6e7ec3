#pragma once
// g++ 12 reports a use after free inside Spirit's grammar definition cache that cannot
// happen; include this header before any other so that the standard headers it inlines from
// fall under the same setting.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuse-after-free"
// Spirit's failed matches return an empty result that g++ 12 with optimisation reports as maybe
// used uninitialised; it is never read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The grammar of the assembly language, templated on its semantic actions so that the
// assembler and the code highlighter share one language. Boost Spirit classic: include this
// header from source files only.
//
// The grammar builds no tree. While it matches, it calls the members of Actions:
//   range actions, given the matched text [first, last):
//     OnFirstRegister, OnSecondRegister, OnImmediate, OnImmediateSymbol, OnMemVariable,
//     OnBaseRegister, OnIndexRegister, OnScale, OnDisplacement, OnByteMark, OnMemSymbol,
//     OnLabelTarget, OnLabelName, OnLabelDefinition, OnStage, OnDeclKeyword, OnDeclName,
//     OnArraySize, OnSingleValue, OnLaneValue0..3, OnRandomLow, OnRandomHigh,
//     OnRandomRange, and one per kind of declared item: OnConnectorInput,
//     OnConnectorArrayInput, OnMemRefInput, OnMemArrayRefInput, OnConnectorOutput,
//     OnFloatScalar, OnFloatArray, OnDoubleScalar, OnDoubleArray, OnIntScalar, OnIntArray,
//     OnBoolScalar, OnBoolArray;
//   OnInstruction(instruction, form, first, last) once an operand form has matched, given
//     the whole instruction;
//   character actions: OnFpuIndex(char), OnStageDigit(char);
//   plain actions: OnResetOperands() at every operand form, OnResetAddress() at every '[';
//   conditions: Is64BitOperands(platform mask) and SectionApplies(platform mask);
//   an optional hook for highlighters, OnAsmMark(AsmMark, first, last), called only when
//   Actions has it (see AsmMark.h).
// Statements of a platform section that does not apply are matched with every action
// suppressed, and then marked as a whole (AsmMark::kInactiveStatement).

#include "asm/AsmInstructionTable.h"
#include "asm/AsmMark.h"
#include "asm/AsmMem.h"

#include <boost/spirit/include/classic_confix.hpp>
#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_lists.hpp>

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

template <typename Actions> class CAsmBase
{
public:
    using RangeAction = void (Actions::*)(const char*, const char*);
    using CharAction = void (Actions::*)(char);
    using PlainAction = void (Actions::*)();

    CAsmBase(Actions& actions, std::vector<std::string> builtinNames,
             std::vector<std::string> waveTableNames)
        : m_actions(actions), m_builtinNames(std::move(builtinNames)),
          m_waveTableNames(std::move(waveTableNames)), m_comments(*this), m_grammar(*this)
    {
        ResetParseState();
    }
    CAsmBase(const CAsmBase&) = delete;
    CAsmBase& operator=(const CAsmBase&) = delete;

    // Before and after every text: empty name tables but the wave-table symbols, platform
    // mask 3, compatibility mode 0.
    void ResetParseState()
    {
        m_variableNames.clear();
        m_symbolNames.clear();
        for (const std::string& name : m_waveTableNames)
            m_symbolNames.emplace(name, true);
        CompatibilityMode = 0;
        m_platform = CAsmMem::kX86_Both;
        m_suppressed = false;
    }

    // Matches [first, last) and returns where matching stopped: last when the whole text
    // matched, else the beginning of the item that failed.
    const char* Match(const char* first, const char* last)
    {
        using namespace boost::spirit::classic;
        using policy_t = skip_parser_iteration_policy<AsmCommentGrammer>;
        using scanner_t = scanner<const char*, scanner_policies<policy_t>>;
        policy_t policy(m_comments);
        scanner_policies<policy_t> policies(policy);
        const char* position = first;
        scanner_t scan(position, last, policies);
        m_grammar.parse(scan);
        scan.at_end(); // skips what follows the last item
        return position;
    }

    CAsmMem::Architecture GetPlatform() const { return m_platform; }
    bool IsVariableName(std::string_view name) const { return m_variableNames.count(name) != 0; }
    bool IsSymbolName(std::string_view name) const { return m_symbolNames.count(name) != 0; }

    // 1 after the compatibility marker at the head of the text: no built-in variable names,
    // and the wave-table names may be declared.
    int CompatibilityMode = 0;

private:
    // Hashing that lets the tables be searched with views of the text.
    struct NameHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const
        {
            return std::hash<std::string_view>()(name);
        }
    };
    using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;
    using SymbolMap = std::unordered_map<std::string, bool, NameHash, std::equal_to<>>;

    static bool IsIdentifierStart(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    static bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

    static bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> words)
    {
        for (std::string_view candidate : words)
            if (candidate == word)
                return true;
        return false;
    }
    static bool IsRegister32(std::string_view w)
    {
        return IsOneOf(w, {"eax", "ebx", "ecx", "edx", "ebp", "edi", "esi", "esp"});
    }
    static bool IsRegister64(std::string_view w)
    {
        return IsOneOf(w, {"rax", "rbx", "rcx", "rdx", "rbp", "rdi", "rsi", "rsp"});
    }
    static bool IsRegister(std::string_view w) { return IsRegister32(w) || IsRegister64(w); }
    static bool IsXmmName(std::string_view w)
    {
        return w.size() == 4 && w.substr(0, 3) == "xmm" && w[3] >= '0' && w[3] <= '7';
    }
    static bool IsBaseRegister(std::string_view w) { return IsRegister(w) && w != "rsp"; }
    static bool IsIndexRegister(std::string_view w)
    {
        return IsRegister(w) && w != "rsp" && w != "esp";
    }

    // Reserved names: registers, xmm0 to xmm7, symbols (wave tables only outside the
    // compatibility mode); "st" before "(" is checked by the caller.
    bool IsReservedName(std::string_view w) const
    {
        if (IsRegister(w) || IsXmmName(w))
            return true;
        auto symbol = m_symbolNames.find(w);
        return symbol != m_symbolNames.end() && (!symbol->second || CompatibilityMode != 1);
    }
    bool IsLabelName(std::string_view w) const
    {
        return !IsRegister(w) && !IsXmmName(w) && !IsSymbolName(w) && !IsVariableName(w);
    }

    // Reads an identifier after skipping; false when none starts there.
    template <typename ScannerT>
    static bool ScanIdentifier(ScannerT const& scan, const char*& begin, const char*& end)
    {
        if (scan.at_end() || !IsIdentifierStart(*scan.first))
            return false;
        begin = scan.first;
        end = begin + 1;
        while (end != scan.last && IsIdentifierChar(*end))
            ++end;
        return true;
    }

    // True when the next token after position is "(".
    template <typename ScannerT>
    static bool NextTokenIsParen(ScannerT const& scan, const char* position)
    {
        const char* save = scan.first;
        scan.first = position;
        bool paren = !scan.at_end() && *scan.first == '(';
        scan.first = save;
        return paren;
    }

    enum class NameKind
    {
        kRegister32,
        kRegister64,
        kRegister3264,
        kBaseRegister,
        kIndexRegister,
        kNewName,
        kLabelName,
        kSymbolName,
        kVariableOperand, // a name of the variable table, or any name that is not reserved
        kWords,           // one of a list of keywords
    };

    // A whole identifier of one kind: keywords, registers and the names of the tables.
    struct name_parser : boost::spirit::classic::parser<name_parser>
    {
        using self_t = name_parser;
        template <typename ScannerT> struct result
        {
            using type =
                typename boost::spirit::classic::match_result<ScannerT,
                                                              boost::spirit::classic::nil_t>::type;
        };

        name_parser(CAsmBase* base, NameKind kind,
                    std::initializer_list<std::string_view> words = {})
            : m_base(base), m_kind(kind), m_words(words)
        {
        }

        template <typename ScannerT>
        typename boost::spirit::classic::parser_result<self_t, ScannerT>::type
        parse(ScannerT const& scan) const
        {
            const char* begin;
            const char* end;
            if (!ScanIdentifier(scan, begin, end) || !Accepts(scan, {begin, end}, end))
                return scan.no_match();
            scan.first = end;
            return scan.create_match(end - begin, boost::spirit::classic::nil_t(), begin, end);
        }

        template <typename ScannerT>
        bool Accepts(ScannerT const& scan, std::string_view w, const char* end) const
        {
            switch (m_kind)
            {
            case NameKind::kRegister32:
                return IsRegister32(w);
            case NameKind::kRegister64:
                return IsRegister64(w);
            case NameKind::kRegister3264:
                return IsRegister(w);
            case NameKind::kBaseRegister:
                return IsBaseRegister(w);
            case NameKind::kIndexRegister:
                return IsIndexRegister(w);
            case NameKind::kNewName:
                return !m_base->IsReservedName(w) && !m_base->IsVariableName(w) &&
                       !(w == "st" && NextTokenIsParen(scan, end));
            case NameKind::kLabelName:
                return m_base->IsLabelName(w);
            case NameKind::kSymbolName:
                return m_base->IsSymbolName(w);
            case NameKind::kVariableOperand:
                // Marked here, as the mnemonics are: the rule is never inside a lookahead.
                if (m_base->IsVariableName(w))
                    m_base->Mark(AsmMark::kDeclaredVariable, w.data(), end);
                else if (!m_base->IsReservedName(w) && !(w == "st" && NextTokenIsParen(scan, end)))
                    m_base->Mark(AsmMark::kUndeclaredName, w.data(), end);
                else
                    return false;
                return true;
            case NameKind::kWords:
                for (std::string_view word : m_words)
                    if (word == w)
                        return true;
                return false;
            }
            return false;
        }

        CAsmBase* m_base;
        NameKind m_kind;
        std::vector<std::string_view> m_words;
    };

    // A condition of the grammar or of the actions, matching the empty text when it holds.
    template <typename ConditionT>
    struct condition_parser : boost::spirit::classic::parser<condition_parser<ConditionT>>
    {
        using self_t = condition_parser;
        template <typename ScannerT> struct result
        {
            using type =
                typename boost::spirit::classic::match_result<ScannerT,
                                                              boost::spirit::classic::nil_t>::type;
        };
        explicit condition_parser(ConditionT condition) : m_condition(condition) {}

        template <typename ScannerT>
        typename boost::spirit::classic::parser_result<self_t, ScannerT>::type
        parse(ScannerT const& scan) const
        {
            return m_condition() ? scan.empty_match() : scan.no_match();
        }
        ConditionT m_condition;
    };
    template <typename ConditionT> static condition_parser<ConditionT> If(ConditionT condition)
    {
        return condition_parser<ConditionT>(condition);
    }

    // Matches a rule with every action suppressed.
    template <typename RuleT>
    struct suppressed_parser : boost::spirit::classic::parser<suppressed_parser<RuleT>>
    {
        using self_t = suppressed_parser;
        template <typename ScannerT> struct result
        {
            using type =
                typename boost::spirit::classic::match_result<ScannerT,
                                                              boost::spirit::classic::nil_t>::type;
        };
        suppressed_parser(CAsmBase* base, const RuleT& subject) : m_base(base), m_subject(subject)
        {
        }

        template <typename ScannerT>
        typename boost::spirit::classic::parser_result<self_t, ScannerT>::type
        parse(ScannerT const& scan) const
        {
            bool was = m_base->m_suppressed;
            m_base->m_suppressed = true;
            auto hit = m_subject.parse(scan);
            m_base->m_suppressed = was;
            return hit;
        }
        CAsmBase* m_base;
        const RuleT& m_subject;
    };

    // A mnemonic, then the first of its operand forms that matches; the form's action runs
    // when the whole form, ";" included, has matched.
    template <typename RuleT>
    struct instruction_parser : boost::spirit::classic::parser<instruction_parser<RuleT>>
    {
        using self_t = instruction_parser;
        template <typename ScannerT> struct result
        {
            using type =
                typename boost::spirit::classic::match_result<ScannerT,
                                                              boost::spirit::classic::nil_t>::type;
        };
        instruction_parser(CAsmBase* base, const RuleT* formRules)
            : m_base(base), m_formRules(formRules)
        {
        }

        template <typename ScannerT>
        typename boost::spirit::classic::parser_result<self_t, ScannerT>::type
        parse(ScannerT const& scan) const
        {
            const char* begin;
            const char* end;
            if (!ScanIdentifier(scan, begin, end))
                return scan.no_match();
            const AsmInstruction* instruction = FindAsmInstruction({begin, end});
            if (!instruction)
                return scan.no_match();
            m_base->Mark(AsmMark::kMnemonic, begin, end);
            for (const AsmInstructionForm& form : instruction->forms)
            {
                if (!m_base->Offers(form.condition))
                    continue;
                scan.first = end;
                if (m_formRules[static_cast<int>(form.form)].parse(scan))
                {
                    if (!m_base->m_suppressed)
                        m_base->m_actions.OnInstruction(*instruction, form, begin, scan.first);
                    return scan.create_match(scan.first - begin, boost::spirit::classic::nil_t(),
                                             begin, scan.first);
                }
            }
            scan.first = begin;
            return scan.no_match();
        }
        CAsmBase* m_base;
        const RuleT* m_formRules;
    };

    bool Offers(AsmFormCondition condition) const
    {
        switch (condition)
        {
        case AsmFormCondition::kWith64BitOperands:
            return m_actions.Is64BitOperands(m_platform);
        case AsmFormCondition::kWithout64BitOperands:
            return !m_actions.Is64BitOperands(m_platform);
        default:
            return true;
        }
    }

    // Semantic actions of the template argument, silenced inside suppressed statements.
    struct range_actor
    {
        CAsmBase* base;
        RangeAction action;
        void operator()(const char* first, const char* last) const
        {
            if (!base->m_suppressed)
                (base->m_actions.*action)(first, last);
        }
    };
    struct char_actor
    {
        CAsmBase* base;
        CharAction action;
        void operator()(char c) const
        {
            if (!base->m_suppressed)
                (base->m_actions.*action)(c);
        }
    };
    struct plain_actor
    {
        CAsmBase* base;
        PlainAction action;
        void operator()(const char*, const char*) const
        {
            if (!base->m_suppressed)
                (base->m_actions.*action)();
        }
    };
    // The highlighting hook, silenced inside suppressed statements like every action.
    void Mark(AsmMark mark, const char* first, const char* last)
    {
        if constexpr (requires(Actions & actions) { actions.OnAsmMark(mark, first, last); })
            if (!m_suppressed)
                m_actions.OnAsmMark(mark, first, last);
    }
    struct mark_actor
    {
        CAsmBase* base;
        AsmMark mark;
        void operator()(const char* first, const char* last) const
        {
            base->Mark(mark, first, last);
        }
    };
    mark_actor MarkAs(AsmMark mark) { return {this, mark}; }

    range_actor Act(RangeAction action) { return {this, action}; }
    char_actor Act(CharAction action) { return {this, action}; }
    plain_actor Act(PlainAction action) { return {this, action}; }

public:
    // White space and comments between tokens.
    struct AsmCommentGrammer : boost::spirit::classic::grammar<AsmCommentGrammer>
    {
        explicit AsmCommentGrammer(CAsmBase& base) : m_base(base) {}

        template <typename ScannerT> struct definition
        {
            explicit definition(const AsmCommentGrammer& self)
            {
                using namespace boost::spirit::classic;
                CAsmBase* base = &self.m_base;
                skip = space_p | comment_p("//")[base->MarkAs(AsmMark::kLineComment)] |
                       comment_p("/*", "*/")[base->MarkAs(AsmMark::kBlockComment)];
            }
            boost::spirit::classic::rule<ScannerT> skip;
            const boost::spirit::classic::rule<ScannerT>& start() const { return skip; }
        };
        CAsmBase& m_base;
    };

    // The whole language: compatibility marker, sections, declarations and statements.
    struct AsmGrammer : boost::spirit::classic::grammar<AsmGrammer>
    {
        explicit AsmGrammer(CAsmBase& base) : m_base(base) {}

        template <typename ScannerT> struct definition
        {
            using rule_t = boost::spirit::classic::rule<ScannerT>;
            static constexpr int kFormCount = static_cast<int>(AsmForm::kCount);
            static constexpr int kOperandCount = static_cast<int>(AsmOperand::kLabel) + 1;

            explicit definition(const AsmGrammer& self);

            const rule_t& start() const { return m_start; }

            rule_t& Element(AsmOperand operand, int position)
            {
                return m_elements[static_cast<int>(operand)][position];
            }

            rule_t m_start, m_item, m_section, m_statement, m_stage, m_labelDefinition;
            rule_t m_intLiteral, m_unsignedIntLiteral, m_signedIntLiteral, m_longLiteral,
                m_floatLiteral, m_doubleLiteral, m_byteLiteral, m_predicateLiteral, m_scale, m_size,
                m_hex64;
            rule_t m_memory, m_variableOperand, m_variableIndex, m_bracket, m_indexTerm,
                m_displacement, m_signedDisplacement, m_laterDisplacement, m_firstTerm, m_laterTerm,
                m_bareRegisterTerm, m_indexTermOnce, m_symbolTerm;
            rule_t m_imm32, m_imm64, m_stI, m_st0, m_xmmName;
            rule_t m_declaration, m_newNameItem;
            rule_t m_floatScalarInit, m_doubleScalarInit, m_intScalarInit;
            rule_t m_floatArrayInit, m_doubleArrayInit, m_intArrayInit, m_boolArrayInit;
            rule_t m_elements[kOperandCount][2];
            rule_t m_forms[kFormCount];
        };
        CAsmBase& m_base;
    };

private:
    Actions& m_actions;
    std::vector<std::string> m_builtinNames;
    std::vector<std::string> m_waveTableNames;
    NameSet m_variableNames;
    SymbolMap m_symbolNames; // name -> true for a wave table, false for a declared constant
    CAsmMem::Architecture m_platform = CAsmMem::kX86_Both;
    bool m_suppressed = false;

    // Which kinds of term a bracket expression has had.
    bool m_hasBase = false, m_hasIndex = false, m_hasDisplacement = false, m_hasSymbol = false;
    unsigned m_sizeValue = 0;

    AsmCommentGrammer m_comments;
    AsmGrammer m_grammar;
};

template <typename Actions>
template <typename ScannerT>
CAsmBase<Actions>::AsmGrammer::template definition<ScannerT>::definition(const AsmGrammer& self)
{
    using namespace boost::spirit::classic;
    using A = Actions;
    using Arch = CAsmMem::Architecture;
    CAsmBase& b = self.m_base;

    auto word = [&b](std::initializer_list<std::string_view> words)
    { return name_parser(&b, NameKind::kWords, words); };
    auto names = [&b](NameKind kind) { return name_parser(&b, kind); };
    auto is64 = [&b] { return b.m_actions.Is64BitOperands(b.m_platform); };
    auto not64 = [&b] { return !b.m_actions.Is64BitOperands(b.m_platform); };
    auto sign = ch_p('+') | ch_p('-');

    // Literals: numbers are lexemes and take the longest form they accept.
    auto hex8 = lexeme_d[str_p("0x") >> uint_parser<unsigned, 16, 1, 8>()];
    auto hex16 = lexeme_d[str_p("0x") >> uint_parser<unsigned long long, 16, 1, 16>()];
    auto trueFalse = word({"true", "false"});
    m_intLiteral = hex8 | int_parser<int>() | trueFalse;
    // After a "+" in an address: a decimal displacement is no term of its own there, since its
    // sign stands in place of the "+" directly before its digits ("[eax+8]", never "[eax+ 8]").
    m_unsignedIntLiteral = hex8 | trueFalse;
    m_signedIntLiteral = eps_p(sign) >> int_parser<int>();
    m_longLiteral = hex16 | int_parser<long long>() | trueFalse;
    m_floatLiteral = hex8 | real_p | trueFalse;
    m_doubleLiteral = hex16 | real_p | trueFalse;
    m_byteLiteral = lexeme_d[str_p("0x") >> uint_parser<unsigned, 16, 1, 2>()] |
                    uint_parser<unsigned char, 10, 1, -1>();
    m_predicateLiteral = lexeme_d[!str_p("0x") >> range_p('0', '7')];
    m_scale = lexeme_d[!str_p("0x") >> (ch_p('1') | '2' | '4' | '8')];
    auto keepSize = [&b](unsigned value) { b.m_sizeValue = value; };
    // A decimal size may carry a sign ("+16"); a negative one falls out of the range.
    auto keepSignedSize = [&b](int value) { b.m_sizeValue = static_cast<unsigned>(value); };
    m_size = (lexeme_d[str_p("0x") >> uint_parser<unsigned, 16, 1, 8>()[keepSize]] |
              int_parser<int, 10, 1, -1>()[keepSignedSize]) >>
             If([&b] { return b.m_sizeValue >= 1 && b.m_sizeValue <= 0x7FFFFFFFu; });
    // A 64-bit immediate of more than eight hex digits, which the int literal would cut.
    m_hex64 = lexeme_d[str_p("0x") >> uint_parser<unsigned long long, 16, 9, 16>()];

    // Registers of the x87 stack and SSE.
    m_xmmName = lexeme_d[str_p("xmm") >> range_p('0', '7')];
    m_stI = (word({"st"}) >> '(' >> range_p('0', '7')[b.Act(&A::OnFpuIndex)] >>
             ')')[b.MarkAs(AsmMark::kFpuRegister)];
    m_st0 = (word({"st"}) >> '(' >> '0' >> ')')[b.MarkAs(AsmMark::kFpuRegister)];

    // Memory operands: a variable with an optional index, or a bracket expression.
    auto resetAddress = eps_p[b.Act(&A::OnResetAddress)];
    auto byteMark = word({"byte"})[b.Act(&A::OnByteMark)];
    auto indexRegister = names(NameKind::kIndexRegister)[b.Act(&A::OnIndexRegister)];
    auto scale = m_scale[b.Act(&A::OnScale)];
    auto scaledIndex =
        (eps_p(m_scale >> '*') >> scale >> '*' >> indexRegister) |
        (eps_p(names(NameKind::kIndexRegister) >> '*') >> indexRegister >> '*' >> scale);
    m_displacement = (m_intLiteral >> !byteMark)[b.Act(&A::OnDisplacement)];
    m_signedDisplacement = (m_signedIntLiteral >> !byteMark)[b.Act(&A::OnDisplacement)];
    m_laterDisplacement = (m_unsignedIntLiteral >> !byteMark)[b.Act(&A::OnDisplacement)];
    m_indexTerm = scaledIndex | indexRegister;
    m_variableIndex =
        ch_p('[') >> resetAddress >>
        ((m_indexTerm >> !m_signedDisplacement) | (m_displacement >> !('+' >> m_indexTerm))) >> ']';
    m_variableOperand =
        names(NameKind::kVariableOperand)[b.Act(&A::OnMemVariable)] >> !m_variableIndex;

    // Each kind of term occurs once in a bracket expression, in any order.
    auto flag = [](bool& which) { return [&which](const char*, const char*) { which = true; }; };
    auto clearTerms = [&b](const char*, const char*)
    { b.m_hasBase = b.m_hasIndex = b.m_hasDisplacement = b.m_hasSymbol = false; };
    m_indexTermOnce = (If([&b] { return !b.m_hasIndex; }) >> scaledIndex)[flag(b.m_hasIndex)];
    m_bareRegisterTerm =
        (If([&b] { return !b.m_hasBase; }) >>
         names(NameKind::kBaseRegister)[b.Act(&A::OnBaseRegister)])[flag(b.m_hasBase)] |
        (If([&b] { return !b.m_hasIndex; }) >> indexRegister)[flag(b.m_hasIndex)];
    m_symbolTerm = (If([&b, not64] { return not64() && !b.m_hasSymbol; }) >>
                    names(NameKind::kSymbolName)[b.Act(&A::OnMemSymbol)])[flag(b.m_hasSymbol)];
    auto noDisplacement = If([&b] { return !b.m_hasDisplacement; });
    m_firstTerm = m_indexTermOnce | m_bareRegisterTerm |
                  (noDisplacement >> m_displacement)[flag(b.m_hasDisplacement)] | m_symbolTerm;
    m_laterTerm = m_indexTermOnce | m_bareRegisterTerm |
                  (noDisplacement >> m_laterDisplacement)[flag(b.m_hasDisplacement)] | m_symbolTerm;
    m_bracket = ch_p('[') >> resetAddress >> eps_p[clearTerms] >> m_firstTerm >>
                *(('+' >> m_laterTerm) |
                  (noDisplacement >> m_signedDisplacement)[flag(b.m_hasDisplacement)]) >>
                ']';
    m_memory = m_variableOperand | m_bracket;

    // Immediates: numbers, symbols, or a symbol with a number added.
    auto immNumber = m_intLiteral[b.Act(&A::OnImmediate)];
    auto immSymbol = names(NameKind::kSymbolName)[b.Act(&A::OnImmediateSymbol)];
    auto symbolPlusNumber = immSymbol >> !m_signedIntLiteral[b.Act(&A::OnImmediate)];
    m_imm32 = (If(is64) >> immNumber) |
              (If(not64) >> ((immNumber >> !('+' >> immSymbol)) | symbolPlusNumber));
    m_imm64 = m_hex64[b.Act(&A::OnImmediate)] | (immNumber >> !('+' >> immSymbol)) |
              m_longLiteral[b.Act(&A::OnImmediate)] | symbolPlusNumber;

    // Operand elements by position: the first register operand and the second.
    for (int position = 0; position < 2; ++position)
    {
        RangeAction registerAction = position == 0 ? &A::OnFirstRegister : &A::OnSecondRegister;
        auto reg = b.Act(registerAction);
        using enum AsmOperand;
        Element(kR32, position) = names(NameKind::kRegister32)[reg];
        Element(kR64, position) = names(NameKind::kRegister64)[reg];
        Element(kR3264, position) = names(NameKind::kRegister3264)[reg];
        Element(kCl, position) = word({"cl"})[reg];
        Element(kXmm, position) = m_xmmName[reg];
        Element(kStI, position) = m_stI;
        Element(kSt0, position) = m_st0;
        Element(kMem, position) = m_memory;
        Element(kRm32, position) = Element(kR32, position) | m_memory;
        Element(kRm64, position) = Element(kR64, position) | m_memory;
        Element(kRm3264, position) = Element(kR3264, position) | m_memory;
        Element(kXmmM, position) = Element(kXmm, position) | m_memory;
        Element(kImm32, position) = m_imm32;
        Element(kImm64, position) = m_imm64;
        Element(kImm8, position) = m_byteLiteral[b.Act(&A::OnImmediate)];
        Element(kPredicate, position) = m_predicateLiteral[b.Act(&A::OnImmediate)];
        Element(kLabel, position) = names(NameKind::kLabelName)[b.Act(&A::OnLabelTarget)];
    }

    // Operand forms: the reset of the operand record, the operands, ";".
    auto reset = eps_p[b.Act(&A::OnResetOperands)];
    for (int form = 0; form < kFormCount; ++form)
    {
        const AsmFormShape& shape = GetAsmFormShape(static_cast<AsmForm>(form));
        auto operand = [&](int index) -> rule_t&
        { return Element(shape.operands[index], index == 0 ? 0 : 1); };
        switch (shape.operandCount)
        {
        case 0:
            m_forms[form] = reset >> ';';
            break;
        case 1:
            m_forms[form] = reset >> operand(0) >> ';';
            break;
        case 2:
            m_forms[form] = reset >> operand(0) >> ',' >> operand(1) >> ';';
            break;
        default:
            m_forms[form] = reset >> operand(0) >> ',' >> operand(1) >> ',' >> operand(2) >> ';';
            break;
        }
    }

    // Statements: an instruction, a stage marker or a label definition.
    m_stage =
        (str_p("stage") >> range_p('0', '3')[b.Act(&A::OnStageDigit)] >> ';')[b.Act(&A::OnStage)];
    m_labelDefinition =
        (names(NameKind::kLabelName)[b.Act(&A::OnLabelName)] >> ':')[b.Act(&A::OnLabelDefinition)];
    m_statement = instruction_parser<rule_t>(&b, m_forms) | m_stage | m_labelDefinition;

    // Declarations: a keyword, items separated by ",", ";".
    auto enterName = [&b](const char* first, const char* last)
    { b.m_variableNames.emplace(first, last); };
    auto enterSymbol = [&b](const char* first, const char* last)
    { b.m_symbolNames.emplace(std::string(first, last), false); };
    auto newName = names(NameKind::kNewName);
    m_newNameItem = newName[enterName][b.Act(&A::OnDeclName)];
    auto scalarName = m_newNameItem >> ~eps_p(ch_p('['));
    auto arrayName = m_newNameItem >> '[' >> m_size[b.Act(&A::OnArraySize)] >> ']';
    auto arrayHead = eps_p(newName >> '[') >> arrayName;
    auto lanes = [&b](rule_t& literal)
    {
        return '{' >> literal[b.Act(&A::OnLaneValue0)] >> ',' >> literal[b.Act(&A::OnLaneValue1)] >>
               ',' >> literal[b.Act(&A::OnLaneValue2)] >> ',' >> literal[b.Act(&A::OnLaneValue3)] >>
               '}';
    };
    auto randomRange = [&b, word](rule_t& literal)
    {
        return (word({"rand"})[b.MarkAs(AsmMark::kRandomKeyword)] >> '(' >>
                !(literal[b.Act(&A::OnRandomLow)] >> !(',' >> literal[b.Act(&A::OnRandomHigh)])) >>
                ')')[b.Act(&A::OnRandomRange)];
    };
    auto single = b.Act(&A::OnSingleValue);
    m_floatScalarInit = '=' >> (m_floatLiteral[single] | lanes(m_floatLiteral));
    m_doubleScalarInit = '=' >> (m_doubleLiteral[single] | lanes(m_doubleLiteral));
    m_intScalarInit = '=' >> (m_intLiteral[single] | lanes(m_intLiteral));
    m_floatArrayInit =
        '=' >> (randomRange(m_floatLiteral) | m_floatLiteral[single] | lanes(m_floatLiteral));
    m_doubleArrayInit =
        '=' >> (randomRange(m_doubleLiteral) | m_doubleLiteral[single] | lanes(m_doubleLiteral));
    m_intArrayInit =
        '=' >> (randomRange(m_intLiteral) | m_intLiteral[single] | lanes(m_intLiteral));
    m_boolArrayInit = '=' >> (m_intLiteral[single] | lanes(m_intLiteral));

    auto keyword = [&b, word](std::initializer_list<std::string_view> words)
    { return word(words)[b.Act(&A::OnDeclKeyword)][b.MarkAs(AsmMark::kConnectorKeyword)]; };
    auto typeKeyword = [&b, word](std::initializer_list<std::string_view> words)
    { return word(words)[b.Act(&A::OnDeclKeyword)][b.MarkAs(AsmMark::kTypeKeyword)]; };
    m_declaration =
        (keyword({"streamin", "polyin", "monoin", "streamdoublein", "polydoublein", "monodoublein",
                  "polyboolin", "streamboolin", "polyintin"}) >>
         list_p(scalarName[b.Act(&A::OnConnectorInput)], ',') >> ';') |
        (keyword({"memin", "floatarrayin", "intarrayin"}) >>
         list_p(arrayName[b.Act(&A::OnConnectorArrayInput)], ',') >> ';') |
        (keyword({"memrefin"}) >> list_p(scalarName[b.Act(&A::OnMemRefInput)], ',') >> ';') |
        (keyword({"memarrayrefin"}) >> list_p(scalarName[b.Act(&A::OnMemArrayRefInput)], ',') >>
         ';') |
        (keyword({"streamout", "polyout", "monoout", "streamdoubleout", "polydoubleout",
                  "monodoubleout", "polyboolout", "streamboolout", "polyintout"}) >>
         list_p(scalarName[b.Act(&A::OnConnectorOutput)], ',') >> ';') |
        (typeKeyword({"float"}) >>
         list_p((arrayHead >> !m_floatArrayInit)[b.Act(&A::OnFloatArray)] |
                    (m_newNameItem >> !m_floatScalarInit)[b.Act(&A::OnFloatScalar)],
                ',') >>
         ';') |
        (typeKeyword({"double"}) >>
         list_p((arrayHead >> !m_doubleArrayInit)[b.Act(&A::OnDoubleArray)] |
                    (m_newNameItem >> !m_doubleScalarInit)[b.Act(&A::OnDoubleScalar)],
                ',') >>
         ';') |
        (typeKeyword({"int"}) >>
         list_p((arrayHead >> !m_intArrayInit)[b.Act(&A::OnIntArray)] |
                    (m_newNameItem >> !m_intScalarInit)[b.Act(&A::OnIntScalar)],
                ',') >>
         ';') |
        (typeKeyword({"bool"}) >>
         list_p((arrayHead >> !m_boolArrayInit)[b.Act(&A::OnBoolArray)] |
                    (m_newNameItem >> !m_intScalarInit)[b.Act(&A::OnBoolScalar)],
                ',') >>
         ';') |
        (typeKeyword({"__const"}) >>
         list_p(names(NameKind::kLabelName)[enterSymbol][b.MarkAs(AsmMark::kConstantName)], ',') >>
         ';');

    // Platform sections set the mask for the items that follow.
    auto platform = [&b](Arch architecture)
    { return [&b, architecture](const char*, const char*) { b.m_platform = architecture; }; };
    m_section = ((word({"x86_32"}) >> ';')[platform(CAsmMem::kX86_32)] |
                 (word({"x86_64"}) >> ';')[platform(CAsmMem::kX86_64)] |
                 (word({"x86", "x86_32_64", "x86_64_32"}) >>
                  ';')[platform(CAsmMem::kX86_Both)])[b.MarkAs(AsmMark::kSection)];

    // Statements of a section that does not apply are matched with their actions suppressed.
    auto applies = [&b] { return b.m_actions.SectionApplies(b.m_platform); };
    auto doesNotApply = [&b] { return !b.m_actions.SectionApplies(b.m_platform); };
    m_item = m_section | m_declaration | (If(applies) >> m_statement) |
             (If(doesNotApply) >>
              suppressed_parser<rule_t>(&b, m_statement)[b.MarkAs(AsmMark::kInactiveStatement)]);

    // The compatibility marker counts only before every other token, and only once: a second
    // marker stops the match. The code highlighter reads the same grammar and so stops there
    // too, though its own description accepts any number of markers at the top; it marks as
    // wrong what the assembler refuses.
    auto compatibility = [&b](const char*, const char*) { b.CompatibilityMode = 1; };
    auto enterBuiltinNames = [&b](const char*, const char*)
    {
        if (b.CompatibilityMode != 1)
            for (const std::string& name : b.m_builtinNames)
                b.m_variableNames.insert(name);
    };
    m_start = !(ch_p('#') >>
                word({"COMPATIBILITY_3_0_8"}))[compatibility][b.MarkAs(AsmMark::kDirective)] >>
              eps_p[enterBuiltinNames] >> *m_item;
}
