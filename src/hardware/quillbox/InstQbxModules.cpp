/*
 * Turns component inputs into claw messages and claw reports into component outputs, one class per
 * module kind. On the way out, an L2R_TriggerId override first calls the base, which binds or
 * announces, and then builds a hex payload from the inputs. On the way in, OnClawData decodes the
 * claw's text, stores the values and triggers outputs; the R2L getters then serve the stored
 * values through CPaintKept members. ResetValues puts the stored readings back when the module
 * loses its board. A report that is too short leaves the stored values untouched.
 */
#include "hardware/quillbox/InstQbxModules.h"

#include "graph/ComponentTexts.h"
#include "graph/OutputTrigger.h"
#include "hardware/quillbox/InstQuillbox.h"
#include "hardware/quillbox/QuillboxHex.h"
#include "platform/Log.h"
#include "primitives/gui/InputValues.h"

#include <algorithm>
#include <cmath>

namespace
{

// The claw's data as bytes; empty when it holds fewer than the bytes needed.
std::vector<int32_t> ClawBytes(const CInstQbxBase& module, size_t needed)
{
    // With needed at 2, "0A1F" gives {10, 31} and "0A1" gives nothing. Longer data is decoded in
    // full, apart from a lone last digit. Callers ask for at least one byte, so an empty result
    // always means too little data.
    const std::string data = module.ClawData();
    if (data.size() < 2 * needed)
        return {};
    std::vector<int32_t> bytes;
    for (size_t at = 0; at + 1 < data.size(); at += 2)
        bytes.push_back(HexToInt(std::string_view(data).substr(at, 2)));
    return bytes;
}

int32_t WordAt(const std::vector<int32_t>& bytes, size_t word)
{
    // High byte first: bytes 0x01 and 0x2C make 300. The caller must have asked ClawBytes for at
    // least 2 * word + 2 bytes, as nothing is checked here.
    return bytes[2 * word] * 256 + bytes[2 * word + 1];
}

// Stores the value and triggers the output when it changed.
template <typename T> void StoreAndTrigger(CInst& component, T& stored, T value, int output,
                                           int32_t passId)
{
    if (stored == value)
        return;
    // Stored before the trigger, because a component reached by the trigger may read this output
    // back at once.
    stored = value;
    TriggerOutput(component, output, passId);
}

std::string QbxText(unsigned id, const char* fallback)
{
    return ComponentText(id, fallback);
}

} // namespace

int32_t QbxSignedWord(int32_t word)
{
    // The board's words are offset by 0x8000: 0x8005 becomes 5, while 0x7FFE becomes 65534 and
    // then -1. For 16-bit words the result lies between -32767 and 32767.
    int32_t value = word ^ 0x8000;
    if (value > 32767)
        value -= 65535;
    return value;
}

float QbxAxisValue(int32_t raw)
{
    // 128 is the rest position. There are 127 steps above it and 128 below, so each side has its
    // own divisor and both ends come out exact: 255 gives 1, 0 gives -1.
    return raw > 128 ? static_cast<float>(raw - 128) / 127.0f
                     : static_cast<float>(raw - 128) / 128.0f;
}

// Seven-segment display ----------------------------------------------------------------------

CInstQbx7SegLED::CInstQbx7SegLED(CInstCustom* parent, platform::PointF position)
    : CInstQbxBase(kTypeId, parent, position)
{
}

std::string CInstQbx7SegLED::GetName()
{
    return QbxText(20686, "Qbx 7 Segment LED");
}

void CInstQbx7SegLED::L2R_TriggerId(int32_t passId, int index)
{
    CInstQbxBase::L2R_TriggerId(passId, index);
    // Either input sends both values. A waiting setting is replaced by the next one, so each
    // message has to hold the whole state.
    if (index == 1 || index == 2)
        SendClawSetting(HexByte(InputInt(*this, 1, passId)) +
                        HexByte(InputBoolean(*this, 2, passId) ? 1 : 0));
}

// Buzzer --------------------------------------------------------------------------------------

