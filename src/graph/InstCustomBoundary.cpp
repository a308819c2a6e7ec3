// The module's boundary handlers: a request asked through output i of the module is handed to
// output pin i's input connector, a message arriving at input i to input pin i's output
// connector, so that it travels on through the content as if the pin's connector were linked
// to the caller directly. Out of range or without pin the handler answers its empty value.

#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstAllIn.h"
#include "graph/InstAllOut.h"
#include "graph/InstCustom.h"

// Requests, to output pin i's input connector ----------------------------------------------------

void CInstCustom::R2L_AllocateOffsets(int32_t passId, int32_t& runningOffset, int index)
{
    // The pattern for the requests below: a null connector covers both a bad index and a missing
    // pin. With two outputs, index 2 finds nothing. The index is not handed on, since it has done
    // its work by choosing the connector.
    if (CConnectorIn* c = OutputPinConnector(index))
        c->R2L_AllocateOffsets(passId, runningOffset);
}

// The running offset is passed by reference through the boundary. Without a connector it stays as
// it came, so a caller at 12 goes on from 12.
void CInstCustom::R2L_BusAllocateOffsets(const std::string& name, int32_t passId,
                                         int32_t& runningOffset, int index)
{
    if (CConnectorIn* c = OutputPinConnector(index))
        c->R2L_BusAllocateOffsets(name, passId, runningOffset);
}

void CInstCustom::R2L_Compile(int32_t passId, int32_t stage, unsigned char* codeBuffer,
                              int32_t& codePosition, int index)
{
    // The inner connector writes into the caller's own buffer and advances the caller's
    // codePosition, so the module itself adds no code. Without a connector both are untouched.
    if (CConnectorIn* c = OutputPinConnector(index))
        c->R2L_Compile(passId, stage, codeBuffer, codePosition);
}

void CInstCustom::R2L_BusCompile(const std::string& name, int32_t passId, int32_t stage,
                                 unsigned char* codeBuffer, int32_t& codePosition, int index)
{
    // The bus name crosses the boundary unchanged, so a lookup inside the module uses the same
    // name as the caller outside.
    if (CConnectorIn* c = OutputPinConnector(index))
        c->R2L_BusCompile(name, passId, stage, codeBuffer, codePosition);
}

// Only the collector is handed on here; unlike R2L_InitData, nothing is remembered in the pin.
void CInstCustom::R2L_InitSound(int32_t passId, CSoundInitCollector* collector, int index)
{
    if (CConnectorIn* c = OutputPinConnector(index))
        c->R2L_InitSound(passId, collector);
}

void CInstCustom::R2L_BusInitData(const std::string& name, int32_t passId,
                                  CMonoSoundProcess* soundProcess, int index)
{
    if (CConnectorIn* c = OutputPinConnector(index))
        c->R2L_BusInitData(name, passId, soundProcess);
}

void CInstCustom::R2L_BusInitSound(const std::string& name, int32_t passId,
                                   CSoundInitCollector* collector, int index)
{
    if (CConnectorIn* c = OutputPinConnector(index))
        c->R2L_BusInitSound(name, passId, collector);
}

// The connector offers this request as GetOffset, without the R2L_ prefix, as it does for the
// plain values further down. The bus form and the other requests keep the prefix.
int32_t CInstCustom::R2L_GetOffset(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    // A missing pin answers 0, which the caller cannot tell from a real offset of 0.
    return c != nullptr ? c->GetOffset(passId) : 0;
}

int32_t CInstCustom::R2L_BusGetOffset(const std::string& name, int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_BusGetOffset(name, passId) : 0;
}

// The caller's link is dropped at the boundary, because the inner connector's R2L_SetView takes
// just the pass id.
void CInstCustom::R2L_SetView(int32_t passId, CLink*, int index)
{
    if (CConnectorIn* c = OutputPinConnector(index))
        c->R2L_SetView(passId);
}

void CInstCustom::R2L_ClearView(int32_t passId, int index)
{
    if (CConnectorIn* c = OutputPinConnector(index))
        c->R2L_ClearView(passId);
}

// The view found through the pin is returned as it is, so a component in the module can get a view
// that lies beyond the module's output. Null means that there is no pin or that the connector
// found none.
CInst* CInstCustom::R2L_GetView(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_GetView(passId) : nullptr;
}

platform::RectF* CInstCustom::R2L_GetViewArea(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_GetViewArea(passId) : nullptr;
}

