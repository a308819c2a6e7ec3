#pragma once
// The checks that a hardware, camera, media or network component runs before it opens its
// device or starts its work: each loads the libraries of its group and answers whether all of
// them loaded. A
// failed check shows the group's message when show is set, only the first time when once is
// set too; each check remembers for the process whether it has shown its message. The message
// is handed to the GUI thread, which shows it after its pass, holding no lock (one of a check
// at a time), unless the libraries are found there.

#include <string>

enum class DriverCheck
{
    Dmx,
    LabJack,
    Netvox,
    OpenCv,
    Owl,
    Phidgets,
    VlcAudio,
    VlcVideo,
    XInput,
    Ximea,
    Http,
    Hid,
};

bool RunDriverCheck(DriverCheck check, bool show, bool once);

bool CheckDmxDlls(bool show, bool once);
bool CheckLabJackDlls(bool show, bool once);
bool CheckNetvoxDlls(bool show, bool once);
bool CheckOpenCvDlls(bool show, bool once);
bool CheckOwlDlls(bool show, bool once);
bool CheckPhidgetsDlls(bool show, bool once);
bool CheckVlcAudioDlls(bool show, bool once);
bool CheckVlcVideoDlls(bool show, bool once);
bool CheckXInputDlls(bool show, bool once);
bool CheckXimeaDlls(bool show, bool once);
bool CheckHttpDlls(bool show, bool once);
bool CheckHidDlls(bool show, bool once);

// The message of the check: the string-table text of its id, else the built-in text.
unsigned GetDriverCheckMessageId(DriverCheck check);
std::string GetDriverCheckMessage(DriverCheck check);

// Forgets which checks have shown their message; for tests.
void ResetDriverCheckMessages();
