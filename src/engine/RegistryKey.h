#pragma once
// Reads and writes named values under one registry key of the settings store. Every read
// and write opens the key, does one call and closes it again; nothing stays open.

#include "platform/sys/RegistryStore.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CRegistryKey
{
public:
    CRegistryKey();
    ~CRegistryKey();

    // Accepts the classes-root, current-user, local-machine and users roots; refuses others.
    bool SetRootKey(platform::RegistryRoot root);
    // An empty path selects the root itself. With create the key is made when missing;
    // otherwise it must exist. On failure the key path stays as it was.
    bool SetKeyPath(const std::string& path, bool create, bool readOnly = false);
    // The value's kind (platform::kRegSz, kRegBinary...), or 0 when it cannot be read.
    int GetValueType(const std::string& valueName);

    // The first 4 (8) bytes of a value of any kind, little-endian; default when the value is
    // missing, empty or longer.
    int32_t ReadInt(const std::string& valueName, int32_t defaultValue);
    int32_t ReadDword(const std::string& valueName, int32_t defaultValue);
    double ReadDouble(const std::string& valueName, double defaultValue);
    // A text value of at most 254 characters; default otherwise.
    std::string ReadString(const std::string& valueName, const std::string& defaultValue);

    // Up to size bytes of a value of any kind into out (the rest zero); false when the value
    // is missing, empty or longer.
    bool ReadBinary(const std::string& valueName, void* out, size_t size);
    bool WriteBinary(const std::string& valueName, const void* data, size_t size);

    // Numbers are stored as binary values of 4 or 8 bytes.
    bool WriteBinaryInt(const std::string& valueName, int32_t value);
    bool WriteBinaryDouble(const std::string& valueName, double value);
    // Refuses texts longer than 254 characters.
    bool WriteString(const std::string& valueName, const std::string& text);

    int GetLastError() const { return m_lastError; }
    platform::RegistryRoot GetRootKey() const { return m_rootKey; }
    const std::string& GetKeyPath() const { return m_keyPath; }
    // With lazy write off, every change is forced to disk before the call returns.
    void SetLazyWrite(bool lazyWrite) { m_lazyWrite = lazyWrite; }

private:
    platform::RegistryStore Store() const;
    bool Write(const std::string& valueName, uint32_t type, const void* data, size_t size);

    int32_t m_lastError = 0;
    platform::RegistryRoot m_rootKey = platform::RegistryRoot::CurrentUser;
    bool m_lazyWrite = true;
    std::string m_keyPath;
};