// The rectangle and scale go on unchanged: the module applies no offset or zoom of its own, and
// the answer needs no converting back.
CSchematicControlArea* CInstCustom::R2L_GetWndArea(int32_t passId, const platform::RectF& rect,
                                                   float scale, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_GetWndArea(passId, rect, scale) : nullptr;
}

void CInstCustom::R2L_InvalidateView(int32_t passId, int index)
{
    if (CConnectorIn* c = OutputPinConnector(index))
        c->R2L_InvalidateView(passId);
}

// The rectangle keeps the caller's coordinates on its way through, as in R2L_GetWndArea.
void CInstCustom::R2L_InvalidateViewArea(int32_t passId, const platform::RectF& rect, int index)
{
    if (CConnectorIn* c = OutputPinConnector(index))
        c->R2L_InvalidateViewArea(passId, rect);
}

// A missing pin reads as false, so an unconnected switch looks the same as one that is off.
bool CInstCustom::R2L_GetBoolean(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->GetBoolean(passId) : false;
}

int32_t CInstCustom::R2L_GetInt(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->GetInt(passId) : 0;
}

// The float comes back as the connector gives it; no scaling or range limit is applied at the
// boundary.
float CInstCustom::R2L_GetFloat(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->GetFloat(passId) : 0.0f;
}

// The string is returned by value, so the empty answer is an object of its own and the caller has
// no pointer to check, unlike in the array and colour requests.
std::string CInstCustom::R2L_GetString(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->GetString(passId) : std::string();
}

platform::PointF CInstCustom::R2L_GetPoint(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    // The point is returned by value and so has no null form; a missing pin gives (0, 0), which is
    // also a legal point.
    return c != nullptr ? c->GetPoint(passId) : platform::PointF{0, 0};
}

// The array pointer passes through without a copy, so a caller that writes to it changes the data
// behind the inner connector. Callers must check for null before using it.
CInst::PointArray* CInstCustom::R2L_GetPointArray(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->GetPointArray(passId) : nullptr;
}

platform::Color* CInstCustom::R2L_GetColor(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->GetColor(passId) : nullptr;
}

platform::RectF* CInstCustom::R2L_GetArea(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->GetArea(passId) : nullptr;
}

platform::Bitmap* CInstCustom::R2L_GetBitmap(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->GetBitmap(passId) : nullptr;
}

// Null and an array without elements are different answers: null is given when the pin is missing,
// and this handler never builds an empty array in its place.
CInst::IntArray* CInstCustom::R2L_GetIntArray(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->GetIntArray(passId) : nullptr;
}

CInst::FloatArray* CInstCustom::R2L_GetFloatArray(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->GetFloatArray(passId) : nullptr;
}

CInst::StringArray* CInstCustom::R2L_GetStringArray(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->GetStringArray(passId) : nullptr;
}

platform::StringFormat* CInstCustom::R2L_GetStringFormat(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_GetStringFormat(passId) : nullptr;
}

CPaintTool* CInstCustom::R2L_GetPaintTool(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_GetPaintTool(passId) : nullptr;
}

// The zoom travels with the request, so the font is chosen for the caller's zoom and the module
// keeps none of its own.
platform::Font* CInstCustom::R2L_GetFont(int32_t passId, float zoom, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_GetFont(passId, zoom) : nullptr;
}

CMemBlock* CInstCustom::R2L_GetMem(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_GetMem(passId) : nullptr;
}

CInst::BitmapArray* CInstCustom::R2L_GetBitmapArray(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_GetBitmapArray(passId) : nullptr;
}

CInst::MemArray* CInstCustom::R2L_GetMemArray(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_GetMemArray(passId) : nullptr;
}

// The result is a bare pointer without a length, so the caller has to know the matrix size and
// check for null.
float* CInstCustom::R2L_GetColorMatrix(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_GetColorMatrix(passId) : nullptr;
}

// The bus getters take the name first and then the pass id, and keep the R2L_ prefix on the
// connector. Their empty values match those of the plain getters, here 0.0f.
float CInstCustom::R2L_BusGetFloat(const std::string& name, int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_BusGetFloat(name, passId) : 0.0f;
}

int32_t CInstCustom::R2L_BusGetInt(const std::string& name, int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_BusGetInt(name, passId) : 0;
}

