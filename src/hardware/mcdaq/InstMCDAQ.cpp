/*
 * Connects the board objects to the schematic: a configuration text or an input trigger changes
 * the board, and the ticker polls it and triggers the outputs whose values moved. The base class
 * does the triggering, reading and polling for the three boards, steered by a Layout of connector
 * indexes, while each subclass holds its board and parses its own configuration items. Readers get
 * values from the board itself, except the status, which comes from the copy kept at the last
 * change. A new configuration must reach the board before the connector types are set, because the
 * types are derived from the board's directions.
 */
#include "hardware/mcdaq/InstMCDAQ.h"

#include "engine/Helpers.h"
#include "engine/Synth.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/OutputTrigger.h"
#include "hardware/BodyNumbers.h"
#include "platform/Format.h"
#include "primitives/gui/InputValues.h"
#include "registry/ConnectorTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace mcdaq;

namespace
{

// These 25 names stand beside outputs 1 to 25 in order: eight analog channels, sixteen lines, then
// the counter.
constexpr const char* kTerminals1208FS[] = {"1",  "2",  "4",  "5",  "7",  "8",  "10", "11", "21",
                                            "22", "23", "24", "25", "26", "27", "28", "32", "33",
                                            "34", "35", "36", "37", "38", "39", "20"};
constexpr const char* kTerminals1608FS[] = {"1",  "3",  "5",  "7",  "9",  "11", "13", "15", "21",
                                            "23", "25", "27", "29", "31", "33", "35", "38"};
constexpr const char* kTerminalsUSBTEMP[] = {"23", "24", "25", "26", "52", "51", "50", "49"};

// Inputs 3 and 4 are the analog outputs of this board, so its sixteen lines take inputs 5 to 20
// and the counter reset follows at 21.
const CInstMCDAQ::Layout kLayout1208FS{
    16, 5, CInstMCDAQ1208FS::kOutCounter, CInstMCDAQ1208FS::kInCounterReset, kTerminals1208FS, 1};
const CInstMCDAQ::Layout kLayout1608FS{
    8, 3, CInstMCDAQ1608FS::kOutCounter, CInstMCDAQ1608FS::kInCounterReset, kTerminals1608FS, 1};
// No connector has index -1, so the counter branches never match for this board. Its terminal
// names begin at the first line's output, 9.
const CInstMCDAQ::Layout kLayoutUSBTEMP{8, 3, -1, -1, kTerminalsUSBTEMP, CInstMCDAQ::kOutFirstLine};

// The integer from the character at the offset on, as the C library reads it; 0 past the end.
int NumberFrom(const std::string& item, size_t offset)
{
    return offset < item.size() ? std::atoi(item.c_str() + offset) : 0;
}

// The character at the offset; 0 past the end.
char CharAt(const std::string& item, size_t offset)
{
    return offset < item.size() ? item[offset] : '\0';
}

// An "R" item: the channel digit, one separator, then the range name.
void ApplyRangeItem(const std::string& item, Ranges& ranges, int firstChannel,
                    std::initializer_list<std::string_view> names)
{
    // Cutting the item to two characters keeps the number to one digit. "R3 BIP5VOLTS" gives
    // channel 3, and the name is read from offset 3 on.
    const int channel = NumberFrom(item.substr(0, 2), 1);
    // An item for a channel outside the range is dropped and the other items still apply.
    if (channel < firstChannel || channel >= kChannels)
        return;
    const std::string name = item.size() > 3 ? item.substr(3) : std::string();
    ranges[channel] = RangeCodeOf(name, names);
}

// A "D" item of the boards with single bits: the direction character, then the line.
void ApplyBitItem(const std::string& item, BitDirections& inputs)
{
    const int line = NumberFrom(item, 2);
    if (line >= 0 && line < int(inputs.size()))
        inputs[line] = CharAt(item, 1) == 'I' ? 1 : 0;
}

int32_t ScaleOf(char letter)
{
    // A missing or unlisted letter selects Celsius.
    switch (letter)
    {
    case 'F':
        return kScaleFahrenheit;
    case 'K':
        return kScaleKelvin;
    case 'V':
        return kScaleVolts;
    case 'N':
        return kScaleNone;
    default:
        return kScaleCelsius;
    }
}

} // namespace

