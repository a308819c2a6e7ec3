#pragma once
// Factories of the wave memory, wave array and float-array signal components.

class CFactoryTable;

void RegisterMemoryFactories(CFactoryTable& table);
