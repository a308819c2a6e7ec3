#pragma once
// What the engine settings ask of an external-DLL component (type id 1070) when they free the
// DLL it uses. Reached through IEngineGraphSeam::AsExternalDll.

#include <string>

class IExternalDllComponent
{
public:
    virtual ~IExternalDllComponent() = default;
    virtual std::string GetDllPath() const = 0;
    // The DLL was freed: unless the component holds on to its table, the table of function
    // addresses is cleared and its first two outputs fire.
    virtual void OnDllFreed() = 0;
};
