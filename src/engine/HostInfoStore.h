#pragma once
// Where the plug-in hands what it learns from the host: its names and version, and at every
// block the transport state, tempo, position and time signature. The base store hands them to
// the process-wide host information and playback values (HostInfo.h, PlaybackInfo.h), which
// keep them for the components and the generated code that show them; tests install their own.

#include <cstdint>
#include <string>

class IHostInfoStore
{
public:
    virtual ~IHostInfoStore() = default;
    virtual void SetHostNames(const std::string& vendor, const std::string& product,
                              int32_t vendorVersion);
    virtual void SetTempo(double tempo);
    virtual void SetPlaying(bool playing);
    virtual void SetOffline(bool offline);
    // Position in quarter notes.
    virtual void SetPosition(double quarterNotes);
    virtual void SetBarStart(double quarterNotes);
    virtual void SetTimeSignature(int32_t denominator, int32_t numerator);
    // The playback-information listeners hear of the values that changed.
    virtual void NotifyListeners();
};

IHostInfoStore& GetHostInfoStore();
// Installs a store (null restores the base); returns the one before.
IHostInfoStore* SetHostInfoStore(IHostInfoStore* store);