std::string CInstCustom::R2L_BusGetString(const std::string& name, int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_BusGetString(name, passId) : std::string();
}

// As in R2L_GetPoint, (0, 0) stands for a missing pin, and nothing tells an unknown name from a
// real zero point here.
platform::PointF CInstCustom::R2L_BusGetPoint(const std::string& name, int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_BusGetPoint(name, passId) : platform::PointF{0, 0};
}

platform::RectF* CInstCustom::R2L_BusGetArea(const std::string& name, int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_BusGetArea(name, passId) : nullptr;
}

platform::Color* CInstCustom::R2L_BusGetColor(const std::string& name, int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_BusGetColor(name, passId) : nullptr;
}

CPaintTool* CInstCustom::R2L_BusGetPaintTool(const std::string& name, int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_BusGetPaintTool(name, passId) : nullptr;
}

CInst::IntArray* CInstCustom::R2L_BusGetIntArray(const std::string& name, int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_BusGetIntArray(name, passId) : nullptr;
}

// The name picks the signal on the bus and the index picks the module's output; the two are
// independent, and only the name is needed past the boundary.
CInst::FloatArray* CInstCustom::R2L_BusGetFloatArray(const std::string& name, int32_t passId,
                                                     int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_BusGetFloatArray(name, passId) : nullptr;
}

CInst::StringArray* CInstCustom::R2L_BusGetStringArray(const std::string& name, int32_t passId,
                                                       int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_BusGetStringArray(name, passId) : nullptr;
}

CInst::PointArray* CInstCustom::R2L_BusGetPointArray(const std::string& name, int32_t passId,
                                                     int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_BusGetPointArray(name, passId) : nullptr;
}

float* CInstCustom::R2L_BusGetColorMatrix(const std::string& name, int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_BusGetColorMatrix(name, passId) : nullptr;
}

// The names go into the caller's vector, which is neither cleared nor read here. Without a
// connector it keeps what it held before the call.
void CInstCustom::R2L_BusGetNames(int32_t passId, std::vector<std::string>& names, int index)
{
    if (CConnectorIn* c = OutputPinConnector(index))
        c->R2L_BusGetNames(passId, names);
}

// This one goes to the connector, while the plain R2L_SetInOutType goes to the pin itself.
void CInstCustom::R2L_BusSetInOutType(const std::string& name, int32_t passId, int32_t type,
                                      int index)
{
    if (CConnectorIn* c = OutputPinConnector(index))
        c->R2L_BusSetInOutType(name, passId, type);
}

// The answer is whatever module the inner connector finds, not this one; a missing pin gives null
// rather than this.
CInstCustom* CInstCustom::R2L_GetInstCustom(int32_t passId, int index)
{
    CConnectorIn* c = OutputPinConnector(index);
    return c != nullptr ? c->R2L_GetInstCustom(passId) : nullptr;
}

// No pass id is carried here, so this handler has nothing to tell a repeated call from a first
// one: each call is forwarded.
void CInstCustom::R2L_PresetFloatAutomation(int32_t parameterIndex, float value, int index)
{
    if (CConnectorIn* c = OutputPinConnector(index))
        c->R2L_PresetFloatAutomation(parameterIndex, value);
}

void CInstCustom::R2L_PresetFloatAutomationRecording(int32_t parameterIndex, int32_t recording,
                                                     int index)
{
    if (CConnectorIn* c = OutputPinConnector(index))
        c->R2L_PresetFloatAutomationRecording(parameterIndex, recording);
}

// The set is shared by the whole search: the inner connector gets the caller's own set, and a
// missing pin leaves it as it is without ending the search elsewhere.
void CInstCustom::R2L_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index)
{
    if (CConnectorIn* c = OutputPinConnector(index))
        c->R2L_GetPolyStreamEndPoints(passId, endPoints);
}

void CInstCustom::R2L_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                                EndPointSet& endPoints, int index)
{
    if (CConnectorIn* c = OutputPinConnector(index))
        c->R2L_BusGetPolyStreamEndPoints(name, passId, endPoints);
}

