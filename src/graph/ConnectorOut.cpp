/*
 * Answers what links ask of a component's output, converting the owner's value to the requested
 * type, and passes messages on to the links. Outputs of String, Float, Int, Boolean and Value type
 * are also constants of the stream code: R2L_AllocateOffsets reserves their row, R2L_InitData ties
 * the value record to a sound process, R2L_InitSound registers the output with a collector, and
 * PushValue writes new values after a trigger. The record goes when a link is removed, even while
 * the owner is being asked, so PushValue and R2L_InitData test it again after asking.
 */
#include "graph/ConnectorOut.h"

#include "editor/schematic/MouseEventInfo.h"
#include "engine/AudioEngineLock.h"
#include "engine/Preferences.h"
#include "engine/Synth.h"
#include "engine/TimedEvent.h"
#include "graph/ConnectorIn.h"
#include "graph/Link.h"
#include "graph/LinksChangedHold.h"
#include "graph/PaintCopy.h"
#include "graph/RequestLock.h"
#include "graph/TextBound.h"
#include "hardware/InstQuillbox.h"
#include "platform/Format.h"
#include "platform/draw/Color.h"
#include "primitives/gui/draw/PaintTool.h"
#include "registry/ConnectorTypes.h"
#include "streams/InstVoicesToPoly.h"
#include "streams/MonoSoundProcess.h"
#include "streams/SoundDataBlock.h"
#include "streams/SoundInitCollector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

constexpr int kValueLanes = 4;
// Four lanes of four bytes, 16 in all. R2L_AllocateOffsets reserves this much and WriteValueTo
// fills it, so both depend on the lane count.
constexpr int32_t kValueRowSize = kValueLanes * static_cast<int32_t>(sizeof(float));
// The alpha byte is the top one. R2L_GetPaintTool uses this when a Colour output has no colour to
// give.
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// Output types whose value is pushed into the running stream code after a trigger.
bool IsPushedValueType(int type)
{
    return type == kCtString || type == kCtFloat || type == kCtInt || type == kCtBoolean ||
           type == kCtValue;
}

} // namespace

// The requests for arrays and paint tools return pointers, so a converted answer needs a home that
// outlives the call; each thread has its own, so that one thread's request does not overwrite what
// another is still reading. The type is complete in this file alone, which is why the constructor
// and destructor stand here: the owning pointer needs the full type to create and delete it.
struct CConnectorOut::ConvertedAnswers
{
    CThreadAnswers<CInst::IntArray> ints;
    CThreadAnswers<CInst::FloatArray> floats;
    CThreadAnswers<CInst::StringArray> strings;
    CThreadAnswers<CInst::PointArray> points;
    CThreadAnswers<CPaintTool> paintTools;
};

CConnectorOut::CConnectorOut(CInst* owner, int index, int16_t x, int16_t y)
    : CConnectorBase(owner, index, x, y), m_converted(std::make_unique<ConvertedAnswers>())
{
}

CConnectorOut::~CConnectorOut()
{
    // The links go first because RemoveLink can drop the record; what is left of it is then looked
    // at once.
    DeleteLinks();
    // The sound process would otherwise call OnRemove on a destroyed output.
    if (m_valueRecord && m_valueRecord->soundProcess != nullptr)
        m_valueRecord->soundProcess->RemoveRemoveListener(this);
}

void CConnectorOut::RemoveLink(CLink* link)
{
    RemoveLinkFromList(link, &CLink::m_outOrder);
    // The record holds the output's pointer to the process, so the listener has to be taken off
    // before the record goes. Without a record PushValue does nothing until GetValueRecord makes a
    // new one.
    if (m_valueRecord && m_valueRecord->soundProcess != nullptr)
        m_valueRecord->soundProcess->RemoveRemoveListener(this);
    m_valueRecord.reset();
}

bool CConnectorOut::IsBoundTo(void* object)
{
    return m_owner != nullptr && m_owner->IsOutputBoundTo(object, m_index);
}

void CConnectorOut::L2R_TriggerId(int32_t passId)
{
    CConnectorBase::L2R_TriggerId(passId);
    CSynth* synth = m_owner != nullptr ? m_owner->GetSynth() : nullptr;
    // While a trigger fans out over several links, the engine counts it as in progress. The
    // count belongs to the holder of the audio mutex, who reads it: a trigger of a thread
    // without it (a draw loop's, in a paint) fans out uncounted.
    bool fanOut =
        m_links.size() > 1 && synth != nullptr && GetAudioEngineMutex().IsHeldByThisThread();
    // The decision is kept in a variable, so that the count is lowered exactly when it was raised,
    // even if the number of links changes during the fan-out.
    if (fanOut)
        ++synth->m_triggerNesting;
    ForEachLink([&](CLink* link) { link->L2R_TriggerId(passId); });
    // The test for a positive count keeps it from going below zero if it was reset while the links
    // ran.
    if (fanOut && synth->m_triggerNesting > 0)
        --synth->m_triggerNesting;
    // Plain values reach the running stream code after their trigger.
    if (IsValueOutput())
        PushValue(passId);
}

// Called by a process that is going away, so the output does not take itself off the listener
// list. The pointer is cleared just for the process that is recorded; WriteValueToProcess then
// writes nowhere until R2L_InitData names another process. The value and offsets stay.
void CConnectorOut::OnRemove(CMonoSoundProcess* soundProcess)
{
    if (m_valueRecord && m_valueRecord->soundProcess == soundProcess)
        m_valueRecord->soundProcess = nullptr;
}

// Values -----------------------------------------------------------------------------------------
//
// The output's data type decides which of the owner's handlers is asked and how its answer
// becomes the type that was requested. Types without a row in a request's table answer with
// the owner's handler of the request's own type.

