#pragma once
// Hands each frame of samples that reaches input 0 to a function of a user-named shared
// library, which may change the samples in place, and sends the frame on from output 0 in
// sample time. Input 1 names the library, input 2 the function, input 3 gives the parameters
// passed with every frame.
//
// The library is opened once per name, off the audio thread, and closed when the name changes
// and when the component goes. The GUI thread owns the names, the parameters and the library:
// a trigger of inputs 1 to 3 on a thread without the GUI lock reaches them at the next tick, so
// two threads never rebind at once. Frames arrive on the audio thread: there the component only
// copies samples, calls the function and sends a pooled block on; it neither allocates nor
// waits. A new library, function or parameter set is published as one binding that the audio
// thread picks up at its next frame; the old one is freed once no call uses it.

#include "engine/InstAudioDeferred.h"
#include "platform/sys/SharedLibrary.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInstFrameDll : public CInstAudioDeferred
{
public:
    static constexpr int16_t kTypeId = 1069;
    // The function: (sample count, samples, parameter count, parameters); it returns nothing.
    using FrameFunction = void (*)(int32_t, float*, int32_t, const float*);
    // The longest frame passed on: what two pooled blocks hold. Longer frames are cut.
    static constexpr int32_t kMaxFrameSamples = 8192;
    // Stored parameter counts beyond this are a damaged file.
    static constexpr int32_t kMaxParameters = 1 << 20;

    CInstFrameDll(CInstCustom* parent, platform::PointF position);
    ~CInstFrameDll() override;

    std::string GetName() override;
    std::string GetHelpText() override;
    void Load(platform::Archive& archive, int version) override;
    void Save(platform::Archive& archive) override;
    // Inputs 1 and 2: the names (the library is opened or the function looked up again when
    // they change); input 3: the parameters. From a thread that does not hold the GUI lock, at
    // the next tick.
    void L2R_TriggerId(int32_t passId, int index) override;
    // A frame at input 0: through the function, then on from output 0.
    void T_Event(CTimedEventBase* event, int index) override;

    const std::string& GetLibraryName() const { return m_libraryName; }
    const std::string& GetFunctionName() const { return m_functionName; }
    const std::vector<float>& GetParameters() const { return m_parameters; }
    // True when frames go through a function; how often a library was opened (for tests).
    bool HasFunction() const;
    int32_t GetLibraryOpenCount() const { return m_libraryOpens; }

private:
    struct Binding
    {
        FrameFunction function = nullptr;
        std::vector<float> parameters;
    };

    // Opens the library when reopen is set and its name changed (or it is not open), looks the
    // function up and publishes the binding with the parameters.
    void Rebind(bool reopen);
    void CloseLibrary();
    void Publish(std::unique_ptr<Binding> binding);

    // The GUI thread's (and the loading thread's, before the component runs).
    std::string m_libraryName;
    std::string m_functionName;
    std::vector<float> m_parameters;
    platform::LibraryHandle m_library = nullptr;
    std::string m_openLibraryName;
    int32_t m_libraryOpens = 0;

    // What the audio thread calls, and whether a call is under way.
    std::atomic<Binding*> m_binding{nullptr};
    std::atomic<bool> m_calling{false};
    // The frame as the function sees it: room for the longest, made once.
    std::vector<float> m_samples;
};
