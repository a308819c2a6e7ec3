#pragma once
// What the plug-in's schematic load needs of the component graph and the component registry:
// reading the root module, following child-index paths, the root module's pins and front
// panel, making the host audio and MIDI components. The component graph answers
// (engine/ComponentGraphPluginSeam.h) unless a test installs another.

#include "platform/draw/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

class CInst;
class CInstCustom;
class CSynth;
class IHostPresetManager;

namespace platform
{
class Archive;
}

// Type ids the plug-in looks for or makes.
constexpr int32_t kTypeIdPresetManager = 190;
constexpr int32_t kTypeIdDelayCompensation = 453;
constexpr int32_t kTypeIdMidiVstInput = 6;
constexpr int32_t kTypeIdStreamVstInput = 207;
constexpr int32_t kTypeIdMidiVstOutput = 331;
constexpr int32_t kTypeIdStreamVstOutput = 332;

class IPluginGraphSeam
{
public:
    virtual ~IPluginGraphSeam() = default;

    // Reads a component (its 16-bit type id, then its own data) at the format version into the
    // parent, through the factory table; the plug-in reads the root module this way. Throws
    // "Schematic Load: Type (%d) not found" for a type id that the registry cannot make.
    virtual CInst* ReadComponent(platform::Archive& ar, int32_t version, CInstCustom* parent) = 0;
    // The component a child-index path (innermost level first) leads to from the root module;
    // null when it leads nowhere.
    virtual CInst* ResolveChildIndexPath(CInstCustom* root, const std::vector<int32_t>& path) = 0;
    // The component's type id.
    virtual int32_t GetTypeId(CInst* component) = 0;
    // The module behind a component; null when it is none.
    virtual CInstCustom* AsModule(CInst* component) = 0;
    // The preset manager behind a component of type id 190; null when it has none.
    virtual IHostPresetManager* AsHostPresetManager(CInst* component) = 0;
    // The latency in samples that a delay-compensation component reports.
    virtual int32_t GetDelayCompensationLatency(CInst* component) = 0;

    // The module's front-panel rectangle in grid units; false when it shows none.
    virtual bool GetFrontPanelRect(CInstCustom* module, platform::RectF& rect) = 0;
    // The label of the module pin component at a connector index of the module.
    virtual std::string GetPinName(CInstCustom* module, bool input, int32_t index) = 0;

    // The host audio input component of the engine takes that many channels.
    virtual void SetHostInputChannels(CSynth* engine, int32_t channels) = 0;

    // Makes a component of a type id at a position in the parent through the factory table;
    // null when the registry cannot make it.
    virtual CInst* CreateComponent(int32_t typeId, CInstCustom* parent,
                                   platform::PointF position) = 0;
};

// The installed seam, else the component graph's.
IPluginGraphSeam& GetPluginGraphSeam();
// Installs an implementation (null restores the component graph's); returns the one installed
// before, null for the component graph's.
IPluginGraphSeam* SetPluginGraphSeam(IPluginGraphSeam* seam);