namespace
{

// What a conversion asks of the owner.
struct OwnerRequest
{
    // A reference, so the callers below test m_owner for null before they build a request.
    CInst& owner;
    int32_t passId;
    int index;
};

// The conversion is a plain function pointer, so that the tables can be constants; the lambdas in
// the rows therefore cannot capture anything and get all they need from the request.
template <typename Answer> struct ConversionRow
{
    int outputType;
    Answer (*convert)(const OwnerRequest& request);
};

// The first row with the output's type decides. For GetInt, a Float output finds a row and turns
// 2.99999 into 3, while a Point output finds none and the owner's R2L_GetInt answers.
template <typename Answer, size_t N>
Answer Convert(const ConversionRow<Answer> (&table)[N], int outputType, const OwnerRequest& request,
               Answer (*ownAnswer)(const OwnerRequest&))
{
    for (const ConversionRow<Answer>& row : table)
        if (row.outputType == outputType)
            return row.convert(request);
    return ownAnswer(request);
}

bool DisplayExactFloats()
{
    return GetPreferences().m_displayExactFloats;
}

// Digits of a float shown as text: 8 with exact floats shown, 6 otherwise.
int DisplayPrecision()
{
    return DisplayExactFloats() ? 8 : 6;
}

// Shared by single points and the lines of a point array, so that both read alike.
void AppendDisplayPoint(std::string& text, const platform::PointF& point, int precision)
{
    platform::AppendGeneralFloat(text, point.X, precision);
    text += ", ";
    platform::AppendGeneralFloat(text, point.Y, precision);
}

// One third reads 0.333333 with six digits and 0.33333334 with eight.
std::string FormatDisplayFloat(float value)
{
    std::string text;
    platform::AppendGeneralFloat(text, value, DisplayPrecision());
    return text;
}

std::string FormatDisplayPoint(const platform::PointF& point)
{
    std::string text;
    AppendDisplayPoint(text, point, DisplayPrecision());
    return text;
}

// Upper case of the ASCII letters only: the text holds Windows-1252 bytes.
std::string UpperCase(std::string text)
{
    // The fixed range leaves accented letters alone, whether char is signed or not, and does not
    // depend on the locale as toupper does.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

constexpr const char* kTrueTexts[] = {"TRUE", "YES", "T", "Y", "ON"};

// The whole text has to match, in either case: "yes" and "On" are true, " yes" with its blank is
// not. "1" is no true word either, so a String output holding it gives false to GetBoolean, while
// GetInt and GetFloat go on to read it as a number.
bool ReadsAsTrue(const std::string& text)
{
    std::string upper = UpperCase(text);
    for (const char* word : kTrueTexts)
        if (upper == word)
            return true;
    return false;
}

// Rounds away from zero by 0.00001 (in single precision), then truncates toward zero, so
// that 2.99999 gives 3 and -2.5 gives -2. A value outside the integer range saturates and a
// NaN gives 0.
int32_t FloatToInt(float value)
{
    float nudged = value < 0 ? value - 0.00001f : value + 0.00001f;
    // A NaN fails both comparisons below and would reach the cast, whose result is undefined for
    // it.
    if (std::isnan(nudged))
        return 0;
    // The bound is 2 to the power of 31, which a float holds exactly; the largest integer, one
    // less, has no float of its own. Hence the test is for equal or greater.
    if (nudged >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    // The smallest integer itself fits, so the bound is left out here and goes through the cast.
    if (nudged < -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(nudged);
}

// A missing array counts as empty, so the conversions below need no null test of their own.
template <typename Array> size_t CountOf(const Array* values)
{
    return values != nullptr ? values->size() : 0;
}

// Each element appended and followed by a carriage return and line feed, up to the calling
// thread's text bound.
template <typename Array, typename AppendElement>
std::string FormatLines(const Array* values, AppendElement append)
{
    std::string text;
    if (values == nullptr)
        return text;
    // Room for a short number and its line break each, so that a long array's text is not
    // moved to a larger block many times over; no more than the calling thread can use.
    text.reserve(std::min(values->size() * 8, CTextBound::Current()));
    // The last line gets its break too: the integers 5 and 7 give "5\r\n7\r\n". The bound is
    // checked after each element, so a huge array is not formatted further than the thread can
    // use.
    for (const auto& value : *values)
    {
        append(text, value);
        text += "\r\n";
        if (!CTextBound::Fit(text))
            break;
    }
    return text;
}

// This and the next four functions ask the owner for a value of one type. They serve as rows of
// the tables and as the answer for types without a row.
bool OwnBoolean(const OwnerRequest& r)
{
    return r.owner.R2L_GetBoolean(r.passId, r.index);
}

float OwnFloat(const OwnerRequest& r)
{
    return r.owner.R2L_GetFloat(r.passId, r.index);
}

int32_t OwnInt(const OwnerRequest& r)
{
    return r.owner.R2L_GetInt(r.passId, r.index);
}

platform::PointF OwnPoint(const OwnerRequest& r)
{
    return r.owner.R2L_GetPoint(r.passId, r.index);
}

std::string OwnString(const OwnerRequest& r)
{
    return r.owner.R2L_GetString(r.passId, r.index);
}

constexpr ConversionRow<bool> kBooleanConversions[] = {
    {kCtInt, [](const OwnerRequest& r) { return OwnInt(r) != 0; }},
    {kCtFloat, [](const OwnerRequest& r) { return OwnFloat(r) != 0.0f; }},
    {kCtString, [](const OwnerRequest& r) { return ReadsAsTrue(OwnString(r)); }},
    {kCtTrigger, [](const OwnerRequest&) { return false; }},
    {kCtFloatArray, [](const OwnerRequest& r)
     { return CountOf(r.owner.R2L_GetFloatArray(r.passId, r.index)) > 0; }},
    {kCtStringArray, [](const OwnerRequest& r)
     { return CountOf(r.owner.R2L_GetStringArray(r.passId, r.index)) > 0; }},
};

// Arrays give their number of elements, not a sum: three floats give 3.0. A text is first matched
// against the true words and then read as a number, so "on" gives 1.
constexpr ConversionRow<float> kFloatConversions[] = {
    {kCtFloat, OwnFloat},
    {kCtValue, OwnFloat},
    {kCtBoolean, [](const OwnerRequest& r) { return OwnBoolean(r) ? 1.0f : 0.0f; }},
    {kCtInt, [](const OwnerRequest& r) { return static_cast<float>(OwnInt(r)); }},
    {kCtString,
     [](const OwnerRequest& r)
     {
         // Kept in a variable so that the word test and the number come from the same answer.
         std::string text = OwnString(r);
         if (ReadsAsTrue(text))
             return 1.0f;
         return static_cast<float>(platform::ToDouble(UpperCase(text)));
     }},
    {kCtTrigger, [](const OwnerRequest&) { return 0.0f; }},
    {kCtFloatArray, [](const OwnerRequest& r)
     { return static_cast<float>(CountOf(r.owner.R2L_GetFloatArray(r.passId, r.index))); }},
    {kCtIntArray, [](const OwnerRequest& r)
     { return static_cast<float>(CountOf(r.owner.R2L_GetIntArray(r.passId, r.index))); }},
    {kCtStringArray, [](const OwnerRequest& r)
     { return static_cast<float>(CountOf(r.owner.R2L_GetStringArray(r.passId, r.index))); }},
};

// Floats go through FloatToInt for its rounding and its handling of out-of-range values, which a
// bare cast would leave undefined. Value and IntArray outputs have no row, so the owner's integer
// handler answers for them.
constexpr ConversionRow<int32_t> kIntConversions[] = {
    {kCtInt, OwnInt},
    {kCtBoolean, [](const OwnerRequest& r) { return OwnBoolean(r) ? 1 : 0; }},
    {kCtFloat, [](const OwnerRequest& r) { return FloatToInt(OwnFloat(r)); }},
    {kCtString,
     [](const OwnerRequest& r)
     {
         // The text is asked again for the number, as the owner may answer anew.
         if (ReadsAsTrue(OwnString(r)))
             return 1;
         return platform::ToInt(OwnString(r));
     }},
    {kCtTrigger, [](const OwnerRequest&) { return 0; }},
    {kCtFloatArray, [](const OwnerRequest& r)
     { return static_cast<int32_t>(CountOf(r.owner.R2L_GetFloatArray(r.passId, r.index))); }},
    {kCtStringArray, [](const OwnerRequest& r)
     { return static_cast<int32_t>(CountOf(r.owner.R2L_GetStringArray(r.passId, r.index))); }},
};

// A single number fills both coordinates: 3 gives the point (3, 3), and true gives (1, 1). Text
// and arrays have no row and go to the owner's point handler.
constexpr ConversionRow<platform::PointF> kPointConversions[] = {
    {kCtFloat,
     [](const OwnerRequest& r)
     {
         float v = OwnFloat(r);
         return platform::PointF{v, v};
     }},
    {kCtValue,
     [](const OwnerRequest& r)
     {
         float v = OwnFloat(r);
         return platform::PointF{v, v};
     }},
    {kCtInt,
     [](const OwnerRequest& r)
     {
         float v = static_cast<float>(OwnInt(r));
         return platform::PointF{v, v};
     }},
    {kCtTrigger,
     [](const OwnerRequest&) {
         return platform::PointF{0, 0};
     }},
    {kCtBoolean,
     [](const OwnerRequest& r) {
         return OwnBoolean(r) ? platform::PointF{1, 1} : platform::PointF{0, 0};
     }},
};

// The text follows the user's choice of digits for floats, points and areas. String outputs have
// no row and give the owner's text unchanged.
constexpr ConversionRow<std::string> kStringConversions[] = {
    {kCtFloat, [](const OwnerRequest& r) { return FormatDisplayFloat(OwnFloat(r)); }},
    {kCtInt, [](const OwnerRequest& r) { return platform::Format("%d", OwnInt(r)); }},
    {kCtArea,
     [](const OwnerRequest& r)
     {
         platform::RectF* area = r.owner.R2L_GetArea(r.passId, r.index);
         // An output without an area still reads as four numbers, the same shape as a real one.
         if (area == nullptr)
             return std::string("0, 0, 0, 0");
         return platform::Format(DisplayExactFloats() ? "%.8g, %.8g, %.8g, %.8g" : "%g, %g, %g, %g",
                                 area->X, area->Y, area->Width, area->Height);
     }},
    {kCtTrigger, [](const OwnerRequest&) { return std::string(); }},
    {kCtBoolean,
     [](const OwnerRequest& r) { return std::string(OwnBoolean(r) ? "True" : "False"); }},
    {kCtPoint, [](const OwnerRequest& r) { return FormatDisplayPoint(OwnPoint(r)); }},
    {kCtFloatArray,
     [](const OwnerRequest& r)
     {
         // Read once for the whole array, so that its lines have the same number of digits even if
         // the preference changes meanwhile.
         const int precision = DisplayPrecision();
         return FormatLines(r.owner.R2L_GetFloatArray(r.passId, r.index),
                            [precision](std::string& text, float value)
                            { platform::AppendGeneralFloat(text, value, precision); });
     }},
    {kCtIntArray, [](const OwnerRequest& r)
     { return FormatLines(r.owner.R2L_GetIntArray(r.passId, r.index), platform::AppendInt); }},
    {kCtStringArray,
     [](const OwnerRequest& r)
     {
         // Appended through the bound, because a single element can be longer than all the text
         // that the thread may use.
         return FormatLines(r.owner.R2L_GetStringArray(r.passId, r.index),
                            [](std::string& text, const std::string& value)
                            { CTextBound::Append(text, value); });
     }},
    {kCtPointArray,
     [](const OwnerRequest& r)
     {
         // Taken once before the loop, as for float arrays.
         const int precision = DisplayPrecision();
         return FormatLines(r.owner.R2L_GetPointArray(r.passId, r.index),
                            [precision](std::string& text, const platform::PointF& point)
                            { AppendDisplayPoint(text, point, precision); });
     }},
};

// An array request: outputs of String, Template and the array's own type answer with the
// owner's array, Trigger outputs with none, every other type with the output's converted
// array holding the one converted value.
template <typename Element, typename OwnArray, typename OneValue>
std::vector<Element>* ConvertArray(CSynth* engine, int outputType, int arrayType,
                                   CThreadAnswers<std::vector<Element>>& converted,
                                   OwnArray ownArray, OneValue oneValue)
{
    if (outputType == kCtString || outputType == kCtTemplate || outputType == arrayType)
        return ownArray();
    if (outputType == kCtTrigger)
        return nullptr;
    // The value is asked before the lock is taken, so that the owner's handler does not run under
    // it. A nested request for this same array, made while the owner answers, is also over before
    // the array is filled.
    Element value = oneValue();
    // The thread's own array of one element, reused from its last request.
    CRequestLock lock(engine);
    std::vector<Element>& mine = converted.OfThisThread(engine);
    // Replaces the old content: an Int output holding 7 gives an array of just 7. The address
    // stays the same, so a pointer that this thread got earlier from this output now shows the new
    // value, and a caller that needs the old one must copy it first.
    mine.assign(1, std::move(value));
    return &mine;
}

} // namespace

int32_t CConnectorOut::GetInt(int32_t passId)
{
    if (m_owner == nullptr)
        return 0;
    // One request serves both paths. The search from position 0 can match at the start of the name
    // alone, so it is a test for a prefix.
    OwnerRequest request{*m_owner, passId, m_index};
    // The sensor board's identifiers are integers whatever the output's type.
    if (m_owner->GetTypeId() == kTypeIdQuillbox && GetName().rfind(kQuillboxUniquePrefix, 0) == 0)
        return OwnInt(request);
    return Convert(kIntConversions, GetType(), request, OwnInt);
}

float CConnectorOut::GetFloat(int32_t passId)
{
    if (m_owner == nullptr)
        return 0.0f;
    return Convert(kFloatConversions, GetType(), {*m_owner, passId, m_index}, OwnFloat);
}

bool CConnectorOut::GetBoolean(int32_t passId)
{
    if (m_owner == nullptr)
        return false;
    return Convert(kBooleanConversions, GetType(), {*m_owner, passId, m_index}, OwnBoolean);
}

platform::PointF CConnectorOut::GetPoint(int32_t passId)
{
    if (m_owner == nullptr)
        return {0, 0};
    return Convert(kPointConversions, GetType(), {*m_owner, passId, m_index}, OwnPoint);
}

std::string CConnectorOut::GetString(int32_t passId)
{
    if (m_owner == nullptr)
        return {};
    // Types without a row, such as Colour, rely on the owner's string handler to give a sensible
    // text.
    return Convert(kStringConversions, GetType(), {*m_owner, passId, m_index}, OwnString);
}

CInst::IntArray* CConnectorOut::GetIntArray(int32_t passId)
{
    if (m_owner == nullptr)
        return nullptr;
    // Another kind of array is converted as one value, not element by element: a FloatArray output
    // with five elements gives an integer array holding just 5, its count.
    return ConvertArray(
        m_owner->GetSynth(), GetType(), kCtIntArray, m_converted->ints,
        [&] { return m_owner->R2L_GetIntArray(passId, m_index); }, [&] { return GetInt(passId); });
}

CInst::FloatArray* CConnectorOut::GetFloatArray(int32_t passId)
{
    if (m_owner == nullptr)
        return nullptr;
    // An IntArray output of four elements gives an array holding 4.0, since GetFloat turns the
    // array into its count.
    return ConvertArray(
        m_owner->GetSynth(), GetType(), kCtFloatArray, m_converted->floats,
        [&] { return m_owner->R2L_GetFloatArray(passId, m_index); },
        [&] { return GetFloat(passId); });
}

CInst::StringArray* CConnectorOut::GetStringArray(int32_t passId)
{
    if (m_owner == nullptr)
        return nullptr;
    // Numbers are not split up: an IntArray output of 5 and 7 gives one string that holds both
    // lines, "5\r\n7\r\n".
    return ConvertArray(
        m_owner->GetSynth(), GetType(), kCtStringArray, m_converted->strings,
        [&] { return m_owner->R2L_GetStringArray(passId, m_index); },
        [&] { return GetString(passId); });
}

CInst::PointArray* CConnectorOut::GetPointArray(int32_t passId)
{
    if (m_owner == nullptr)
        return nullptr;
    // A Float output of 3 gives an array with the one point (3, 3).
    return ConvertArray(
        m_owner->GetSynth(), GetType(), kCtPointArray, m_converted->points,
        [&] { return m_owner->R2L_GetPointArray(passId, m_index); },
        [&] { return GetPoint(passId); });
}

platform::Color* CConnectorOut::GetColor(int32_t passId)
{
    // Colours, areas and bitmaps have no conversion table. The pointer is the owner's answer,
    // handed on as it is, and a null has to be expected by the caller.
    return m_owner != nullptr ? m_owner->R2L_GetColor(passId, m_index) : nullptr;
}

platform::RectF* CConnectorOut::GetArea(int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_GetArea(passId, m_index) : nullptr;
}

platform::Bitmap* CConnectorOut::GetBitmap(int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_GetBitmap(passId, m_index) : nullptr;
}

int32_t CConnectorOut::GetOffset(int32_t passId)
{
    if (passId == m_offsetPassId)
        return m_cachedOffset;
    // The pass and a provisional 0 are noted before the owner is asked, so that a loop in the
    // graph that leads back here ends with 0 instead of recursing without end.
    m_offsetPassId = passId;
    m_cachedOffset = 0;
    if (IsValueOutput())
    {
        ValueRecord& record = GetValueRecord();
        // The same output can feed the main stream code and a poly section, which have separate
        // data blocks; the engine's current kind of allocation tells which place is meant.
        m_cachedOffset = IsPolyAllocation() ? record.polyOffset : record.offset;
    }
    else if (m_owner != nullptr)
    {
        m_cachedOffset = m_owner->R2L_GetOffset(passId, m_index);
    }
    return m_cachedOffset;
}

// Link list --------------------------------------------------------------------------------------

uint8_t CConnectorOut::AddLink(CLink* link, bool keepOrder)
{
    // A link carries an order number for its output end; this one, m_outOrder, is used for all the
    // list operations of this class.
    return AddLinkToList(link, keepOrder, &CLink::m_outOrder);
}

void CConnectorOut::InsertLinkAtOrder(CLink* link)
{
    InsertLinkAtOrderInList(link, &CLink::m_outOrder);
}

void CConnectorOut::OrderStoredLinks(bool keepOrder)
{
    OrderStoredLinksInList(keepOrder, &CLink::m_outOrder);
}

void CConnectorOut::DetachLinks()
{
    // The notices of the single links are held back while they detach: with five links the owner
    // and the receivers hear of one change instead of five.
    CLinksChangedHold::TellOnce(
        this, [this] { ForEachLink([](CLink* link) { link->DetachInput(true); }); },
        [this] { OnLinksChanged(); });
}

void CConnectorOut::AttachLinks()
{
    ForEachLink([](CLink* link) { link->AttachInput(true); });
}

void CConnectorOut::OnLinksChanged()
{
    // While DetachLinks holds the notices for this output, the calls made for its links end here;
    // the one made afterwards goes through.
    if (CLinksChangedHold::Holds(this) || m_owner == nullptr)
        return;
    // The owner hears of it first, so that a type it changes in response is settled before the
    // links are told. The new pass id keeps receivers that act once per pass from taking this
    // message for an old one.
    m_owner->OnOutputUnlinked(m_index);
    L2R_TypeChanged(m_owner->NewPassId());
}

// Writes 16 bytes without checking the size of the block, so the caller must know that they fit,
// as WriteValueToProcess does. A value at offset 32 is copied to 32, 36, 40 and 44.
void CConnectorOut::WriteValueTo(unsigned char* dataBlock, bool poly)
{
    if (!m_valueRecord || dataBlock == nullptr)
        return;
    // Copied with memcpy because the block is an array of bytes, in which a float may not simply
    // be assigned through a cast pointer.
    int32_t offset = poly ? m_valueRecord->polyOffset : m_valueRecord->offset;
    for (int lane = 0; lane < kValueLanes; ++lane)
        std::memcpy(dataBlock + offset + lane * sizeof(float), &m_valueRecord->value,
                    sizeof(float));
}

void CConnectorOut::PushValue(int32_t passId)
{
    CSynth* synth = m_owner != nullptr ? m_owner->GetSynth() : nullptr;
    // Without a record the output has no place in any stream code, so an ordinary trigger ends
    // here and does not ask the owner for a value.
    if (!m_valueRecord || synth == nullptr)
        return;
    // Asked before the mutex is requested below, so that the owner's work does not lengthen the
    // time for which this push holds it.
    float value = GetFloat(passId);
    // The sound processes belong to the holder of the audio mutex (the audio thread starts and
    // ends voices, a rebuild replaces the main process): a push from any other thread writes
    // under it. A paint's (a draw loop's trigger) only tries it, which comes before the drawing
    // mutex, and while it is busy leaves the running code the value it has.
    std::unique_lock<AudioEngineMutex> lock = AudioMutexUnlessPaintWaits(synth);
    if (!lock.owns_lock())
        return;
    // The record may have gone while the value was asked.
    if (!m_valueRecord)
        return;
    // Stored even when no process is bound, so that the record holds the latest value.
    m_valueRecord->value = value;
    WriteValueToProcess();
    // The voices of a poly section hold the value too, while their component is running.
    CInstVoicesToPoly* voices = m_valueRecord->voices;
    // An offset of 0 means that no poly row is in use. The pointer to the voices is not owned and
    // may be out of date, so the engine is asked whether it still knows the component before the
    // pointer is followed.
    if (m_valueRecord->polyOffset > 0 && voices != nullptr && synth->HasVoicesToPoly(voices))
        voices->SetValueInProcesses(m_valueRecord->polyOffset, value);
}

// Reads the type at each call, so an output whose type changes moves between the value path and
// the owner's stream handlers; allocation, offset and initialisation requests of one layout must
// see the same type.
bool CConnectorOut::IsValueOutput()
{
    return m_owner != nullptr && IsPushedValueType(GetType());
}

bool CConnectorOut::IsPolyAllocation()
{
    // Without an engine the answer is false, which selects the offset of the main data block.
    CSynth* synth = m_owner != nullptr ? m_owner->GetSynth() : nullptr;
    return synth != nullptr && synth->m_polyAllocation;
}

CConnectorOut::ValueRecord& CConnectorOut::GetValueRecord()
{
    if (!m_valueRecord)
    {
        // Built aside and installed at the end, because GetFloat runs the owner's handler, which
        // can come back here and make a record of its own. Replacing that one would leave the
        // inner caller with a dangling reference.
        auto record = std::make_unique<ValueRecord>();
        record->value = GetFloat(NewPassId());
        // Asking the value may have made a record already; the first one stays.
        if (!m_valueRecord)
            m_valueRecord = std::move(record);
    }
    return *m_valueRecord;
}

void CConnectorOut::WriteValueToProcess()
{
    CMonoSoundProcess* soundProcess = m_valueRecord ? m_valueRecord->soundProcess : nullptr;
    if (soundProcess == nullptr)
        return;
    // The offset may come from another layout than the block, so it is checked before the write.
    // In a block of 64 bytes the last offset accepted is 48, whose four lanes end exactly at 64.
    const CSoundDataBlock& block = soundProcess->GetData();
    int32_t offset = m_valueRecord->offset;
    // Four lanes must fit inside the block.
    if (block.GetBytes() != nullptr && offset >= 0 &&
        offset <= block.GetSize() - kValueLanes * static_cast<int32_t>(sizeof(float)))
        WriteValueTo(block.GetBytes(), false);
}

// Requests from a link ---------------------------------------------------------------------------

void CConnectorOut::R2L_SetView(int32_t passId, CLink* link)
{
    // The link goes along, unlike in the other view requests, so that the owner knows which
    // connection the view comes from.
    if (m_owner != nullptr)
        m_owner->R2L_SetView(passId, link, m_index);
}

void CConnectorOut::R2L_ClearView(int32_t passId)
{
    if (m_owner != nullptr)
        m_owner->R2L_ClearView(passId, m_index);
}

void CConnectorOut::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset)
{
    // Several links can ask the same output in one pass. Just the first one reserves memory, and
    // the others find the place through GetOffset.
    if (m_owner == nullptr || !IsNewPass(passId, m_allocationPassId))
        return;
    if (!IsValueOutput())
    {
        m_owner->R2L_AllocateOffsets(passId, runningOffset, m_index);
        return;
    }
    // A value output is a constant of the stream code: one 16-byte row of four lanes.
    ValueRecord& record = GetValueRecord();
    // With the counter at 96 the row takes bytes 96 to 111. A poly allocation notes the place in
    // both fields, while one for the main code leaves the poly offset of an earlier allocation as
    // it is.
    record.offset = runningOffset;
    if (IsPolyAllocation())
        record.polyOffset = runningOffset;
    AdvanceDataLayout(runningOffset, kValueRowSize);
}

void CConnectorOut::R2L_BusAllocateOffsets(const std::string& name, int32_t passId,
                                           int32_t& runningOffset)
{
    // Checked by pass alone and in the same field as R2L_AllocateOffsets: of several names asked
    // in one pass, the first reaches the owner.
    if (m_owner != nullptr && IsNewPass(passId, m_allocationPassId))
        m_owner->R2L_BusAllocateOffsets(name, passId, runningOffset, m_index);
}

void CConnectorOut::R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                                int32_t& codePosition)
{
    // The stage indexes the array of pass ids, so its range is tested before the pass check.
    if (m_owner == nullptr || stage < 0 || stage >= kCompileStages)
        return;
    // Each stage has its own pass id, so an output read by three inputs emits its code once per
    // stage and not three times.
    if (IsNewPass(passId, m_compilePassIds[stage]))
        m_owner->R2L_Compile(passId, stage, codeBuffer, codePosition, m_index);
}

void CConnectorOut::R2L_BusCompile(const std::string& name, int32_t passId, int32_t stage,
                                   unsigned char* codeBuffer, int32_t& codePosition)
{
    // No pass check here: the elements of a bus are compiled one after another under the same pass
    // id, and a check by id would let just the first name through.
    if (m_owner != nullptr)
        m_owner->R2L_BusCompile(name, passId, stage, codeBuffer, codePosition, m_index);
}

void CConnectorOut::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess)
{
    if (m_owner == nullptr)
        return;
    if (!IsValueOutput())
    {
        m_owner->R2L_InitData(passId, soundProcess, m_index);
        return;
    }
    // No record means that allocation gave the output no place. With a record, an output with
    // several links asks the owner once per pass.
    if (!m_valueRecord || !IsNewPass(passId, m_valueRecord->passId))
        return;
    // The owner's handler can lead to the removal of a link and so of the record, hence the second
    // test below.
    float value = GetFloat(passId);
    if (!m_valueRecord)
        return;
    m_valueRecord->value = value;
    if (soundProcess == m_valueRecord->soundProcess)
        return;
    // Registered with one process at a time: the one left behind must not call back later.
    if (m_valueRecord->soundProcess != nullptr)
        m_valueRecord->soundProcess->RemoveRemoveListener(this);
    m_valueRecord->soundProcess = soundProcess;
    if (soundProcess == nullptr)
        return;
    // Registered so that OnRemove can clear the pointer when the process goes; without it a later
    // push would write into a freed process.
    soundProcess->AddRemoveListener(this);
    // The starting value is written at once, as no trigger need come before the code runs.
    WriteValueToProcess();
}

