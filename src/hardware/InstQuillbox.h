#pragma once
// The maker's sensor board component. Its outputs whose names begin with "Unique" carry
// identifiers that are read as integers whatever the connector's data type.

#include <cstdint>

constexpr int16_t kTypeIdQuillbox = 1074;
// The name prefix of the outputs read as integers.
constexpr const char* kQuillboxUniquePrefix = "Unique";