namespace
{
// Tones and tunes share one word field in the message, and this value divides them: from 50 up it
// is a tone, below that a tune number, with 0 for silence.
constexpr int32_t kLowestTone = 50;
constexpr int32_t kLastTune = 49;
} // namespace

CInstQbxBuzzer::CInstQbxBuzzer(CInstCustom* parent, platform::PointF position)
    : CInstQbxBase(kTypeId, parent, position)
{
}

std::string CInstQbxBuzzer::GetName()
{
    return QbxText(20717, "Qbx Buzzer");
}

void CInstQbxBuzzer::SetSounding(bool sounding, int32_t passId)
{
    // Output 0 follows the sounding state here, where the base class reports whether the module is
    // bound.
    StoreAndTrigger(*this, m_sounding, sounding, 0, passId);
}

void CInstQbxBuzzer::OnClawData(int32_t passId)
{
    const std::vector<int32_t> bytes = ClawBytes(*this, 1);
    if (!bytes.empty())
        SetSounding(bytes[0] == 1, passId);
}

void CInstQbxBuzzer::OnBound()
{
    // Only the tone is sent again. The inherited version goes through all inputs after the handle,
    // and a trigger on input 3 would play the tune at each binding.
    L2R_TriggerId(NewPassId(), 1);
}

void CInstQbxBuzzer::ResetValues()
{
    m_sounding = false;
}

void CInstQbxBuzzer::OnReleased(CInstQuillbox* oldBoard, int32_t oldClawIndex)
{
    // Bind has already cleared m_board, so GetClawPrefix would return nothing; the prefix is built
    // from the old index instead, with 1 added because claw numbers start at 1. The board is null
    // when the module was not bound before.
    if (oldBoard != nullptr)
        oldBoard->QueueClawSetting(kClawMessage + HexByte(oldClawIndex + 1) +
                                   HexByte(GetModuleCode()) + HexWord(0));
}

void CInstQbxBuzzer::ShowAttachError()
{
    platform::MessageBox(
        m_otherBuzzer
            ? QbxText(19238, "You can only attach one buzzer claw to the board")
            : QbxText(19239, "Revision 0 boards may only have the buzzer attached to claws 3 or 4"),
        "", platform::kMbOk);
}

bool CInstQbxBuzzer::CanAttach(CInstQuillbox& board, int32_t claw)
{
    // A successful call leaves the board's buzzer claim with this claw; Bind gives it back when
    // the module next binds elsewhere or lets go.
    m_otherBuzzer = !board.ClaimBuzzerClaw(claw);
    if (m_otherBuzzer)
        return false;
    if (board.GetHardwareRevision() != 0 || claw == 3 || claw == 4)
        return true;
    // The claim was already made above. Without this release a refused module would keep it, since
    // Bind only releases claws of a module that was bound. On a revision 0 board, claw 1 ends here
    // and claw 3 is accepted.
    board.ReleaseBuzzerClaw(claw);
    return false;
}

bool CInstQbxBuzzer::R2L_GetBoolean(int32_t, int index)
{
    return index == 0 && m_paintedSounding.Read(GetSynth(), [this] { return m_sounding; });
}

void CInstQbxBuzzer::L2R_TriggerId(int32_t passId, int index)
{
    CInstQbxBase::L2R_TriggerId(passId, index);
    if (index == 1)
    {
        int32_t tone = InputInt(*this, 1, passId);
        // A tone below 50 would read as a tune number, so it is sent as silence: 440 goes out as
        // 440, 30 as 0.
        if (tone < kLowestTone)
            tone = 0;
        SendClawSetting(HexWordField(tone));
        SetSounding(tone > 0, passId);
    }
    else if (index == 3)
    {
        int32_t tune = InputInt(*this, 2, passId);
        // The reverse limit: a tune of 60 would read as a tone, so it becomes 49.
        if (tune >= kLowestTone)
            tune = kLastTune;
        // A tune plays once: it waits in turn rather than replacing the tone.
        SendClaw(HexWordField(tune));
    }
}