void CConnectorOut::R2L_InitSound(int32_t passId, CSoundInitCollector* collector)
{
    if (m_owner == nullptr)
        return;
    if (!IsValueOutput())
    {
        m_owner->R2L_InitSound(passId, collector, m_index);
        return;
    }
    if (collector == nullptr)
        return;
    // A collection runs in passes under one collector: the output registers once per
    // collection, whatever pass id the later passes carry.
    ValueRecord& record = GetValueRecord();
    // Say the collector and its first pass both carry id 40: the output registers and notes 40. A
    // later pass with id 41 finds that the noted id equals the collector's and returns, so the
    // output is not added twice.
    if (record.passId == passId || record.passId == collector->GetPassId())
        return;
    record.passId = passId;
    collector->AddValueOutput(this);
    // The cast gives null when the collection belongs to some other kind of component; PushValue
    // then leaves the voices out.
    record.voices = dynamic_cast<CInstVoicesToPoly*>(collector->GetOwner());
}

void CConnectorOut::R2L_BusInitData(const std::string& name, int32_t passId,
                                    CMonoSoundProcess* soundProcess)
{
    if (m_owner != nullptr)
        m_owner->R2L_BusInitData(name, passId, soundProcess, m_index);
}

void CConnectorOut::R2L_BusInitSound(const std::string& name, int32_t passId,
                                     CSoundInitCollector* collector)
{
    if (m_owner != nullptr)
        m_owner->R2L_BusInitSound(name, passId, collector, m_index);
}