void CInstCustom::R2L_InitData(int32_t passId, CMonoSoundProcess* soundProcess, int index)
{
    // The pin is fetched itself instead of through OutputPinConnector, because its m_boundObject
    // has to be written as well as its connector used.
    CInstAllOut* pin = GetOutputPin(index);
    CConnectorIn* c = pin != nullptr ? pin->GetPinConnector() : nullptr;
    // Returning before the assignment means that a pin without a connector keeps its earlier
    // m_boundObject.
    if (c == nullptr)
        return;
    // The pin keeps the data block's process, which IsOutputBoundTo compares against.
    pin->m_boundObject = soundProcess;
    // The pin is bound before the request goes inward, so code reached from here already finds the
    // new process in m_boundObject.
    c->R2L_InitData(passId, soundProcess);
}

// The type change is given to the pin, not to its connector, so the pin can act on it first. The
// module's output index goes along, unlike in the forwarders above.
void CInstCustom::R2L_SetInOutType(int32_t passId, int32_t type, int index)
{
    if (CInstAllOut* pin = GetOutputPin(index))
        pin->R2L_SetInOutType(passId, type, index);
}

// Messages, to input pin i's output connector ----------------------------------------------------

void CInstCustom::L2R_TriggerId(int32_t passId, int index)
{
    // Messages mirror the requests: an input pin is a source seen from inside, so its output
    // connector sends the trigger on to the content linked to it.
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_TriggerId(passId);
}

// The same event object is passed on by pointer; the handler makes no copy and does not delete it,
// even when there is no pin to take it.
void CInstCustom::T_Event(CTimedEventBase* event, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->T_Event(event);
}

void CInstCustom::L2R_BusTriggerId(const std::string& name, int32_t passId, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_BusTriggerId(name, passId);
}

void CInstCustom::L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_MidiEvent(passId, message);
}

// Without an input pin the message ends here, and nothing is reported back to the sender.
void CInstCustom::L2R_MidiAllNotesOff(int32_t passId, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_MidiAllNotesOff(passId);
}

// The event is a non-const reference, so changes made by the content are visible to the caller
// after the return.
void CInstCustom::L2R_Mouse(int32_t passId, CMouseEventInfo& event, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_Mouse(passId, event);
}

// Origin, zoom and clip are passed on as they are, so the content draws in the caller's
// coordinates and the module adds no shift for its own position.
void CInstCustom::L2R_Draw(int32_t passId, platform::Graphics* graphics, platform::PointF origin,
                           float zoom, const platform::RectF& clip, uint32_t flags, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_Draw(passId, graphics, origin, zoom, clip, flags);
}

// Items found in the content join the caller's list directly, so the caller sees one flat list
// with no level for the module.
void CInstCustom::L2R_GetGuiItems(int32_t passId, std::vector<CGuiItemHandle>& items, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_GetGuiItems(passId, items);
}

void CInstCustom::L2R_GetPresetInsts(std::vector<CInst*>& presets, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_GetPresetInsts(presets);
}

// The point is not translated, which matches L2R_Draw: hit testing and drawing have to use the
// same coordinates, or the mouse would miss what is shown.
CMouseTarget* CInstCustom::L2R_GetMousePositionInfo(int32_t passId, platform::PointF point,
                                                    int index)
{
    CConnectorOut* c = InputPinConnector(index);
    return c != nullptr ? c->L2R_GetMousePositionInfo(passId, point) : nullptr;
}

// A missing pin adds nothing to the list, so the caller cannot tell it from content without
// wireless outs.
void CInstCustom::L2R_GetWirelessOuts(int32_t passId, std::vector<CInstWirelessOut*>& outs,
                                      int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_GetWirelessOuts(passId, outs);
}

void CInstCustom::L2R_ViewAreaChanged(int32_t passId, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_ViewAreaChanged(passId);
}

// The parameter index belongs to the message and is forwarded; the last argument is the module's
// input and is used up here. Mixing up the two would still compile, as both are integers.
void CInstCustom::L2R_SetVstParameter(int32_t parameterIndex, int32_t flags, float value, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_SetVstParameter(parameterIndex, flags, value);
}

void CInstCustom::L2R_SetLock(bool locked, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_SetLock(locked);
}

void* CInstCustom::L2R_GetRule(int32_t passId, int index)
{
    CConnectorOut* c = InputPinConnector(index);
    // An untyped pointer is handed back, so the caller must know the type behind it; null stands
    // for a missing pin.
    return c != nullptr ? c->L2R_GetRule(passId) : nullptr;
}

void CInstCustom::L2R_ReLink(int32_t passId, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_ReLink(passId);
}