// I2C modules -------------------------------------------------------------------------------

CInstQbxI2cBase::CInstQbxI2cBase(int16_t typeCode, CInstCustom* parent,
                                 platform::PointF position, bool accelOrGyro)
    : CInstQbxBase(typeCode, parent, position), m_accelOrGyro(accelOrGyro)
{
}

void CInstQbxI2cBase::ShowAttachError()
{
    platform::MessageBox(
        QbxText(19208, "There can only be one I2C claw (Accel, Proximity, Gyro, IR Thermo or "
                       "CapSense) on each side of the Quillbox. So that's one I2C on claws 1 or 2 "
                       "and one on claws 3 or 4. The only exception being that an Accel and a "
                       "Gyro can be together."),
        "", platform::kMbOk);
}

bool CInstQbxI2cBase::CanAttach(CInstQuillbox& board, int32_t claw)
{
    // The flag is true for the accelerometer and the gyro and false for the other I2C modules,
    // which lets the board allow that one pairing. Bind releases the claim before the next
    // attempt.
    return board.ClaimI2cClaw(claw, m_accelOrGyro);
}

// Touch buttons -----------------------------------------------------------------------------

CInstQbxCapSense::CInstQbxCapSense(CInstCustom* parent, platform::PointF position)
    : CInstQbxI2cBase(kTypeId, parent, position, false)
{
}

std::string CInstQbxCapSense::GetName()
{
    return QbxText(20728, "Qbx CapSense");
}

void CInstQbxCapSense::OnClawData(int32_t passId)
{
    const std::vector<int32_t> bytes = ClawBytes(*this, 2);
    if (bytes.empty())
        return;
    // Bits 0 and 1 of the first byte are the buttons on outputs 1 and 2, and the second byte is
    // the level on output 3. Bytes 2 and 7 mean that only the second button is pressed, with level
    // 7.
    for (int button = 0; button < 2; ++button)
        StoreAndTrigger(*this, m_buttons[static_cast<size_t>(button)],
                        ((bytes[0] >> button) & 1) != 0, 1 + button, passId);
    StoreAndTrigger(*this, m_level, bytes[1], 3, passId);
}

void CInstQbxCapSense::ResetValues()
{
    m_buttons.fill(false);
    m_level = 0;
}

bool CInstQbxCapSense::R2L_GetBoolean(int32_t, int index)
{
    // The index test comes first and stops the expression, so index - 1 is only used as 0 or 1.
    return (index == 1 || index == 2) &&
           m_painted.Read(GetSynth(), [this] { return std::make_pair(m_buttons, m_level); })
               .first[static_cast<size_t>(index - 1)];
}

int32_t CInstQbxCapSense::R2L_GetInt(int32_t, int index)
{
    if (index != 3)
        return 0;
    return m_painted.Read(GetSynth(), [this] { return std::make_pair(m_buttons, m_level); }).second;
}

// LED matrix --------------------------------------------------------------------------------

namespace
{
// Characters of matrix text the board takes; the message carries them all, the USB channel
// cuts its reports on its own.
constexpr size_t kMaxMatrixText = 60;
// One bit for each of the 64 LEDs, at four bits a hex digit.
constexpr size_t kMatrixBitmapDigits = 16;
} // namespace

CInstQbx8x8LED::CInstQbx8x8LED(CInstCustom* parent, platform::PointF position)
    : CInstQbxBase(kTypeId, parent, position)
{
}

std::string CInstQbx8x8LED::GetName()
{
    return QbxText(20695, "Qbx 8x8 LED");
}

