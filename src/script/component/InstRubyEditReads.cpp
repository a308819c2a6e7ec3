// Typed reads of the script component's outputs. Every read, on every thread the audio thread
// among them, converts the output's current script value on the interpreter thread without
// touching the error state: it waits for the calls before it, like any call; when the
// interpreter is off the answer is the empty value, and the component stays on. Without @outs,
// or past its end, every kind answers its empty value (null for pointers). Array, area and
// paint answers are built once per change of the outputs for each thread that reads them, and
// owned by the component for that thread until it reads the output in a later pass;
// colour, bitmap, font and string format answers are the native objects of the script objects
// in @outs, which the component keeps alive for the reading thread in the same way (a script
// may replace them on any of its threads).

#include "graph/ConnectorOut.h"
#include "platform/draw/Color.h"
#include "primitives/gui/draw/PaintTool.h"
#include "registry/ConnectorTypes.h"
#include "script/RubyInternal.h"
#include "script/ScriptConversion.h"
#include "script/component/InstRubyEdit.h"

#include <algorithm>

// One cached answer: the run count at which it was built and the object of its type.
struct CInstRubyEdit::OutputCell
{
    int32_t runCount = 0;
    int type = kCtNone;
    std::unique_ptr<FloatArray> floats;
    std::unique_ptr<IntArray> ints;
    std::unique_ptr<StringArray> strings;
    std::unique_ptr<PointArray> points;
    std::unique_ptr<platform::RectF> area;
    std::unique_ptr<CPaintTool> paint;
    // The script object whose native object is the answer (a colour, bitmap, font or string
    // format), marked by the component while the cell lives.
    ScriptValue object = kScriptNil;

    FloatArray& Get(FloatArray*) { return *floats; }
    IntArray& Get(IntArray*) { return *ints; }
    StringArray& Get(StringArray*) { return *strings; }
    PointArray& Get(PointArray*) { return *points; }
    platform::RectF& Get(platform::RectF*) { return *area; }
    CPaintTool& Get(CPaintTool*) { return *paint; }

    // Frees what the cell held and takes the new object.
    template <typename T> T& Reset(int32_t count, int newType, std::unique_ptr<T> object)
    {
        floats.reset();
        ints.reset();
        strings.reset();
        points.reset();
        area.reset();
        paint.reset();
        runCount = count;
        type = newType;
        auto& slot = Slot(static_cast<T*>(nullptr));
        slot = std::move(object);
        return *slot;
    }

private:
    std::unique_ptr<FloatArray>& Slot(FloatArray*) { return floats; }
    std::unique_ptr<IntArray>& Slot(IntArray*) { return ints; }
    std::unique_ptr<StringArray>& Slot(StringArray*) { return strings; }
    std::unique_ptr<PointArray>& Slot(PointArray*) { return points; }
    std::unique_ptr<platform::RectF>& Slot(platform::RectF*) { return area; }
    std::unique_ptr<CPaintTool>& Slot(CPaintTool*) { return paint; }
};

