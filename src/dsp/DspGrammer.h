#pragma once
// g++ 12 with optimisation reports the empty result that Spirit's failed matches return as
// maybe used uninitialised; it is never read. Include this header first in its source file so
// that the Spirit headers fall under the setting.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The grammar of the DSP code language (DspGrammer) and its skip grammar (DspCommentGrammer),
// templated on the receiver of the semantic actions: the translator and the code highlighter
// read the same language. This header is heavy: include it only from the source file that
// instantiates the grammar for one receiver.
//
// Actions is a class with
//     void OnDspAction(DspAction action, int argument, const char* first, const char* last);
// which the grammar calls with the matched text of each action (see DspAction.h). Optional
// hooks, used when Actions has them:
//     void OnDspMark(DspMark mark, const char* first, const char* last);
//         the elements a highlighter colours;
//     bool AreWaveTableNamesReserved(bool compatibility) const;
//         whether a declaration may not take a wave-table name (always, by default).

#include "dsp/DspAction.h"
#include "dsp/DspNames.h"

#include <boost/spirit/include/classic_confix.hpp>
#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_distinct.hpp>
#include <boost/spirit/include/classic_loops.hpp>

#include <array>
#include <set>
#include <string>

// The deepest nesting of expressions (each parenthesis, function call, array index and unary
// operator is one level) and blocks (hop and loop) that the grammar reads. Deeper text fails
// to parse where the limit is passed, so that no text can exhaust the stack of the thread
// that parses it (a host's thread may have 512 KiB).
inline constexpr int kMaxDspNesting = 128;

