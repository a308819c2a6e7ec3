/*
 * Reads the first member of an archive and writes archives that hold a single one. An archive in
 * memory goes to the library-free reader first and to libzip only when that returns false; files
 * and writing use libzip directly. Both reading paths meet in UnpackFirstMember, which takes over
 * the open archive. Reading failures are logged and thrown, while writing failures give an empty
 * result.
 */
#include "platform/Zip.h"

#include "platform/Archive.h"
#include "platform/Log.h"
#include "platform/detail/ZipMemberReader.h"
#include "platform/sys/LibraryFunctions.h"

#include <algorithm>

#include <zip.h>

namespace platform
{

namespace
{

// The ZIP library is opened on first use: the archives that exports write are read without it
// (detail/ZipMemberReader.h), and the library brings a cryptography library that would
// otherwise be loaded and started with every plug-in.
constexpr const char* kZipLibrary = "libzip.so.4";

// Each function of the ZIP library this file calls, under its own name.
#define VELMORANT_ZIP_FUNCTIONS(X)                                                                 \
    X(zip_close)                                                                                   \
    X(zip_discard)                                                                                 \
    X(zip_error_fini)                                                                              \
    X(zip_error_init)                                                                              \
    X(zip_error_init_with_code)                                                                    \
    X(zip_error_strerror)                                                                          \
    X(zip_fclose)                                                                                  \
    X(zip_file_add)                                                                                \
    X(zip_file_strerror)                                                                           \
    X(zip_fopen_index)                                                                             \
    X(zip_fread)                                                                                   \
    X(zip_get_num_entries)                                                                         \
    X(zip_open)                                                                                    \
    X(zip_open_from_source)                                                                        \
    X(zip_source_buffer)                                                                           \
    X(zip_source_buffer_create)                                                                    \
    X(zip_source_close)                                                                            \
    X(zip_source_free)                                                                             \
    X(zip_source_keep)                                                                             \
    X(zip_source_open)                                                                             \
    X(zip_source_read)                                                                             \
    X(zip_source_stat)                                                                             \
    X(zip_stat_index)                                                                              \
    X(zip_stat_init)                                                                               \
    X(zip_strerror)

// The list above feeds both this table and its getter, so a newly needed function is added there
// and nowhere else.
struct ZipLibrary
{
    VELMORANT_ZIP_FUNCTIONS(VELMORANT_LIBRARY_FUNCTION)
};

// The library's functions, or null when it or one of them cannot be had. Opened once per
// process and never closed.
VELMORANT_LIBRARY_TABLE_GETTER(ZipLibrary, GetZipLibrary, kZipLibrary, &LoadSharedLibrary,
                               VELMORANT_ZIP_FUNCTIONS)

[[noreturn]] void Fail(const std::string& reason)
{
    // The exception is given no reason, so the log line is the one place where it appears.
    Log("ZIP archive not read: " + reason);
    ThrowFileCorrupted();
}

// Members are unpacked through a buffer of this size.
const size_t kUnpackChunk = 1000000;

// Serves the reading paths, where a missing library ends in the same exception as a damaged
// archive. ZipSingleMember asks the getter itself, because it returns an empty result instead of
// throwing.
const ZipLibrary& LoadedZipLibrary()
{
    const ZipLibrary* library = GetZipLibrary();
    if (library == nullptr)
        Fail(std::string(kZipLibrary) + " cannot be loaded");
    return *library;
}

// Takes over the archive, which is discarded here before the result is returned or Fail is called,
// so a caller must not use it afterwards.
std::vector<uint8_t> UnpackFirstMember(const ZipLibrary& zip, zip_t* archive, size_t maxSize)
{
    zip_stat_t stat;
    zip.zip_stat_init(&stat);
    if (zip.zip_get_num_entries(archive, 0) < 1 || zip.zip_stat_index(archive, 0, 0, &stat) != 0)
    {
        zip.zip_discard(archive);
        Fail("no first member");
    }
    zip_file_t* member = zip.zip_fopen_index(archive, 0, 0);
    if (member == nullptr)
    {
        // Copied before the discard, because the text belongs to the archive.
        std::string reason = zip.zip_strerror(archive);
        zip.zip_discard(archive);
        Fail(reason);
    }
    std::vector<uint8_t> bytes;
    size_t chunk = kUnpackChunk;
    if ((stat.valid & ZIP_STAT_SIZE) != 0)
    {
        // Reserved only as far as the packed bytes can unpack: a stated size is not trusted.
        uint64_t room = std::min<uint64_t>(stat.size, maxSize);
        if ((stat.valid & ZIP_STAT_COMP_SIZE) != 0)
            room = std::min(room, detail::MostInflatedSize(stat.comp_size));
        else
            room = std::min<uint64_t>(room, kUnpackChunk);
        // This sets capacity only. A member stated as 50000000 bytes without a packed size
        // reserves 1000000, if maxSize allows that much, and the vector grows further as bytes
        // really arrive.
        bytes.reserve(size_t(room));
        // A member of known size is read in one go, and the next read finds its end.
        chunk = size_t(std::min<uint64_t>(stat.size + 1, kUnpackChunk));
    }
    // A stated size of 100 gives a buffer of 101 bytes. A stated size of 0 still gives one byte,
    // since a read of zero bytes could not be told from the end of the member.
    std::vector<uint8_t> buffer(chunk);
    // Failures inside the loop are only noted, so that the member and then the archive are
    // released in one place before Fail throws.
    std::string failure;
    // The loop goes on until a read returns 0, even when the stated size has arrived: libzip
    // compares the checksum at the end of the member and reports a mismatch from that read.
    for (;;)
    {
        zip_int64_t got = zip.zip_fread(member, buffer.data(), buffer.size());
        if (got < 0)
        {
            failure = zip.zip_file_strerror(member);
            break;
        }
        if (got == 0)
            break;
        // The held size stays at or below maxSize, so the subtraction cannot wrap. With a limit of
        // 10 and 8 bytes held, a read of 2 passes and a read of 3 fails.
        if (uint64_t(got) > maxSize - bytes.size())
        {
            failure = "the member unpacks to more than " + std::to_string(maxSize) + " bytes";
            break;
        }
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
    }
    zip.zip_fclose(member);
    zip.zip_discard(archive);
    if (!failure.empty())
        Fail(failure);
    return bytes;
}

} // namespace

std::vector<uint8_t> UnzipFirstMember(const uint8_t* data, size_t size, size_t maxSize)
{
    std::vector<uint8_t> member;
    // A false result is not yet a failure; libzip then decides whether the archive can be read.
    if (detail::ReadFirstZipMember(data, size, maxSize, member))
        return member;
    const ZipLibrary& zip = LoadedZipLibrary();
    zip_error_t error;
    zip.zip_error_init(&error);
    // The 0 leaves data with the caller. The source reads it in place, which works because the
    // archive is gone again before this function returns.
    zip_source_t* source = zip.zip_source_buffer_create(data, size, 0, &error);
    if (source == nullptr)
    {
        zip.zip_error_fini(&error);
        Fail("out of memory");
    }
    zip_t* archive = zip.zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr)
    {
        std::string reason = zip.zip_error_strerror(&error);
        // A failed open leaves the source with the caller, so it is freed here. After a successful
        // open it belongs to the archive and goes with it.
        zip.zip_source_free(source);
        zip.zip_error_fini(&error);
        Fail(reason);
    }
    zip.zip_error_fini(&error);
    return UnpackFirstMember(zip, archive, maxSize);
}

