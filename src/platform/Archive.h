#pragma once
// Binary archive over a memory file or a disk file: little-endian fixed-width scalars,
// one-byte booleans, IEEE floats and length-prefixed 8-bit strings, in one direction.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform
{

// Raised for every failure of an archive or a file; what() is the message shown to users.
class ArchiveException : public std::runtime_error
{
public:
    enum Kind
    {
        kEndOfFile,      // a read went past the end of the stream
        kWrongDirection, // a storing archive was read, or a loading one written
        kCorrupted,      // the data contradicts itself (bad count, size or magic)
        kIoError         // the operating system failed a file operation
    };
    ArchiveException(Kind kind, const std::string& message)
        : std::runtime_error(message), m_kind(kind)
    {
    }
    Kind GetKind() const { return m_kind; }

private:
    Kind m_kind;
};

// The message of a stream that cannot be read.
inline constexpr const char* kFileCorrupted = "File corrupted!";

[[noreturn]] void ThrowFileCorrupted();

// A seekable byte stream.
class File
{
public:
    virtual ~File() = default;
    virtual size_t Read(void* buffer, size_t count) = 0; // returns the bytes read
    virtual void Write(const void* buffer, size_t count) = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual uint64_t GetLength() const = 0;
    virtual void Seek(uint64_t position) = 0; // to an absolute position, at most the length
    void SeekToBegin() { Seek(0); }
    uint64_t Remaining() const { return GetLength() - GetPosition(); }
};

// A growable file in memory; it owns its bytes.
class MemFile : public File
{
public:
    MemFile() = default;
    explicit MemFile(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    MemFile(const void* data, size_t size);

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    uint64_t GetPosition() const override { return m_position; }
    uint64_t GetLength() const override { return m_bytes.size(); }
    void Seek(uint64_t position) override;

    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }
    std::vector<uint8_t> Detach();
    void SetLength(size_t length);

private:
    std::vector<uint8_t> m_bytes;
    size_t m_position = 0;
};

// A file on disk, opened for reading, for writing (created or truncated), or for reading
// and writing an existing file.
class DiskFile : public File
{
public:
    enum Mode
    {
        kRead,
        kWrite,
        kUpdate
    };
    DiskFile(const std::string& path, Mode mode); // throws ArchiveException(kIoError)
    ~DiskFile() override;
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    uint64_t GetPosition() const override;
    uint64_t GetLength() const override;
    void Seek(uint64_t position) override;
    void Flush();

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
};

class Archive
{
public:
    enum Mode
    {
        kStore,
        kLoad
    };
    Archive(File& file, Mode mode) : m_file(file), m_mode(mode) {}

    bool IsStoring() const { return m_mode == kStore; }
    bool IsLoading() const { return m_mode == kLoad; }
    File& GetFile() { return m_file; }

    // Bytes left to read: every count or size read from a stream is checked against it.
    uint64_t Remaining() const { return m_file.Remaining(); }
    // Throws "File corrupted!" unless count elements of elementSize bytes remain.
    void CheckCount(uint64_t count, uint64_t elementSize = 1) const;

    void Write(const void* data, size_t size);
    void Read(void* data, size_t size); // reads exactly size bytes or throws kEndOfFile

    Archive& operator<<(bool value);
    Archive& operator<<(int8_t value) { return WriteScalar(value); }
    Archive& operator<<(uint8_t value) { return WriteScalar(value); }
    Archive& operator<<(int16_t value) { return WriteScalar(value); }
    Archive& operator<<(uint16_t value) { return WriteScalar(value); }
    Archive& operator<<(int32_t value) { return WriteScalar(value); }
    Archive& operator<<(uint32_t value) { return WriteScalar(value); }
    Archive& operator<<(int64_t value) { return WriteScalar(value); }
    Archive& operator<<(uint64_t value) { return WriteScalar(value); }
    Archive& operator<<(float value) { return WriteScalar(value); }
    Archive& operator<<(double value) { return WriteScalar(value); }
    Archive& operator<<(const std::string& value)
    {
        WriteString(value);
        return *this;
    }

    Archive& operator>>(bool& value);
    Archive& operator>>(int8_t& value) { return ReadScalar(value); }
    Archive& operator>>(uint8_t& value) { return ReadScalar(value); }
    Archive& operator>>(int16_t& value) { return ReadScalar(value); }
    Archive& operator>>(uint16_t& value) { return ReadScalar(value); }
    Archive& operator>>(int32_t& value) { return ReadScalar(value); }
    Archive& operator>>(uint32_t& value) { return ReadScalar(value); }
    Archive& operator>>(int64_t& value) { return ReadScalar(value); }
    Archive& operator>>(uint64_t& value) { return ReadScalar(value); }
    Archive& operator>>(float& value) { return ReadScalar(value); }
    Archive& operator>>(double& value) { return ReadScalar(value); }
    Archive& operator>>(std::string& value)
    {
        value = ReadString();
        return *this;
    }

    // Strings: a length below 255 is one byte; below 65534 the byte 255 and a 16-bit
    // length; otherwise 255, the 16-bit 65535 and a 32-bit length. Then the 8-bit text.
    void WriteString(const std::string& value);
    std::string ReadString();
    void WriteStringLength(uint32_t length);
    uint32_t ReadStringLength();

    // Typed reads for code that prefers expressions to out-parameters.
    template <typename T> T Get()
    {
        T value{};
        *this >> value;
        return value;
    }

private:
    template <typename T> Archive& WriteScalar(T value)
    {
        Write(&value, sizeof value);
        return *this;
    }
    template <typename T> Archive& ReadScalar(T& value)
    {
        Read(&value, sizeof value);
        return *this;
    }
    void RequireStoring() const;
    void RequireLoading() const;

    File& m_file;
    Mode m_mode;
};

} // namespace platform
