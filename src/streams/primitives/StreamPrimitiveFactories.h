#pragma once
// The factories of the stream primitives (oscillators, table functions, per-lane maths, lane
// moves, precision conversions and the stream-to-float bridge), with every type id they answer.

class CFactoryTable;

void RegisterStreamPrimitiveFactories(CFactoryTable& table);
// The ends and entries of poly sections and the signal analyser.
void RegisterPolySectionFactories(CFactoryTable& table);
