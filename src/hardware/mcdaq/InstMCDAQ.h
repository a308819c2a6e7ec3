#pragma once
// The Measurement Computing USB boards in a schematic: each component holds its board, polls
// it on the 10 ms ticker and triggers every output whose value changed since the last poll.
// A configuration text sets the digital directions, the input mode and the analog ranges;
// every digital line has an input (to write it) and an output (to read it), and the side not
// in use has the inactive type. The body shows the device's terminal numbers.

#include "hardware/InstIOComponentTickerBase.h"
#include "hardware/LibrarySearch.h"
#include "hardware/mcdaq/MCDAQBoard.h"

#include <array>
#include <functional>
#include <span>
#include <string>

class CInstMCDAQ : public CInstIOComponentTickerBase
{
public:
    static constexpr int kInBoardNumber = 0;
    static constexpr int kInConfiguration = 1;
    static constexpr int kInApply = 2;
    static constexpr int kOutStatus = 0;
    static constexpr int kOutFirstAnalog = 1;
    static constexpr int kOutFirstLine = 9;

    // The family's numbers: digital lines, where their inputs start, the counter's output
    // and reset input (-1 without counter), the terminal numbers and the output beside the
    // first of them.
    struct Layout
    {
        int lines;
        int firstLineInput;
        int counterOutput;
        int counterResetInput;
        std::span<const char* const> terminals;
        int firstTerminalOutput;
    };

    // Reads the configuration with one fresh pass id, applies it and triggers every output
    // with that pass id.
    void UpdateOutputs() override;
    void L2R_TriggerId(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    float R2L_GetFloat(int32_t passId, int index) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    bool IsInputLinked(int index) override;
    void DrawBody(platform::Graphics* graphics, platform::PointF position, float zoom,
                  const platform::RectF* clip, uint32_t flags) override;
    // The status as it was before the poll, the poll, then the changed values.
    void Tick() override;

    // Sets the directions, mode, ranges (and scales) of the text's items.
    virtual void ApplyConfig(const std::string& text) = 0;
    virtual CMCDAQBoard& Board() = 0;

protected:
    CInstMCDAQ(int16_t typeCode, CInstCustom* parent, platform::PointF position,
               const Layout& layout);

    // True when the line is configured as an input of the board.
    virtual bool IsLineInput(int line) = 0;
    // Whether a poll looks at the line (every line on the 1208FS, inputs on the others).
    virtual bool IsLineWatched(int line) { return IsLineInput(line); }
    // The type codes of the analog outputs; the 1208FS dims odd channels in differential mode.
    virtual void SetAnalogTypes() {}
    // The family's own inputs above the apply input that are not digital lines.
    virtual void OnOwnInput(int32_t, int) {}

    // Looks the library up while the board has none: at construction, on the board-number
    // and apply triggers and after loading, never on the poll. No pass searches for it: before
    // a search has answered the step goes on without it, and again (the step) runs in a later
    // pass once the search has answered.
    void FindLibrary(int key, std::function<void()> again);
    // The key of the construction's look-up, beside the inputs' keys.
    static constexpr int kFindAtConstruction = -1;
    static constexpr int kFindAfterLoad = -2;
    // The types of every line's input and output anew (and the analog outputs' with analog),
    // then a redraw of the view when the component's module is shown.
    void SetConnectorTypesAnew(bool analog);
    // The items of a configuration text: parts between commas or line breaks, trimmed; none
    // for an empty text.
    static std::vector<std::string> ConfigItems(const std::string& text);

private:
    const Layout& m_layout;
    int32_t m_shownStatus = 0;
    int32_t m_shownCounter = 0;
    std::array<float, mcdaq::kChannels> m_shownAnalog{};
    std::array<uint8_t, mcdaq::kBits> m_shownBits{};
    CLibrarySearchOutsidePass m_librarySearch{platform::DriverLibrarySet::MeasurementComputing};
};

class CInstMCDAQ1208FS final : public CInstMCDAQ
{
public:
    static constexpr int16_t kTypeId = 1025;
    static constexpr int kInFirstAnalogOut = 3;
    static constexpr int kInCounterReset = 21;
    static constexpr int kOutCounter = 25;

    CInstMCDAQ1208FS(CInstCustom* parent, platform::PointF position);

    void ApplyConfig(const std::string& text) override;
    CMCDAQBoard& Board() override { return m_board; }
    CMCDAQBoard1208FS& Device() { return m_board; }
    // The labels of the inactive sides dimmed: the input of a line configured as an input,
    // the output of one configured as an output, the odd channels in differential mode.
    ConnectorLabelLook GetConnectorLabelLook(bool input, int index) override;

protected:
    bool IsLineInput(int line) override;
    bool IsLineWatched(int) override { return true; }
    void SetAnalogTypes() override;
    void OnOwnInput(int32_t passId, int index) override;

private:
    CMCDAQBoard1208FS m_board;
};

class CInstMCDAQ1608FS final : public CInstMCDAQ
{
public:
    static constexpr int16_t kTypeId = 1031;
    static constexpr int kInCounterReset = 11;
    static constexpr int kOutCounter = 17;

    CInstMCDAQ1608FS(CInstCustom* parent, platform::PointF position);

    void ApplyConfig(const std::string& text) override;
    CMCDAQBoard& Board() override { return m_board; }
    CMCDAQBoard1608FS& Device() { return m_board; }

protected:
    bool IsLineInput(int line) override;

private:
    CMCDAQBoard1608FS m_board;
};

class CInstMCDAQUSBTEMP final : public CInstMCDAQ
{
public:
    static constexpr int16_t kTypeId = 1073;

    CInstMCDAQUSBTEMP(CInstCustom* parent, platform::PointF position);

    void ApplyConfig(const std::string& text) override;
    CMCDAQBoard& Board() override { return m_board; }
    CMCDAQBoardUSBTEMP& Device() { return m_board; }

protected:
    bool IsLineInput(int line) override;

private:
    CMCDAQBoardUSBTEMP m_board;
};
