#pragma once
// Factories of the Phidgets components, one group of the hardware factories.

class CFactoryTable;

void RegisterPhidgetsFactories(CFactoryTable& table);
