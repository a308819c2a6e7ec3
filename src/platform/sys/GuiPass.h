#pragma once
// A pass that a holder of the GUI lock starts -- a component's tick, a timer's call, an event of
// the GUI queue, a window's mouse, key, command or notification -- holds the process's audio
// mutex for its length, so that it never runs beside a block, a host's parameter change, the
// engine's timer or a load, which hold it too (the GUI lock comes before the audio mutex in the
// lock order). Paints stay outside: they take neither.
//
// A modal loop (a message box, a file or colour dialog, a dialog, a popup menu's own loop)
// waits for the user: a thread that holds the GUI lock gives its holds of the audio mutex up for
// the loop and takes them again after it, so that no block waits for the user. What the pass
// reads or writes across the loop is as another thread may have left it meanwhile, as it was
// for every pass of the GUI thread before they held the mutex.
//
// The platform layer knows no engine: the engine installs what a pass takes and gives up.

#include "platform/sys/LockOrder.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace platform
{

struct GuiPassHooks
{
    // Whether the calling thread holds the audio mutex.
    bool (*holds)() = nullptr;
    // Takes the hold of a pass, waiting for it.
    void (*enter)() = nullptr;
    void (*leave)() = nullptr;
    // Gives up every hold of the calling thread; answers how many to take again.
    int32_t (*release)() = nullptr;
    void (*retake)(int32_t holds) = nullptr;
};

// Installed once, before any pass; later calls replace the hooks.
void SetGuiPassHooks(const GuiPassHooks& hooks);

// Holds the GUI lock and then the audio mutex for the scope, so that what the pass takes keeps
// the order. A thread that holds the audio mutex already is inside its hold, and takes nothing.
// Never on the audio thread, nor while the thread holds a mutex that comes after the audio
// mutex (an engine's value lock or drawing mutex).
class GuiPassScope
{
public:
    GuiPassScope();
    ~GuiPassScope();
    GuiPassScope(const GuiPassScope&) = delete;
    GuiPassScope& operator=(const GuiPassScope&) = delete;

private:
    std::unique_lock<RankedMutex> m_gui;
    void (*m_leave)() = nullptr;
};

// Whether the calling thread holds the audio mutex outside a pass of a GUI-lock holder: the
// engine's timer, a host's parameter change, a load. Such a thread cannot let the mutex go for
// a wait (its caller relies on the hold), so it must not wait for the user. False on the audio
// thread.
bool HoldsAudioMutexOutsidePass();

// Hands a message box to the GUI thread, which shows it after its pass, holding no lock, and
// records it then; the caller goes on. At most 16 handed over wait to be closed: beyond them a
// box is only logged, so that a caller in a loop cannot pile them up. Answers whether it was
// handed over.
bool ShowMessageBoxAfterPass(const std::string& text, const std::string& caption = "",
                             unsigned type = 0);

// On a thread that holds the GUI lock: the audio mutex is free for the scope and held again
// after it as often as before -- around a modal loop, or work that waits for another thread or
// takes a mutex before the audio mutex (a device's start or stop). Elsewhere it changes nothing.
class GuiPassPause
{
public:
    GuiPassPause();
    ~GuiPassPause();
    GuiPassPause(const GuiPassPause&) = delete;
    GuiPassPause& operator=(const GuiPassPause&) = delete;

private:
    void (*m_retake)(int32_t) = nullptr;
    int32_t m_released = 0;
};

} // namespace platform