void CInstQbx8x8LED::L2R_TriggerId(int32_t passId, int index)
{
    CInstQbxBase::L2R_TriggerId(passId, index);
    // Input 3 is the send trigger; a change of mode or text alone sends nothing.
    if (index != 3)
        return;
    std::string text = InputString(*this, 2, passId);
    // An empty text sends no message, so it does not clear the matrix.
    if (text.empty())
        return;
    // The minimum keeps resize from padding a shorter text.
    text.resize(std::min(text.size(), kMaxMatrixText));
    const int32_t mode = InputInt(*this, 1, passId);
    std::string payload = HexByte(mode);
    // Mode 1 sends the first character. Mode 2 takes the text as ready hex digits and passes them
    // on unconverted. Other modes put the character count before the converted text, so "Hi" is
    // sent as a count of 2 and two characters. The count is taken after the cut to 60, so it
    // matches what follows.
    if (mode == 1)
        payload += TextToHex(text.substr(0, 1));
    else if (mode == 2)
        payload += text.substr(0, kMatrixBitmapDigits);
    else
        payload += HexByte(static_cast<int32_t>(text.size())) + TextToHex(text);
    SendClawSetting(payload);
}

// Proximity ---------------------------------------------------------------------------------

CInstQbxProximity::CInstQbxProximity(CInstCustom* parent, platform::PointF position)
    : CInstQbxI2cBase(kTypeId, parent, position, false)
{
}

std::string CInstQbxProximity::GetName()
{
    return QbxText(20793, "Qbx Proximity");
}

void CInstQbxProximity::OnClawData(int32_t passId)
{
    const std::vector<int32_t> bytes = ClawBytes(*this, 2);
    // The word is stored raw and only converted when read, so the change test compares whole
    // numbers.
    if (!bytes.empty())
        StoreAndTrigger(*this, m_raw, WordAt(bytes, 0), 1, passId);
}

void CInstQbxProximity::ResetValues()
{
    m_raw = 0;
}

float CInstQbxProximity::R2L_GetFloat(int32_t, int index)
{
    if (index != 1)
        return 0;
    const int32_t raw = m_paintedRaw.Read(GetSynth(), [this] { return m_raw; });
    // Adding 1 keeps the logarithm defined at a raw value of 0, which gives 0. A raw 999 gives
    // 0.6, and the largest word, 65535, about 0.96.
    return static_cast<float>(std::log10(raw + 1.0) * 0.2);
}

// Infrared thermometer ----------------------------------------------------------------------

CInstQbxTempIR::CInstQbxTempIR(CInstCustom* parent, platform::PointF position)
    : CInstQbxI2cBase(kTypeId, parent, position, false)
{
}

std::string CInstQbxTempIR::GetName()
{
    return QbxText(20769, "Qbx Temp IR");
}

// Output 1 shows word 1, output 2 word 0.
void CInstQbxTempIR::OnClawData(int32_t passId)
{
    const std::vector<int32_t> bytes = ClawBytes(*this, 4);
    if (bytes.empty())
        return;
    // m_raw is kept in output order, not in report order, so the getter can index it with index -
    // 1.
    StoreAndTrigger(*this, m_raw[0], WordAt(bytes, 1), 1, passId);
    StoreAndTrigger(*this, m_raw[1], WordAt(bytes, 0), 2, passId);
}

void CInstQbxTempIR::ResetValues()
{
    m_raw.fill(0);
}

float CInstQbxTempIR::R2L_GetFloat(int32_t, int index)
{
    if (index != 1 && index != 2)
        return 0;
    // The words count hundredths: a raw 2600 reads as 26.
    return m_paintedRaw.Read(GetSynth(), [this] { return m_raw; })[static_cast<size_t>(index - 1)] *
           0.01f;
}

// Relays ------------------------------------------------------------------------------------

CInstQbxRelay::CInstQbxRelay(CInstCustom* parent, platform::PointF position)
    : CInstQbxBase(kTypeId, parent, position)
{
}

std::string CInstQbxRelay::GetName()
{
    return QbxText(20800, "Qbx Relay");
}

void CInstQbxRelay::L2R_TriggerId(int32_t passId, int index)
{
    CInstQbxBase::L2R_TriggerId(passId, index);
    if (index != 1 && index != 2)
        return;
    // Input 1 owns bit 0 and input 2 bit 1; the other relay's bit is kept from the last trigger.
    // Switching on 1 and then 2 sends masks 1 and 3. The mask is not reset on unbinding; the
    // inherited OnBound refreshes it by triggering the inputs again.
    const int32_t bit = 1 << (index - 1);
    if (InputBoolean(*this, index, passId))
        m_mask |= bit;
    else
        m_mask &= ~bit;
    SendClawSetting(HexByte(m_mask));
}

