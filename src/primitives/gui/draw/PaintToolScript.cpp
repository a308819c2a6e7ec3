/*
 * Hands out the converter between paint tools and script values through one process-wide atomic
 * pointer, with a fallback that logs and returns false while none is installed.
 */
#include "primitives/gui/draw/PaintToolScript.h"

#include "platform/Log.h"

#include <atomic>

namespace
{

// Scripts have no drawing classes yet: every conversion says so.
class CPaintToolScriptObjectsNotAvailable : public IPaintToolScriptObjects
{
public:
    bool FromScriptObject(ScriptValue, CPaintTool&) override { return NotAvailable(); }
    bool ToScriptObject(const CPaintTool&, ScriptValue& value) override
    {
        value = kScriptNil;
        return NotAvailable();
    }

private:
    static bool NotAvailable()
    {
        platform::Log("Paint tool: script pens and brushes are not available");
        return false;
    }
};

CPaintToolScriptObjectsNotAvailable& NotAvailableObjects()
{
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static CPaintToolScriptObjectsNotAvailable& objects = *new CPaintToolScriptObjectsNotAvailable;
    return objects;
}

std::atomic<IPaintToolScriptObjects*> g_installed{nullptr};

} // namespace

IPaintToolScriptObjects& GetPaintToolScriptObjects()
{
    // Acquire pairs with the release store, so a thread that sees the pointer sees the finished
    // object.
    IPaintToolScriptObjects* installed = g_installed.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : NotAvailableObjects();
}

void SetPaintToolScriptObjects(IPaintToolScriptObjects* objects)
{
    g_installed.store(objects, std::memory_order_release);
}
