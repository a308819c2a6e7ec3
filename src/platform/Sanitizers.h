#pragma once
// Which sanitizer instruments this translation unit, as gcc and clang each announce it:
// VELMORANT_ADDRESS_SANITIZER and VELMORANT_THREAD_SANITIZER are 1 under that sanitizer.

#if defined(__SANITIZE_ADDRESS__)
#define VELMORANT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORANT_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define VELMORANT_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELMORANT_THREAD_SANITIZER 1
#endif
#endif