template <typename Actions> class CDspBase
{
public:
    explicit CDspBase(Actions& actions) : m_actions(actions), m_grammar(this), m_skipGrammar(this)
    {
    }
    CDspBase(const CDspBase&) = delete;
    CDspBase& operator=(const CDspBase&) = delete;

    // Empties the name tables and parses the text. True when the whole text was read
    // (trailing blanks and comments included); stop receives where reading ended, or where
    // the text nests deeper than kMaxDspNesting.
    bool Parse(const char* first, const char* last, const char** stop)
    {
        m_scalarNames.clear();
        m_arrayNames.clear();
        m_compatibility = false;
        m_nesting = 0;
        m_tooDeepAt = nullptr;
        boost::spirit::classic::parse_info<const char*> info =
            boost::spirit::classic::parse(first, last, m_grammar, m_skipGrammar);
        if (m_tooDeepAt != nullptr)
        {
            *stop = m_tooDeepAt;
            return false;
        }
        *stop = info.stop;
        return info.full;
    }

    // Where the next token at or after position begins: blanks and comments are passed over
    // (and reported, as while parsing).
    const char* SkipBlanksAndComments(const char* position, const char* last)
    {
        while (position != last)
        {
            boost::spirit::classic::parse_info<const char*> info =
                boost::spirit::classic::parse(position, last, m_skipGrammar);
            if (!info.hit || info.stop == position)
                break;
            position = info.stop;
        }
        return position;
    }

    const std::set<std::string>& GetScalarNames() const { return m_scalarNames; }
    const std::set<std::string>& GetArrayNames() const { return m_arrayNames; }

private:
    enum class NameKind
    {
        DeclaredScalar,
        DeclaredArray,
        New,
    };

    static bool IsNameStart(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    static bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

    bool AcceptsName(NameKind kind, const std::string& name) const
    {
        switch (kind)
        {
        case NameKind::DeclaredScalar:
            return m_scalarNames.count(name) != 0;
        case NameKind::DeclaredArray:
            return m_arrayNames.count(name) != 0;
        case NameKind::New:
            return m_scalarNames.count(name) == 0 && m_arrayNames.count(name) == 0 &&
                   !IsDspReservedName(name, AreWaveTableNamesReserved());
        }
        return false;
    }

    bool AreWaveTableNamesReserved() const
    {
        if constexpr (requires(const Actions& actions) { actions.AreWaveTableNamesReserved(true); })
            return m_actions.AreWaveTableNamesReserved(m_compatibility);
        else
            return true;
    }

    // Whether the receiver takes the highlighting hook: without it the grammar has no marks at
    // all, so that the translator pays nothing for them.
    static constexpr bool kHasMarks = requires(Actions & actions, DspMark mark, const char* text)
    {
        actions.OnDspMark(mark, text, text);
    };

    // Keeps the grammar's own bookkeeping (name tables, compatibility mode), then hands the
    // action to the receiver.
    void Fire(DspAction action, int argument, const char* first, const char* last)
    {
        switch (action)
        {
        case DspAction::CompatibilityDirective:
            m_compatibility = true;
            break;
        case DspAction::EndOfDirectives:
            if (!m_compatibility)
                for (const BuiltinName& builtin : BuiltinNames)
                    m_scalarNames.insert(builtin.name);
            break;
        case DspAction::NewScalarName:
            m_scalarNames.insert(std::string(first, last));
            break;
        case DspAction::NewArrayName:
            m_arrayNames.insert(std::string(first, last));
            break;
        default:
            break;
        }
        m_actions.OnDspAction(action, argument, first, last);
    }

    // Semantic action: reports the matched range.
    struct Act
    {
        CDspBase* base;
        DspAction action;
        int argument;
        void operator()(const char* first, const char* last) const
        {
            base->Fire(action, argument, first, last);
        }
    };

    // Highlighting hook: reports the matched range as an element.
    struct Mark
    {
        CDspBase* base;
        DspMark mark;
        void operator()(const char* first, const char* last) const
        {
            base->m_actions.OnDspMark(mark, first, last);
        }
    };

    // The parser reporting its match as the element, or the parser itself (by reference, so
    // that a rule is not copied) when the receiver has no hook.
    template <typename Parser>
    static decltype(auto) Marked(CDspBase* base, const Parser& parser, DspMark mark)
    {
        if constexpr (kHasMarks)
            return parser[Mark{base, mark}];
        else
            return (parser);
    }

    // A punctuation character, coloured as a symbol. A character parser hands its action the
    // character, a string parser the matched range: marked, it reads a one-character string.
    static auto Symbol(CDspBase* base, char c)
    {
        if constexpr (kHasMarks)
            return boost::spirit::classic::str_p(
                kCharTexts[static_cast<unsigned char>(c)].data())[Mark{base, DspMark::Symbol}];
        else
            return boost::spirit::classic::ch_p(c);
    }

    // Each character as a one-character string.
    static constexpr std::array<std::array<char, 2>, 256> kCharTexts = []
    {
        std::array<std::array<char, 2>, 256> texts{};
        for (int c = 0; c < 256; ++c)
            texts[c][0] = static_cast<char>(c);
        return texts;
    }();

    // A whole identifier that is a declared scalar, a declared array, or free to be declared.
    // Used inside lexeme_d: nothing is skipped.
    struct NameParser : boost::spirit::classic::parser<NameParser>
    {
        typedef NameParser self_t;
        template <typename ScannerT> struct result
        {
            typedef typename boost::spirit::classic::match_result<
                ScannerT, boost::spirit::classic::nil_t>::type type;
        };

        NameParser(const CDspBase* base, NameKind kind) : m_base(base), m_kind(kind) {}

        template <typename ScannerT>
        typename boost::spirit::classic::parser_result<self_t, ScannerT>::type
        parse(ScannerT const& scan) const
        {
            const char* start = scan.first;
            const char* end = start;
            if (end == scan.last || !IsNameStart(*end))
                return scan.no_match();
            while (end != scan.last && IsNameChar(*end))
                ++end;
            if (!m_base->AcceptsName(m_kind, std::string(start, end)))
                return scan.no_match();
            scan.first = end;
            return scan.create_match(static_cast<std::size_t>(end - start),
                                     boost::spirit::classic::nil_t(), start, end);
        }

        const CDspBase* m_base;
        NameKind m_kind;
    };

    // A rule entered one nesting level deeper. Past kMaxDspNesting levels it fails and
    // remembers where; from then on every nested rule fails at once, so the parse ends quickly.
    template <typename Subject>
    struct NestedParser : boost::spirit::classic::parser<NestedParser<Subject>>
    {
        typedef NestedParser self_t;
        template <typename ScannerT> struct result
        {
            typedef typename boost::spirit::classic::parser_result<Subject, ScannerT>::type type;
        };

        NestedParser(CDspBase* base, const Subject& subject) : m_base(base), m_subject(&subject) {}

        template <typename ScannerT>
        typename boost::spirit::classic::parser_result<self_t, ScannerT>::type
        parse(ScannerT const& scan) const
        {
            if (m_base->m_tooDeepAt != nullptr)
                return scan.no_match();
            if (m_base->m_nesting >= kMaxDspNesting)
            {
                scan.skip(scan);
                m_base->m_tooDeepAt = scan.first;
                return scan.no_match();
            }
            ++m_base->m_nesting;
            auto hit = m_subject->parse(scan);
            --m_base->m_nesting;
            return hit;
        }

        CDspBase* m_base;
        const Subject* m_subject;
    };

public:
    // Blanks and comments between tokens.
    struct DspCommentGrammer : boost::spirit::classic::grammar<DspCommentGrammer>
    {
        explicit DspCommentGrammer(CDspBase* base) : m_base(base) {}

        template <typename ScannerT> struct definition
        {
            boost::spirit::classic::rule<ScannerT> skip;

            explicit definition(DspCommentGrammer const& self)
            {
                using namespace boost::spirit::classic;
                skip = chset<char>(" \t\r\n\v\f") |
                       (Marked(self.m_base, comment_p("//"), DspMark::LineComment) |
                        Marked(self.m_base, comment_p("/*", "*/"),
                               DspMark::BlockComment))[Act{self.m_base, DspAction::Comment, 0}];
            }
            boost::spirit::classic::rule<ScannerT> const& start() const { return skip; }
        };

        CDspBase* m_base;
    };

    struct DspGrammer : boost::spirit::classic::grammar<DspGrammer>
    {
        explicit DspGrammer(CDspBase* base) : m_base(base) {}

        template <typename ScannerT> struct definition
        {
            typedef boost::spirit::classic::rule<ScannerT> Rule;

            Rule program, directive, declaration;
            Rule outputKind, inputKind, arrayInputKind, connectorItem, arrayInputItem;
            Rule newScalarName, newArrayName, arraySize, arraySizeLiteral;
            Rule literal[4], valueInit[4], randomInit[4], typedItem[4];
            Rule topStatement, statement, stageBlock, hopBlock, loopBlock, assignment;
            Rule stageNumber, hopSize, loopCountLiteral, openBrace, closeBrace, closeBracket;
            Rule declaredScalar, declaredArray, laneDigit, assignmentOperator;
            Rule writeLanes, readLanes;
            Rule expression, shift, additive, comparison, multiplicative, power, unary, primary;
            Rule expressionFloat, expressionDouble, scalarRead, arrayRead, functionCall;
            Rule oneArgument, twoArguments;

            explicit definition(DspGrammer const& self)
            {
                using namespace boost::spirit::classic;
                CDspBase* base = self.m_base;
                auto act = [base](DspAction action, int argument = 0) {
                    return Act{base, action, argument};
                };
                auto marked = [base](const auto& parser, DspMark element) -> decltype(auto)
                { return Marked(base, parser, element); };
                // Punctuation and operators, coloured as symbols.
                auto sym = [base](char c) { return Symbol(base, c); };
                auto syms = [base](const char* text)
                { return Marked(base, str_p(text), DspMark::Symbol); };
                // A rule that nests: a statement inside a block, a unary operand.
                auto nested = [base](const Rule& rule) { return NestedParser<Rule>(base, rule); };

                const distinct_parser<> keyword("a-zA-Z0-9_");
                const chset<char> digit("0-9");
                const chset<char> hexDigit("0-9a-fA-F");
                const chset<char> sign("+-");
                const chset<char> exponent("eE");

                // Number texts, read without skipping.
                const auto real = !sign >>
                                  ((+digit >> !(ch_p('.') >> *digit)) | (ch_p('.') >> +digit)) >>
                                  !(exponent >> !sign >> +digit);
                const auto hex8 = str_p("0x") >> repeat_p(1, 8)[hexDigit];
                const auto hex16 = str_p("0x") >> repeat_p(1, 16)[hexDigit];

                literal[0] = lexeme_d[hex8 | real];              // float
                literal[1] = lexeme_d[hex16 | real];             // double
                literal[2] = keyword("true") | keyword("false"); // bool
                // int: a decimal that does not fit 32 signed bits is no int literal
                literal[3] = lexeme_d[hex8 | int_parser<int, 10, 1, -1>()];
                expressionFloat = lexeme_d[(hex8 | real) >> ~eps_p(digit)];
                expressionDouble = literal[1];

                // A decimal size may carry a sign ("+16"); a negative one is out of range.
                arraySizeLiteral =
                    lexeme_d[(str_p("0x") >>
                              limit_d(1u, 0x7fffffffu)[uint_parser<unsigned, 16, 1, 8>()]) |
                             limit_d(1, 2147483647)[int_parser<int, 10, 1, -1>()]];
                loopCountLiteral =
                    lexeme_d[(str_p("0x") >>
                              limit_d(1u, 32768u)[uint_parser<unsigned, 16, 1, 4>()]) |
                             limit_d(1u, 32768u)[uint_parser<unsigned, 10, 1, -1>()]];
                stageNumber = lexeme_d[!str_p("0x") >> chset<char>("0-3")];
                hopSize = keyword("2") | keyword("4") | keyword("8") | keyword("16") |
                          keyword("32") | keyword("64") | keyword("128") | keyword("256") |
                          keyword("512") | keyword("1024") | keyword("2048") | keyword("4096") |
                          keyword("8192");
                laneDigit = lexeme_d[chset<char>("0-3")];
                openBrace = sym('{');
                closeBrace = sym('}');
                closeBracket = sym(']');

                // Names.
                declaredScalar = lexeme_d[NameParser(base, NameKind::DeclaredScalar)];
                declaredArray = lexeme_d[NameParser(base, NameKind::DeclaredArray)];
                newScalarName = marked((lexeme_d[NameParser(base, NameKind::New)] >>
                                        ~eps_p(ch_p('[')))[act(DspAction::NewScalarName)],
                                       DspMark::DeclaredName);
                newArrayName = marked((lexeme_d[NameParser(base, NameKind::New)] >>
                                       eps_p(ch_p('[')))[act(DspAction::NewArrayName)],
                                      DspMark::DeclaredName);

                // Program and declarations.
                directive =
                    marked((ch_p('#') >>
                            keyword("COMPATIBILITY_3_0_8"))[act(DspAction::CompatibilityDirective)],
                           DspMark::Directive);
                // The trailing end_p skips the blanks and comments after the last statement.
                program = *directive >> eps_p[act(DspAction::EndOfDirectives)] >> *declaration >>
                          *topStatement >> !end_p;

                outputKind = keyword("streamout") | keyword("polyout") | keyword("monoout") |
                             keyword("streamdoubleout") | keyword("polydoubleout") |
                             keyword("monodoubleout") | keyword("streamboolout") |
                             keyword("polyboolout") | keyword("polyintout");
                inputKind = keyword("streamin") | keyword("polyin") | keyword("monoin") |
                            keyword("streamdoublein") | keyword("polydoublein") |
                            keyword("monodoublein") | keyword("streamboolin") |
                            keyword("polyboolin") | keyword("polyintin");
                arrayInputKind = keyword("memin") | keyword("floatarrayin");
                arraySize = sym('[') >> marked(arraySizeLiteral[act(DspAction::ArraySize)],
                                               DspMark::ArraySize) >>
                            sym(']');
                connectorItem = newScalarName[act(DspAction::DeclarationItem)];
                arrayInputItem = (newArrayName >> arraySize)[act(DspAction::DeclarationItem)];

                for (int type = 0; type < 4; ++type)
                {
                    valueInit[type] =
                        marked(literal[type] | (sym('{') >> literal[type] >> sym(',') >>
                                                literal[type] >> sym(',') >> literal[type] >>
                                                sym(',') >> literal[type] >> sym('}')),
                               DspMark::InitialValue);
                    randomInit[type] =
                        marked(keyword("rand")[act(DspAction::Keyword)], DspMark::RandomInit) >>
                        sym('(') >> !(literal[type] >> !(sym(',') >> literal[type])) >> sym(')');
                }
                for (int type = 0; type < 4; ++type)
                {
                    // Arrays of bools take no random initialiser.
                    if (type == 2)
                        typedItem[type] =
                            ((newArrayName >> arraySize >>
                              !(sym('=') >> valueInit[type])[act(DspAction::Initialiser)]) |
                             (newScalarName >>
                              !(sym('=') >> valueInit[type])[act(
                                  DspAction::Initialiser)]))[act(DspAction::DeclarationItem)];
                    else
                        typedItem[type] =
                            ((newArrayName >> arraySize >>
                              !(sym('=') >> (randomInit[type] |
                                             valueInit[type]))[act(DspAction::Initialiser)]) |
                             (newScalarName >>
                              !(sym('=') >> valueInit[type])[act(
                                  DspAction::Initialiser)]))[act(DspAction::DeclarationItem)];
                }

                const Act type = act(DspAction::DeclarationType);
                auto connector = [&](const auto& kind)
                { return marked(kind[type], DspMark::ConnectorKind); };
                auto local = [&](const char* name)
                { return marked(keyword(name)[type], DspMark::LocalType); };
                declaration =
                    (connector(outputKind) >> connectorItem >> *(sym(',') >> connectorItem) >>
                     sym(';')) |
                    (connector(inputKind) >> connectorItem >> *(sym(',') >> connectorItem) >>
                     sym(';')) |
                    (connector(arrayInputKind) >> arrayInputItem >> *(sym(',') >> arrayInputItem) >>
                     sym(';')) |
                    (local("float") >> typedItem[0] >> *(sym(',') >> typedItem[0]) >> sym(';')) |
                    (local("double") >> typedItem[1] >> *(sym(',') >> typedItem[1]) >> sym(';')) |
                    (local("int") >> typedItem[3] >> *(sym(',') >> typedItem[3]) >> sym(';')) |
                    (local("bool") >> typedItem[2] >> *(sym(',') >> typedItem[2]) >> sym(';'));

                // Statements.
                topStatement = stageBlock | statement;
                statement = assignment | hopBlock | loopBlock;
                stageBlock =
                    marked(keyword("stage")[act(DspAction::Keyword)], DspMark::StageKeyword) >>
                    sym('(') >>
                    marked(stageNumber[act(DspAction::StageNumber)], DspMark::StageNumber) >>
                    sym(')') >> sym('{') >> *statement >> closeBrace[act(DspAction::StageEnd)];
                hopBlock =
                    marked(keyword("hop")[act(DspAction::BlockKeyword)], DspMark::HopKeyword) >>
                    sym('(') >> marked(hopSize[act(DspAction::HopSize)], DspMark::HopSize) >>
                    sym(')') >> sym('{') >> *nested(statement) >>
                    closeBrace[act(DspAction::HopEnd)];
                // A count literal wins as soon as it matches: "loop(2 * n)" is refused, since
                // the expression is tried only where no count literal stands. The highlighter
                // shares this grammar and refuses it too, though its own description tries the
                // expression after a count that ")" does not follow: the editor marks as wrong
                // what the translator refuses.
                loopBlock =
                    marked(keyword("loop")[act(DspAction::BlockKeyword)], DspMark::LoopKeyword) >>
                    sym('(') >> (marked(loopCountLiteral,
                                        DspMark::LoopCount)[act(DspAction::LoopCountLiteral)] |
                                 expression[act(DspAction::LoopCountExpression)]) >>
                    sym(')') >> openBrace[act(DspAction::LoopOpen)] >> *nested(statement) >>
                    closeBrace[act(DspAction::LoopEnd)];

                // A lane list, then a lane selector, each optional: "x{0,1}(1)" is read as the
                // translator reads it. The highlighter's own description takes one of the two,
                // never both; it shares this grammar, so it accepts what the translator does.
                auto lanes = [&](DspAction listDigit, DspMark listMark, DspAction selectorDigit,
                                 DspMark selectorMark)
                {
                    const Act list = act(listDigit);
                    return !(sym('{') >> marked(laneDigit[list], listMark) >>
                             *(sym(',') >> marked(laneDigit[list], listMark)) >> sym('}')) >>
                           !(sym('(') >> marked(laneDigit[act(selectorDigit)], selectorMark) >>
                             sym(')'));
                };
                writeLanes = lanes(DspAction::WriteLaneListDigit, DspMark::AssignmentChannel,
                                   DspAction::WriteLaneSelectorDigit, DspMark::AssignmentBroadcast);
                readLanes = lanes(DspAction::ReadLaneListDigit, DspMark::OperandChannel,
                                  DspAction::ReadLaneSelectorDigit, DspMark::OperandBroadcast);
                assignmentOperator = sym('=') | (sym('+') >> sym('=')) | (sym('-') >> sym('=')) |
                                     (sym('*') >> sym('=')) | (sym('/') >> sym('=')) |
                                     (sym('&') >> sym('=')) | (sym('|') >> sym('=')) |
                                     (sym('~') >> sym('=')) | (sym('%') >> sym('=')) |
                                     (sym('^') >> sym('='));
                assignment =
                    (marked(declaredScalar[act(DspAction::TargetName)], DspMark::AssignedName) >>
                     writeLanes >> assignmentOperator[act(DspAction::AssignmentOperator)] >>
                     expression >> sym(';'))[act(DspAction::ScalarAssignment)] |
                    (marked(declaredArray[act(DspAction::TargetName)], DspMark::AssignedName) >>
                     sym('[') >> expression >> sym(']') >> writeLanes >>
                     assignmentOperator[act(DspAction::AssignmentOperator)] >> expression >>
                     sym(';'))[act(DspAction::ArrayAssignment)];

                // Expressions, loosest level first.
                auto op = [&](int character) { return act(DspAction::SimpleOperation, character); };
                auto compare = [&](int predicate) { return act(DspAction::Comparison, predicate); };

                expression =
                    shift >>
                    *((sym('?') >> shift >> sym(':') >> shift)[act(DspAction::Conditional)]);
                shift = additive >>
                        *((syms("<<") >> additive)[op('<')] | (syms(">>") >> additive)[op('>')] |
                          (syms(">>>") >> additive)[op('}')]);
                additive = comparison >>
                           *((sym('+') >> comparison)[op('+')] | (sym('-') >> comparison)[op('-')]);
                comparison = multiplicative >> *((sym('<') >> multiplicative)[compare(1)] |
                                                 (syms("<=") >> multiplicative)[compare(2)] |
                                                 (sym('>') >> multiplicative)[compare(6)] |
                                                 (syms(">=") >> multiplicative)[compare(5)] |
                                                 (syms("==") >> multiplicative)[compare(0)] |
                                                 (syms("!=") >> multiplicative)[compare(4)] |
                                                 (sym('&') >> multiplicative)[op('&')] |
                                                 (sym('|') >> multiplicative)[op('|')] |
                                                 (sym('~') >> multiplicative)[op('~')]);
                multiplicative =
                    power >> *((sym('*') >> power)[op('*')] | (sym('/') >> power)[op('/')] |
                               (sym('%') >> power)[op('%')]);
                // Every nested expression (parenthesis, argument, index) passes through unary:
                // each entry is one nesting level. A '+' or '-' before a digit or '.' is a
                // number's sign even with blanks between (the lookahead skips them), and a
                // number has no blank after its sign, so "x = - 1.5;" is refused as the
                // translator refuses it; the highlighter's own description reads that minus as
                // an operator, but it shares this grammar and marks the text as wrong instead.
                power = nested(unary) >> *((sym('^') >> nested(unary))[op('^')]);
                unary = (sym('+') >> ~eps_p(digit | '.') >> nested(unary)) |
                        (sym('-') >> ~eps_p(digit | '.') >>
                         nested(unary))[act(DspAction::UnaryOperation, '-')] |
                        (lexeme_d[sym('!') >> ~eps_p(ch_p('='))] >>
                         nested(unary))[act(DspAction::UnaryOperation, '~')] |
                        (lexeme_d[sym('~') >> ~eps_p(ch_p('='))] >>
                         nested(unary))[act(DspAction::UnaryOperation, '~')] |
                        primary;
                primary =
                    functionCall |
                    marked(expressionFloat[act(DspAction::FloatLiteral)], DspMark::FloatOperand) |
                    marked(expressionDouble[act(DspAction::DoubleLiteral)],
                           DspMark::DoubleOperand) |
                    scalarRead | arrayRead | (sym('(') >> expression >> sym(')'));
                scalarRead = (marked(declaredScalar[act(DspAction::ScalarReadName)],
                                     DspMark::VariableOperand) >>
                              readLanes)[act(DspAction::ScalarRead)];
                arrayRead =
                    (marked(declaredArray[act(DspAction::ArrayReadName)], DspMark::ArrayOperand) >>
                     sym('[') >> expression >> closeBracket[act(DspAction::ArrayIndexEnd)] >>
                     readLanes)[act(DspAction::ArrayRead)];

                oneArgument = sym('(') >> expression >> sym(')');
                twoArguments = sym('(') >> expression >> sym(',') >> expression >> sym(')');
                auto functionName = [&](const char* text)
                { return marked(keyword(text)[act(DspAction::Keyword)], DspMark::FunctionName); };
                auto function = [&](DspFunction f) { return act(DspAction::Function, int(f)); };
                functionCall =
                    (functionName("abs") >> oneArgument)[function(DspFunction::Abs)] |
                    (functionName("sign") >> oneArgument)[function(DspFunction::Sign)] |
                    (functionName("pow") >> twoArguments)[function(DspFunction::Pow)] |
                    (functionName("min") >> twoArguments)[function(DspFunction::Min)] |
                    (functionName("max") >> twoArguments)[function(DspFunction::Max)] |
                    (functionName("sqrt") >> oneArgument)[function(DspFunction::Sqrt)] |
                    (functionName("exp") >> oneArgument)[function(DspFunction::Exp)] |
                    (functionName("ln") >> oneArgument)[function(DspFunction::Ln)] |
                    (functionName("log2") >> oneArgument)[function(DspFunction::Log2)] |
                    (functionName("log10") >> oneArgument)[function(DspFunction::Log10)] |
                    (functionName("sin1") >> oneArgument)[function(DspFunction::Sin)] |
                    (functionName("cos1") >> oneArgument)[function(DspFunction::Cos)] |
                    (functionName("tan1") >> oneArgument)[function(DspFunction::Tan)] |
                    (functionName("floor") >> oneArgument)[function(DspFunction::Floor)] |
                    (functionName("ceil") >> oneArgument)[function(DspFunction::Ceil)] |
                    (functionName("trunc") >> oneArgument)[function(DspFunction::Trunc)] |
                    (functionName("round") >> oneArgument)[function(DspFunction::RndInt)] |
                    (functionName("rndint") >> oneArgument)[function(DspFunction::RndInt)] |
                    (functionName("denorm") >> oneArgument)[function(DspFunction::Denorm)] |
                    (functionName("int") >> oneArgument)[function(DspFunction::Int)] |
                    (functionName("float") >> oneArgument)[function(DspFunction::Float)] |
                    (functionName("double") >> oneArgument)[function(DspFunction::Double)] |
                    (functionName("bool") >> oneArgument)[function(DspFunction::Bool)];
            }

            Rule const& start() const { return program; }
        };

        CDspBase* m_base;
    };

private:
    Actions& m_actions;
    std::set<std::string> m_scalarNames;
    std::set<std::string> m_arrayNames;
    bool m_compatibility = false;
    int m_nesting = 0;                 // nesting levels entered by the running parse
    const char* m_tooDeepAt = nullptr; // where the text first nested too deep, or null
    DspGrammer m_grammar;
    DspCommentGrammer m_skipGrammar;
};
