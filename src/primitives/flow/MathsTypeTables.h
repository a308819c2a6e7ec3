#pragma once
// The type-combination tables of the polymorphic maths classes: each row one type code per
// connector (inputs, then the output), the first row all Template. Each is built on its first
// use and kept for the life of the process.

#include "graph/InstAllBase.h"

#include <initializer_list>

// Rows that give the first sameCount connectors one type each, in the order given, followed
// by the codes of tail.
CInstAllBase::TypeTable UniformTypeRows(std::initializer_list<int32_t> types, int sameCount,
                                        std::initializer_list<int32_t> tail = {});

// Two inputs.
const CInstAllBase::TypeTable& AddTypeTable();
// Add's table without its String, StringArray and Area rows.
const CInstAllBase::TypeTable& NumericTypeTable();
// The numeric table with areas scaled by a number.
const CInstAllBase::TypeTable& ScaledAreaTypeTable();
// The numeric table with areas moved or resized by a number or a point.
const CInstAllBase::TypeTable& MovedAreaTypeTable();
// Floats and float arrays only.
const CInstAllBase::TypeTable& FloatPairTypeTable();
// The and gate: integers and Booleans, and any value passed or blanked by a Boolean.
const CInstAllBase::TypeTable& AndTypeTable();
// Integers, Booleans and integer arrays.
const CInstAllBase::TypeTable& BitwiseTypeTable();
// Integers and integer arrays.
const CInstAllBase::TypeTable& ShiftTypeTable();

// One input.
// Floats, points and their arrays.
const CInstAllBase::TypeTable& FloatTypeTable();
// The float table with integers and integer arrays.
const CInstAllBase::TypeTable& SignedTypeTable();
// Numbers, points and their arrays.
const CInstAllBase::TypeTable& AbsTypeTable();
// Floats and float arrays.
const CInstAllBase::TypeTable& DecibelTypeTable();
