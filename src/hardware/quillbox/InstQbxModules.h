#pragma once
// The module components of the sensor board's claws, one class per module kind. Output
// modules send their inputs to the claw as C messages; sensor modules read the data the board
// reports for their claw and trigger their outputs.

#include "graph/RequestLock.h"
#include "hardware/quillbox/InstQbxBase.h"

#include <array>
#include <string>
#include <utility>

// Two digits and a decimal point.
class CInstQbx7SegLED : public CInstQbxBase
{
public:
    static constexpr int16_t kTypeId = 1079;
    CInstQbx7SegLED(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    int32_t GetModuleCode() override { return 0; }
    void L2R_TriggerId(int32_t passId, int index) override;
};

// Tones and stored tunes; allowed once a board, and on revision 0 boards only on claws 3
// and 4.
class CInstQbxBuzzer : public CInstQbxBase
{
public:
    static constexpr int16_t kTypeId = 1080;
    CInstQbxBuzzer(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    int32_t GetModuleCode() override { return 1; }
    void OnClawData(int32_t passId) override;
    // Sends the tone again.
    void OnBound() override;
    void ResetValues() override;
    // Silences the claw it left.
    void OnReleased(CInstQuillbox* oldBoard, int32_t oldClawIndex) override;
    void ShowAttachError() override;
    bool CanAttach(CInstQuillbox& board, int32_t claw) override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

private:
    void SetSounding(bool sounding, int32_t passId);

    bool m_sounding = false;
    bool m_otherBuzzer = false;
    CPaintKept<bool> m_paintedSounding;
};

// The modules on the board's I2C bus: one a side (claws 1 and 2, claws 3 and 4), except that
// an accelerometer and a gyro may share a side.
class CInstQbxI2cBase : public CInstQbxBase
{
public:
    CInstQbxI2cBase(int16_t typeCode, CInstCustom* parent, platform::PointF position,
                    bool accelOrGyro);
    void ShowAttachError() override;
    bool CanAttach(CInstQuillbox& board, int32_t claw) override;

private:
    bool m_accelOrGyro;
};

// Two touch buttons and a level.
class CInstQbxCapSense : public CInstQbxI2cBase
{
public:
    static constexpr int16_t kTypeId = 1077;
    CInstQbxCapSense(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    int32_t GetModuleCode() override { return 2; }
    void OnClawData(int32_t passId) override;
    void ResetValues() override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    int32_t R2L_GetInt(int32_t passId, int index) override;

private:
    std::array<bool, 2> m_buttons{};
    int32_t m_level = 0;
    CPaintKept<std::pair<std::array<bool, 2>, int32_t>> m_painted;
};

// An 8 by 8 LED matrix: a character, a bitmap or a scrolled text.
class CInstQbx8x8LED : public CInstQbxBase
{
public:
    static constexpr int16_t kTypeId = 1081;
    CInstQbx8x8LED(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    int32_t GetModuleCode() override { return 3; }
    void L2R_TriggerId(int32_t passId, int index) override;
};

// Distance, as log10(raw + 1) x 0.2.
class CInstQbxProximity : public CInstQbxI2cBase
{
public:
    static constexpr int16_t kTypeId = 1082;
    CInstQbxProximity(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    int32_t GetModuleCode() override { return 4; }
    void OnClawData(int32_t passId) override;
    void ResetValues() override;
    float R2L_GetFloat(int32_t passId, int index) override;

private:
    int32_t m_raw = 0;
    CPaintKept<int32_t> m_paintedRaw;
};

// Object and ambient temperature, in degrees.
class CInstQbxTempIR : public CInstQbxI2cBase
{
public:
    static constexpr int16_t kTypeId = 1076;
    CInstQbxTempIR(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    int32_t GetModuleCode() override { return 5; }
    void OnClawData(int32_t passId) override;
    void ResetValues() override;
    float R2L_GetFloat(int32_t passId, int index) override;

private:
    std::array<int32_t, 2> m_raw{};
    CPaintKept<std::array<int32_t, 2>> m_paintedRaw;
};

// Two relays.
class CInstQbxRelay : public CInstQbxBase
{
public:
    static constexpr int16_t kTypeId = 1078;
    CInstQbxRelay(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    int32_t GetModuleCode() override { return 6; }
    void L2R_TriggerId(int32_t passId, int index) override;

private:
    int32_t m_mask = 0;
};

// Three axes, -1 to 1.
class CInstQbxAccel : public CInstQbxI2cBase
{
public:
    static constexpr int16_t kTypeId = 1083;
    CInstQbxAccel(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    int32_t GetModuleCode() override { return 7; }
    void OnClawData(int32_t passId) override;
    void ResetValues() override;
    float R2L_GetFloat(int32_t passId, int index) override;

private:
    std::array<int32_t, 3> m_raw{};
    CPaintKept<std::array<int32_t, 3>> m_paintedRaw;
};

// Four digital outputs and three digital inputs.
class CInstQbxDigitalIO : public CInstQbxBase
{
public:
    static constexpr int16_t kTypeId = 1075;
    CInstQbxDigitalIO(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    int32_t GetModuleCode() override { return 8; }
    void OnClawData(int32_t passId) override;
    void ResetValues() override;
    bool R2L_GetBoolean(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

private:
    int32_t m_mask = 0;
    std::array<bool, 3> m_inputBits{};
    CPaintKept<std::array<bool, 3>> m_paintedBits;
};

// A spoken-word recogniser: the word number on every report.
class CInstQbxSpeakup : public CInstQbxBase
{
public:
    static constexpr int16_t kTypeId = 1084;
    CInstQbxSpeakup(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    int32_t GetModuleCode() override { return 9; }
    void OnClawData(int32_t passId) override;
    void ResetValues() override;
    int32_t R2L_GetInt(int32_t passId, int index) override;

private:
    int32_t m_word = -1;
    CPaintKept<int32_t> m_paintedWord;
};

// Three signed rotation rates.
class CInstQbxGyro : public CInstQbxI2cBase
{
public:
    static constexpr int16_t kTypeId = 1086;
    CInstQbxGyro(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    int32_t GetModuleCode() override { return 10; }
    void OnClawData(int32_t passId) override;
    void ResetValues() override;
    int32_t R2L_GetInt(int32_t passId, int index) override;

private:
    std::array<int32_t, 3> m_axes{};
    CPaintKept<std::array<int32_t, 3>> m_paintedAxes;
};

// The tag read, as eight digits.
class CInstQbxRFID : public CInstQbxBase
{
public:
    static constexpr int16_t kTypeId = 1087;
    CInstQbxRFID(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    int32_t GetModuleCode() override { return 11; }
    void OnClawData(int32_t passId) override;
    void ResetValues() override;
    std::string R2L_GetString(int32_t passId, int index) override;

private:
    std::string m_tag;
    CPaintKept<std::string> m_paintedTag;
};

// A balancing module: its parameters are stored clamped, and three triggers send the target
// with the mode.
class CInstQbxSegway : public CInstQbxBase
{
public:
    static constexpr int16_t kTypeId = 1088;
    static constexpr int kParameters = 10;
    CInstQbxSegway(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    int32_t GetModuleCode() override { return 12; }
    void OnClawData(int32_t passId) override;
    // Stores the parameters again, sending nothing.
    void OnBound() override;
    void ResetValues() override;
    float R2L_GetFloat(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    float GetParameter(int input) const { return m_parameters[static_cast<size_t>(input - 1)]; }

private:
    void StoreParameter(int input, int32_t passId);

    std::array<float, kParameters> m_parameters{};
    float m_value = 0;
    CPaintKept<float> m_paintedValue;
};

// An LED strip: position, colour and length sent on a trigger.
class CInstQbxLEDStrip : public CInstQbxBase
{
public:
    static constexpr int16_t kTypeId = 1089;
    CInstQbxLEDStrip(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    int32_t GetModuleCode() override { return 13; }
    // Sends nothing.
    void OnBound() override {}
    void L2R_TriggerId(int32_t passId, int index) override;
};

// The signed value of a board word: the high bit flipped, 65535 taken off above 32767.
int32_t QbxSignedWord(int32_t word);
// An accelerometer axis byte as -1 to 1.
float QbxAxisValue(int32_t raw);
