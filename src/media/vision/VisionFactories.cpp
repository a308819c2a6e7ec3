#include "media/vision/InstCannyEdge.h"
#include "media/vision/InstColorDetect.h"
#include "media/vision/InstGaussianBlur.h"
#include "media/vision/InstMotionDetect.h"
#include "registry/FactoryTable.h"

// Factories of the vision components.
void RegisterVisionFactories(CFactoryTable& table)
{
    table.RegisterOwnId<CInstGaussianBlur>();
    table.RegisterOwnId<CInstColorDetect>();
    table.RegisterOwnId<CInstMotionDetect>();
    table.RegisterOwnId<CInstCannyEdge>();
}
