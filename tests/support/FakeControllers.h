/*
 * Each fake system installs itself as the platform's back end when constructed and passes null
 * when destroyed. A test keeps a shared pointer to a device's plain state and edits it directly;
 * the handles opened by the code under test share that state, so an edit shows at the next read,
 * and motor or LED settings come back the same way. Pads and joysticks are opened by position in a
 * vector, Wiimotes by taking the first one not held. Nothing here locks, so test and reader must
 * not touch a device concurrently.
 */
#pragma once
// Fakes of the game controller back end and the Wiimote kit: pads, joysticks and Wiimotes
// that a test sets, plugs and unplugs, installed for the test's lifetime.

#include "platform/sys/GameControllers.h"
#include "platform/sys/Wiimotes.h"

#include <memory>
#include <string>
#include <vector>

struct FakePad
{
    // False makes reads fail, but the pad can still be opened and SetRumble still succeeds.
    bool attached = true;
    platform::PadReading reading;
    uint16_t lowMotor = 0;
    uint16_t highMotor = 0;
    // Counts SetRumble calls, including those that repeat the same strengths or set zero.
    int rumbles = 0;

    void Press(platform::PadButton button, bool down)
    {
        // The enum value is the bit's position: a button of value 3 has mask 8, so pressing it
        // turns buttons from 1 into 9, and releasing it gives 1 again.
        uint32_t bit = 1u << static_cast<int>(button);
        reading.buttons = down ? reading.buttons | bit : reading.buttons & ~bit;
    }
    void SetAxis(platform::PadAxis axis, int16_t value)
    {
        reading.axes[static_cast<size_t>(axis)] = value;
    }
};

struct FakeJoystick
{
    platform::JoystickInfo info;
    bool attached = true;
    platform::JoystickReading reading;
};

class FakeGameControllerSystem : public platform::IGameControllerSystem
{
public:
    FakeGameControllerSystem() { platform::SetGameControllerSystem(this); }
    ~FakeGameControllerSystem() override { platform::SetGameControllerSystem(nullptr); }

    std::unique_ptr<platform::IGamePad> OpenPad(int position) override
    {
        // Counted before the range check, so failed attempts count too: with one pad, asking for
        // positions 0 and 1 adds 2.
        ++padOpens;
        if (position < 0 || static_cast<size_t>(position) >= pads.size())
            return nullptr;
        return std::make_unique<PadHandle>(pads[static_cast<size_t>(position)]);
    }
    std::vector<platform::JoystickInfo> ListJoysticks() override
    {
        std::vector<platform::JoystickInfo> infos;
        // Detached joysticks are listed as well, which keeps each index here equal to the position
        // OpenJoystick takes.
        for (const auto& joystick : joysticks)
            infos.push_back(joystick->info);
        return infos;
    }
    std::unique_ptr<platform::IJoystick> OpenJoystick(int position) override
    {
        if (position < 0 || static_cast<size_t>(position) >= joysticks.size())
            return nullptr;
        return std::make_unique<JoystickHandle>(joysticks[static_cast<size_t>(position)]);
    }

    std::shared_ptr<FakePad> AddPad() { return pads.emplace_back(std::make_shared<FakePad>()); }
    std::shared_ptr<FakeJoystick> AddJoystick(const std::string& name, uint8_t guidByte)
    {
        auto joystick = std::make_shared<FakeJoystick>();
        joystick->info.name = name;
        // Every byte gets the same value, so joysticks that must differ by guid need different
        // bytes.
        joystick->info.guid.fill(guidByte);
        return joysticks.emplace_back(joystick);
    }

    // Erasing an entry moves later pads down one position; a handle already open keeps its pad
    // alive.
    std::vector<std::shared_ptr<FakePad>> pads;
    std::vector<std::shared_ptr<FakeJoystick>> joysticks;
    int padOpens = 0;

private:
    class PadHandle : public platform::IGamePad
    {
    public:
        explicit PadHandle(std::shared_ptr<FakePad> pad) : m_pad(std::move(pad)) {}
        bool Read(platform::PadReading& reading) override
        {
            // On failure the caller's reading is left as it was.
            if (!m_pad->attached)
                return false;
            reading = m_pad->reading;
            return true;
        }
        bool SetRumble(uint16_t low, uint16_t high) override
        {
            m_pad->lowMotor = low;
            m_pad->highMotor = high;
            ++m_pad->rumbles;
            return true;
        }

    private:
        std::shared_ptr<FakePad> m_pad;
    };

    class JoystickHandle : public platform::IJoystick
    {
    public:
        explicit JoystickHandle(std::shared_ptr<FakeJoystick> joystick)
            : m_joystick(std::move(joystick))
        {
        }
        bool Read(platform::JoystickReading& reading) override
        {
            if (!m_joystick->attached)
                return false;
            reading = m_joystick->reading;
            return true;
        }

    private:
        std::shared_ptr<FakeJoystick> m_joystick;
    };
};

struct FakeWiimoteDevice
{
    bool held = false;
    // Only reported by IsConnectionLost: the device stays held until its handle disconnects.
    bool lost = false;
    // Set when the state changed since the last refresh.
    bool changed = false;
    platform::WiimoteState state;
    uint8_t leds = 0;
    bool rumble = false;
};

class FakeWiimoteKit : public platform::IWiimoteKit
{
public:
    FakeWiimoteKit() { platform::SetWiimoteKit(this); }
    ~FakeWiimoteKit() override { platform::SetWiimoteKit(nullptr); }

    std::unique_ptr<platform::IWiimote> CreateWiimote() override
    {
        return std::make_unique<Handle>(*this);
    }
    std::shared_ptr<FakeWiimoteDevice> AddWiimote()
    {
        return devices.emplace_back(std::make_shared<FakeWiimoteDevice>());
    }

    std::vector<std::shared_ptr<FakeWiimoteDevice>> devices;

private:
    class Handle : public platform::IWiimote
    {
    public:
        explicit Handle(FakeWiimoteKit& kit) : m_kit(kit) {}
        ~Handle() override { Disconnect(); }

        bool Connect() override
        {
            // With two devices and the first held, the second is taken. Disconnect before
            // connecting again, or the earlier device stays held.
            for (const auto& device : m_kit.devices)
            {
                if (device->held)
                    continue;
                m_device = device;
                device->held = true;
                // Set in the device, not in the handle's copy: GetState shows it only after a
                // refresh that finds changed set.
                device->state.connected = true;
                return true;
            }
            return false;
        }
        void Disconnect() override
        {
            // Lets the destructor follow an explicit Disconnect, or a handle that never connected.
            if (m_device == nullptr)
                return;
            m_device->held = false;
            m_device->state.connected = false;
            m_device.reset();
            m_state = {};
        }
        void SetLeds(uint8_t mask) override
        {
            if (m_device)
                m_device->leds = mask;
        }
        void SetRumble(bool on) override
        {
            if (m_device)
                m_device->rumble = on;
        }
        bool IsConnectionLost() override { return m_device != nullptr && m_device->lost; }
        bool RefreshState() override
        {
            // A test sets changed after editing the state, or the edit stays unseen; two edits
            // before one refresh arrive as one.
            if (m_device == nullptr || !m_device->changed)
                return false;
            m_device->changed = false;
            m_state = m_device->state;
            return true;
        }
        const platform::WiimoteState& GetState() const override { return m_state; }

    private:
        FakeWiimoteKit& m_kit;
        std::shared_ptr<FakeWiimoteDevice> m_device;
        platform::WiimoteState m_state;
    };
};