// The layout is kept by reference and must outlive the component, as the constants above do.
// Board() has no implementation yet while this constructor runs, so each subclass starts the
// library look-up in its own constructor.
CInstMCDAQ::CInstMCDAQ(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                       const Layout& layout)
    : CInstIOComponentTickerBase(typeCode, parent, position), m_layout(layout)
{
    // A loaded schematic configures the board from its text once everything is linked.
    RegisterForUpdateAfterLoad();
}

void CInstMCDAQ::FindLibrary(int key, std::function<void()> again)
{
    // The search is asked only while the board has no library; until it has answered, the caller
    // carries on without one and relies on the repeated step.
    if (Board().GetLibrary() == nullptr &&
        m_librarySearch.Answered(GetSynth(), key, std::move(again)))
        Board().SetLibrary(LibraryIfPresent());
}

std::vector<std::string> CInstMCDAQ::ConfigItems(const std::string& text)
{
    // A blank text leaves the list empty, which each ApplyConfig takes as the request for its
    // default settings.
    std::vector<std::string> items;
    if (!Trimmed(text).empty())
        SplitString(WithCrLfLineBreaks(text), items, ",", false, true);
    return items;
}

void CInstMCDAQ::UpdateOutputs()
{
    // The look-up comes first so that the configuration below can already meet a library. If the
    // search is still running, the whole update is repeated later with a new pass id.
    FindLibrary(kFindAfterLoad, [this] { UpdateOutputs(); });
    const int32_t passId = NewPassId();
    ApplyConfig(InputString(*this, kInConfiguration, passId));
    TriggerAllOutputs(*this, passId);
}

void CInstMCDAQ::L2R_TriggerId(int32_t passId, int index)
{
    // The input index is the key of the search, apart from the negative keys used at construction
    // and after loading. The repeat takes a new pass id because it runs in a later pass.
    if (index == kInBoardNumber || index == kInApply)
        FindLibrary(index, [this, index] { L2R_TriggerId(NewPassId(), index); });
    if (index == kInBoardNumber)
    {
        // The number is stored and nothing else happens here: the configuration is not applied
        // again by this trigger.
        Board().m_boardNumber = InputInt(*this, kInBoardNumber, passId);
        return;
    }
    if (index == kInApply)
    {
        ApplyConfig(InputString(*this, kInConfiguration, passId));
        return;
    }
    if (index == m_layout.counterResetInput)
    {
        // This step just leaves a mark on the board; it makes no reset itself.
        Board().m_resetCounter = 1;
        return;
    }
    const int line = index - m_layout.firstLineInput;
    if (line >= 0 && line < m_layout.lines)
    {
        // Only a line configured as an output has the Boolean type on its input.
        CConnectorIn* input = GetInput(index);
        if (input != nullptr && input->GetType() == kCtBoolean)
            Board().WriteDigitalBit(line, InputBoolean(*this, index, passId));
        return;
    }
    OnOwnInput(passId, index);
}

std::string CInstMCDAQ::R2L_GetString(int32_t, int index)
{
    if (index != kOutStatus)
        return {};
    // The text is made from the status last triggered, so it agrees with the integer that
    // R2L_GetInt gives for the same output.
    switch (m_shownStatus)
    {
    case kNoError:
        return "OK";
    case kBadBoard:
        return "NOBOARD";
    default:
        return platform::Format("ERROR (%d)", m_shownStatus);
    }
}

int32_t CInstMCDAQ::R2L_GetInt(int32_t, int index)
{
    if (index == kOutStatus)
        return m_shownStatus;
    // The counter is read live from the board. Without a counter the layout holds -1, and every
    // other output answers 0.
    return index == m_layout.counterOutput ? Board().m_counter : 0;
}

float CInstMCDAQ::R2L_GetFloat(int32_t, int index)
{
    float value = 0;
    // A failed read answers 0 whatever GetAnalog left in the value.
    return Board().GetAnalog(index - kOutFirstAnalog, value) ? value : 0.0f;
}

