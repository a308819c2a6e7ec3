#pragma once
// A component that notes, each time a copy of it is read, its engine's busy count (its batch
// nesting; -1 without engine), and the scope that puts it in place of its type id's class.

#include "engine/Synth.h"
#include "graph/Inst.h"
#include "platform/Archive.h"
#include "registry/FactoryTable.h"

#include <cstdint>
#include <vector>

class BusyCountProbe : public CInst
{
public:
    static constexpr int16_t kTypeId = 170;
    BusyCountProbe(int16_t typeId, CInstCustom* parent, platform::PointF position)
        : CInst(typeId, parent, position)
    {
    }
    void Save(platform::Archive&) override {}
    void Load(platform::Archive&, int) override
    {
        CSynth* synth = GetSynth();
        s_seen.push_back(synth != nullptr ? synth->m_batchNesting.load() : -1);
    }
    static inline std::vector<int32_t> s_seen;
};

// The probe in place of its id's class while the object lives.
class ScopedBusyCountProbe
{
public:
    ScopedBusyCountProbe() : m_old(ReplaceFactoryForTests(BusyCountProbe::kTypeId, &Make)) {}
    ~ScopedBusyCountProbe() { ReplaceFactoryForTests(BusyCountProbe::kTypeId, m_old); }
    ScopedBusyCountProbe(const ScopedBusyCountProbe&) = delete;
    ScopedBusyCountProbe& operator=(const ScopedBusyCountProbe&) = delete;

private:
    static CInst* Make(int typeId, CInstCustom* parent, platform::PointF position)
    {
        return new BusyCountProbe(static_cast<int16_t>(typeId), parent, position);
    }

    InstFactory m_old;
};