// Accelerometer -----------------------------------------------------------------------------

CInstQbxAccel::CInstQbxAccel(CInstCustom* parent, platform::PointF position)
    : CInstQbxI2cBase(kTypeId, parent, position, true)
{
}

std::string CInstQbxAccel::GetName()
{
    return QbxText(20706, "Qbx Accelerometer");
}

void CInstQbxAccel::OnClawData(int32_t passId)
{
    const std::vector<int32_t> bytes = ClawBytes(*this, 3);
    if (bytes.empty())
        return;
    // One byte an axis. An axis that did not move does not trigger its output.
    for (size_t axis = 0; axis < 3; ++axis)
        StoreAndTrigger(*this, m_raw[axis], bytes[axis], 1 + static_cast<int>(axis), passId);
}

void CInstQbxAccel::ResetValues()
{
    m_raw.fill(0);
}

float CInstQbxAccel::R2L_GetFloat(int32_t, int index)
{
    if (index < 1 || index > 3)
        return 0;
    // The range test above keeps the array index within 0 to 2.
    return QbxAxisValue(
        m_paintedRaw.Read(GetSynth(), [this] { return m_raw; })[static_cast<size_t>(index - 1)]);
}

// Digital I/O -------------------------------------------------------------------------------

CInstQbxDigitalIO::CInstQbxDigitalIO(CInstCustom* parent, platform::PointF position)
    : CInstQbxBase(kTypeId, parent, position)
{
}

std::string CInstQbxDigitalIO::GetName()
{
    return QbxText(20739, "Qbx Digital IO");
}

void CInstQbxDigitalIO::OnClawData(int32_t passId)
{
    const std::vector<int32_t> bytes = ClawBytes(*this, 1);
    if (bytes.empty())
        return;
    // Bits 0 to 2 of the single byte feed outputs 1 to 3: a value of 5 sets outputs 1 and 3 and
    // clears output 2.
    for (size_t bit = 0; bit < 3; ++bit)
        StoreAndTrigger(*this, m_inputBits[bit], ((bytes[0] >> bit) & 1) != 0,
                        1 + static_cast<int>(bit), passId);
}

void CInstQbxDigitalIO::ResetValues()
{
    // Only the readings are cleared. m_mask holds what the component's inputs asked for and stays.
    m_inputBits.fill(false);
}

bool CInstQbxDigitalIO::R2L_GetBoolean(int32_t, int index)
{
    return index >= 1 && index <= 3 &&
           m_paintedBits.Read(GetSynth(),
                              [this] { return m_inputBits; })[static_cast<size_t>(index - 1)];
}

void CInstQbxDigitalIO::L2R_TriggerId(int32_t passId, int index)
{
    CInstQbxBase::L2R_TriggerId(passId, index);
    if (index < 1 || index > 4)
        return;
    // Inputs 1 to 4 own bits 0 to 3, so input 4 stands for 8. The full mask goes out each time
    // because a newer setting replaces one still waiting.
    const int32_t bit = 1 << (index - 1);
    if (InputBoolean(*this, index, passId))
        m_mask |= bit;
    else
        m_mask &= ~bit;
    SendClawSetting(HexByte(m_mask));
}

// Speech recogniser -------------------------------------------------------------------------

CInstQbxSpeakup::CInstQbxSpeakup(CInstCustom* parent, platform::PointF position)
    : CInstQbxBase(kTypeId, parent, position)
{
}

std::string CInstQbxSpeakup::GetName()
{
    return QbxText(20816, "Qbx Speakup");
}

