/*
 * Keeps keys and typed values in one text file, which each open, query or set reads afresh. Such a
 * call builds the full key name, takes the StoreLock, loads the whole file into a map and looks up
 * or changes that map; Save then writes a changed map back as a complete new file. The lock has to
 * span Load and Save, or two writers could each write back a map that lacks the other's change.
 * The maps are indexed by lower-case names, while the records carry the spelling that goes into
 * the file.
 */
#include "platform/sys/RegistryStore.h"

#include "platform/Text.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{

constexpr const char* kFileHeader = "Velmorant registry 1";

// The map index holds only the lower-case name, so the spelling to write back is kept here.
struct Value
{
    std::string name;
    uint32_t type = kRegNone;
    std::vector<uint8_t> data;
};

struct Key
{
    std::string name;                    // full name with its root, as first created
    std::map<std::string, Value> values; // by lower-case name
};

// Keys by lower-case full name.
using KeyMap = std::map<std::string, Key>;

// Folds ASCII letters only, whatever the locale; names that differ in the case of other letters
// stay different names.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The key's full name: the root's name, then the path's non-empty parts joined by '\'.
std::string FullKeyName(RegistryRoot root, const std::string& keyPath)
{
    std::string name = RegistryStore::RootName(root);
    size_t start = 0;
    // Empty parts are dropped, so "\Software\\App\" under CurrentUser gives
    // "HKEY_CURRENT_USER\Software\App", and an empty path gives the root's name alone.
    while (start <= keyPath.size())
    {
        size_t end = keyPath.find('\\', start);
        if (end == std::string::npos)
            end = keyPath.size();
        if (end > start)
        {
            name += '\\';
            name.append(keyPath, start, end - start);
        }
        start = end + 1;
    }
    return name;
}

// Names are written with '%' escapes for bytes outside printable ASCII and for the
// characters the file format uses itself.
std::string Escape(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned so that the shift below gives an index from 0 to 15 for
    // bytes of 0x80 and above too. "A=B" becomes "A%3DB".
    for (unsigned char c : text)
    {
        if (c <= 0x20 || c >= 0x7F || c == '%' || c == '=' || c == '[' || c == ']')
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}

// Reverses Escape. False when a '%' lacks two hex digits after it; out may then hold the part
// decoded so far.
bool Unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return false;
        int high = HexDigitValue(text[i + 1]);
        int low = HexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// Two digits make one byte, so "00FF" gives 0 and 255. Empty text succeeds with no bytes, which
// lets an empty value survive a save and a load.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>& data)
{
    if (text.size() % 2 != 0)
        return false;
    data.clear();
    data.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2)
    {
        int high = HexDigitValue(text[i]);
        int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        data.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

// Reads the store; a missing file is an empty store, and lines that cannot be read are
// skipped so one damaged line does not lose the rest.
KeyMap Load(const std::string& path)
{
    KeyMap keys;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return keys;
    std::string content;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        content.append(buffer, n);
    std::fclose(file);

    Key* current = nullptr;
    size_t start = 0;
    while (start < content.size())
    {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line == kFileHeader)
            continue;
        std::string name;
        if (line.front() == '[' && line.back() == ']')
        {
            // Cleared before the name is decoded, so that the values below an unreadable header
            // are skipped and not added to the key before it.
            current = nullptr;
            if (!Unescape(line.substr(1, line.size() - 2), name) || name.empty())
                continue;
            // A key that appears twice is merged under its first spelling.
            Key& key = keys[Lower(name)];
            if (key.name.empty())
                key.name = name;
            current = &key;
            continue;
        }
        // name=type:hex bytes
        size_t equals = line.find('=');
        // The colon is sought after the '=' because Escape leaves ':' as it is in names but
        // encodes '='. "a:b=3:00FF" gives the name "a:b", type 3 and two bytes.
        size_t colon = equals == std::string::npos ? std::string::npos : line.find(':', equals);
        if (!current || colon == std::string::npos || !Unescape(line.substr(0, equals), name))
            continue;
        Value value;
        value.name = name;
        std::string typeText = line.substr(equals + 1, colon - equals - 1);
        // std::stoul throws on text without a number or with one out of range, so only one to nine
        // digits reach it.
        if (typeText.empty() || typeText.find_first_not_of("0123456789") != std::string::npos ||
            typeText.size() > 9)
            continue;
        value.type = static_cast<uint32_t>(std::stoul(typeText));
        if (!ParseHexBytes(line.substr(colon + 1), value.data))
            continue;
        current->values[Lower(name)] = std::move(value);
    }
    return keys;
}

// Writes a temporary file and renames it over the store, so a reader finds either the old content
// or the new, never half of it. The caller holds the exclusive lock.
int Save(const std::string& path, const KeyMap& keys, bool flush)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string content = std::string(kFileHeader) + "\n";
    for (const auto& [lowerName, key] : keys)
    {
        content += "\n[" + Escape(key.name) + "]\n";
        for (const auto& [lowerValue, value] : key.values)
        {
            content += Escape(value.name) + "=" + std::to_string(value.type) + ":";
            for (uint8_t byte : value.data)
            {
                content += kHex[byte >> 4];
                content += kHex[byte & 15];
            }
            content += "\n";
        }
    }
    // Beside the store, because rename cannot move a file to another file system.
    std::string temporary = path + ".new" + std::to_string(getpid());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EACCES ? kRegistryAccessDenied : kRegistryWriteFault;
    size_t written = 0;
    while (written < content.size())
    {
        ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // A write may take only part of the content; the next one goes on from here.
        written += static_cast<size_t>(n);
    }
    // The sync comes before the rename, so the store's name is not given to content that failed to
    // reach the disk.
    bool ok = written == content.size() && (!flush || fsync(fd) == 0);
    // close stands first so that it runs even when writing has already failed.
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0)
    {
        unlink(temporary.c_str());
        return kRegistryWriteFault;
    }
    return kRegistryOk;
}

