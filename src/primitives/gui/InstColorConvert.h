#pragma once
// Conversions between a Colour (ARGB) and four Ints: builders from alpha, red, green and blue
// or from alpha, hue, saturation and value, and splitters into them. They compute when
// pulled, pass triggers through and store nothing of their own.

#include "graph/Inst.h"
#include "graph/RequestLock.h"
#include "platform/draw/Color.h"

// Colour = (alpha, red, green, blue), each taken by its low 8 bits.
class CInstColorFromARGB final : public CInst
{
public:
    static constexpr int16_t kTypeId = 64;
    CInstColorFromARGB(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    platform::Color* R2L_GetColor(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    // The colour answered to each requesting thread, kept until it asks again.
    CThreadAnswers<platform::Color> m_colours;
};

// Colour from alpha, hue in degrees (wrapped), saturation and value on 0..255.
class CInstColorFromAHSV final : public CInst
{
public:
    static constexpr int16_t kTypeId = 143;
    CInstColorFromAHSV(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    platform::Color* R2L_GetColor(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;

    // The colour answered to each requesting thread, kept until it asks again.
    CThreadAnswers<platform::Color> m_colours;
};

// Outputs alpha, red, green, blue of the input colour; 0 without one.
class CInstColorToARGB final : public CInst
{
public:
    static constexpr int16_t kTypeId = 223;
    CInstColorToARGB(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    // Passes the trigger to the four outputs in order.
    void L2R_TriggerId(int32_t passId, int index) override;
};

// Outputs alpha, hue (0..360), saturation and value (0..255) of the input colour.
class CInstColorToAHSV final : public CInst
{
public:
    static constexpr int16_t kTypeId = 142;
    CInstColorToAHSV(CInstCustom* parent, platform::PointF position);

    std::string GetName() override;
    std::string GetHelpText() override;
    int32_t R2L_GetInt(int32_t passId, int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
};