int32_t CConnectorOut::R2L_BusGetOffset(const std::string& name, int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_BusGetOffset(name, passId, m_index) : 0;
}

void CConnectorOut::R2L_SetInOutType(int32_t passId, int32_t type)
{
    // An output without links does not pass a type on to its owner. The bus form below has no such
    // condition.
    if (m_owner != nullptr && !m_links.empty())
        m_owner->R2L_SetInOutType(passId, type, m_index);
}

void CConnectorOut::R2L_BusSetInOutType(const std::string& name, int32_t passId, int32_t type)
{
    if (m_owner != nullptr)
        m_owner->R2L_BusSetInOutType(name, passId, type, m_index);
}

void CConnectorOut::R2L_BusGetNames(int32_t passId, std::vector<std::string>& names)
{
    if (m_owner != nullptr)
        m_owner->R2L_BusGetNames(passId, names, m_index);
}

void CConnectorOut::R2L_GetPolyStreamEndPoints(int32_t passId, CInst::EndPointSet& endPoints)
{
    if (m_owner == nullptr || !IsConnectorTypeInCategory(GetType(), kCategoryStream))
        return;
    // The search spreads both ways: through the owner to what lies upstream, then over this
    // output's own links to everything else that reads the stream. All of it is gathered in the
    // same set.
    m_owner->R2L_GetPolyStreamEndPoints(passId, endPoints, m_index);
    L2R_GetPolyStreamEndPoints(passId, endPoints);
}

