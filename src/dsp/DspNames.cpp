#include "dsp/DspNames.h"

#include "dsp/DspStackItem.h"

#include <cstring>

const std::vector<DspPredefinedName>& GetDspPredefinedNames()
{
    static const std::vector<DspPredefinedName> names = {
        {"_CHANNEL_GATE_OFFSET", kDspInt},
        {"_CHANNEL_TRIGGER_OFFSET", kDspInt},
        {"_SAMPLE_POS_OFFSET", kDspInt},
        {"_FRAME_POS_OFFSET", kDspInt},
        {"_CHANNEL_MASK_OFFSET", kDspInt},
        {"_CHANNEL_GLOBAL_ID_OFFSET", kDspInt},
        {"_IS_POLY_PROCESS", kDspInt},
        {"_PI", kDspFloat},
        {"_DPI", kDspDouble},
        {"_E", kDspFloat},
        {"_DE", kDspDouble},
        {"_SQRT2", kDspFloat},
        {"_DSQRT2", kDspDouble},
        {"_ABS", kDspFloat},
        {"_DABS", kDspDouble},
        {"_SIGN", kDspFloat},
        {"_DSIGN", kDspDouble},
        {"_DENORM", kDspFloat},
        {"_DDENORM", kDspDouble},
        {"_ZERO", kDspFloat},
        {"_DZERO", kDspDouble},
        {"_ONE", kDspFloat},
        {"_DONE", kDspDouble},
        {"_MONE", kDspFloat},
        {"_DMONE", kDspDouble},
    };
    return names;
}

bool IsDspReservedName(const std::string& name)
{
    static const char* const kReserved[] = {
        "eax",    "ebx",     "ecx",      "edx",       "ebp",      "edi",       "esi",  "rax",
        "rbx",    "rcx",     "rdx",      "rbp",       "rdi",      "rsi",       "sine", "dsine",
        "cosine", "dcosine", "sawtooth", "dsawtooth", "triangle", "dtriangle",
    };
    for (const char* reserved : kReserved)
        if (name == reserved)
            return true;
    return false;
}
