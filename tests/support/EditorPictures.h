#pragma once
// Pictures of a plug-in's editor for tests on a virtual X server: the display the programs a
// test runs talk to, a screenshot read back, and the picture the schematic window renders
// offscreen of a schematic, as the plug-in shows its front panel.

#include "SchematicBuilder.h"
#include "editor/schematic/SchematicWnd.h"
#include "engine/PluginGraphSeam.h"
#include "graph/InstCustom.h"
#include "platform/ProcessState.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/ImageCodec.h"
#include "platform/sys/GuiThread.h"
#include "platform/sys/Timer.h"
#include "platform/ui/WindowSystem.h"
#include "support/EnvironmentVariable.h"
#include "support/TempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// The display for the programs a test runs; restored afterwards.
class ScopedDisplay : public ScopedEnvironmentVariable
{
public:
    explicit ScopedDisplay(const std::string& name) : ScopedEnvironmentVariable("DISPLAY", name) {}
};

// The picture in a PNG file; null when it cannot be read.
inline std::unique_ptr<platform::Bitmap> ReadPng(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return platform::DecodeImage(bytes.data(), bytes.size());
}

// The picture the schematic window renders offscreen of the builder's root module in the
// plug-in's run mode: the container at the zoom, scrolled to the front panel, in a window of
// the size. Null when the window cannot be made. The run mode and the window layer are put
// back afterwards.
inline std::unique_ptr<platform::Bitmap>
RenderPanelOffscreen(SchematicBuilder& schematic, float zoom, int32_t width, int32_t height)
{
    platform::WindowSystem::Get().Reset();
    SetRunMode(2);
    struct RestoreRunMode
    {
        ~RestoreRunMode()
        {
            SetRunMode(0);
            platform::WindowSystem::Get().Reset();
        }
    } restoreRunMode;
    platform::ManualClock clock{1000};
    platform::ManualGuiThreadScope scope{clock};
    CSynth& synth = schematic.Synth();
    CInstCustom* container = synth.m_rootContainer;
    CInstCustom* root = schematic.Root();
    container->m_zoom = zoom;
    platform::RectF area;
    if (!GetPluginGraphSeam().GetFrontPanelRect(root, area))
        return nullptr;
    container->m_viewOriginX = (float(root->GetX()) + area.X) * zoom;
    container->m_viewOriginY = (float(root->GetY()) + area.Y) * zoom;
    CSchematicWnd window;
    window.AttachEngine(&synth);
    // The window goes and parts from the engine before the engine goes.
    struct CloseWindow
    {
        CSchematicWnd& window;
        CSynth& synth;
        ~CloseWindow()
        {
            window.Destroy();
            synth.m_schematicWnd = nullptr;
            while (platform::GuiThread::Get().Pump() > 0)
            {
            }
        }
    } closeWindow{window, synth};
    if (!window.Create("Panel", 0, 0, 0, width, height, 0))
        return nullptr;
    window.RebuildBackBuffer();
    const platform::Bitmap* offscreen = window.GetViewBuffer().GetBitmap();
    if (offscreen == nullptr || offscreen->GetWidth() < width || offscreen->GetHeight() < height)
        return nullptr;
    auto picture = std::make_unique<platform::Bitmap>(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            picture->GetPixels()[size_t(y) * size_t(width) + size_t(x)] = offscreen->GetPixel(x, y);
    return picture;
}