bool CInstMCDAQ::R2L_GetBoolean(int32_t, int index)
{
    const int line = index - kOutFirstLine;
    bool value = false;
    // The order matters: the line is checked before the board is asked, and the value counts only
    // if GetBit succeeded. Any failure reads as false.
    return line >= 0 && line < m_layout.lines && Board().GetBit(line, value) && value;
}

bool CInstMCDAQ::IsInputLinked(int index)
{
    // The board number input reports itself as unlinked even when something is connected to it.
    return index != kInBoardNumber && IsInputConnected(*this, index);
}

void CInstMCDAQ::Tick()
{
    CMCDAQBoard& board = Board();
    // Compared before the poll, so the status shown lags one poll behind.
    if (board.m_lastResult != m_shownStatus)
    {
        // Stored before the trigger, because a reader that the trigger wakes gets this copy and
        // would otherwise see the old status.
        m_shownStatus = board.m_lastResult;
        TriggerOutput(*this, kOutStatus, NewPassId());
    }
    board.Poll();
    // The counter, analog and line triggers of one poll share this pass id; the status above has
    // its own.
    const int32_t passId = NewPassId();
    if (m_layout.counterOutput >= 0 && board.m_counter != m_shownCounter)
    {
        m_shownCounter = board.m_counter;
        TriggerOutput(*this, m_layout.counterOutput, passId);
    }
    const int count = std::max(kChannels, m_layout.lines);
    for (int i = 0; i < count; ++i)
    {
        if (i < kChannels)
        {
            const float value = board.m_analog[i];
            // A value that is not a number always counts as changed.
            if (value != m_shownAnalog[i] || std::isnan(value))
            {
                m_shownAnalog[i] = value;
                TriggerOutput(*this, kOutFirstAnalog + i, passId);
            }
        }
        // The range check must precede IsLineWatched, which may index the board's arrays. An
        // unwatched line keeps its old shown bit, so a difference is noticed once the line is
        // watched again.
        if (i < m_layout.lines && IsLineWatched(i) && board.m_bits[i] != m_shownBits[i])
        {
            m_shownBits[i] = board.m_bits[i];
            TriggerOutput(*this, kOutFirstLine + i, passId);
        }
    }
}

void CInstMCDAQ::SetConnectorTypesAnew(bool analog)
{
    for (int line = 0; line < m_layout.lines; ++line)
    {
        // The direction is read from the board, so Configure has to run before this method. Each
        // line ends with one side active and the other disabled.
        const bool input = IsLineInput(line);
        if (CConnectorIn* connector = GetInput(m_layout.firstLineInput + line))
            connector->SetType(input ? kCtBooleanDisabled : kCtBoolean);
        if (CConnectorOut* connector = GetOutput(kOutFirstLine + line))
            connector->SetType(input ? kCtBoolean : kCtBooleanDisabled);
    }
    if (analog)
        SetAnalogTypes();
    // The redraw is skipped when there is no synth or when another module is on view; the types
    // are set in either case.
    CSynth* synth = GetSynth();
    if (synth != nullptr && GetParent() == synth->m_currentModule)
        synth->RequestRedraw(nullptr, nullptr, false);
}

void CInstMCDAQ::DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                          const platform::RectF*, uint32_t)
{
    DrawBodyNumbers(*this, graphics, position, zoom, m_layout.firstTerminalOutput,
                    m_layout.terminals);
}

CInstMCDAQ1208FS::CInstMCDAQ1208FS(CInstCustom* parent, platform::PointF position)
    : CInstMCDAQ(kTypeId, parent, position, kLayout1208FS)
{
    // Called from this body because m_board and the Board() override are in place by now. The
    // repeat passes an empty function: it has just the library to set and no further step to run
    // again.
    FindLibrary(kFindAtConstruction, [this] { FindLibrary(kFindAtConstruction, {}); });
}

bool CInstMCDAQ1208FS::IsLineInput(int line)
{
    return m_board.m_portInput[line / 8] != 0;
}

