/*
 * Enters the ten vision component classes into the factory table its caller passes in, one call
 * for each class, and keeps no state of its own.
 */
#include "media/vision/InstCamShift.h"
#include "media/vision/InstCannyEdge.h"
#include "media/vision/InstColorDetect.h"
#include "media/vision/InstGaussianBlur.h"
#include "media/vision/InstHaarFace.h"
#include "media/vision/InstImShow.h"
#include "media/vision/InstMotionDetect.h"
#include "media/vision/InstVideoDelay.h"
#include "media/vision/InstVideoSave.h"
#include "media/vision/InstWebCam.h"
#include "registry/FactoryTable.h"

// Factories of the vision components.
void RegisterVisionFactories(CFactoryTable& table)
{
    // The calls name the class alone and pass no id; CInstVideoSave and CInstWebCam, for example,
    // declare theirs as kTypeId, 600 and 648.
    table.RegisterOwnId<CInstGaussianBlur>();
    table.RegisterOwnId<CInstHaarFace>();
    table.RegisterOwnId<CInstCamShift>();
    table.RegisterOwnId<CInstColorDetect>();
    table.RegisterOwnId<CInstMotionDetect>();
    table.RegisterOwnId<CInstVideoSave>();
    table.RegisterOwnId<CInstVideoDelay>();
    table.RegisterOwnId<CInstWebCam>();
    table.RegisterOwnId<CInstImShow>();
    table.RegisterOwnId<CInstCannyEdge>();
}
