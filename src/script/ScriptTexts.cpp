/*
 * Gives native callers access to interpreter globals and turns script arrays into lists of texts.
 */
#include "script/ScriptTexts.h"

#include "script/RubyInternal.h"
#include "script/ScriptConversion.h"

ScriptValue GetScriptGlobalVariable(const std::string& name)
{
    return FromValue(rb_gv_get(name.c_str()));
}

void AppendScriptTexts(std::vector<std::string>& texts, ScriptValue value)
{
    VALUE list = ToValue(value);
    if (!RB_TYPE_P(list, T_ARRAY))
        return;
    // The length is read anew on each pass, since an element's to_s may change the array.
    for (long i = 0; i < RARRAY_LEN(list); ++i)
        texts.push_back(ScriptToString(FromValue(rb_ary_entry(list, i))));
}
