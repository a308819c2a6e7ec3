/*
 * Fills a factory table with the stream primitive classes, each under the type ids it answers.
 * Classes with a single id go through a helper that reads the id from the class itself, while
 * classes that serve several ids are registered with an explicit list. The general function passes
 * its table on to the poly section function, so one call covers both groups; the second function
 * can also be called alone to get only its own group.
 */
#include "streams/primitives/StreamPrimitiveFactories.h"

#include "registry/FactoryTable.h"
#include "streams/primitives/InstSignalAnalyser.h"
#include "streams/primitives/InstStreamBiquad.h"
#include "streams/primitives/InstStreamCompare.h"
#include "streams/primitives/InstStreamCounter.h"
#include "streams/primitives/InstStreamDelay.h"
#include "streams/primitives/InstStreamDezip.h"
#include "streams/primitives/InstStreamMath.h"
#include "streams/primitives/InstStreamMidi.h"
#include "streams/primitives/InstStreamMonoToPoly.h"
#include "streams/primitives/InstStreamOscSaw.h"
#include "streams/primitives/InstStreamOscSine.h"
#include "streams/primitives/InstStreamPack.h"
#include "streams/primitives/InstStreamPitchToFreq.h"
#include "streams/primitives/InstStreamPolyToMono.h"
#include "streams/primitives/InstStreamRamp.h"
#include "streams/primitives/InstStreamRound.h"
#include "streams/primitives/InstStreamRubyToMono.h"
#include "streams/primitives/InstStreamSamplePos.h"
#include "streams/primitives/InstStreamSelect.h"
#include "streams/primitives/InstStreamSin1.h"
#include "streams/primitives/InstStreamTableRead.h"
#include "streams/primitives/InstStreamToDouble.h"
#include "streams/primitives/InstStreamToFloat.h"
#include "streams/primitives/InstStreamToFloatArray.h"
#include "streams/primitives/InstStreamToRuby.h"
#include "streams/primitives/InstStreamTransport.h"
#include "streams/primitives/InstStreamWaveRead.h"
#include "streams/primitives/InstStreamWaveWrite.h"

namespace
{

// The fold over the comma operator makes one Register call per class, left to right, with the id
// the class exposes as kTypeId. A derived class has to declare its own: CInstStreamWaveReadHop
// hides the 451 of its base with 532, and without that it would be registered under 451 too. The
// two wave writers get theirs from a template argument, 355 for mono and 345 for stereo.
template <typename... Classes> void RegisterOwnTypeIds(CFactoryTable& table)
{
    (table.Register<Classes>(Classes::kTypeId), ...);
}

} // namespace

void RegisterStreamPrimitiveFactories(CFactoryTable& table)
{
    // A class fits in these lists only when it has an accessible kTypeId and that is the one id it
    // answers; a class with more ids needs an explicit list as below.
    RegisterOwnTypeIds<CInstStreamOscSine, CInstStreamOscSineDouble, CInstStreamSin1,
                       CInstStreamCos1, CInstStreamTan1, CInstStreamSin1Double,
                       CInstStreamCos1Double, CInstStreamTan1Double, CInstStreamSelect,
                       CInstStreamSelectDouble, CInstStreamPack, CInstStreamUnpack,
                       CInstStreamPackDouble, CInstStreamUnpackDouble, CInstStreamToDouble,
                       CInstStreamDoubleToStream, CInstStreamToFloat, CInstStreamOscSawDouble,
                       CInstStreamOscTriangle, CInstStreamOscTriangleDouble, CInstStreamPitchToFreq,
                       CInstStreamPitchToFreqDouble, CInstStreamBiquad, CInstStreamBiquadDouble,
                       CInstStreamBiquadCoefs, CInstStreamBiquadCoefsDouble, CInstStreamGlide,
                       CInstStreamFloatDezip, CInstStreamRamp, CInstStreamDelay,
                       CInstStreamDelayDouble, CInstStreamDelaySample, CInstStreamDelaySampleDouble,
                       CInstStreamCounter, CInstStreamCounterDouble, CInstStreamImpulse>(table);
    // Transport, MIDI, memory and capture streams.
    RegisterOwnTypeIds<
        CInstStreamBarStartPos, CInstStreamBarStartPosDouble, CInstStreamPPQPos,
        CInstStreamPPQPosDouble, CInstStreamTempo, CInstStreamTempoDouble, CInstStreamTimeSignature,
        CInstStreamTimeSignatureDouble, CInstStreamIsPlaying, CInstStreamSamplePos,
        CInstStreamSamplePosDouble, CInstStreamMidiAftertouch, CInstStreamMidiPitchBend,
        CInstStreamMidiCC, CInstStreamFloatArrayRead, CInstStreamWaveRead, CInstStreamWaveReadHop,
        CInstStreamWaveArrayRead, CInstStreamWaveWriteMono, CInstStreamWaveWriteStereo,
        CInstStreamTableRead, CInstStreamToFloatArray1, CInstStreamToFloatArray2,
        CInstStreamToFloatArray4, CInstStreamToFloatArray8>(table);
    table.Register<CInstStreamDezip>({535, 534});
    table.Register<CInstStreamOscSaw>({27, 72, 157, 196});
    // The ids of this class and of CInstStreamMathDouble interleave: 1133, 1135 and 1137 belong
    // here, 1132, 1134, 1136 and 1138 there. An id moved to the other list makes the table build
    // the other class for it.
    table.Register<CInstStreamMath>(
        {15, 20, 38, 78, 85, 86, 294, 295, 296, 297, 298, 307, 308, 1133, 1135, 1137});
    table.Register<CInstStreamMathDouble>(
        {522, 524, 525, 1114, 1118, 1119, 1132, 1134, 1136, 1138});
    table.Register<CInstStreamCompare>({318, 319, 320, 321, 322, 323, 324, 325, 1123});
    table.Register<CInstStreamCompareDouble>({1124, 1125, 1126, 1127, 1128});
    // Neighbouring ids are split here as well: 1121 and 1122 go to this class, 1120 to the double
    // one.
    table.Register<CInstStreamRound>({1121, 1122});
    table.Register<CInstStreamRoundDouble>({523, 1120});
    // Same table, so a caller of this function needs no second call for the poly sections.
    RegisterPolySectionFactories(table);
    // Script stream bridges.
    table.Register<CInstStreamRubyToMono>(
        {CInstStreamRubyToMono::kTypeId, CInstStreamRubyToMono::kRequestTypeId});
    table.Register<CInstStreamToRuby>(
        {CInstStreamToRuby::kTypeId, CInstStreamToRuby::kRequestTypeId});
}

void RegisterPolySectionFactories(CFactoryTable& table)
{
    // This class and the next three answer two ids each, both taken from the class's own
    // constants, so a changed constant needs no edit here.
    table.Register<CInstStreamPolyToMono>(
        {CInstStreamPolyToMono::kTypeId, CInstStreamPolyToMono::kPackedTypeId});
    table.Register<CInstStreamPolyToMonoMin>(
        {CInstStreamPolyToMonoMin::kTypeId, CInstStreamPolyToMonoMin::kPackedTypeId});
    table.Register<CInstStreamPolyToMonoMax>(
        {CInstStreamPolyToMonoMax::kTypeId, CInstStreamPolyToMonoMax::kPackedTypeId});
    table.Register<CInstStreamPolyToMonoHop>(
        {CInstStreamPolyToMonoHop::kTypeId, CInstStreamPolyToMonoHop::kPackedTypeId});
    RegisterOwnTypeIds<CInstStreamPolyToMonoSelective, CInstStreamMonoToPoly, CInstSignalAnalyser>(
        table);
}
