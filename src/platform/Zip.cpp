#include "platform/Zip.h"

#include "platform/Archive.h"
#include "platform/Log.h"

#include <algorithm>

#include <zip.h>

namespace platform
{

namespace
{

// Members are unpacked through a buffer of this size.
const size_t kUnpackChunk = 1000000;

[[noreturn]] void Fail(const std::string& reason)
{
    Log("ZIP archive not read: " + reason);
    ThrowFileCorrupted();
}

std::vector<uint8_t> UnpackFirstMember(zip_t* archive, size_t maxSize)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_get_num_entries(archive, 0) < 1 || zip_stat_index(archive, 0, 0, &stat) != 0)
    {
        zip_discard(archive);
        Fail("no first member");
    }
    zip_file_t* member = zip_fopen_index(archive, 0, 0);
    if (member == nullptr)
    {
        std::string reason = zip_strerror(archive);
        zip_discard(archive);
        Fail(reason);
    }
    std::vector<uint8_t> bytes;
    if ((stat.valid & ZIP_STAT_SIZE) != 0)
        bytes.reserve(size_t(std::min<uint64_t>(stat.size, maxSize)));
    std::vector<uint8_t> buffer(kUnpackChunk);
    std::string failure;
    for (;;)
    {
        zip_int64_t got = zip_fread(member, buffer.data(), buffer.size());
        if (got < 0)
        {
            failure = zip_file_strerror(member);
            break;
        }
        if (got == 0)
            break;
        if (uint64_t(got) > maxSize - bytes.size())
        {
            failure = "the member unpacks to more than " + std::to_string(maxSize) + " bytes";
            break;
        }
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
    }
    zip_fclose(member);
    zip_discard(archive);
    if (!failure.empty())
        Fail(failure);
    return bytes;
}

} // namespace

std::vector<uint8_t> UnzipFirstMember(const uint8_t* data, size_t size, size_t maxSize)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    if (source == nullptr)
    {
        zip_error_fini(&error);
        Fail("out of memory");
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr)
    {
        std::string reason = zip_error_strerror(&error);
        zip_source_free(source);
        zip_error_fini(&error);
        Fail(reason);
    }
    zip_error_fini(&error);
    return UnpackFirstMember(archive, maxSize);
}

std::vector<uint8_t> UnzipFirstMemberOfFile(const std::string& path, size_t maxSize)
{
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr)
    {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string reason = path + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        Fail(reason);
    }
    return UnpackFirstMember(archive, maxSize);
}

std::vector<uint8_t> ZipSingleMember(const std::string& name, const uint8_t* data, size_t size)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (target == nullptr)
        return {};
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (archive == nullptr)
    {
        zip_source_free(target);
        return {};
    }
    // Keep the target source alive past zip_close, which writes the archive into it.
    zip_source_keep(target);
    zip_source_t* member = zip_source_buffer(archive, data, size, 0);
    if (member == nullptr || zip_file_add(archive, name.c_str(), member, ZIP_FL_ENC_GUESS) < 0)
    {
        if (member != nullptr)
            zip_source_free(member);
        zip_discard(archive);
        zip_source_free(target);
        return {};
    }
    if (zip_close(archive) != 0)
    {
        zip_discard(archive);
        zip_source_free(target);
        return {};
    }
    std::vector<uint8_t> bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(target, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0 &&
        zip_source_open(target) == 0)
    {
        bytes.resize(size_t(stat.size));
        zip_int64_t got = zip_source_read(target, bytes.data(), bytes.size());
        bytes.resize(got < 0 ? 0 : size_t(got));
        zip_source_close(target);
    }
    zip_source_free(target);
    return bytes;
}

} // namespace platform
