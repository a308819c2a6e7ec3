#pragma once
// The buffer sizes that a running ASIO-shaped device driver reports. This build runs no such
// driver, so each answers 0, as the engine answers while no driver runs.

#include <cstdint>

int32_t GetAsioPreferredBufferSize();
int32_t GetAsioMinBufferSize();
int32_t GetAsioMaxBufferSize();
int32_t GetAsioBufferGranularity();