void CConnectorOut::R2L_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                                  CInst::EndPointSet& endPoints)
{
    // Applies to outputs of exactly the type Bus, where the plain form accepts the whole stream
    // category.
    if (m_owner == nullptr || GetType() != kCtBus)
        return;
    m_owner->R2L_BusGetPolyStreamEndPoints(name, passId, endPoints, m_index);
    L2R_BusGetPolyStreamEndPoints(name, passId, endPoints);
}

float CConnectorOut::R2L_BusGetFloat(const std::string& name, int32_t passId)
{
    // Bus element values do not pass through the conversion tables: the owner is asked by name for
    // the wanted type. Without an owner the answer is zero, an empty string or null, here and in
    // the element requests below.
    return m_owner != nullptr ? m_owner->R2L_BusGetFloat(name, passId, m_index) : 0.0f;
}

int32_t CConnectorOut::R2L_BusGetInt(const std::string& name, int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_BusGetInt(name, passId, m_index) : 0;
}

std::string CConnectorOut::R2L_BusGetString(const std::string& name, int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_BusGetString(name, passId, m_index) : std::string();
}

platform::PointF CConnectorOut::R2L_BusGetPoint(const std::string& name, int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_BusGetPoint(name, passId, m_index)
                              : platform::PointF{0, 0};
}

