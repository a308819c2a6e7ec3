#pragma once
// Sample conversions between an ASIO-shaped driver's buffers and the engine's 32-bit floats.

#include <cstdint>

// 16-bit, 24-bit (three bytes) and 32-bit little-endian integers and 32-bit floats become
// floats; a buffer of any other type reads as silence.
void ConvertAsioToFloat(int32_t type, const void* source, float* target, int32_t frames);
// Floats (limited to -1..1) become the driver's type; types the host only silences are
// zero-filled with their width; a buffer of an unknown type is left alone.
void ConvertFloatToAsio(int32_t type, const float* source, void* target, int32_t frames);