std::vector<uint8_t> UnzipFirstMemberOfFile(const std::string& path, size_t maxSize)
{
    const ZipLibrary& zip = LoadedZipLibrary();
    int code = 0;
    zip_t* archive = zip.zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr)
    {
        zip_error_t error;
        // zip_open reports a bare code, so an error object is built from it just to obtain the
        // text.
        zip.zip_error_init_with_code(&error, code);
        std::string reason = path + ": " + zip.zip_error_strerror(&error);
        zip.zip_error_fini(&error);
        Fail(reason);
    }
    return UnpackFirstMember(zip, archive, maxSize);
}

// Builds the archive in an empty memory source: zip_close packs the member and writes the result
// there, and the source is then opened and read back. The failure branches return an empty vector,
// and only the missing library is logged.
std::vector<uint8_t> ZipSingleMember(const std::string& name, const uint8_t* data, size_t size)
{
    const ZipLibrary* library = GetZipLibrary();
    if (library == nullptr)
    {
        Log(std::string("ZIP archive not written: ") + kZipLibrary + " cannot be loaded");
        return {};
    }
    const ZipLibrary& zip = *library;
    zip_error_t error;
    zip.zip_error_init(&error);
    zip_source_t* target = zip.zip_source_buffer_create(nullptr, 0, 0, &error);
    zip.zip_error_fini(&error);
    if (target == nullptr)
        return {};
    zip.zip_error_init(&error);
    // ZIP_TRUNCATE starts a new archive, so the empty source is not examined as an existing one.
    zip_t* archive = zip.zip_open_from_source(target, ZIP_TRUNCATE, &error);
    zip.zip_error_fini(&error);
    if (archive == nullptr)
    {
        zip.zip_source_free(target);
        return {};
    }
    // Keep the target source alive past zip_close, which writes the archive into it.
    zip.zip_source_keep(target);
    // The bytes are read only when zip_close runs, so data must stay valid until then; the 0
    // leaves it with the caller.
    zip_source_t* member = zip.zip_source_buffer(archive, data, size, 0);
    if (member == nullptr || zip.zip_file_add(archive, name.c_str(), member, ZIP_FL_ENC_GUESS) < 0)
    {
        // zip_file_add takes over the member source only when it succeeds, so after a failure it
        // must still be freed here.
        if (member != nullptr)
            zip.zip_source_free(member);
        zip.zip_discard(archive);
        // The discard gives up the archive's reference to the target; this gives up the one kept
        // above.
        zip.zip_source_free(target);
        return {};
    }
    if (zip.zip_close(archive) != 0)
    {
        // A failed close leaves the archive open, so it still has to be discarded.
        zip.zip_discard(archive);
        zip.zip_source_free(target);
        return {};
    }
    std::vector<uint8_t> bytes;
    zip_stat_t stat;
    zip.zip_stat_init(&stat);
    if (zip.zip_source_stat(target, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0 &&
        zip.zip_source_open(target) == 0)
    {
        bytes.resize(size_t(stat.size));
        zip_int64_t got = zip.zip_source_read(target, bytes.data(), bytes.size());
        // Cuts the result to what was really read; a read error leaves it empty like the other
        // failures.
        bytes.resize(got < 0 ? 0 : size_t(got));
        zip.zip_source_close(target);
    }
    zip.zip_source_free(target);
    return bytes;
}

} // namespace platform
