#include "primitives/gui/BitmapControl.h"

#include "engine/FileVersion.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "graph/InstCustom.h"
#include "graph/InstModuleGui.h"
#include "graph/Link.h"
#include "graph/ModuleContent.h"
#include "graph/ModuleResources.h"
#include "platform/Archive.h"
#include "primitives/gui/InstBitmapFile.h"
#include "primitives/gui/InstDrawBitmap.h"
#include "primitives/gui/InstDrawInvalidate.h"
#include "registry/ConnectorTypes.h"
#include "registry/FactoryTable.h"

#include <memory>
#include <mutex>

namespace
{

constexpr int16_t kTypeIdModule = 1;
constexpr int16_t kTypeIdInputPin = 2;
constexpr int16_t kTypeIdOutputPin = 4;
// The panel, in grid units: room for a picture of 96 x 64 pixels at 100 %.
constexpr platform::RectF kPanelArea{0, 0, 12, 8};

CInst* AddTo(CInstCustom& module, int16_t typeId, float x, float y)
{
    CInst* component = CreateInstById(typeId, &module, {x, y});
    module.m_content->AddComponent(component);
    return component;
}

void Connect(CInstCustom& module, CConnectorOut* output, CConnectorIn* input)
{
    CLink* link = module.AddLink(output, input);
    link->Disconnect(false);
    link->Connect(true);
}

std::vector<uint8_t> BuildControlRecord()
{
    auto module =
        std::make_unique<CInstCustom>(kTypeIdModule, nullptr, platform::PointF{0, 0}, nullptr);
    module->SetLabel("bitmapcontrol");
    // Pin 0 reads the owner's label, pin 1 its picture (its output 0).
    CInst* labelPin = AddTo(*module, kTypeIdInputPin, 0, 2);
    labelPin->SetOutputType(0, kCtString);
    CInst* picturePin = AddTo(*module, kTypeIdInputPin, 0, 6);
    picturePin->SetOutputType(0, kCtBitmap);
    CInst* outputPin = AddTo(*module, kTypeIdOutputPin, 30, 6);

    auto* panel = static_cast<CInstModuleGui*>(AddTo(*module, kTypeIdModuleGuiPanel, 8, 2));
    panel->SetPanelArea(false, kPanelArea);
    CInst* draw = AddTo(*module, CInstDrawBitmap::kTypeId, 16, 2);
    CInst* repaint = AddTo(*module, CInstDrawInvalidate::kTypeId, 16, 10);

    Connect(*module, panel->GetOutput(0), draw->GetInput(0));
    Connect(*module, picturePin->GetOutput(0), draw->GetInput(2));
    Connect(*module, picturePin->GetOutput(0), outputPin->GetInput(0));
    Connect(*module, panel->GetOutput(0), repaint->GetInput(0));
    Connect(*module, labelPin->GetOutput(0), repaint->GetInput(1));

    platform::MemFile file;
    platform::Archive archive(file, platform::Archive::kStore);
    module->SaveCommon(archive);
    return file.Detach();
}

} // namespace

void RegisterBitmapControlResource()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       RegisterModuleResource(
                           CInstBitmapFile::kControlResource,
                           MakeModuleResource(uint16_t(kCurrentFileVersion), BuildControlRecord()));
                   });
}
