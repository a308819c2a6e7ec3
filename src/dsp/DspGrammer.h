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
// which the grammar calls with the matched text of each action (see DspAction.h).

#include "dsp/DspAction.h"
#include "dsp/DspNames.h"

#include <boost/spirit/include/classic_confix.hpp>
#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_distinct.hpp>
#include <boost/spirit/include/classic_loops.hpp>

#include <set>
#include <string>

template <typename Actions> class CDspBase
{
public:
    explicit CDspBase(Actions& actions) : m_actions(actions), m_grammar(this), m_skipGrammar(this)
    {
    }
    CDspBase(const CDspBase&) = delete;
    CDspBase& operator=(const CDspBase&) = delete;

    // Empties the name tables and parses the text. True when the whole text was read
    // (trailing blanks and comments included); stop receives where reading ended.
    bool Parse(const char* first, const char* last, const char** stop)
    {
        m_scalarNames.clear();
        m_arrayNames.clear();
        m_compatibility = false;
        boost::spirit::classic::parse_info<const char*> info =
            boost::spirit::classic::parse(first, last, m_grammar, m_skipGrammar);
        *stop = info.stop;
        return info.full;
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
                   !IsDspReservedName(name);
        }
        return false;
    }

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
                       (comment_p("//") |
                        comment_p("/*", "*/"))[Act{self.m_base, DspAction::Comment, 0}];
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
                literal[3] = lexeme_d[hex8 | (!sign >> +digit)]; // int
                expressionFloat = lexeme_d[(hex8 | real) >> ~eps_p(digit)];
                expressionDouble = literal[1];

                arraySizeLiteral =
                    lexeme_d[(str_p("0x") >>
                              limit_d(1u, 0x7fffffffu)[uint_parser<unsigned, 16, 1, 8>()]) |
                             limit_d(1u, 2147483647u)[uint_parser<unsigned, 10, 1, -1>()]];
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
                openBrace = ch_p('{');
                closeBrace = ch_p('}');
                closeBracket = ch_p(']');

                // Names.
                declaredScalar = lexeme_d[NameParser(base, NameKind::DeclaredScalar)];
                declaredArray = lexeme_d[NameParser(base, NameKind::DeclaredArray)];
                newScalarName = (lexeme_d[NameParser(base, NameKind::New)] >>
                                 ~eps_p(ch_p('[')))[act(DspAction::NewScalarName)];
                newArrayName = (lexeme_d[NameParser(base, NameKind::New)] >>
                                eps_p(ch_p('[')))[act(DspAction::NewArrayName)];

                // Program and declarations.
                directive =
                    (ch_p('#') >>
                     keyword("COMPATIBILITY_3_0_8"))[act(DspAction::CompatibilityDirective)];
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
                arraySize = '[' >> arraySizeLiteral[act(DspAction::ArraySize)] >> ']';
                connectorItem = newScalarName[act(DspAction::DeclarationItem)];
                arrayInputItem = (newArrayName >> arraySize)[act(DspAction::DeclarationItem)];

                for (int type = 0; type < 4; ++type)
                {
                    valueInit[type] =
                        literal[type] | ('{' >> literal[type] >> ',' >> literal[type] >> ',' >>
                                         literal[type] >> ',' >> literal[type] >> '}');
                    randomInit[type] = keyword("rand")[act(DspAction::Keyword)] >> '(' >>
                                       !(literal[type] >> !(',' >> literal[type])) >> ')';
                }
                for (int type = 0; type < 4; ++type)
                {
                    // Arrays of bools take no random initialiser.
                    if (type == 2)
                        typedItem[type] =
                            ((newArrayName >> arraySize >>
                              !(ch_p('=') >> valueInit[type])[act(DspAction::Initialiser)]) |
                             (newScalarName >>
                              !(ch_p('=') >> valueInit[type])[act(
                                  DspAction::Initialiser)]))[act(DspAction::DeclarationItem)];
                    else
                        typedItem[type] =
                            ((newArrayName >> arraySize >>
                              !(ch_p('=') >> (randomInit[type] |
                                              valueInit[type]))[act(DspAction::Initialiser)]) |
                             (newScalarName >>
                              !(ch_p('=') >> valueInit[type])[act(
                                  DspAction::Initialiser)]))[act(DspAction::DeclarationItem)];
                }

                const Act type = act(DspAction::DeclarationType);
                declaration =
                    (outputKind[type] >> connectorItem >> *(',' >> connectorItem) >> ';') |
                    (inputKind[type] >> connectorItem >> *(',' >> connectorItem) >> ';') |
                    (arrayInputKind[type] >> arrayInputItem >> *(',' >> arrayInputItem) >> ';') |
                    (keyword("float")[type] >> typedItem[0] >> *(',' >> typedItem[0]) >> ';') |
                    (keyword("double")[type] >> typedItem[1] >> *(',' >> typedItem[1]) >> ';') |
                    (keyword("int")[type] >> typedItem[3] >> *(',' >> typedItem[3]) >> ';') |
                    (keyword("bool")[type] >> typedItem[2] >> *(',' >> typedItem[2]) >> ';');

                // Statements.
                topStatement = stageBlock | statement;
                statement = assignment | hopBlock | loopBlock;
                stageBlock = keyword("stage")[act(DspAction::Keyword)] >> '(' >>
                             stageNumber[act(DspAction::StageNumber)] >> ')' >> '{' >> *statement >>
                             closeBrace[act(DspAction::StageEnd)];
                hopBlock = keyword("hop")[act(DspAction::BlockKeyword)] >> '(' >>
                           hopSize[act(DspAction::HopSize)] >> ')' >> '{' >> *statement >>
                           closeBrace[act(DspAction::HopEnd)];
                loopBlock =
                    keyword("loop")[act(DspAction::BlockKeyword)] >> '(' >>
                    ((loopCountLiteral >> eps_p(ch_p(')')))[act(DspAction::LoopCountLiteral)] |
                     expression[act(DspAction::LoopCountExpression)]) >>
                    ')' >> openBrace[act(DspAction::LoopOpen)] >> *statement >>
                    closeBrace[act(DspAction::LoopEnd)];

                writeLanes = !('{' >> laneDigit[act(DspAction::WriteLaneListDigit)] >>
                               *(',' >> laneDigit[act(DspAction::WriteLaneListDigit)]) >> '}') >>
                             !('(' >> laneDigit[act(DspAction::WriteLaneSelectorDigit)] >> ')');
                readLanes = !('{' >> laneDigit[act(DspAction::ReadLaneListDigit)] >>
                              *(',' >> laneDigit[act(DspAction::ReadLaneListDigit)]) >> '}') >>
                            !('(' >> laneDigit[act(DspAction::ReadLaneSelectorDigit)] >> ')');
                assignmentOperator = ch_p('=') | (ch_p('+') >> '=') | (ch_p('-') >> '=') |
                                     (ch_p('*') >> '=') | (ch_p('/') >> '=') | (ch_p('&') >> '=') |
                                     (ch_p('|') >> '=') | (ch_p('~') >> '=') | (ch_p('%') >> '=') |
                                     (ch_p('^') >> '=');
                assignment =
                    (declaredScalar[act(DspAction::TargetName)] >> writeLanes >>
                     assignmentOperator[act(DspAction::AssignmentOperator)] >> expression >>
                     ';')[act(DspAction::ScalarAssignment)] |
                    (declaredArray[act(DspAction::TargetName)] >> '[' >> expression >> ']' >>
                     writeLanes >> assignmentOperator[act(DspAction::AssignmentOperator)] >>
                     expression >> ';')[act(DspAction::ArrayAssignment)];

                // Expressions, loosest level first.
                auto op = [&](int character) { return act(DspAction::SimpleOperation, character); };
                auto compare = [&](int predicate) { return act(DspAction::Comparison, predicate); };

                expression =
                    shift >> *(('?' >> shift >> ':' >> shift)[act(DspAction::Conditional)]);
                shift = additive >>
                        *((str_p("<<") >> additive)[op('<')] | (str_p(">>") >> additive)[op('>')] |
                          (str_p(">>>") >> additive)[op('}')]);
                additive = comparison >> *((ch_p('+') >> comparison)[op('+')] |
                                           (ch_p('-') >> comparison)[op('-')]);
                comparison = multiplicative >> *((ch_p('<') >> multiplicative)[compare(1)] |
                                                 (str_p("<=") >> multiplicative)[compare(2)] |
                                                 (ch_p('>') >> multiplicative)[compare(6)] |
                                                 (str_p(">=") >> multiplicative)[compare(5)] |
                                                 (str_p("==") >> multiplicative)[compare(0)] |
                                                 (str_p("!=") >> multiplicative)[compare(4)] |
                                                 (ch_p('&') >> multiplicative)[op('&')] |
                                                 (ch_p('|') >> multiplicative)[op('|')] |
                                                 (ch_p('~') >> multiplicative)[op('~')]);
                multiplicative =
                    power >> *((ch_p('*') >> power)[op('*')] | (ch_p('/') >> power)[op('/')] |
                               (ch_p('%') >> power)[op('%')]);
                power = unary >> *((ch_p('^') >> unary)[op('^')]);
                unary = (ch_p('+') >> ~eps_p(digit | '.') >> unary) |
                        (ch_p('-') >> ~eps_p(digit | '.') >>
                         unary)[act(DspAction::UnaryOperation, '-')] |
                        (lexeme_d[ch_p('!') >> ~eps_p(ch_p('='))] >>
                         unary)[act(DspAction::UnaryOperation, '~')] |
                        (lexeme_d[ch_p('~') >> ~eps_p(ch_p('='))] >>
                         unary)[act(DspAction::UnaryOperation, '~')] |
                        primary;
                primary = functionCall | expressionFloat[act(DspAction::FloatLiteral)] |
                          expressionDouble[act(DspAction::DoubleLiteral)] | scalarRead | arrayRead |
                          ('(' >> expression >> ')');
                scalarRead = (declaredScalar[act(DspAction::ScalarReadName)] >>
                              readLanes)[act(DspAction::ScalarRead)];
                arrayRead = (declaredArray[act(DspAction::ArrayReadName)] >> '[' >> expression >>
                             closeBracket[act(DspAction::ArrayIndexEnd)] >>
                             readLanes)[act(DspAction::ArrayRead)];

                oneArgument = '(' >> expression >> ')';
                twoArguments = '(' >> expression >> ',' >> expression >> ')';
                const Act name = act(DspAction::Keyword);
                auto function = [&](DspFunction f) { return act(DspAction::Function, int(f)); };
                functionCall =
                    (keyword("abs")[name] >> oneArgument)[function(DspFunction::Abs)] |
                    (keyword("sign")[name] >> oneArgument)[function(DspFunction::Sign)] |
                    (keyword("pow")[name] >> twoArguments)[function(DspFunction::Pow)] |
                    (keyword("min")[name] >> twoArguments)[function(DspFunction::Min)] |
                    (keyword("max")[name] >> twoArguments)[function(DspFunction::Max)] |
                    (keyword("sqrt")[name] >> oneArgument)[function(DspFunction::Sqrt)] |
                    (keyword("exp")[name] >> oneArgument)[function(DspFunction::Exp)] |
                    (keyword("ln")[name] >> oneArgument)[function(DspFunction::Ln)] |
                    (keyword("log2")[name] >> oneArgument)[function(DspFunction::Log2)] |
                    (keyword("log10")[name] >> oneArgument)[function(DspFunction::Log10)] |
                    (keyword("sin1")[name] >> oneArgument)[function(DspFunction::Sin)] |
                    (keyword("cos1")[name] >> oneArgument)[function(DspFunction::Cos)] |
                    (keyword("tan1")[name] >> oneArgument)[function(DspFunction::Tan)] |
                    (keyword("floor")[name] >> oneArgument)[function(DspFunction::Floor)] |
                    (keyword("ceil")[name] >> oneArgument)[function(DspFunction::Ceil)] |
                    (keyword("trunc")[name] >> oneArgument)[function(DspFunction::Trunc)] |
                    (keyword("round")[name] >> oneArgument)[function(DspFunction::RndInt)] |
                    (keyword("rndint")[name] >> oneArgument)[function(DspFunction::RndInt)] |
                    (keyword("denorm")[name] >> oneArgument)[function(DspFunction::Denorm)] |
                    (keyword("int")[name] >> oneArgument)[function(DspFunction::Int)] |
                    (keyword("float")[name] >> oneArgument)[function(DspFunction::Float)] |
                    (keyword("double")[name] >> oneArgument)[function(DspFunction::Double)] |
                    (keyword("bool")[name] >> oneArgument)[function(DspFunction::Bool)];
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
    DspGrammer m_grammar;
    DspCommentGrammer m_skipGrammar;
};