void CInstMCDAQ1208FS::SetAnalogTypes()
{
    // In differential mode the odd channels get the disabled type, and a return to single-ended
    // mode makes them plain floats again.
    for (int channel = 0; channel < kChannels; ++channel)
        if (CConnectorOut* connector = GetOutput(kOutFirstAnalog + channel))
            connector->SetType(!m_board.m_singleEnded && channel % 2 != 0 ? kCtFloatDisabled
                                                                          : kCtFloat);
}

ConnectorLabelLook CInstMCDAQ1208FS::GetConnectorLabelLook(bool input, int index)
{
    // The inactive side of each line, and the odd channels in differential mode, are dimmed.
    bool dimmed = false;
    // These conditions mirror the ones that choose the connector types, so a change to one needs
    // the same change in the other. Connectors outside the three ranges, such as the status and
    // the counter, stay undimmed.
    if (input)
    {
        const int line = index - kLayout1208FS.firstLineInput;
        dimmed = line >= 0 && line < kLayout1208FS.lines && IsLineInput(line);
    }
    else if (index >= kOutFirstLine && index < kOutFirstLine + kLayout1208FS.lines)
        dimmed = !IsLineInput(index - kOutFirstLine);
    else if (index >= kOutFirstAnalog && index < kOutFirstAnalog + kChannels)
        dimmed = !m_board.m_singleEnded && (index - kOutFirstAnalog) % 2 != 0;
    return dimmed ? ConnectorLabelLook::kDimmed : ConnectorLabelLook::kShown;
}

void CInstMCDAQ1208FS::OnOwnInput(int32_t passId, int index)
{
    // Inputs 3 and 4 become channels 0 and 1. Line inputs and the counter reset were handled
    // before this call, and other indexes are ignored.
    const int channel = index - kInFirstAnalogOut;
    if (channel == 0 || channel == 1)
        m_board.AnalogOut(channel, InputInt(*this, index, passId));
}

void CInstMCDAQ1208FS::ApplyConfig(const std::string& text)
{
    const std::vector<std::string> items = ConfigItems(text);
    // Parsing starts from the board's present settings, so "AO" turns port A to output and leaves
    // port B and the input mode alone.
    bool portAInput = m_board.m_portInput[0] != 0;
    bool portBInput = m_board.m_portInput[1] != 0;
    bool singleEnded = m_board.m_singleEnded != 0;
    Ranges ranges = m_board.m_ranges;
    if (items.empty())
    {
        // The ranges need no default here, since single-ended mode replaces them after the loop.
        portAInput = portBInput = singleEnded = true;
    }
    for (const std::string& item : items)
    {
        switch (CharAt(item, 0))
        {
        case 'A':
            portAInput = CharAt(item, 1) == 'I';
            break;
        case 'B':
            portBInput = CharAt(item, 1) == 'I';
            break;
        case 'D':
            singleEnded = false;
            break;
        case 'S':
            // The last D or S in the text wins. The ranges are settled after the loop, so "S,R0
            // BIP5VOLTS" and the reverse order both drop the range.
            singleEnded = true;
            break;
        case 'R':
            ApplyRangeItem(item, ranges, 0,
                           {"BIP20VOLTS", "BIP10VOLTS", "BIP5VOLTS", "BIP4VOLTS", "BIP2PT5VOLTS",
                            "BIP2VOLTS", "BIP1PT25VOLTS", "BIP1VOLTS"});
            break;
        default:
            break;
        }
    }
    // The per-channel ranges apply in differential mode only.
    if (singleEnded)
        ranges = CMCDAQBoard::FilledRanges(kBip10Volts);
    // Compared before Configure hands the new settings to the board. A change of ranges alone does
    // not count, as no connector type depends on them.
    const bool changed = portAInput != (m_board.m_portInput[0] != 0) ||
                         portBInput != (m_board.m_portInput[1] != 0) ||
                         singleEnded != (m_board.m_singleEnded != 0);
    // Configure runs even when nothing changed, so each apply trigger passes the settings on
    // again.
    m_board.Configure(portAInput, portBInput, singleEnded, ranges);
    if (changed)
        SetConnectorTypesAnew(true);
}