namespace
{

// The answers a thread's pass keeps beside the current ones.
constexpr size_t kMostReplacedInAPass = 64;

void FillFloats(ScriptValue value, CInst::FloatArray& answer)
{
    ScriptToFloatArray(value, answer);
}

void FillInts(ScriptValue value, CInst::IntArray& answer)
{
    ScriptToIntArray(value, answer);
}

void FillStrings(ScriptValue value, CInst::StringArray& answer)
{
    ScriptToStringArray(value, answer);
}

void FillPoints(ScriptValue value, CInst::PointArray& answer)
{
    ScriptToPointArray(value, 1.0f, answer);
}

// The first four elements of an Array that are numbers, 0 for the others.
void FillArea(ScriptValue value, platform::RectF& answer)
{
    VALUE array = ToValue(value);
    float parts[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (RB_TYPE_P(array, T_ARRAY))
        for (long i = 0; i < std::min(4L, RARRAY_LEN(array)); ++i)
        {
            VALUE element = rb_ary_entry(array, i);
            if (RB_FLOAT_TYPE_P(element) || RB_INTEGER_TYPE_P(element))
                parts[i] = static_cast<float>(NUM2DBL(element));
        }
    answer = platform::RectF(parts[0], parts[1], parts[2], parts[3]);
}

// A pen or brush object gives a copy of its pen or brush; any other value a solid brush.
void FillPaint(ScriptValue value, CPaintTool& answer)
{
    answer.FromScriptObject(value);
}

// The native object of a script object of exactly the class; null for anything else.
template <typename T> T* NativeOf(ScriptValue value, const char* className)
{
    VALUE object = ToValue(value);
    if (NIL_P(object) || !ScriptHasClassName(value, className) || !RB_TYPE_P(object, T_DATA))
        return nullptr;
    return static_cast<T*>(DATA_PTR(object));
}

} // namespace

bool CInstRubyEdit::ReadOutput(int index, ScriptValue& value)
{
    if (m_rbOuts == kScriptNil || index < 0)
        return false;
    VALUE outs = ToValue(m_rbOuts);
    if (index >= RARRAY_LEN(outs))
        return false;
    value = FromValue(rb_ary_entry(outs, index));
    return true;
}

bool CInstRubyEdit::RunRead(const char* name, std::function<void(ScriptValue)> read, int index)
{
    // The read owns what it fills: an abandoned wait leaves nothing behind for it to touch.
    // No component on the event: a read that cannot run leaves the component on.
    auto* event = new CRubyThreadEventCustom(name,
                                             [this, read, index]
                                             {
                                                 ScriptValue value = kScriptNil;
                                                 if (ReadOutput(index, value))
                                                     read(value);
                                             });
    event->m_usedComponent = this;
    return CRubyInterpreter::Instance().RunEvent(event);
}

CInstRubyEdit::ThreadAnswers& CInstRubyEdit::AnswersOfThisThread()
{
    return RecordOfThisThread(m_valueCaches, kMostReadingThreads);
}

CInstRubyEdit::OutputCell* CInstRubyEdit::FindValidCell(ThreadAnswers& answers, int index, int type)
{
    const auto& cache = answers.current;
    if (index < 0 || static_cast<size_t>(index) >= cache.size())
        return nullptr;
    OutputCell* cell = cache[index].get();
    if (cell && cell->type == type &&
        cell->runCount == m_scriptRunCount.load(std::memory_order_relaxed))
        return cell;
    return nullptr;
}

template <typename T>
T* CInstRubyEdit::ReadCached(int32_t passId, int index, int type, void (*fill)(ScriptValue, T&))
{
    CConnectorOut* output = GetOutput(index);
    if (!output || output->GetType() != type)
        return nullptr;
    {
        std::lock_guard lock(m_cacheLock);
        ThreadAnswers& answers = AnswersOfThisThread();
        // A new pass: no caller of the thread's earlier passes still uses what was replaced.
        if (answers.passId != passId)
        {
            answers.replaced.clear();
            answers.passId = passId;
        }
        if (OutputCell* cell = FindValidCell(answers, index, type))
            return &cell->Get(static_cast<T*>(nullptr));
    }
    int32_t runCount = m_scriptRunCount.load(std::memory_order_relaxed);
    auto answer = std::make_shared<std::unique_ptr<T>>(std::make_unique<T>());
    auto found = std::make_shared<bool>(false);
    bool ran = RunRead(
        "CachedRead",
        [answer, found, fill](ScriptValue value)
        {
            *found = true;
            fill(value, **answer);
        },
        index);
    // No @outs, or none at the index: no object at all, as for every other pointer kind. A
    // read that did not run (or not to its end) caches nothing; it keeps its own object.
    if (!ran || !*found)
        return nullptr;
    auto cell = std::make_shared<OutputCell>();
    T& object = cell->Reset<T>(runCount, type, std::move(*answer));
    std::lock_guard lock(m_cacheLock);
    KeepAnswer(AnswersOfThisThread(), passId, index, std::move(cell));
    return &object;
}

void CInstRubyEdit::KeepAnswer(ThreadAnswers& answers, int32_t passId, int index,
                               std::shared_ptr<OutputCell> cell)
{
    if (answers.passId != passId)
    {
        answers.replaced.clear();
        answers.passId = passId;
    }
    auto& cache = answers.current;
    if (cache.size() <= static_cast<size_t>(index))
        cache.resize(index + 1);
    auto& kept = cache[index];
    // Bounded for a thread that reads again and again in one pass (or under one pass id).
    if (answers.replaced.size() >= kMostReplacedInAPass)
        answers.replaced.erase(answers.replaced.begin());
    if (kept)
        answers.replaced.push_back(std::move(kept));
    kept = std::move(cell);
}

void CInstRubyEdit::MarkAnswerObjects() const
{
    std::lock_guard lock(m_cacheLock);
    for (const auto& record : m_valueCaches)
        for (const auto* cells : {&record.second.current, &record.second.replaced})
            for (const std::shared_ptr<OutputCell>& cell : *cells)
                if (cell && cell->object != kScriptNil)
                    rb_gc_mark(ToValue(cell->object));
}

namespace
{

void ConvertBool(ScriptValue value, bool& answer)
{
    answer = ScriptToBool(value);
}

void ConvertInt(ScriptValue value, int32_t& answer)
{
    answer = ScriptToInt(value);
}

void ConvertFloat(ScriptValue value, float& answer)
{
    answer = ScriptToFloat(value);
}

void ConvertPoint(ScriptValue value, platform::PointF& answer)
{
    ScriptToPoint(value, 1.0f, answer);
}

void ConvertString(ScriptValue value, std::string& answer)
{
    answer = ScriptToString(value);
}

} // namespace

template <typename T>
T CInstRubyEdit::ReadPlain(const char* name, int index, void (*convert)(ScriptValue, T&))
{
    auto answer = std::make_shared<T>();
    RunRead(
        name, [answer, convert](ScriptValue value) { convert(value, *answer); }, index);
    return *answer;
}

bool CInstRubyEdit::R2L_GetBoolean(int32_t, int index)
{
    return ReadPlain<bool>("GetBoolean", index, ConvertBool);
}

int32_t CInstRubyEdit::R2L_GetInt(int32_t, int index)
{
    return ReadPlain<int32_t>("GetInt", index, ConvertInt);
}

float CInstRubyEdit::R2L_GetFloat(int32_t, int index)
{
    return ReadPlain<float>("GetFloat", index, ConvertFloat);
}

std::string CInstRubyEdit::R2L_GetString(int32_t, int index)
{
    return ReadPlain<std::string>("GetString", index, ConvertString);
}

platform::PointF CInstRubyEdit::R2L_GetPoint(int32_t, int index)
{
    return ReadPlain<platform::PointF>("GetPoint", index, ConvertPoint);
}

CInst::FloatArray* CInstRubyEdit::R2L_GetFloatArray(int32_t passId, int index)
{
    return ReadCached<FloatArray>(passId, index, kCtFloatArray, FillFloats);
}

CInst::IntArray* CInstRubyEdit::R2L_GetIntArray(int32_t passId, int index)
{
    return ReadCached<IntArray>(passId, index, kCtIntArray, FillInts);
}

CInst::StringArray* CInstRubyEdit::R2L_GetStringArray(int32_t passId, int index)
{
    return ReadCached<StringArray>(passId, index, kCtStringArray, FillStrings);
}

CInst::PointArray* CInstRubyEdit::R2L_GetPointArray(int32_t passId, int index)
{
    return ReadCached<PointArray>(passId, index, kCtPointArray, FillPoints);
}

platform::RectF* CInstRubyEdit::R2L_GetArea(int32_t passId, int index)
{
    return ReadCached<platform::RectF>(passId, index, kCtArea, FillArea);
}

CPaintTool* CInstRubyEdit::R2L_GetPaintTool(int32_t passId, int index)
{
    return ReadCached<CPaintTool>(passId, index, kCtPaintTool, FillPaint);
}

template <typename T>
T* CInstRubyEdit::ReadNative(int32_t passId, int index, int type, const char* className)
{
    CConnectorOut* output = GetOutput(index);
    if (!output || output->GetType() != type)
        return nullptr;
    const std::thread::id reader = std::this_thread::get_id();
    auto answer = std::make_shared<T*>(nullptr);
    RunRead(("Get" + std::string(className)).c_str(),
            [this, answer, className, reader, passId, index, type](ScriptValue value)
            {
                *answer = NativeOf<T>(value, className);
                if (!*answer)
                    return;
                // Kept for the reader before the read ends: a script thread may replace the object
                // in @outs at once, and a collection free it.
                auto cell = std::make_shared<OutputCell>();
                cell->type = type;
                cell->object = value;
                std::lock_guard lock(m_cacheLock);
                KeepAnswer(RecordOfThread(m_valueCaches, reader, kMostReadingThreads), passId,
                           index, std::move(cell));
            },
            index);
    return *answer;
}

platform::Color* CInstRubyEdit::R2L_GetColor(int32_t passId, int index)
{
    return ReadNative<platform::Color>(passId, index, kCtColour, "Color");
}

platform::Bitmap* CInstRubyEdit::R2L_GetBitmap(int32_t passId, int index)
{
    return ReadNative<platform::Bitmap>(passId, index, kCtBitmap, "Bitmap");
}

platform::Font* CInstRubyEdit::R2L_GetFont(int32_t passId, float, int index)
{
    return ReadNative<platform::Font>(passId, index, kCtFont, "Font");
}

platform::StringFormat* CInstRubyEdit::R2L_GetStringFormat(int32_t passId, int index)
{
    return ReadNative<platform::StringFormat>(passId, index, kCtStringFormat, "StringFormat");
}