platform::RectF* CConnectorOut::R2L_BusGetArea(const std::string& name, int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_BusGetArea(name, passId, m_index) : nullptr;
}

platform::Color* CConnectorOut::R2L_BusGetColor(const std::string& name, int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_BusGetColor(name, passId, m_index) : nullptr;
}

float* CConnectorOut::R2L_BusGetColorMatrix(const std::string& name, int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_BusGetColorMatrix(name, passId, m_index) : nullptr;
}

CPaintTool* CConnectorOut::R2L_BusGetPaintTool(const std::string& name, int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_BusGetPaintTool(name, passId, m_index) : nullptr;
}

CInst::IntArray* CConnectorOut::R2L_BusGetIntArray(const std::string& name, int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_BusGetIntArray(name, passId, m_index) : nullptr;
}

CInst::FloatArray* CConnectorOut::R2L_BusGetFloatArray(const std::string& name, int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_BusGetFloatArray(name, passId, m_index) : nullptr;
}

CInst::StringArray* CConnectorOut::R2L_BusGetStringArray(const std::string& name, int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_BusGetStringArray(name, passId, m_index) : nullptr;
}

CInst::PointArray* CConnectorOut::R2L_BusGetPointArray(const std::string& name, int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_BusGetPointArray(name, passId, m_index) : nullptr;
}

CInst::BitmapArray* CConnectorOut::R2L_GetBitmapArray(int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_GetBitmapArray(passId, m_index) : nullptr;
}

float* CConnectorOut::R2L_GetColorMatrix(int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_GetColorMatrix(passId, m_index) : nullptr;
}

