#pragma once
// The factory table: one factory function per component type id (1 to 1199) that makes a
// component of the id's class. Components are created by id, read from a stream that begins
// with the id, and cloned by saving them into memory and reading them back.
//
// The table is filled once, on first use, by calling one registration function per subsystem
// (declared below, each defined in its subsystem's folder). A subsystem adds a type by one
// line in its registration function:
//     table.Register<CInstFoo>(123);              // class constructed with (id, parent, position)
//     table.RegisterOwnId<CInstBar>();            // class with kTypeId, constructed with
//                                                 // (parent, position)
// An id that no subsystem registers creates nothing.

#include "platform/draw/Geometry.h"

#include <array>
#include <cstdint>
#include <initializer_list>

class CInst;
class CInstCustom;

namespace platform
{
class Archive;
}

// Makes one component of its class with (type id, parent module or null, position in grid
// units); the caller owns it. It does not enter the parent's component list.
using InstFactory = CInst* (*)(int typeId, CInstCustom* parent, platform::PointF position);

constexpr int kFactorySlots = 1200;

class CFactoryTable
{
public:
    // All slots empty.
    CFactoryTable() { m_slots.fill(nullptr); }

    // Stores the factory of an id, replacing what was there; ids outside 1 to 1199 are ignored.
    void Register(int typeId, InstFactory factory);
    // The factory that constructs T with (int16_t type id, parent, position), for each id.
    template <typename T> void Register(std::initializer_list<int> typeIds)
    {
        for (int typeId : typeIds)
            Register(typeId, &Construct<T>);
    }
    template <typename T> void Register(int typeId) { Register(typeId, &Construct<T>); }
    // For a class that knows its own type id (T::kTypeId) and is constructed with (parent,
    // position).
    template <typename T> void RegisterOwnId() { Register(T::kTypeId, &ConstructOwnId<T>); }
    // The same for every id from first to last, both included.
    template <typename T> void RegisterRange(int first, int last)
    {
        for (int typeId = first; typeId <= last; ++typeId)
            Register(typeId, &Construct<T>);
    }

    // The factory of the id; null for an id without one and for ids outside 0 to 1199.
    InstFactory Get(int typeId) const;
    // Number of ids that have a factory.
    int CountRegistered() const;
    void Clear() { m_slots.fill(nullptr); }

private:
    template <typename T>
    static CInst* Construct(int typeId, CInstCustom* parent, platform::PointF position)
    {
        return new T(static_cast<int16_t>(typeId), parent, position);
    }
    template <typename T>
    static CInst* ConstructOwnId(int, CInstCustom* parent, platform::PointF position)
    {
        return new T(parent, position);
    }

    std::array<InstFactory, kFactorySlots> m_slots;
};

// The process-wide table, filled on the first call (thread-safe).
const CFactoryTable& GetFactoryTable();
// Fills a table: clears it, then calls every subsystem's registration function in turn.
void FillFactoryTable(CFactoryTable& table);

// A new component of the id's class, owned by the caller; null for an id without factory,
// id 0 and ids outside 1 to 1199 (negative ones included). A throwing constructor's
// exception reaches the caller; the allocation is freed.
CInst* CreateInstById(int typeId, CInstCustom* parent, platform::PointF position);
// Reads the 16-bit type id (sign-extended), creates the component at (0, 0) and lets it read
// the rest of its record at the format version. Null when the id creates nothing; only the
// two bytes of the id have been read then. The component is freed when its load throws.
CInst* CreateInstFromArchive(platform::Archive& archive, int version, CInstCustom* parent);
// A new component of the same class and saved state, read back at the current format version.
// With a parent it becomes the parent's last component. Null for a null component or when
// the saved id creates nothing. The copy has no links.
CInst* CloneInst(CInst* component, CInstCustom* parent);

// The registration functions, one per subsystem; FillFactoryTable calls each once.
void RegisterGraphFactories(CFactoryTable& table);    // component graph (src/graph)
void RegisterEngineFactories(CFactoryTable& table);   // engine and plug-in frame (src/engine)
void RegisterDspFactories(CFactoryTable& table);      // DSP code translator (src/dsp)
void RegisterStreamFactories(CFactoryTable& table);   // audio streams and devices (src/streams)
void RegisterFlowFactories(CFactoryTable& table);     // data-flow primitives (primitives/flow)
void RegisterGuiFactories(CFactoryTable& table);      // GUI and drawing (primitives/gui)
void RegisterScriptFactories(CFactoryTable& table);   // script host (src/script)
void RegisterSystemFactories(CFactoryTable& table);   // system, text, network (primitives/system)
void RegisterHardwareFactories(CFactoryTable& table); // hardware I/O (src/hardware)
void RegisterMediaFactories(CFactoryTable& table);    // media, vision, sequencer (src/media)

// For tests: replaces the factory of an id in the process-wide table and returns the old one.
InstFactory ReplaceFactoryForTests(int typeId, InstFactory factory);
// For tests: fills the process-wide table again from the registration functions.
void ResetFactoryTable();
