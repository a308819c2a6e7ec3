#pragma once
// A DMX512 output: opens the USB DMX interface of the device index at input 0 on a trigger at
// input 1, closes it on a trigger at input 2, and on a trigger at input 4 sends the channel
// values of input 3's text (two hexadecimal digits a channel, channel 1 first). Output 0 is
// a status text.
//
// The open waits for the device and for the line to settle: it runs outside every pass (on the
// GUI thread after its pass), and the status goes out in a later pass. An open or close
// triggered on a thread without the GUI lock (the audio thread) is handed to the GUI thread.

#include "engine/GuiThreadHandOver.h"
#include "engine/OutsidePass.h"
#include "graph/Inst.h"
#include "hardware/LibrarySearch.h"
#include "hardware/dmx/DmxInterface.h"

#include <memory>

class CInstDMX : public CInst
{
public:
    static constexpr int16_t kTypeId = 1064;

    explicit CInstDMX(CInstCustom* parent, platform::PointF position);
    // For tests: the interface waits on the given clock while the line settles.
    CInstDMX(CInstCustom* parent, platform::PointF position, platform::IClock& settleClock);
    ~CInstDMX() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    // Closes the interface.
    void OnDetach() override;
    // Every output with one fresh pass id.
    void UpdateOutputs() override;
    uint32_t GetRequiredDllGroups() override;
    bool IsInputLinked(int index) override;
    void L2R_TriggerId(int32_t passId, int index) override;
    std::string R2L_GetString(int32_t passId, int index) override;

    const std::string& GetStatus() const { return m_status; }
    bool IsOpen() const { return m_interface->IsOpen(); }

private:
    // An open handed over: the interface (kept by the work while it runs), the device, and
    // the closes counted when it was asked for.
    struct OpenRequest
    {
        std::shared_ptr<CDmxInterface> line;
        int device = 0;
        uint32_t closes = 0;
    };
    struct OpenResult
    {
        int result = 0;
        uint32_t closes = 0;
    };
    static OpenResult OpenLine(OpenRequest& request);
    void TakeOpenResult(const OpenResult& opened);

    std::shared_ptr<CDmxInterface> m_interface;
    std::string m_status;
    CGuiThreadHandOver m_handOver;
    COutsidePassWork<OpenRequest, OpenResult> m_open;
    CLibrarySearchOutsidePass m_librarySearch{platform::DriverLibrarySet::Dmx};
};

// The channel values of a text of hexadecimal pairs, channel 1 first: channels without a
// pair (and a last odd digit) give 0, as does a pair that is not hexadecimal; pairs beyond
// the 512 channels are ignored.
CDmxInterface::Frame ParseDmxChannels(const std::string& text);