void CInstQbxSpeakup::OnClawData(int32_t passId)
{
    const std::vector<int32_t> bytes = ClawBytes(*this, 2);
    if (bytes.empty())
        return;
    // Stored and triggered without a comparison: the same word spoken twice has to trigger twice,
    // which StoreAndTrigger would suppress.
    m_word = WordAt(bytes, 0);
    TriggerOutput(*this, 1, passId);
}

void CInstQbxSpeakup::ResetValues()
{
    // Marks that no word has been reported; WordAt cannot yield a negative number from two byte
    // values.
    m_word = -1;
}

int32_t CInstQbxSpeakup::R2L_GetInt(int32_t, int index)
{
    return index == 1 ? m_paintedWord.Read(GetSynth(), [this] { return m_word; }) : 0;
}

// Gyro --------------------------------------------------------------------------------------

CInstQbxGyro::CInstQbxGyro(CInstCustom* parent, platform::PointF position)
    : CInstQbxI2cBase(kTypeId, parent, position, true)
{
}

std::string CInstQbxGyro::GetName()
{
    return QbxText(20758, "Qbx Gyro");
}

void CInstQbxGyro::OnClawData(int32_t passId)
{
    const std::vector<int32_t> bytes = ClawBytes(*this, 6);
    if (bytes.empty())
        return;
    // Each axis takes one word, hence the six bytes. The value is converted before it is stored,
    // so the getter returns it unchanged.
    for (size_t axis = 0; axis < 3; ++axis)
        StoreAndTrigger(*this, m_axes[axis], QbxSignedWord(WordAt(bytes, axis)),
                        1 + static_cast<int>(axis), passId);
}

void CInstQbxGyro::ResetValues()
{
    m_axes.fill(0);
}

int32_t CInstQbxGyro::R2L_GetInt(int32_t, int index)
{
    if (index < 1 || index > 3)
        return 0;
    return m_paintedAxes.Read(GetSynth(),
                              [this] { return m_axes; })[static_cast<size_t>(index - 1)];
}

// RFID reader -------------------------------------------------------------------------------

namespace
{
// Four bytes as hex digits. The tag stays text, so it is checked against the raw data length
// rather than decoded with ClawBytes.
constexpr size_t kTagDigits = 8;
} // namespace

CInstQbxRFID::CInstQbxRFID(CInstCustom* parent, platform::PointF position)
    : CInstQbxBase(kTypeId, parent, position)
{
}

std::string CInstQbxRFID::GetName()
{
    return QbxText(20809, "Qbx RFID");
}

void CInstQbxRFID::OnClawData(int32_t passId)
{
    const std::string data = ClawData();
    if (data.size() < kTagDigits)
        return;
    // Longer data is cut to the tag. The output fires on each call with enough data, so showing
    // the same tag again still counts.
    m_tag = data.substr(0, kTagDigits);
    TriggerOutput(*this, 1, passId);
}

void CInstQbxRFID::ResetValues()
{
    m_tag.clear();
}

std::string CInstQbxRFID::R2L_GetString(int32_t, int index)
{
    return index == 1 ? m_paintedTag.Read(GetSynth(), [this] { return m_tag; }) : std::string();
}

// Balancing module --------------------------------------------------------------------------

namespace
{

struct ParameterRange
{
    float low;
    float high;
};

// Inputs 1 to 10.
constexpr ParameterRange kSegwayRanges[CInstQbxSegway::kParameters] = {
    {-32767, 32767}, {-32767, 32767}, {0, 5}, {0, 1},     {0, 5},
    {0, 65535},      {-65535, 0},     {0, 1}, {0, 1},     {0, 255},
};
// Input numbers, counted from 1 as GetParameter expects, not array positions.
constexpr int kSegwayTarget = 8;
constexpr int kSegwayMode = 10;
constexpr int kSegwayFirstSend = 11;
constexpr int kSegwayLastSend = 13;

// Inputs 3 to 5, 8 and 9 are Float; the others Int.
bool IsFloatParameter(int input)
{
    return (input >= 3 && input <= 5) || input == 8 || input == 9;
}

} // namespace

