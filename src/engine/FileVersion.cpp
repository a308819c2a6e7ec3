/*
 * Gives callers the compile-time stream format version through a function.
 */
#include "engine/FileVersion.h"

int GetCurrentFileVersion()
{
    return kCurrentFileVersion;
}
