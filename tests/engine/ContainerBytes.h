/*
 * The result is the plug-in image, then the data blocks, the directory records, a count and the
 * four magic bytes. AddEntry writes its data at once but holds its record back, and Finish appends
 * the held records, so call it once and last. For a malformed record, use AddData and AddRecord
 * and pass Finish the count.
 */
#pragma once
// Builds container bytes record by record, so that tests can spell out well-formed and
// malformed directories.

#include "engine/ContainerScramble.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class ContainerBytes
{
public:
    explicit ContainerBytes(std::vector<uint8_t> plugin) : m_bytes(std::move(plugin)) {}

    // Appends a data block; returns its offset.
    uint32_t AddData(std::vector<uint8_t> data, bool scramble)
    {
        // Works on a by-value copy, so the caller's bytes stay plain.
        if (scramble)
            ScrambleBytes(data.data(), data.size());
        uint32_t offset = uint32_t(m_bytes.size());
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        return offset;
    }
    void AddRecord(int32_t kind, uint32_t offset, uint32_t size, const std::string& name,
                   int32_t type)
    {
        AddRecord(kind, offset, size, name, int32_t(name.size()), type);
    }
    // Takes the length separately so that it can contradict the name. It is stored behind the
    // name, where a reader coming from the end meets it first.
    void AddRecord(int32_t kind, uint32_t offset, uint32_t size, const std::string& name,
                   int32_t nameLength, int32_t type)
    {
        Put(kind);
        Put(offset);
        Put(size);
        m_bytes.insert(m_bytes.end(), name.begin(), name.end());
        Put(nameLength);
        Put(type);
    }
    // A whole entry: its data and its record.
    void AddEntry(int32_t kind, int32_t type, const std::string& name,
                  const std::vector<uint8_t>& data, bool scramble = true)
    {
        m_pending.push_back({kind, type, name, AddData(data, scramble), uint32_t(data.size())});
    }
    // A negative count stands for the number of held entries; records added directly are not
    // included.
    std::vector<uint8_t> Finish(int32_t count = -1)
    {
        for (const Pending& p : m_pending)
            AddRecord(p.kind, p.offset, p.size, p.name, p.type);
        Put(count < 0 ? int32_t(m_pending.size()) : count);
        m_bytes.insert(m_bytes.end(), {'V', 'Q', 'T', 'R'});
        return m_bytes;
    }

private:
    struct Pending
    {
        int32_t kind;
        int32_t type;
        std::string name;
        uint32_t offset;
        uint32_t size;
    };
    template <typename T> void Put(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof raw);
        m_bytes.insert(m_bytes.end(), raw, raw + sizeof raw);
    }

    std::vector<uint8_t> m_bytes;
    std::vector<Pending> m_pending;
};
