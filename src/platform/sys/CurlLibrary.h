#pragma once
// libcurl, for the HTTP components: opened when a request first runs, since it brings a TLS
// stack and a dozen more libraries that no other schematic needs. Its functions are called
// through the table (the library's argument-checking macros would stand in their way).

#define CURL_DISABLE_TYPECHECK
#include "platform/sys/LibraryFunctions.h"

#include <curl/curl.h>

namespace platform
{

constexpr const char* kCurlLibrary = "libcurl.so.4";

#define VELMORANT_CURL_FUNCTIONS(X)                                                                \
    X(curl_global_init)                                                                            \
    X(curl_easy_init)                                                                              \
    X(curl_easy_setopt)                                                                            \
    X(curl_easy_perform)                                                                           \
    X(curl_easy_getinfo)                                                                           \
    X(curl_easy_cleanup)                                                                           \
    X(curl_easy_strerror)                                                                          \
    X(curl_mime_init)                                                                              \
    X(curl_mime_addpart)                                                                           \
    X(curl_mime_name)                                                                              \
    X(curl_mime_data)                                                                              \
    X(curl_mime_free)

struct CurlLibrary
{
    VELMORANT_CURL_FUNCTIONS(VELMORANT_LIBRARY_FUNCTION)
};

// The library, once per process (its global set-up done); null while it cannot be loaded. It
// is looked for as the vendor device libraries are (LoadDriverLibrary), so tests can hide it.
const CurlLibrary* GetCurlLibrary();

} // namespace platform
