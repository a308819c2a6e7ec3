#include "registry/FactoryTable.h"
#include "script/component/InstRubyEdit.h"

// Factories of the script host's components; the factory table calls this once when it fills
// itself.
void RegisterScriptFactories(CFactoryTable& table)
{
    table.Register<CInstRubyEdit>(CInstRubyEdit::kTypeId);
}
