#include "platform/sys/CurlLibrary.h"

#include "platform/sys/DriverLibraries.h"

#include <mutex>

namespace platform
{

namespace
{

VELMORANT_LIBRARY_TABLE_GETTER(CurlLibrary, LoadCurlLibrary, kCurlLibrary, &LoadDriverLibrary,
                               VELMORANT_CURL_FUNCTIONS)

} // namespace

const CurlLibrary* GetCurlLibrary()
{
    const CurlLibrary* curl = LoadCurlLibrary();
    if (curl == nullptr)
        return nullptr;
    // The global set-up is not thread-safe: once per process, before the first handle.
    static std::once_flag initialised;
    std::call_once(initialised, [curl] { curl->curl_global_init(CURL_GLOBAL_DEFAULT); });
    return curl;
}

} // namespace platform