CInstMCDAQ1608FS::CInstMCDAQ1608FS(CInstCustom* parent, platform::PointF position)
    : CInstMCDAQ(kTypeId, parent, position, kLayout1608FS)
{
    FindLibrary(kFindAtConstruction, [this] { FindLibrary(kFindAtConstruction, {}); });
}

bool CInstMCDAQ1608FS::IsLineInput(int line)
{
    // Each line has its own direction here; the line is not checked, so callers must keep it
    // within the layout's count.
    return m_board.m_bitInput[line] != 0;
}

void CInstMCDAQ1608FS::ApplyConfig(const std::string& text)
{
    const std::vector<std::string> items = ConfigItems(text);
    // Lines and channels that the text does not name keep their present settings.
    BitDirections inputs = m_board.m_bitInput;
    Ranges ranges = m_board.m_ranges;
    if (items.empty())
    {
        inputs.fill(1);
        ranges = CMCDAQBoard::FilledRanges(kBip10Volts);
    }
    for (const std::string& item : items)
    {
        // D starts a single line's direction on this board, whereas on the 1208FS it selects
        // differential mode.
        if (CharAt(item, 0) == 'D')
            ApplyBitItem(item, inputs);
        else if (CharAt(item, 0) == 'R')
            ApplyRangeItem(item, ranges, 0, {"BIP2VOLTS", "BIP1VOLTS", "BIPPT5VOLTS"});
    }
    const bool changed = inputs != m_board.m_bitInput;
    m_board.Configure(inputs, ranges);
    // The analog outputs keep their types on this board, so just the line connectors are renewed.
    if (changed)
        SetConnectorTypesAnew(false);
}

CInstMCDAQUSBTEMP::CInstMCDAQUSBTEMP(CInstCustom* parent, platform::PointF position)
    : CInstMCDAQ(kTypeId, parent, position, kLayoutUSBTEMP)
{
    FindLibrary(kFindAtConstruction, [this] { FindLibrary(kFindAtConstruction, {}); });
}

bool CInstMCDAQUSBTEMP::IsLineInput(int line)
{
    return m_board.m_bitInput[line] != 0;
}

void CInstMCDAQUSBTEMP::ApplyConfig(const std::string& text)
{
    const std::vector<std::string> items = ConfigItems(text);
    BitDirections inputs = m_board.m_bitInput;
    Ranges scales = m_board.m_scales;
    Ranges ranges = m_board.m_ranges;
    // Unlike the other settings, this one does not start from the board's state: a text without a
    // V item turns voltage mode off.
    bool voltageMode = false;
    if (items.empty())
    {
        // An empty text resets directions, scales and ranges together, and voltage mode is already
        // off.
        inputs.fill(1);
        scales.fill(kScaleCelsius);
        ranges = CMCDAQBoard::FilledRanges(kBip10Volts);
    }
    for (const std::string& item : items)
    {
        switch (CharAt(item, 0))
        {
        case 'D':
            ApplyBitItem(item, inputs);
            break;
        case 'V':
            voltageMode = true;
            break;
        case 'S':
            // "SF3" sets channel 3 to Fahrenheit. A channel out of range is ignored.
            if (const int channel = NumberFrom(item, 2); channel >= 0 && channel < kChannels)
                scales[channel] = ScaleOf(CharAt(item, 1));
            break;
        case 'R':
            // Ranges are accepted from channel 4 on; an item for channels 0 to 3 has no effect.
            ApplyRangeItem(item, ranges, 4,
                           {"BIP10VOLTS", "BIP5VOLTS", "BIP2PT5VOLTS", "BIP1PT25VOLTS"});
            break;
        default:
            break;
        }
    }
    // An empty text counts as a change.
    const bool changed = items.empty() || inputs != m_board.m_bitInput;
    // Scales, ranges and voltage mode reach the board on each call, though a change in them alone
    // leaves the connectors as they are.
    m_board.Configure(inputs, scales, ranges, voltageMode);
    if (changed)
        SetConnectorTypesAnew(false);
}
