/*
 * Creates the silent bar on first use and shares it afterwards.
 */
#include "platform/ProgressBar.h"

namespace platform
{

IProgressBar& GetNullProgressBar()
{
    static NullProgressBar bar;
    return bar;
}

} // namespace platform
