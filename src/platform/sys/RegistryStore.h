#pragma once
// A file-backed store of registry keys and named values, in place of the Windows registry.
// Keys keep the system's names ("Software\Sorvantique\Velmorant" under a root) and values
// keep their kinds and bytes. Names compare without regard to ASCII letter case. Every call
// reads the file, and every change rewrites it whole (to a new file, then renamed), under a
// lock shared by all threads and processes, so several hosts can use one store.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{

// The predefined roots, with the numbers the system's callers pass.
enum class RegistryRoot : uint32_t
{
    ClassesRoot = 0x80000000,
    CurrentUser = 0x80000001,
    LocalMachine = 0x80000002,
    Users = 0x80000003,
    PerformanceData = 0x80000004,
    CurrentConfig = 0x80000005,
};

// Value kinds.
enum RegistryValueType : uint32_t
{
    kRegNone = 0,
    kRegSz = 1,
    kRegExpandSz = 2,
    kRegBinary = 3,
    kRegDword = 4,
    kRegMultiSz = 7,
    kRegQword = 11,
};

// Results, with the numbers of the system's error codes.
enum RegistryResult : int
{
    kRegistryOk = 0,
    kRegistryNotFound = 2,
    kRegistryAccessDenied = 5,
    kRegistryWriteFault = 29,
    kRegistryInvalidParameter = 87,
    kRegistryMoreData = 234,
};

class RegistryStore
{
public:
    explicit RegistryStore(std::string filePath);

    // Checks that the key exists; with create makes it and every missing parent. flush
    // forces a change to disk before returning.
    int OpenKey(RegistryRoot root, const std::string& keyPath, bool create, bool flush = false);
    // The value's kind and bytes; kRegistryNotFound for a missing key or value.
    int QueryValue(RegistryRoot root, const std::string& keyPath, const std::string& valueName,
                   uint32_t& type, std::vector<uint8_t>& data);
    // Stores the value under an existing key, replacing one of the same name.
    int SetValue(RegistryRoot root, const std::string& keyPath, const std::string& valueName,
                 uint32_t type, const void* data, size_t size, bool flush = false);

    static const char* RootName(RegistryRoot root);

private:
    std::string m_filePath;
};

} // namespace platform