// The component is passed along untouched, so the content learns which one changed and not that
// the message came through a module.
void CInstCustom::L2R_OffsetChange(int32_t passId, CInst* component, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_OffsetChange(passId, component);
}

void CInstCustom::L2R_BusReLink(const std::string& name, int32_t passId, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_BusReLink(name, passId);
}

// The name comes after the component here, unlike in the other bus methods, where it is first.
// Both declaration and call follow that order.
void CInstCustom::L2R_BusOffsetChange(int32_t passId, CInst* component, const std::string& name,
                                      int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_BusOffsetChange(passId, component, name);
}

int32_t CInstCustom::L2R_BusGetInputType(const std::string& name, int32_t passId, int index)
{
    CConnectorOut* c = InputPinConnector(index);
    // The type for a missing pin is 0, the same empty value as for the integer requests.
    return c != nullptr ? c->L2R_BusGetInputType(name, passId) : 0;
}

// The voice owner travels with this message only; attack, update and release carry the voice id
// without it.
void CInstCustom::L2R_VoiceNew(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                               int32_t tag, IVoices* voiceOwner, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_VoiceNew(passId, voiceId, pitch, velocity, tag, voiceOwner);
}

void CInstCustom::L2R_VoiceAttack(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                                  int32_t tag, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_VoiceAttack(passId, voiceId, pitch, velocity, tag);
}

void CInstCustom::L2R_VoiceUpdate(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                                  int32_t tag, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_VoiceUpdate(passId, voiceId, pitch, velocity, tag);
}

// Pitch, velocity and tag keep the order of the other voice messages. All are int32_t, so swapped
// arguments would not be caught by the compiler.
void CInstCustom::L2R_VoiceRelease(int32_t passId, int32_t voiceId, int32_t pitch, int32_t velocity,
                                   int32_t tag, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_VoiceRelease(passId, voiceId, pitch, velocity, tag);
}

bool CInstCustom::L2R_StreamIsActive(int32_t passId, int index)
{
    CConnectorOut* c = InputPinConnector(index);
    // A missing pin counts as an inactive stream.
    return c != nullptr ? c->L2R_StreamIsActive(passId) : false;
}

void CInstCustom::L2R_GetPolyStreamEndPoints(int32_t passId, EndPointSet& endPoints, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_GetPolyStreamEndPoints(passId, endPoints);
}

// Searches for end points run in both directions over the boundary; this one goes into the content
// from the input side, its R2L_ namesake from the output side.
void CInstCustom::L2R_BusGetPolyStreamEndPoints(const std::string& name, int32_t passId,
                                                EndPointSet& endPoints, int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_BusGetPolyStreamEndPoints(name, passId, endPoints);
}

// The program messages carry the index in their own place.
void CInstCustom::L2R_SetNProgs(int32_t count, int index, bool clear)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_SetNProgs(count, clear);
}

// The flag follows the index, so a call that gives the arguments in the order of the other
// messages would turn the index into a bool without an error.
void CInstCustom::L2R_SetCurrentProg(int32_t program, int index, bool force)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_SetCurrentProg(program, force);
}

void CInstCustom::L2R_ClearCurrentProg(int index, bool trigger)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_ClearCurrentProg(trigger);
}

void CInstCustom::L2R_SaveCurrentProg(int index)
{
    if (CConnectorOut* c = InputPinConnector(index))
        c->L2R_SaveCurrentProg();
}

void CInstCustom::L2R_TypeChanged(int32_t passId, int index)
{
    // The pin itself is needed, as it decides below whether the change may enter, so
    // InputPinConnector would not be enough.
    CInstAllIn* pin = GetInputPin(index);
    CConnectorOut* inner = pin != nullptr ? pin->GetPinConnector() : nullptr;
    if (inner == nullptr)
        return;
    // A pin without a fixed stream type lets the change into the content under the same pass id,
    // as the other messages do.
    if (!pin->IsAnyFixedStream())
    {
        inner->L2R_TypeChanged(passId);
        return;
    }
    // A pin with a fixed stream type turns the change back upstream.
    if (!IsNewPass(passId, m_lastPassId))
        return;
    // The answer goes out through the module's own input connector and carries that connector's
    // type, so the upstream side is set back to what the module accepts. It gets a new pass id
    // because it starts a pass of its own in the other direction. The content is not told of the
    // change.
    if (CConnectorIn* outer = GetInput(index))
        outer->R2L_SetInOutType(NewPassId(), outer->GetType());
}