platform::Font* CConnectorOut::R2L_GetFont(int32_t passId, float zoom)
{
    return m_owner != nullptr ? m_owner->R2L_GetFont(passId, zoom, m_index) : nullptr;
}

CInstCustom* CConnectorOut::R2L_GetInstCustom(int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_GetInstCustom(passId, m_index) : nullptr;
}

void* CConnectorOut::R2L_GetImage(int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_GetImage(passId, m_index) : nullptr;
}

CMemBlock* CConnectorOut::R2L_GetMem(int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_GetMem(passId, m_index) : nullptr;
}

CInst::MemArray* CConnectorOut::R2L_GetMemArray(int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_GetMemArray(passId, m_index) : nullptr;
}

CInst* CConnectorOut::R2L_GetView(int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_GetView(passId, m_index) : nullptr;
}

CPaintTool* CConnectorOut::R2L_GetPaintTool(int32_t passId)
{
    if (m_owner == nullptr)
        return nullptr;
    // Every type but Colour goes to the owner's own paint tool handler.
    if (GetType() != kCtColour)
        return m_owner->R2L_GetPaintTool(passId, m_index);
    platform::Color* color = m_owner->R2L_GetColor(passId, m_index);
    // The number is copied out before the lock is taken, so the colour object is not needed any
    // more when the tool is made.
    uint32_t argb = color != nullptr ? color->GetValue() : kOpaqueBlack;
    // The thread's own tool, made again from the colour.
    CSynth* engine = m_owner->GetSynth();
    CRequestLock lock(engine);
    // The tool is reused by the thread's next request to this output, so a caller that wants to
    // keep the old colour must not hold on to the pointer.
    CPaintTool& mine = m_converted->paintTools.OfThisThread(engine);
    mine.FromColor(argb);
    return &mine;
}

platform::StringFormat* CConnectorOut::R2L_GetStringFormat(int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_GetStringFormat(passId, m_index) : nullptr;
}

platform::RectF* CConnectorOut::R2L_GetViewArea(int32_t passId)
{
    return m_owner != nullptr ? m_owner->R2L_GetViewArea(passId, m_index) : nullptr;
}

CSchematicControlArea* CConnectorOut::R2L_GetWndArea(int32_t passId, const platform::RectF& rect,
                                                     float scale)
{
    return m_owner != nullptr ? m_owner->R2L_GetWndArea(passId, rect, scale, m_index) : nullptr;
}

void CConnectorOut::R2L_InvalidateView(int32_t passId)
{
    if (m_owner != nullptr)
        m_owner->R2L_InvalidateView(passId, m_index);
}

void CConnectorOut::R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect)
{
    if (m_owner != nullptr)
        m_owner->R2L_InvalidateViewArea(passId, rect, m_index);
}

void CConnectorOut::R2L_PresetFloatAutomation(int32_t parameterIndex, float value)
{
    if (m_owner != nullptr)
        m_owner->R2L_PresetFloatAutomation(parameterIndex, value, m_index);
}

void CConnectorOut::R2L_PresetFloatAutomationRecording(int32_t parameterIndex, int32_t recording)
{
    if (m_owner != nullptr)
        m_owner->R2L_PresetFloatAutomationRecording(parameterIndex, recording, m_index);
}

// Messages relayed to the links ------------------------------------------------------------------

void CConnectorOut::L2R_Mouse(int32_t passId, CMouseEventInfo& event)
{
    // The component added last is drawn on top and sees the mouse first.
    std::vector<CLink*> snapshot = m_links;
    // Walks a copy, because a handler may add or remove links, which would invalidate iterators
    // into the member. The first receiver that marks the event as handled ends the walk.
    for (auto link = snapshot.rbegin(); link != snapshot.rend(); ++link)
    {
        (*link)->L2R_Mouse(passId, event);
        if (event.m_handled)
            break;
    }
}

CMouseTarget* CConnectorOut::L2R_GetMousePositionInfo(int32_t passId, platform::PointF point)
{
    CMouseTarget* kept = nullptr;
    std::vector<CLink*> snapshot = m_links;
    for (auto link = snapshot.rbegin(); link != snapshot.rend(); ++link)
    {
        // A link with the capture wins over one that has already answered, and its answer counts
        // even when it is null. This is why the loop runs on after the first hit.
        if ((*link)->m_capture)
            return (*link)->L2R_GetMousePositionInfo(passId, point);
        // The links are asked from the last to the first until one answers; from then on the loop
        // just looks for a capture.
        if (kept == nullptr)
            kept = (*link)->L2R_GetMousePositionInfo(passId, point);
    }
    return kept;
}

int32_t CConnectorOut::ResolveInputType(int32_t passId)
{
    std::vector<CLink*> snapshot = m_links;
    for (CLink* link : snapshot)
    {
        int32_t type = link->ResolveInputType(passId);
        // 0 and Template say that the input has not settled on a type. Links that answer 0,
        // Template and Float give Float; if none is concrete the result is 0.
        if (type != 0 && type != kCtTemplate)
            return type;
    }
    return 0;
}

int32_t CConnectorOut::L2R_BusGetInputType(const std::string& name, int32_t passId)
{
    std::vector<CLink*> snapshot = m_links;
    for (CLink* link : snapshot)
    {
        int32_t type = link->L2R_BusGetInputType(name, passId);
        // The same rule as for the plain type, for one element of the bus.
        if (type != 0 && type != kCtTemplate)
            return type;
    }
    return 0;
}

bool CConnectorOut::L2R_StreamIsActive(int32_t passId)
{
    std::vector<CLink*> snapshot = m_links;
    // One active receiver is enough, and the links after it are not asked.
    for (CLink* link : snapshot)
        if (link->L2R_StreamIsActive(passId))
            return true;
    return false;
}

void* CConnectorOut::L2R_GetRule(int32_t passId)
{
    // A rule comes from one place, the first link; the others are not consulted even if it has
    // none.
    return m_links.empty() ? nullptr : m_links.front()->L2R_GetRule(passId);
}

void CConnectorOut::L2R_GetPolyStreamEndPoints(int32_t passId, CInst::EndPointSet& endPoints)
{
    // Tested here as well as in R2L_GetPolyStreamEndPoints, since this method can also be entered
    // directly, from the owner's side.
    if (!IsConnectorTypeInCategory(GetType(), kCategoryStream))
        return;
    ForEachLink([&](CLink* link) { link->L2R_GetPolyStreamEndPoints(passId, endPoints); });
}

