/*
 * Finds the first member by way of the archive's tail: FindEnd locates the end record,
 * CheckCentralDirectory walks the directory it points to, and the first entry there gives the
 * sizes, method and CRC. The local header only tells where the packed bytes begin.
 * ReadFirstZipMember checks these against each other and against the data's length before it
 * allocates, then copies or inflates and compares the CRC. A failed check returns false with an
 * empty member.
 */
#include "platform/detail/ZipMemberReader.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace platform::detail
{

namespace
{

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr size_t kLongestComment = 0xFFFF;
constexpr uint16_t kEncrypted = 0x0001;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
// A field at its largest stands for a ZIP64 field.
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;
constexpr uint16_t kZip64Count = 0xFFFF;

// Little-endian fields of the bytes; every read is checked against the end.
class Fields
{
public:
    Fields(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // Subtracts instead of adding at and count, so a huge count cannot wrap round and pass. U16
    // and U32 do not check by themselves; callers have to know that the bytes are there.
    bool Has(size_t at, size_t count) const { return at <= m_size && count <= m_size - at; }
    uint16_t U16(size_t at) const { return uint16_t(m_data[at] | m_data[at + 1] << 8); }
    uint32_t U32(size_t at) const { return uint32_t(U16(at)) | uint32_t(U16(at + 2)) << 16; }
    const uint8_t* At(size_t at) const { return m_data + at; }
    size_t Size() const { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// The end record: the one whose comment reaches the end of the data exactly.
bool FindEnd(const Fields& zip, size_t& end)
{
    if (zip.Size() < kEndSize)
        return false;
    const size_t last = zip.Size() - kEndSize;
    // The comment length is a 16-bit field, so the record cannot begin further back than this.
    const size_t first = last > kLongestComment ? last - kLongestComment : 0;
    // Runs from last down to first, both included; the test before the decrement lets it reach 0
    // without wrapping. The length test passes over a signature that merely occurs inside a
    // comment: with 1000 bytes and a 10-byte comment only 968 fits, as 968 + 22 + 10 = 1000.
    for (size_t at = last + 1; at-- > first;)
        if (zip.U32(at) == kEndSignature && at + kEndSize + zip.U16(at + 20) == zip.Size())
        {
            end = at;
            return true;
        }
    return false;
}

// Walks every central entry; the first one's offset in first.
bool CheckCentralDirectory(const Fields& zip, size_t start, size_t size, size_t count,
                           size_t& first)
{
    size_t at = start;
    for (size_t entry = 0; entry < count; ++entry)
    {
        // The fixed part must be in the data before its length fields are read.
        if (!zip.Has(at, kCentralSize) || zip.U32(at) != kCentralSignature)
            return false;
        // The fixed part is followed by name, extra field and comment, whose lengths are these
        // three fields.
        const size_t length =
            kCentralSize + zip.U16(at + 28) + size_t(zip.U16(at + 30)) + zip.U16(at + 32);
        if (!zip.Has(at, length) || at + length > start + size)
            return false;
        if (entry == 0)
            first = at;
        at += length;
    }
    // The entries must fill the stated directory size exactly; bytes left over mean that count and
    // size disagree.
    return at == start + size;
}

// Unpacks in a single call into member, which the caller has already sized to the stated length.
bool Inflate(const uint8_t* packed, size_t packedSize, std::vector<uint8_t>& member)
{
    // zlib counts its buffers in uInt, so larger sizes would be cut short by the casts below.
    if (packedSize > UINT_MAX || member.size() > UINT_MAX)
        return false;
    z_stream stream{};
    // Negative window bits select raw deflate data; ZIP members carry no zlib header or checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(packed);
    stream.avail_in = uInt(packedSize);
    stream.next_out = member.data();
    stream.avail_out = uInt(member.size());
    const int result = inflate(&stream, Z_FINISH);
    // The stream must end just as both buffers are used up; a member shorter than stated, or with
    // bytes behind its end, is refused.
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0 && stream.avail_out == 0;
    inflateEnd(&stream);
    return whole;
}

} // namespace

// 100 packed bytes give 100 * 1032 + 1024 = 104224. Where the product would overflow, the largest
// value is returned instead.
uint64_t MostInflatedSize(uint64_t packedSize)
{
    constexpr uint64_t kBestRatio = 1032;
    constexpr uint64_t kHeaderRoom = 1024;
    return packedSize > (UINT64_MAX - kHeaderRoom) / kBestRatio ? UINT64_MAX
                                                                 : packedSize * kBestRatio + kHeaderRoom;
}

bool ReadFirstZipMember(const uint8_t* data, size_t size, size_t maxSize,
                        std::vector<uint8_t>& member)
{
    member.clear();
    const Fields zip(data, size);
    size_t end = 0;
    if (!FindEnd(zip, end))
        return false;
    const uint16_t disk = zip.U16(end + 4);
    const uint16_t directoryDisk = zip.U16(end + 6);
    const uint16_t entriesHere = zip.U16(end + 8);
    const uint16_t entries = zip.U16(end + 10);
    const uint32_t directorySize = zip.U32(end + 12);
    const uint32_t directoryStart = zip.U32(end + 16);
    // The directory must end where the end record begins, which leaves no room for ZIP64 records
    // between them. An archive without entries is refused here, so the central offset is set once
    // the walk succeeds.
    if (disk != 0 || directoryDisk != 0 || entries == 0 || entries == kZip64Count ||
        entriesHere != entries || directoryStart == kZip64Marker ||
        size_t(directoryStart) + directorySize != end)
        return false;
    size_t central = 0;
    if (!CheckCentralDirectory(zip, directoryStart, directorySize, entries, central))
        return false;

    // Sizes and CRC come from the central entry because a local header may hold zeros for them
    // when the archive was written as a stream.
    const uint16_t flags = zip.U16(central + 8);
    const uint16_t method = zip.U16(central + 10);
    const uint32_t crc = zip.U32(central + 16);
    const uint32_t packedSize = zip.U32(central + 20);
    const uint32_t unpackedSize = zip.U32(central + 24);
    const uint32_t localStart = zip.U32(central + 42);
    if ((flags & kEncrypted) != 0 || (method != kStored && method != kDeflated) ||
        packedSize == kZip64Marker || unpackedSize == kZip64Marker || localStart == kZip64Marker ||
        unpackedSize == 0 || unpackedSize > maxSize)
        return false;
    if (!zip.Has(localStart, kLocalSize) || zip.U32(localStart) != kLocalSignature ||
        zip.U16(localStart + 8) != method)
        return false;
    // Name and extra field are measured by the local header's own lengths, since the extra field
    // can differ from the central one.
    const size_t packedStart =
        size_t(localStart) + kLocalSize + zip.U16(localStart + 26) + zip.U16(localStart + 28);
    // The packed bytes must also end before the directory, not just within the data.
    if (!zip.Has(packedStart, packedSize) || packedStart + packedSize > directoryStart)
        return false;
    // The stated size is allocated before unpacking: it must be one the packed bytes can give.
    if (method == kStored ? unpackedSize != packedSize
                          : unpackedSize > MostInflatedSize(packedSize))
        return false;

    // Sized before unpacking, because Inflate takes its output limit from member.size().
    member.resize(unpackedSize);
    const uint8_t* packed = zip.At(packedStart);
    bool read = false;
    if (method == kStored)
    {
        std::copy(packed, packed + packedSize, member.begin());
        read = true;
    }
    else
        read = Inflate(packed, packedSize, member);
    // The CRC covers the unpacked bytes. On a mismatch the bytes already written are dropped, so
    // the caller never sees part of a member.
    if (!read || crc32(0L, member.data(), uInt(member.size())) != crc)
    {
        member.clear();
        return false;
    }
    return true;
}

} // namespace platform::detail
