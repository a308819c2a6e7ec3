#pragma once
// The infrared transceiver's texts: a code as lower-case hexadecimal digit pairs, and a
// learned code as that text followed by everything the library found out about its encoding,
// in a form that the send input reads back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The library's record of how a code is sent, byte for byte.
struct IrCodeInfo
{
    static constexpr size_t kRepeatTimings = 26;
    static constexpr size_t kToggleMaskBytes = 16;

    // Bit count, encoding, length, gap, trail, header pulse and space, one pulse and space,
    // zero pulse and space.
    std::array<int32_t, 11> numbers{};
    // Ended by the first 0 when shorter than the array.
    std::array<int32_t, kRepeatTimings> repeat{};
    int32_t minimumRepeat = 0;
    std::array<uint8_t, kToggleMaskBytes> toggleMask{};
    int32_t carrierFrequency = 0;
    int32_t dutyCycle = 0;
};
static_assert(sizeof(IrCodeInfo) == 176);

// "12ab05" for the bytes 0x12, 0xAB, 0x05.
std::string FormatIrCode(const uint8_t* data, size_t length);
// The eleven numbers, the repeat pattern ended by "|" when it is shorter than 26 timings, the
// minimum repeat count, the toggle mask's bytes up to the first zero, the carrier frequency
// and the duty cycle, all separated by commas.
std::string FormatIrCodeInfo(const IrCodeInfo& info);
// The record from its text; none when parts are missing.
std::optional<IrCodeInfo> ParseIrCodeInfo(const std::string& text);

struct IrTransmission
{
    std::vector<uint8_t> data;
    IrCodeInfo info;
};

// The code and its record from a learned code's text, one line or split over lines; none when
// the text lacks what sending needs, or has fewer bytes of code than its bit count.
std::optional<IrTransmission> ParseIrLearnedText(const std::string& text);