// Holds the store's lock: a mutex for the threads of this process and an advisory file
// lock beside the store for other processes.
class StoreLock
{
public:
    // The file lock is on a separate file because Save replaces the store itself, and a lock on
    // the replaced file would not hold off those who open the new one. Readers in different
    // processes can share it, but the mutex admits one thread at a time, for every store in this
    // process: a thread that holds one StoreLock must not make another.
    StoreLock(const std::string& path, bool exclusive) : m_guard(ProcessMutex())
    {
        m_fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            while (flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR)
            {
            }
    }
    ~StoreLock()
    {
        if (m_fd >= 0)
            close(m_fd); // releases the file lock
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    static std::mutex& ProcessMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    std::lock_guard<std::mutex> m_guard;
    int m_fd = -1;
};

} // namespace

RegistryStore::RegistryStore(std::string filePath) : m_filePath(std::move(filePath)) {}

// These names begin every key name in the file, so changing one would cut off the keys already
// stored under it.
const char* RegistryStore::RootName(RegistryRoot root)
{
    switch (root)
    {
    case RegistryRoot::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    case RegistryRoot::CurrentUser:
        return "HKEY_CURRENT_USER";
    case RegistryRoot::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case RegistryRoot::Users:
        return "HKEY_USERS";
    case RegistryRoot::PerformanceData:
        return "HKEY_PERFORMANCE_DATA";
    case RegistryRoot::CurrentConfig:
        return "HKEY_CURRENT_CONFIG";
    }
    return "HKEY_UNKNOWN";
}

int RegistryStore::OpenKey(RegistryRoot root, const std::string& keyPath, bool create, bool flush)
{
    const std::string name = FullKeyName(root, keyPath);
    const std::string rootName = RootName(root);
    // Only a call that may create the key needs to keep readers out.
    StoreLock lock(m_filePath, create);
    KeyMap keys = Load(m_filePath);
    // A root counts as existing even when the file has no entry for it.
    if (name == rootName || keys.count(Lower(name)))
        return kRegistryOk;
    if (!create)
        return kRegistryNotFound;
    // Make the key and every missing parent below the root.
    for (size_t at = name.find('\\');; at = name.find('\\', at + 1))
    {
        // For "HKEY_CURRENT_USER\A\B" the parts are the root, which is passed over, then
        // "HKEY_CURRENT_USER\A", then the full name, which ends the loop.
        std::string part = at == std::string::npos ? name : name.substr(0, at);
        if (part != rootName)
        {
            Key& key = keys[Lower(part)];
            // Parents that exist already keep their spelling and values.
            if (key.name.empty())
                key.name = part;
        }
        if (at == std::string::npos)
            break;
    }
    return Save(m_filePath, keys, flush);
}

// type and data are written only on success; a missing key and a missing value give the same
// result.
int RegistryStore::QueryValue(RegistryRoot root, const std::string& keyPath,
                              const std::string& valueName, uint32_t& type,
                              std::vector<uint8_t>& data)
{
    StoreLock lock(m_filePath, false);
    KeyMap keys = Load(m_filePath);
    auto key = keys.find(Lower(FullKeyName(root, keyPath)));
    if (key == keys.end())
        return kRegistryNotFound;
    auto value = key->second.values.find(Lower(valueName));
    if (value == key->second.values.end())
        return kRegistryNotFound;
    type = value->second.type;
    data = value->second.data;
    return kRegistryOk;
}

int RegistryStore::SetValue(RegistryRoot root, const std::string& keyPath,
                            const std::string& valueName, uint32_t type, const void* data,
                            size_t size, bool flush)
{
    const std::string name = FullKeyName(root, keyPath);
    StoreLock lock(m_filePath, true);
    KeyMap keys = Load(m_filePath);
    auto key = keys.find(Lower(name));
    if (key == keys.end())
    {
        // A missing key is not created here, so OpenKey has to come first. Only a root gets its
        // entry on its first value.
        if (name != RootName(root))
            return kRegistryNotFound;
        key = keys.emplace(Lower(name), Key{name, {}}).first;
    }
    Value& value = key->second.values[Lower(valueName)];
    // An existing value takes on the latest spelling, unlike a key, which keeps its first.
    value.name = valueName;
    value.type = type;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Replaces the old bytes whole; a size of 0 leaves the value present but empty.
    value.data.assign(bytes, bytes + size);
    return Save(m_filePath, keys, flush);
}

} // namespace platform
