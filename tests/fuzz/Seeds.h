#pragma once
// Writing seed files of the harnesses' corpora: MakeSeeds.cpp for the harnesses fed by the
// demos, ReaderSeeds.cpp for those of the file readers.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fuzz
{

inline void WriteSeed(const std::filesystem::path& folder, const std::string& name,
                      const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Writes the seeds of the file readers' harnesses, one sub-folder each below root.
void WriteReaderSeeds(const std::filesystem::path& root);

// NestingSeeds.cpp: a schematic stream whose root holds the given number of modules, each
// inside the one before; and the deeply nested seeds of the text readers' harnesses.
std::vector<uint8_t> NestedModuleSchematic(int modules);
void WriteNestingSeeds(const std::filesystem::path& root);

} // namespace fuzz
