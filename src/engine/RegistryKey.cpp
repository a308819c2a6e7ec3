/*
 * Gives typed access to named values under a selected root and key path. The root is chosen before
 * the path, since SetKeyPath opens the path under the current root and later reads and writes use
 * both. Each access goes through a store object built anew over registry.txt. Number reads pass
 * through ReadBinary and text reads check the value's kind first, while the typed writes end in
 * Write. Only some calls update the last error, so it may describe an earlier one.
 */
#include "engine/RegistryKey.h"

#include "engine/Paths.h"

#include <cstring>
#include <vector>

namespace
{

constexpr size_t kStringBufferSize = 255; // text and its terminating NUL

} // namespace

CRegistryKey::CRegistryKey() = default;

CRegistryKey::~CRegistryKey()
{
    m_keyPath.clear();
    m_rootKey = platform::RegistryRoot::CurrentUser;
    m_lazyWrite = true;
}

platform::RegistryStore CRegistryKey::Store() const
{
    // The folder comes as a system path (Windows-1252); the file system names it in UTF-8.
    return platform::RegistryStore(NativePath(GetRegistryFolder() + "/registry.txt"));
}

bool CRegistryKey::SetRootKey(platform::RegistryRoot root)
{
    switch (root)
    {
    case platform::RegistryRoot::ClassesRoot:
    case platform::RegistryRoot::CurrentUser:
    case platform::RegistryRoot::LocalMachine:
    case platform::RegistryRoot::Users:
        m_rootKey = root;
        return true;
    // A refused root leaves the earlier selection in place.
    default:
        return false;
    }
}

bool CRegistryKey::SetKeyPath(const std::string& path, bool create, bool /*readOnly*/)
{
    // Selecting the root itself does not touch the store or the last error.
    if (path.empty())
    {
        m_keyPath.clear();
        return true;
    }
    int result = Store().OpenKey(m_rootKey, path, create, !m_lazyWrite);
    // Only opening an existing key records its result; with create, GetLastError keeps its earlier
    // value.
    if (!create)
        m_lastError = result;
    if (result != platform::kRegistryOk)
        return false;
    m_keyPath = path;
    return true;
}

int CRegistryKey::GetValueType(const std::string& valueName)
{
    uint32_t type = 0;
    std::vector<uint8_t> data;
    m_lastError = Store().QueryValue(m_rootKey, m_keyPath, valueName, type, data);
    return m_lastError == platform::kRegistryOk ? static_cast<int>(type) : 0;
}

bool CRegistryKey::ReadBinary(const std::string& valueName, void* out, size_t size)
{
    uint32_t type = 0;
    std::vector<uint8_t> data;
    // The size test protects the caller's buffer from the copy below, and on failure the buffer is
    // left untouched.
    if (Store().QueryValue(m_rootKey, m_keyPath, valueName, type, data) != platform::kRegistryOk ||
        data.empty() || data.size() > size)
        return false;
    // A shorter value is taken as a little-endian number with zero high bytes.
    std::memset(out, 0, size);
    // For example, the two stored bytes 2C 01 read into a 4-byte integer give 300.
    std::memcpy(out, data.data(), data.size());
    return true;
}

int32_t CRegistryKey::ReadInt(const std::string& valueName, int32_t defaultValue)
{
    int32_t value = 0;
    return ReadBinary(valueName, &value, sizeof value) ? value : defaultValue;
}

int32_t CRegistryKey::ReadDword(const std::string& valueName, int32_t defaultValue)
{
    return ReadInt(valueName, defaultValue);
}

double CRegistryKey::ReadDouble(const std::string& valueName, double defaultValue)
{
    double value = 0.0;
    return ReadBinary(valueName, &value, sizeof value) ? value : defaultValue;
}

std::string CRegistryKey::ReadString(const std::string& valueName, const std::string& defaultValue)
{
    int type = GetValueType(valueName);
    // A failed lookup has kind 0 and ends here as well. After a mere mismatch of kind the last
    // error still says success.
    if (type != platform::kRegSz && type != platform::kRegExpandSz)
        return defaultValue;
    uint32_t storedType = 0;
    std::vector<uint8_t> data;
    m_lastError = Store().QueryValue(m_rootKey, m_keyPath, valueName, storedType, data);
    if (m_lastError != platform::kRegistryOk)
        return defaultValue;
    // The limit counts stored bytes: 254 characters and their NUL make 255 and pass, while 256
    // bytes are reported as more data.
    if (data.size() > kStringBufferSize)
    {
        m_lastError = platform::kRegistryMoreData;
        return defaultValue;
    }
    // The text ends at its first NUL, or with the data when another program stored none.
    const char* text = reinterpret_cast<const char*>(data.data());
    return std::string(text, ::strnlen(text, data.size()));
}

bool CRegistryKey::Write(const std::string& valueName, uint32_t type, const void* data, size_t size)
{
    // The flush flag is the inverse of lazy write. A failure shows only in the return value, not
    // in the last error.
    return Store().SetValue(m_rootKey, m_keyPath, valueName, type, data, size, !m_lazyWrite) ==
           platform::kRegistryOk;
}

bool CRegistryKey::WriteBinary(const std::string& valueName, const void* data, size_t size)
{
    return Write(valueName, platform::kRegBinary, data, size);
}

bool CRegistryKey::WriteBinaryInt(const std::string& valueName, int32_t value)
{
    return Write(valueName, platform::kRegBinary, &value, sizeof value);
}

bool CRegistryKey::WriteBinaryDouble(const std::string& valueName, double value)
{
    return Write(valueName, platform::kRegBinary, &value, sizeof value);
}

bool CRegistryKey::WriteString(const std::string& valueName, const std::string& text)
{
    // This matches the limit in ReadString, so a text accepted here is short enough to be read
    // back.
    if (text.size() > kStringBufferSize - 1)
        return false;
    // Stored with its terminating NUL.
    return Write(valueName, platform::kRegSz, text.c_str(), text.size() + 1);
}
