/*
 * Parses the text and, given a synth, parses again for a relative path and once more if the folder
 * is still empty, so the second test sees the first one's result.
 */
#include "primitives/system/ComponentFilePath.h"

#include "engine/Synth.h"
#include "graph/Inst.h"
#include "primitives/system/ParsePath.h"

std::string ResolveComponentFilePath(CInst& component, const std::string& text)
{
    CParsePath path(text, false, false);
    if (CSynth* synth = component.GetSynth())
    {
        const std::string folder = synth->GetSchematicFolder();
        if (path.IsRelative())
            path.Parse(path.GetAbsolutePath(folder), false, false);
        if (path.GetFolder().empty())
            path.Parse(folder + "/" + path.GetFileName(), false, false);
    }
    return path.GetPath(false, false);
}