CInstQbxSegway::CInstQbxSegway(CInstCustom* parent, platform::PointF position)
    : CInstQbxBase(kTypeId, parent, position)
{
}

std::string CInstQbxSegway::GetName()
{
    return QbxText(20653, "Qbx Segway");
}

void CInstQbxSegway::StoreParameter(int input, int32_t passId)
{
    // The input must lie between 1 and kParameters; both callers make sure of that, and the table
    // and m_parameters are indexed with it unchecked.
    const ParameterRange& range = kSegwayRanges[input - 1];
    float value = IsFloatParameter(input) ? InputFloat(*this, input, passId)
                                          : static_cast<float>(InputInt(*this, input, passId));
    // A value that is no number is stored as 0, what an unlinked input reads: clamping would
    // keep it, and the target goes through a conversion to an integer.
    if (std::isnan(value))
        value = 0;
    // The limits let the later conversions fit: the target stays within 0 to 1 and the mode within
    // 0 to 255, which is one byte.
    m_parameters[static_cast<size_t>(input - 1)] = std::clamp(value, range.low, range.high);
}

void CInstQbxSegway::OnClawData(int32_t passId)
{
    const std::vector<int32_t> bytes = ClawBytes(*this, 2);
    if (bytes.empty())
        return;
    // The board reports thousandths: 0x83E8 decodes to 1000 and reads as 1.
    m_value = static_cast<float>(QbxSignedWord(WordAt(bytes, 0))) * 0.001f;
    TriggerOutput(*this, 1, passId);
}

void CInstQbxSegway::OnBound()
{
    const int32_t passId = NewPassId();
    // ResetValues has zeroed the parameters if the module was unbound before, so they are read
    // again here. The inherited version would also fire the send triggers, 11 to 13.
    for (int input = 1; input <= kParameters; ++input)
        StoreParameter(input, passId);
}

void CInstQbxSegway::ResetValues()
{
    m_parameters.fill(0);
    m_value = 0;
}

float CInstQbxSegway::R2L_GetFloat(int32_t, int index)
{
    return index == 1 ? m_paintedValue.Read(GetSynth(), [this] { return m_value; }) : 0;
}

void CInstQbxSegway::L2R_TriggerId(int32_t passId, int index)
{
    CInstQbxBase::L2R_TriggerId(passId, index);
    // A parameter change is only stored. It reaches the claw when one of the three send triggers
    // fires, and then only the target and the mode are sent.
    if (index >= 1 && index <= kParameters)
        StoreParameter(index, passId);
    else if (index >= kSegwayFirstSend && index <= kSegwayLastSend)
    {
        // The target goes out in thousandths, with the fraction dropped, and in the offset form
        // that QbxSignedWord reads: 0.5 becomes 500 and is sent as 0x81F4.
        const auto target = static_cast<int32_t>(GetParameter(kSegwayTarget) * 1000);
        SendClawSetting(HexWord(target ^ 0x8000) +
                        HexByte(static_cast<int32_t>(GetParameter(kSegwayMode))));
    }
}

// LED strip ---------------------------------------------------------------------------------

CInstQbxLEDStrip::CInstQbxLEDStrip(CInstCustom* parent, platform::PointF position)
    : CInstQbxBase(kTypeId, parent, position)
{
}

std::string CInstQbxLEDStrip::GetName()
{
    return QbxText(20782, "Qbx LED Strip");
}

void CInstQbxLEDStrip::L2R_TriggerId(int32_t passId, int index)
{
    CInstQbxBase::L2R_TriggerId(passId, index);
    // Inputs 1 to 5 are read only when input 6 fires, so they can be set one after another without
    // sending a half-changed message.
    if (index != 6)
        return;
    // Each trigger may set another part of the strip: the texts wait in turn.
    SendClaw(HexByte(InputInt(*this, 1, passId)) + HexByte(InputInt(*this, 2, passId)) +
             HexByte(InputInt(*this, 3, passId)) + HexWordField(InputInt(*this, 4, passId)) +
             HexByte(InputInt(*this, 5, passId)));
}
