#pragma once
// Pictures of a plug-in's editor for tests on a virtual X server: the display the programs a
// test runs talk to, a screenshot read back, and the picture the schematic window renders
// offscreen of a schematic, as the plug-in shows its front panel.

#include "SchematicBuilder.h"
#include "editor/schematic/SchematicWnd.h"
#include "engine/AudioEngineLock.h"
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

// The schematic window of the builder's root module in the plug-in's run mode, offscreen: the
// container at the zoom, scrolled to the front panel, in a window of the size, with a manual
// GUI thread. Open() is false when the window cannot be made. The run mode and the window
// layer are put back afterwards; the window parts from the engine before the engine goes.
class OffscreenPanel
{
public:
    OffscreenPanel(SchematicBuilder& schematic, float zoom, int32_t width, int32_t height)
        : m_synth(schematic.Synth()), m_width(width), m_height(height)
    {
        CInstCustom* container = m_synth.m_rootContainer;
        CInstCustom* root = schematic.Root();
        container->m_zoom = zoom;
        platform::RectF area;
        if (!GetPluginGraphSeam().GetFrontPanelRect(root, area))
            return;
        container->m_viewOriginX = (float(root->GetX()) + area.X) * zoom;
        container->m_viewOriginY = (float(root->GetY()) + area.Y) * zoom;
        m_window.AttachEngine(&m_synth);
        m_open = m_window.Create("Panel", 0, 0, 0, width, height, 0);
    }
    ~OffscreenPanel()
    {
        m_window.Destroy();
        m_synth.m_schematicWnd = nullptr;
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
    }
    OffscreenPanel(const OffscreenPanel&) = delete;
    OffscreenPanel& operator=(const OffscreenPanel&) = delete;

    bool Open() const { return m_open; }
    CSchematicWnd& Window() { return m_window; }
    // Renders the whole view holding the audio mutex, so that no value the panel reads meets it
    // busy (another thread's moment) and is drawn from a paint's earlier copy.
    void RenderWithEveryValue()
    {
        AudioEngineGuard values;
        m_window.RebuildBackBuffer();
    }
    // What the window's view buffer holds; null when it holds less than the window.
    std::unique_ptr<platform::Bitmap> Picture()
    {
        const platform::Bitmap* offscreen = m_window.GetViewBuffer().GetBitmap();
        if (offscreen == nullptr || offscreen->GetWidth() < m_width ||
            offscreen->GetHeight() < m_height)
            return nullptr;
        auto picture = std::make_unique<platform::Bitmap>(m_width, m_height);
        for (int32_t y = 0; y < m_height; ++y)
            for (int32_t x = 0; x < m_width; ++x)
                picture->GetPixels()[size_t(y) * size_t(m_width) + size_t(x)] =
                    offscreen->GetPixel(x, y);
        return picture;
    }

private:
    struct RunMode
    {
        RunMode()
        {
            platform::WindowSystem::Get().Reset();
            SetRunMode(2);
        }
        ~RunMode()
        {
            SetRunMode(0);
            platform::WindowSystem::Get().Reset();
        }
    };
    RunMode m_runMode;
    platform::ManualClock m_clock{1000};
    platform::ManualGuiThreadScope m_scope{m_clock};
    CSynth& m_synth;
    int32_t m_width;
    int32_t m_height;
    CSchematicWnd m_window;
    bool m_open = false;
};

// The picture the schematic window renders offscreen of the builder's root module in the
// plug-in's run mode (OffscreenPanel), every value read; null when the window cannot be made.
inline std::unique_ptr<platform::Bitmap>
RenderPanelOffscreen(SchematicBuilder& schematic, float zoom, int32_t width, int32_t height)
{
    OffscreenPanel panel(schematic, zoom, width, height);
    if (!panel.Open())
        return nullptr;
    panel.RenderWithEveryValue();
    return panel.Picture();
}
