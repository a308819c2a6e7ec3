#pragma once
// The harness's input as a file, for the readers that take a path as a user's file reaches
// them: one file of the given name in a folder of the process's own, written again for every
// input; the folder goes when the process ends.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz
{

class InputFile
{
public:
    explicit InputFile(const std::string& name)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmorant-fuzz-XXXXXX").string();
        m_folder = mkdtemp(pattern.data());
        m_path = m_folder + "/" + name;
    }
    ~InputFile()
    {
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Writes the bytes to the file; its path.
    const std::string& Write(const uint8_t* data, size_t size)
    {
        std::ofstream(m_path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), std::streamsize(size));
        return m_path;
    }
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
    std::string m_path;
};

} // namespace fuzz
