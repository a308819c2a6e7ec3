// The outputs of the float-array peak search, which its trigger changes under the audio mutex,
// as a paint reads them: never waiting for the mutex, and while it is busy the earlier paint's
// copy.

#include "MemoryFixture.h"
#include "streams/memory/InstFloatArrayPeak.h"
#include "support/PaintReads.h"

#include <string>

namespace
{

class PeakOutputs : public MemoryFixture
{
protected:
    template <typename T> void ExpectPaintKeepsItsCopy()
    {
        T* peak = Add<T>();
        RecordingInst* values = Source(peak, 0, kCtFloatArray);
        values->floatArray = {1, 3, 2};
        peak->L2R_TriggerId(peak->NewPassId(), 0);
        ExpectPaintKeepsItsCopyWhileTheAudioMutexIsBusy(
            schematic.synth, {[peak]
                              {
                                  return std::to_string(peak->R2L_GetInt(peak->NewPassId(), 0)) +
                                         " " +
                                         std::to_string(peak->R2L_GetFloat(peak->NewPassId(), 1));
                              },
                              [peak, values]
                              {
                                  values->floatArray = {5, -3, 2};
                                  peak->L2R_TriggerId(peak->NewPassId(), 0);
                              }});
    }
};

TEST_F(PeakOutputs, APaintKeepsItsCopyWhileTheAudioMutexIsBusy)
{
    ExpectPaintKeepsItsCopy<CInstFloatArrayMax>();
    ExpectPaintKeepsItsCopy<CInstFloatArrayMin>();
}

} // namespace
