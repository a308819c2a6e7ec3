/*
 * Ties the graph to the host's MIDI through two engine pointers, one per direction. A constructor
 * claims its pointer only while that is null; a destructor asks the engine to detach the
 * component. Incoming messages are queued, outgoing ones go straight to the engine.
 */
#include "streams/InstMidiVst.h"

#include "engine/AudioEngineLock.h"
#include "engine/MidiMessage.h"
#include "engine/Synth.h"
#include "platform/StringTable.h"
#include "streams/midi/QueueMidi.h"

CInstMidiVstInput::CInstMidiVstInput(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    if (CSynth* engine = GetSynth())
    {
        // Held across test and write, so no other holder of the lock can claim the pointer between
        // them.
        AudioEngineGuard lock;
        if (engine->m_vstMidiInput == nullptr)
            engine->m_vstMidiInput = this;
    }
}

CInstMidiVstInput::~CInstMidiVstInput()
{
    if (CSynth* engine = GetSynth())
        engine->DetachVstMidiInput(this);
}

void CInstMidiVstInput::ReceiveHostMidi(const CMidiMessage& message)
{
    QueueMidiForOutput(*this, message);
}

std::string CInstMidiVstInput::GetName()
{
    return platform::LoadResourceString(kNameTextId);
}

std::string CInstMidiVstInput::GetHelpText()
{
    return platform::LoadResourceString(kHelpTextId);
}

CInstMidiVstOutput::CInstMidiVstOutput(CInstCustom* parent, platform::PointF position)
    : CInst(kTypeId, parent, position)
{
    if (CSynth* engine = GetSynth())
    {
        AudioEngineGuard lock;
        if (engine->m_vstMidiOutput == nullptr)
            engine->m_vstMidiOutput = this;
    }
}

CInstMidiVstOutput::~CInstMidiVstOutput()
{
    // Made for an unrecorded output too; passing this tells the engine which one goes.
    if (CSynth* engine = GetSynth())
        engine->DetachVstMidiOutput(this);
}

std::string CInstMidiVstOutput::GetName()
{
    return platform::LoadResourceString(kNameTextId);
}

std::string CInstMidiVstOutput::GetHelpText()
{
    return platform::LoadResourceString(kHelpTextId);
}

void CInstMidiVstOutput::L2R_MidiEvent(int32_t, const CMidiMessage& message, int)
{
    // Without an engine the message is dropped.
    if (CSynth* engine = GetSynth())
        engine->SendMidiToHost(message);
}
