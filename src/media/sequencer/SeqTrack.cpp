#include "media/sequencer/SeqTrack.h"

void CSeqTrack::RecordValue(float) {}

void CSeqTrack::Save(platform::Archive&) {}

void CSeqTrack::Load(platform::Archive&, int) {}
