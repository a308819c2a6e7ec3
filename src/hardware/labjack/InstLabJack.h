#pragma once
// A LabJack U3 board: connects on a trigger at input 0 and polls every 10 ms tick while
// connected. Text inputs configure the lines (analog or digital inputs, digital outputs) and
// the timers and counters; the line connectors change type with the configuration, the
// unused side of each line greyed. The base model's lines 0 to 3 are analog inputs only;
// the LV model configures all 20 lines.
//
// The device is called outside every pass: the connect's open, each tick's read, and the
// writes of the DACs, lines and configurations (in the order the triggers made them, a later
// value of a DAC, a line or a configuration replacing one not yet sent) run on the GUI thread
// after the pass that asked for them, one request at a time, and a later pass puts what they
// did in place: the connection and its outputs, the values read and the outputs that changed.
// The component's configuration and connector types change in the trigger's pass. A trigger of
// a thread without the GUI lock (the audio thread) is handed to the GUI thread, so that no
// device call runs inside a block.

#include "engine/GuiThreadHandOver.h"
#include "engine/OutsidePass.h"
#include "hardware/InstIOComponentTickerBase.h"
#include "hardware/LibrarySearch.h"
#include "hardware/labjack/LabJackBoard.h"

#include <array>

class CInstLabJack : public CInstIOComponentTickerBase
{
public:
    static constexpr int16_t kTypeId = 1013;

    CInstLabJack(CInstCustom* parent, platform::PointF position);
    ~CInstLabJack() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // The base's, then the board closes.
    void OnDetach() override;
    // Every output with one fresh pass id.
    void UpdateOutputs() override;
    uint32_t GetRequiredDllGroups() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    void Tick() override;
    // The unused side of each line keeps its label hidden: the control input of an input,
    // timer or counter line, the output of an output line; a timer or counter line's output
    // shows its own label instead (see DrawBody).
    ConnectorLabelLook GetConnectorLabelLook(bool input, int index) override;
    // The line numbers beside the line connectors, and "TIM" or "CTR" with its number on the
    // output of each timer or counter line.
    void DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                  const platform::RectF* clip, uint32_t flags) override;

    const CLabJackBoard& GetBoard() const { return m_board; }
    bool IsConnected() const { return m_connected; }
    // The first line that can be a digital output.
    int GetFirstOutputLine() const { return m_firstOutputLine; }
    // The line-control input of a line from the first output line on; the output of any line.
    int LineControlInput(int line) const;
    static int LineOutput(int line);

    // Applies a line configuration text; public for tests.
    void ApplyLineConfig(const std::string& text);
    void ApplyTimerConfig(const std::string& text, int counters, int firstLine);

protected:
    CInstLabJack(int16_t typeId, CInstCustom* parent, platform::PointF position, bool lv);

private:
    // Asks for the open of input 1's address; FinishConnect when it is open.
    void Connect();
    // The DACs and output lines written again, and output 0 triggered.
    void FinishConnect();
    // After a read: the outputs whose values changed.
    void TriggerChangedOutputs();
    // Sends the open or the writes waiting, and with `read` a read, unless a request is on its
    // way (but for its own delivery): at once without an engine.
    void SendToDevice(bool read, bool fromDelivery);
    // Outside every pass: the calls of a request on a copy of the board.
    static std::unique_ptr<CLabJackBoard> RunDevice(std::unique_ptr<CLabJackBoard>& request);
    // A later pass: what the request did, then the writes made meanwhile.
    void TakeDeviceWork(const CLabJackBoard& done);
    // The timer or counter value a line answers: 0 and 1 timers, 2 and 3 counters; -1 for a
    // line that no timer or counter takes.
    int TimerCounterSlot(int line) const;
    // Sets the connector types of the lines first to last from the board's configuration.
    void SetLineConnectorTypes(int first, int last);
    void SetConnectorType(bool input, int index, int type);

    CLabJackBoard m_board;
    bool m_connected = false;
    int m_firstOutputLine;
    std::array<bool, CLabJackBoard::kLines> m_lastDigital{};
    std::array<float, CLabJackBoard::kLines> m_lastAnalog{};
    std::array<int32_t, CLabJackBoard::kLines> m_lastTimerCounter{};
    float m_lastTemperature = 0;
    CGuiThreadHandOver m_handOver;
    COutsidePassWork<std::unique_ptr<CLabJackBoard>, std::unique_ptr<CLabJackBoard>> m_device;
    CLibrarySearchOutsidePass m_librarySearch{platform::DriverLibrarySet::LabJack};
};

class CInstLabJackLV : public CInstLabJack
{
public:
    static constexpr int16_t kTypeId = 1014;

    CInstLabJackLV(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
};

// Timer modes by name: the longest name the token begins with; 0 when none matches.
long LabJackTimerMode(const std::string& token);
