#pragma once
// The host's tempo and time signature as Float outputs: each component listens to the
// process-wide playback information while it is part of the running schematic and fires the
// output whose value changed.

#include "engine/PlaybackInfo.h"
#include "graph/Inst.h"

#include <span>

// The listening shared by both: registered for its kinds while attached, and in its
// module's attach list so that it hears when the module is detached or attached.
class CInstPlaybackInfoBase : public CInst, public IPlaybackInfoListener
{
public:
    CInstPlaybackInfoBase(int16_t typeId, CInstCustom* parent, platform::PointF position,
                          std::span<const int32_t> kinds);
    ~CInstPlaybackInfoBase() override;

    void Attach() override;
    void Detach() override;
    void OnAttach() override;
    void OnDetach() override;

    // The output that a kind triggers: its place in the kinds; -1 for none. Data rather than
    // a virtual call, since the component listens from the base's constructor to its
    // destructor, while the subclass is not yet or no longer there.
    int OutputOfKind(int32_t kind) const;
    void OnPlaybackInfo(int32_t kind, int32_t passId) override;

private:
    void Listen();
    void StopListening();

    // Static tables of the subclasses.
    std::span<const int32_t> m_kinds;
};

class CInstTempo final : public CInstPlaybackInfoBase
{
public:
    static constexpr int16_t kTypeId = 474;
    CInstTempo(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    // The tempo in beats per minute, whatever the output.
    float R2L_GetFloat(int32_t passId, int index) override;
};

class CInstTimeSignature final : public CInstPlaybackInfoBase
{
public:
    static constexpr int16_t kTypeId = 495;
    CInstTimeSignature(CInstCustom* parent, platform::PointF position);
    std::string GetName() override;
    std::string GetHelpText() override;
    // Output 0 the numerator, 1 the denominator, 0 for any other.
    float R2L_GetFloat(int32_t passId, int index) override;
};
