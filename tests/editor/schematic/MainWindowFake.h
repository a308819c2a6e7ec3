#pragma once
// Main windows for the schematic window and its side windows in tests: one records the
// commands the schematic window sends it, the other is the thread's main window while it
// lives and records the status texts (title, text) and their senders it is notified of,
// posted ones included.

#include "editor/schematic/SchematicWnd.h"
#include "editor/support/MainWindow.h"
#include "platform/sys/GuiThread.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class RecordingMainWindow : public ISchematicMainWindow
{
public:
    void SendCommand(uint32_t command) override { commands.push_back(command); }
    std::vector<uint32_t> commands;
};

class StatusFrame : public platform::Window
{
public:
    StatusFrame()
    {
        Create("frame", 0, platform::WindowRect{0, 0, 10, 10}, 0);
        ::SetMainWindow(this);
    }
    ~StatusFrame() override
    {
        ::SetMainWindow(nullptr);
        Destroy();
    }
    intptr_t OnNotify(uint32_t controlId, std::unique_ptr<platform::NotifyPayload>& payload) override
    {
        if (controlId == kStatusTextsNotifyId && payload != nullptr)
        {
            const auto& record = static_cast<const CStatusTextsNotify&>(*payload);
            m_texts.emplace_back(record.title, record.text);
            senders.push_back(record.window);
        }
        return 0;
    }
    // The texts received, after the posted ones have arrived.
    const std::vector<std::pair<std::string, std::string>>& Texts()
    {
        while (platform::GuiThread::Get().Pump() > 0)
        {
        }
        return m_texts;
    }
    std::vector<platform::WindowHandle> senders;

private:
    std::vector<std::pair<std::string, std::string>> m_texts;
};
