#pragma once
// The OWL energy monitor's bridge: an object whose methods "init", "available" and "query" are
// called by name without arguments. The system behind it answers the driver check and makes
// the bridge; the one installed by the library is Linux's, where the monitor's vendor
// libraries and their hosting runtime do not exist: its check fails (with the check's one
// message) and no bridge is ever made. Tests install their own.

#include <cstdint>
#include <memory>
#include <string>

// A method's answer: a number or a text.
struct OwlValue
{
    int32_t number = 0;
    std::string text;
};

class IOwlBridge
{
public:
    virtual ~IOwlBridge() = default;
    // Calls the method by name; 0 on success, else a failure code (a method the bridge lacks
    // included).
    virtual int32_t Invoke(const std::string& method, OwlValue& result) = 0;
};

// The failure of a system whose runtime bound but could not create the bridge object.
constexpr int32_t kOwlBridgeNotCreated = -2146233054;
// The failure of a system without the hosting runtime.
constexpr int32_t kOwlNoRuntime = -2147467259;

class IOwlSystem
{
public:
    virtual ~IOwlSystem() = default;
    // The driver check of the monitor's libraries, with its message as the check shows it.
    virtual bool CheckLibraries(bool show, bool once) = 0;
    // Binds the runtime and makes the bridge: 0 and the bridge, or a failure code
    // (kOwlBridgeNotCreated when the runtime bound but the bridge could not be made).
    virtual int32_t CreateBridge(std::unique_ptr<IOwlBridge>& bridge) = 0;
};

// The installed system; Linux's until a test installs another.
IOwlSystem& GetOwlSystem();
// Installs a system (not owned); null puts Linux's back.
void SetOwlSystem(IOwlSystem* system);
