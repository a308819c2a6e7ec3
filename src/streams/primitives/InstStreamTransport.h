#pragma once
// Streams of the host's transport: tempo, song position, bar start, time signature and the
// playing flag, each copied every sample from the engine's playback values into all four lanes.
// Each but the playing flag has a double twin that copies the double value unrounded. The
// values lie at addresses fixed for the process, so the code reads them directly.

#include "streams/primitives/InstStreamPrimitive.h"

// The code of the class that the type id names (the first class's for another id).
const StreamPrimitiveCode& GetTransportCode(int16_t typeId);

class CInstStreamTransport : public CInstStreamPrimitive
{
public:
    CInstStreamTransport(int16_t typeCode, CInstCustom* parent, platform::PointF position);
};

template <int16_t TypeId> class CInstStreamTransportOf final : public CInstStreamTransport
{
public:
    static constexpr int16_t kTypeId = TypeId;
    static const StreamPrimitiveCode& GetCodeOfClass() { return GetTransportCode(TypeId); }
    using CInstStreamTransport::CInstStreamTransport;
};

using CInstStreamBarStartPos = CInstStreamTransportOf<468>;
using CInstStreamBarStartPosDouble = CInstStreamTransportOf<1154>;
using CInstStreamPPQPos = CInstStreamTransportOf<467>;
using CInstStreamPPQPosDouble = CInstStreamTransportOf<1153>;
using CInstStreamTempo = CInstStreamTransportOf<470>;
using CInstStreamTempoDouble = CInstStreamTransportOf<1156>;
using CInstStreamTimeSignature = CInstStreamTransportOf<469>;
using CInstStreamTimeSignatureDouble = CInstStreamTransportOf<1155>;
using CInstStreamIsPlaying = CInstStreamTransportOf<1142>;