void CConnectorOut::L2R_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                                  CInst::EndPointSet& endPoints)
{
    if (GetType() != kCtBus)
        return;
    ForEachLink([&](CLink* link) { link->L2R_BusGetPolyStreamEndPoints(name, passId, endPoints); });
}

void CConnectorOut::T_Event(CTimedEventBase* event)
{
    if (event == nullptr)
        return;
    // A single receiver gets the event itself, without the cost of saving and restoring it.
    if (m_links.size() == 1)
    {
        m_links.front()->T_Event(event);
    }
    else
    {
        // Every receiver sees the event as it was sent, whatever an earlier one changed.
        event->SaveForDeliveries();
        // The event is restored before each delivery, not after it, so after the loop it holds
        // what the last receiver made of it.
        ForEachLink(
            [&](CLink* link)
            {
                event->RestoreForDelivery();
                link->T_Event(event);
            });
    }
    // Event-driven Value outputs push here, after the receivers have had the event; the other
    // pushed types wait for L2R_TriggerId. The new pass id makes this a request of its own.
    if (m_owner != nullptr && GetType() == kCtValue)
        PushValue(m_owner->NewPassId());
}

void CConnectorOut::L2R_BusOffsetChange(int32_t passId, CInst* component, const std::string& name)
{
    // This relay and those below go through the links in list order with their arguments
    // unchanged. The output adds nothing of its own, as the input at the far end supplies its
    // index to its owner.
    ForEachLink([&](CLink* link) { link->L2R_BusOffsetChange(passId, component, name); });
}

void CConnectorOut::L2R_BusReLink(const std::string& name, int32_t passId)
{
    ForEachLink([&](CLink* link) { link->L2R_BusReLink(name, passId); });
}

void CConnectorOut::L2R_BusTriggerId(const std::string& name, int32_t passId)
{
    ForEachLink([&](CLink* link) { link->L2R_BusTriggerId(name, passId); });
}

void CConnectorOut::L2R_ClearCurrentProg(bool trigger)
{
    // No pass id travels with this message or with the other program messages, so a receiver
    // cannot tell a repeat by it, and a component connected by two links is told twice.
    ForEachLink([&](CLink* link) { link->L2R_ClearCurrentProg(trigger); });
}

void CConnectorOut::L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                             float zoom, const platform::RectF& clip, uint32_t flags)
{
    // Drawn in list order, so that a later link paints over an earlier one; L2R_Mouse walks the
    // opposite way to match.
    ForEachLink([&](CLink* link) { link->L2R_Draw(passId, graphics, origin, zoom, clip, flags); });
}

void CConnectorOut::L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items)
{
    // The links share one list, so the caller has to pass in a list that it has emptied itself if
    // it wants the items of this output alone.
    ForEachLink([&](CLink* link) { link->L2R_GetGuiItems(passId, items); });
}

void CConnectorOut::L2R_GetPresetInsts(std::vector<CInst*>& presets)
{
    ForEachLink([&](CLink* link) { link->L2R_GetPresetInsts(presets); });
}

void CConnectorOut::L2R_GetWirelessOuts(int32_t passId, std::vector<CInstWirelessOut*>& outs)
{
    ForEachLink([&](CLink* link) { link->L2R_GetWirelessOuts(passId, outs); });
}

void CConnectorOut::L2R_MidiAllNotesOff(int32_t passId)
{
    ForEachLink([&](CLink* link) { link->L2R_MidiAllNotesOff(passId); });
}

void CConnectorOut::L2R_MidiEvent(int32_t passId, const CMidiMessage& message)
{
    ForEachLink([&](CLink* link) { link->L2R_MidiEvent(passId, message); });
}

void CConnectorOut::L2R_OffsetChange(int32_t passId, CInst* component)
{
    ForEachLink([&](CLink* link) { link->L2R_OffsetChange(passId, component); });
}

void CConnectorOut::L2R_ReLink(int32_t passId)
{
    ForEachLink([&](CLink* link) { link->L2R_ReLink(passId); });
}

void CConnectorOut::L2R_SaveCurrentProg()
{
    ForEachLink([&](CLink* link) { link->L2R_SaveCurrentProg(); });
}

void CConnectorOut::L2R_SetCurrentProg(int32_t program, bool force)
{
    ForEachLink([&](CLink* link) { link->L2R_SetCurrentProg(program, force); });
}

void CConnectorOut::L2R_SetLock(bool locked)
{
    ForEachLink([&](CLink* link) { link->L2R_SetLock(locked); });
}

void CConnectorOut::L2R_SetNProgs(int32_t count, bool clear)
{
    ForEachLink([&](CLink* link) { link->L2R_SetNProgs(count, clear); });
}

void CConnectorOut::L2R_SetVstParameter(int32_t parameterIndex, int32_t flags, float value)
{
    ForEachLink([&](CLink* link) { link->L2R_SetVstParameter(parameterIndex, flags, value); });
}

void CConnectorOut::L2R_TypeChanged(int32_t passId)
{
    // Also called by OnLinksChanged, with a new pass id of the owner.
    ForEachLink([&](CLink* link) { link->L2R_TypeChanged(passId); });
}

void CConnectorOut::L2R_ViewAreaChanged(int32_t passId)
{
    ForEachLink([&](CLink* link) { link->L2R_ViewAreaChanged(passId); });
}

void CConnectorOut::L2R_VoiceAttack(int32_t passId, int32_t voiceId, int32_t pitch,
                                    int32_t velocity, int32_t tag)
{
    // The voice relays hand the same voice id and tag to each link, so that receivers of one
    // output can match the later messages of a voice to its start.
    ForEachLink([&](CLink* link) { link->L2R_VoiceAttack(passId, voiceId, pitch, velocity, tag); });
}

void CConnectorOut::L2R_VoiceNew(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                                 int32_t tag, IVoices* voiceOwner)
{
    // The start of a voice is the one voice message that also names the owner of the voice; the
    // later ones identify it by its id and tag.
    ForEachLink([&](CLink* link)
                { link->L2R_VoiceNew(passId, voiceId, pitch, velocity, tag, voiceOwner); });
}

void CConnectorOut::L2R_VoiceRelease(int32_t passId, int32_t voiceId, int32_t pitch,
                                     int32_t velocity, int32_t tag)
{
    ForEachLink([&](CLink* link)
                { link->L2R_VoiceRelease(passId, voiceId, pitch, velocity, tag); });
}

void CConnectorOut::L2R_VoiceUpdate(int32_t passId, int32_t voiceId, int32_t pitch,
                                    int32_t velocity, int32_t tag)
{
    ForEachLink([&](CLink* link) { link->L2R_VoiceUpdate(passId, voiceId, pitch, velocity, tag); });
}
