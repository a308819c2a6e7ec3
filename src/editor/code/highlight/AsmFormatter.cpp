// The assembly highlighter's instance of the assembly grammar: the one translation unit that
// compiles it.
#include "asm/AsmBase.h"

#include "asm/AsmMem.h"
#include "asm/BuiltinNames.h"
#include "editor/code/highlight/AsmFormatter.h"
#include "editor/code/highlight/SpanRecorder.h"
#include "platform/Log.h"

#include <cstring>
#include <string>

namespace
{

// Styles of the elements that the assembler's own actions report.
enum AsmStyle : int32_t
{
    // OnAsmMark passes the grammar's own mark values on as styles, so these numbers share one
    // range with them and a change here can make two kinds of element look alike.
    kStyleBaseRegister = 8,
    kStyleIndexRegister = 9,
    kStyleScale = 10,
    kStyleByteMark = 11,
    kStyleDisplacement = 12,
    kStyleMemSymbol = 13,
    kStyleLabelDefinition = 14,
    kStyleStage = 15,
    kStyleDeclaredName = 18,
    kStyleSingleValue = 20,
    kStyleLaneValue0 = 21, // to 24 for lane 3
    kStyleArraySize = 25,
    kStyleRandomLow = 26,
    kStyleRandomHigh = 27,
    kStyleLabelTarget = 29,
    kStyleImmediate = 30,
    kStyleImmediateSymbol = 31,
    kStyleFirstRegister = 32,
    kStyleSecondRegister = 33,
};

CAsmBase<CAsmFormatter>& AsmHighlighter()
{
    // Both objects are made on the first call, the formatter first because the grammar takes it.
    // Neither is ever deleted, so they remain usable while static objects are destroyed at exit.
    static CAsmFormatter& formatter = *new CAsmFormatter;
    static CAsmBase<CAsmFormatter>& grammar =
        *new CAsmBase<CAsmFormatter>(formatter, BuiltinNameList(), WaveTableNameList());
    return grammar;
}

// Leaves the grammar's tables and words reset however the parse ends.
class ResetAfterParse
{
public:
    explicit ResetAfterParse(CAsmBase<CAsmFormatter>& grammar) : m_grammar(grammar)
    {
        // The same grammar serves every call, so it is also reset before the parse; nothing an
        // earlier text left in it can then affect this one.
        m_grammar.ResetParseState();
    }
    ~ResetAfterParse() { m_grammar.ResetParseState(); }
    ResetAfterParse(const ResetAfterParse&) = delete;
    ResetAfterParse& operator=(const ResetAfterParse&) = delete;

private:
    CAsmBase<CAsmFormatter>& m_grammar;
};

} // namespace

bool CAsmFormatter::Is64BitOperands(int platform) const
{
    // This is an exact comparison, unlike the bit test in SectionApplies: a platform value with
    // further bits set gives false.
    return platform == CAsmMem::kX86_64;
}

bool CAsmFormatter::SectionApplies(int platform) const
{
    // A value that combines several platforms applies as soon as the 32-bit one is among them.
    return (platform & CAsmMem::kX86_32) != 0;
}

void CAsmFormatter::OnAsmMark(AsmMark mark, const char* first, const char* last)
{
    RecordAsmSpan(first, last, static_cast<int32_t>(mark));
}

// clang-format off
void CAsmFormatter::OnFirstRegister(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleFirstRegister); }
// The actions of this block differ only in the style they pass on; each hands over the matched
// range as it came and leaves the list to the recorder.
void CAsmFormatter::OnSecondRegister(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleSecondRegister); }
void CAsmFormatter::OnImmediate(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleImmediate); }
void CAsmFormatter::OnImmediateSymbol(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleImmediateSymbol); }
void CAsmFormatter::OnBaseRegister(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleBaseRegister); }
void CAsmFormatter::OnIndexRegister(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleIndexRegister); }
void CAsmFormatter::OnScale(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleScale); }
void CAsmFormatter::OnDisplacement(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleDisplacement); }
void CAsmFormatter::OnByteMark(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleByteMark); }
void CAsmFormatter::OnMemSymbol(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleMemSymbol); }
void CAsmFormatter::OnLabelTarget(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleLabelTarget); }
void CAsmFormatter::OnLabelDefinition(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleLabelDefinition); }
void CAsmFormatter::OnStage(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleStage); }
void CAsmFormatter::OnDeclName(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleDeclaredName); }
void CAsmFormatter::OnArraySize(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleArraySize); }
void CAsmFormatter::OnSingleValue(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleSingleValue); }
void CAsmFormatter::OnLaneValue0(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleLaneValue0); }
// Lanes 1 to 3 count on from lane 0, giving styles 22, 23 and 24, so that run has to stay free in
// the enum.
void CAsmFormatter::OnLaneValue1(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleLaneValue0 + 1); }
void CAsmFormatter::OnLaneValue2(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleLaneValue0 + 2); }
void CAsmFormatter::OnLaneValue3(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleLaneValue0 + 3); }
void CAsmFormatter::OnRandomLow(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleRandomLow); }
void CAsmFormatter::OnRandomHigh(const char* f, const char* l) { RecordAsmSpan(f, l, kStyleRandomHigh); }
// clang-format on

int32_t HighlightAsmCode(const char* text, CSpanList& list)
{
    // An empty text replaces null before the recording and strlen take the pointer; strlen needs a
    // real string.
    if (text == nullptr)
        text = "";
    // The actions carry only a range and a style, so the recorder has to know the list and the
    // text before Match runs. The object lives until the function returns.
    const CSpanRecording recording(GetAsmSpanRecorder(), &list, text);
    const char* end = text + std::strlen(text);
    const char* stop;
    {
        // The block ends the guard's life right after the match, so the grammar is reset before
        // the result is used. The stop pointer outlasts that, as it points into the text.
        const ResetAfterParse reset(AsmHighlighter());
        stop = AsmHighlighter().Match(text, end);
    }
    // -1 reports a text matched to its end. Otherwise the result is the byte offset where matching
    // stopped: a stop 12 bytes into a 40-byte text gives 12.
    if (stop == end)
        return -1;
    // The rest of the text can be of any length: the line is built to fit.
    platform::Log(std::string("ASM Code Error near: ") + stop);
    return static_cast<int32_t>(stop - text);
}
