#pragma once
// Components that read MIDI messages into values: channel pressure, pitch bend, one controller,
// the held notes, and a whole message split into kind, channel and data bytes. MIDI that
// reaches them as a timed event is handled on the GUI thread (only the kinds they use are
// queued there); MIDI passed on by an upstream component is handled on its thread.

#include "graph/Inst.h"
#include "streams/midi/MidiComponentTexts.h"

#include "graph/RequestLock.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

class CInstMidiAftertouch : public CInstWithTexts<CInst, 25120, 25121>
{
public:
    static constexpr int16_t kTypeId = 234;
    CInstMidiAftertouch(CInstCustom* parent, platform::PointF position);

    bool IsMidiDeferred() override { return true; }
    // Channel pressure only.
    void OnMidiMessage(const CMidiMessage& message, int32_t code) override;
    // The pressure, for any output.
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    // A new pressure is stored and output 0 fires with the pass id.
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;

    // Changed by the pass that delivers a message, under the audio mutex.
    int32_t m_value = 0;

private:
    CPaintKept<int32_t> m_paintedValue;
};

class CInstMidiPitchBend : public CInstWithTexts<CInst, 23412, 23413>
{
public:
    static constexpr int16_t kTypeId = 228;
    static constexpr int32_t kCentre = 8192;
    CInstMidiPitchBend(CInstCustom* parent, platform::PointF position);

    // 0 once the MIDI input has no link left, else the centre; nothing fires.
    void OnInputUnlinked(int index) override;
    bool IsMidiDeferred() override { return true; }
    void OnMidiMessage(const CMidiMessage& message, int32_t code) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    // data 1 + 128 x data 2; a new value is stored and output 0 fires with the pass id.
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;

    // Changed by the pass that delivers a message, under the audio mutex.
    int32_t m_value = kCentre;

private:
    CPaintKept<int32_t> m_paintedValue;
};

class CInstMidiCC : public CInstWithTexts<CInst, 23372, 23373>
{
public:
    static constexpr int16_t kTypeId = 166;
    CInstMidiCC(CInstCustom* parent, platform::PointF position);

    // Reads the controller number when input 1 has a link.
    void UpdateOutputs() override;
    bool IsMidiDeferred() override { return true; }
    void OnMidiMessage(const CMidiMessage& message, int32_t code) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    // Input 1: the controller number.
    void L2R_TriggerId(int32_t passId, int index) override;
    // The controller's messages: output 0 fires when the value changes, output 1 on every one,
    // each with a fresh pass id, while redraws are deferred.
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;

    int32_t m_controller = 0;
    // Changed by the pass that delivers a message, under the audio mutex.
    int32_t m_value = 0;

private:
    CPaintKept<int32_t> m_paintedValue;
};

class CInstMidiNote : public CInstWithTexts<CInst, 23484, 23485>
{
public:
    static constexpr int16_t kTypeId = 239;
    CInstMidiNote(CInstCustom* parent, platform::PointF position);

    bool IsInputLinked(int) override { return false; }
    bool IsMidiDeferred() override { return true; }
    void OnMidiMessage(const CMidiMessage& message, int32_t code) override;
    // Output 0 the current note, 1 the number of held notes, 2 the note's frequency over half
    // the sample rate (a note above 127 takes the table's last entry).
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    // A note pressed that is not held joins the held notes and becomes the current one; a held
    // note released leaves them, and the last one still held becomes the current one. Either
    // fires outputs 0, 1 and 2 with the pass id.
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;

    // Changed by the pass that delivers a message, under the audio mutex.
    int32_t m_note = 0;
    std::vector<int32_t> m_held;

private:
    // The current note and the number of held notes.
    std::pair<int32_t, int32_t> Held();
    float Frequency(int32_t note);

    CPaintKept<std::pair<int32_t, int32_t>> m_paintedHeld;
};

class CInstMidiSplit : public CInstWithTexts<CInst, 25401, 25402>
{
public:
    static constexpr int16_t kTypeId = 235;
    CInstMidiSplit(CInstCustom* parent, platform::PointF position);

    bool IsMidiDeferred() override { return true; }
    void OnMidiMessage(const CMidiMessage& message, int32_t code) override;
    // Outputs 0 to 3: kind, channel (from 1), data 1, data 2.
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    // Every message but SysEx and meta events; outputs 0 to 4 fire with the pass id.
    void L2R_MidiEvent(int32_t passId, const CMidiMessage& message, int index) override;

    // The last message's kind, channel (from 1) and data bytes.
    struct Fields
    {
        int16_t kind = 0;
        int16_t channel = 0;
        int16_t data1 = 0;
        int16_t data2 = 0;
    };
    Fields GetFields() const { return m_fields.load(std::memory_order_relaxed); }

private:
    // Written by the pass that delivers a message, read by requests of every thread, paints
    // among them, which hold no audio mutex: one word, so a reader takes one message's fields.
    std::atomic<Fields> m_fields{Fields{}};

    int32_t Value(int index) const;
};

// SysEx, and a meta event (two or more bytes from 0xFF): what the splitter passes over.
bool IsSysExOrMeta(const CMidiMessage& message);
