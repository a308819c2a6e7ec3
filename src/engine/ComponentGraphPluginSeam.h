#pragma once
// The plug-in graph seam's one production implementation: it answers the plug-in's schematic
// load from the component graph and the factory table. The library serves it whenever no test
// has installed another seam.

#include "engine/PluginGraphSeam.h"

class ComponentGraphPluginSeam : public IPluginGraphSeam
{
public:
    // Throws "Schematic Load: Type (%d) not found" for a type id the registry cannot make.
    CInst* ReadComponent(platform::Archive& ar, int32_t version, CInstCustom* parent) override;
    CInst* ResolveChildIndexPath(CInstCustom* root, const std::vector<int32_t>& path) override;
    int32_t GetTypeId(CInst* component) override;
    CInstCustom* AsModule(CInst* component) override;
    IHostPresetManager* AsHostPresetManager(CInst* component) override;
    int32_t GetDelayCompensationLatency(CInst* component) override;
    bool GetFrontPanelRect(CInstCustom* module, platform::RectF& rect) override;
    std::string GetPinName(CInstCustom* module, bool input, int32_t index) override;
    void SetHostInputChannels(CSynth* engine, int32_t channels) override;
    CInst* CreateComponent(int32_t typeId, CInstCustom* parent, platform::PointF position) override;
};

// The component graph's seam, for the whole process.
IPluginGraphSeam& GetComponentGraphPluginSeam();
