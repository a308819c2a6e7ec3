#pragma once
// The console class ConsoleOut, through which whatever a script prints lands in the console
// text of the script component whose code runs, the global script functions (alert,
// messageBox, showCursor, playSound, schematicLocation, console) and the start-up prelude that
// points $stdout at a console, sets the working folder and the library search path.

#include <cstdint>
#include <string>
#include <vector>

// Interpreter thread, once, in this order.
void DefineScriptConsoleClass();
void DefineScriptGlobalFunctions();

// The message-box style of messageBox's options text: buttons, icon and default button.
uint32_t ScriptMessageBoxStyle(const std::string& options);

// Where playSound's requests go. The library installs a player that records the requests
// (sound output comes with the audio devices).
class IScriptSoundPlayer
{
public:
    enum class Mode
    {
        Once,
        Loop,
        Sync,
    };
    virtual ~IScriptSoundPlayer() = default;
    virtual void Play(const std::string& path, Mode mode) = 0;
    virtual void Stop() = 0;
};

// The recording player: each request is logged and kept, "play <mode> <path>" or "stop"; the
// latest 256 are kept.
class CRecordingSoundPlayer : public IScriptSoundPlayer
{
public:
    void Play(const std::string& path, Mode mode) override;
    void Stop() override;
    // The requests since the last call, oldest first.
    std::vector<std::string> TakeRequests();

private:
    void Keep(std::string request);

    std::vector<std::string> m_requests;
};

IScriptSoundPlayer& GetScriptSoundPlayer();
// Installs a player (null puts the recording player back); answers the one before.
IScriptSoundPlayer* SetScriptSoundPlayer(IScriptSoundPlayer* player);
// The recording player the library installs.
CRecordingSoundPlayer& GetRecordingSoundPlayer();
