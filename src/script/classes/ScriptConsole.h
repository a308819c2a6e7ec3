#pragma once
// The console class ConsoleOut, through which whatever a script prints lands in the console
// text of the script component whose code runs, the global script functions (alert,
// messageBox, showCursor, playSound, extractGoalData, schematicLocation, console) and the start-up
// prelude that points $stdout at a console, sets the working folder and the library search path.

#include <cstdint>
#include <string>
#include <vector>

// Interpreter thread, once, in this order.
void DefineScriptConsoleClass();
void DefineScriptGlobalFunctions();
// extractGoalData (ScriptGoalData.cpp), defined with the other global functions.
void DefineScriptGoalDataFunction();

// Interpreter thread: scripts work in the plug-in file's extraction folder (its own folder
// without one), and find libraries beside the file, in the application's folder and in the
// extraction folder before the interpreter's own. The prelude sets those of the library's own
// file; the interpreter switches to another file's before it runs a script of that file. The
// load path is the interpreter's one: a script's own thread finds libraries in the folders of
// the file whose script the host's thread runs, or ran last.
void UseScriptFolders(const std::string& pluginPath, const std::string& extractionFolder);
// A Ruby thread that a script started, as it begins: it works in the plug-in file's folders
// (its working folder, $EXE_PATH and $INSTALL_PATH are its own) whichever file's script the
// host's thread runs meanwhile. Calls no Ruby.
void EnterScriptThreadFolders(const std::string& pluginPath, const std::string& extractionFolder);

// The message-box style of messageBox's options text: buttons, icon and default button.
uint32_t ScriptMessageBoxStyle(const std::string& options);

// Where playSound's requests go: the library installs CPcmSoundPlayer (ScriptSoundPlayer.h).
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

IScriptSoundPlayer& GetScriptSoundPlayer();
// Installs a player (null puts the library's own back); answers the one before.
IScriptSoundPlayer* SetScriptSoundPlayer(IScriptSoundPlayer* player);
