#include "hardware/DriverChecks.h"

#include "platform/Log.h"
#include "platform/StringTable.h"
#include "platform/sys/DriverLibraries.h"
#include "platform/sys/GuiThread.h"

#include <atomic>
#include <iterator>

namespace
{

using platform::DriverLibrarySet;

struct DriverCheckRow
{
    DriverCheck check;
    DriverLibrarySet libraries;
    unsigned messageId;
    const char* message;
};

constexpr DriverCheckRow kChecks[] = {
    {DriverCheck::Dmx, DriverLibrarySet::Dmx, 19210,
     "To interface to an DMX device you need FTD2XX.dll installed on your system."},
    {DriverCheck::LabJack, DriverLibrarySet::LabJack, 19211,
     "To interface to a Labjack board you need labjackud.dll and LabJackWUSB.dll installed on "
     "your system. Download and install the Labjack drivers to resolve this"},
    {DriverCheck::Netvox, DriverLibrarySet::Netvox, 19212,
     "To interface to a Netvox device you need the netvox dlls installed on your system."},
    {DriverCheck::OpenCv, DriverLibrarySet::OpenCv, 19213,
     "To use the Image Processing functions you need cv210.dll, cxcore210.dll and "
     "highgui210.dll installed on your system"},
    {DriverCheck::Owl, DriverLibrarySet::Owl, 19214,
     "To interface to an OWL energy monitor you need theowl.dll, theowl_api.dll and "
     "tenxhid.dll installed on your system."},
    {DriverCheck::Phidgets, DriverLibrarySet::Phidgets, 19215,
     "To interface to the Phidgets boards you need phidgets21.dll installed on your system"},
    {DriverCheck::VlcAudio, DriverLibrarySet::VlcAudio, 19216,
     "To use the VLC audio functions you need libvlc.dll, libvlccore.dll, libau_plugin.dll, "
     "libfilesystem_plugin.dll, libstream_out_transcode_plugin.dll and "
     "libstream_out_smem_plugin.dll installed on your system"},
    {DriverCheck::VlcVideo, DriverLibrarySet::VlcVideo, 19217,
     "To use the VLC video functions you need libvlc.dll, libvlccore.dll, libau_plugin.dll, "
     "libavcodec_plugin.dll, libfilesystem_plugin.dll, libswscale_plugin.dll, "
     "libvmem_plugin.dll und libvout_wrapper_plugin.dll installed on your system"},
    {DriverCheck::XInput, DriverLibrarySet::GameController, 19218,
     "To use an XBox 360 controller you need xinput9_1_0.dll installed on your system"},
    {DriverCheck::Ximea, DriverLibrarySet::Ximea, 19219,
     "To interface to a Ximea camera you need m3api.dll installed on your system. Download and "
     "install the Ximea drivers to resolve this"},
    // Libraries that every Windows machine has; here they are packages of their own.
    {DriverCheck::Http, DriverLibrarySet::Curl, 0,
     "To use the HTTP functions you need libcurl.so.4 installed on your system"},
    {DriverCheck::Hid, DriverLibrarySet::Hidapi, 0,
     "To interface to a HID device you need libhidapi-hidraw.so.0 installed on your system"},
};

constexpr size_t kCheckCount = std::size(kChecks);

// A check's row sits at its own number.
constexpr bool RowsInCheckOrder()
{
    for (size_t i = 0; i < kCheckCount; ++i)
        if (static_cast<size_t>(kChecks[i].check) != i)
            return false;
    return true;
}
static_assert(RowsInCheckOrder());

std::atomic<bool> g_shown[kCheckCount];
// A message of the check handed to the GUI thread and not yet closed: one waits at a time.
std::atomic<bool> g_waiting[kCheckCount];

size_t IndexOf(DriverCheck check)
{
    return static_cast<size_t>(check);
}

const DriverCheckRow& RowOf(DriverCheck check)
{
    return kChecks[IndexOf(check)];
}

// The message waits for the user on the GUI thread after its pass, holding no lock, whatever
// thread ran the check: the audio thread, or a pass that holds the audio mutex, never waits for
// the user. The libraries are searched for again there first: the audio thread searches for
// none, so a set it found not yet loaded may be there after all.
void ShowAfterPass(DriverCheck check)
{
    const size_t index = IndexOf(check);
    if (g_waiting[index].exchange(true))
        return;
    platform::GuiThread::Get().PostOutsidePass(
        [check, index]
        {
            if (platform::LoadDriverLibrarySet(RowOf(check).libraries))
                g_shown[index].store(false);
            else
                platform::MessageBox(GetDriverCheckMessage(check), "", platform::kMbOk);
            g_waiting[index].store(false);
        });
}

} // namespace

bool RunDriverCheck(DriverCheck check, bool show, bool once)
{
    const DriverCheckRow& row = RowOf(check);
    if (platform::LoadDriverLibrarySet(row.libraries))
        return true;
    if (!show)
        return false;
    // The flag is set whenever the message shows, so a later call with once finds it.
    const bool shownBefore = g_shown[IndexOf(check)].exchange(true);
    if (once && shownBefore)
        return false;
    ShowAfterPass(check);
    return false;
}

bool CheckDmxDlls(bool show, bool once)
{
    return RunDriverCheck(DriverCheck::Dmx, show, once);
}

bool CheckLabJackDlls(bool show, bool once)
{
    return RunDriverCheck(DriverCheck::LabJack, show, once);
}

bool CheckNetvoxDlls(bool show, bool once)
{
    return RunDriverCheck(DriverCheck::Netvox, show, once);
}

bool CheckOpenCvDlls(bool show, bool once)
{
    return RunDriverCheck(DriverCheck::OpenCv, show, once);
}

bool CheckOwlDlls(bool show, bool once)
{
    return RunDriverCheck(DriverCheck::Owl, show, once);
}

bool CheckPhidgetsDlls(bool show, bool once)
{
    return RunDriverCheck(DriverCheck::Phidgets, show, once);
}

bool CheckVlcAudioDlls(bool show, bool once)
{
    return RunDriverCheck(DriverCheck::VlcAudio, show, once);
}

bool CheckVlcVideoDlls(bool show, bool once)
{
    return RunDriverCheck(DriverCheck::VlcVideo, show, once);
}

bool CheckXInputDlls(bool show, bool once)
{
    return RunDriverCheck(DriverCheck::XInput, show, once);
}

bool CheckXimeaDlls(bool show, bool once)
{
    return RunDriverCheck(DriverCheck::Ximea, show, once);
}

bool CheckHttpDlls(bool show, bool once)
{
    return RunDriverCheck(DriverCheck::Http, show, once);
}

bool CheckHidDlls(bool show, bool once)
{
    return RunDriverCheck(DriverCheck::Hid, show, once);
}

unsigned GetDriverCheckMessageId(DriverCheck check)
{
    return RowOf(check).messageId;
}

std::string GetDriverCheckMessage(DriverCheck check)
{
    const DriverCheckRow& row = RowOf(check);
    return platform::LoadResourceStringOr(row.messageId, row.message);
}

void ResetDriverCheckMessages()
{
    for (std::atomic<bool>& shown : g_shown)
        shown.store(false);
}
