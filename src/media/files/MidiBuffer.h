#pragma once
// The events of one MIDI track or clip in time order (times in beats), with every note-on
// paired with the note-off that ends it. At one instant meta events come first and note-offs
// last; events that tie keep the order they were added in.

#include "engine/MidiMessage.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <unordered_map>
#include <vector>

class CMidiBuffer
{
public:
    class CEntry
    {
    public:
        CEntry(double time, CMidiMessage message) : m_time(time), m_message(std::move(message)) {}

        double m_time;
        CMidiMessage m_message;
        // A note-on's note-off and that note-off's note-on; null for every other event.
        mutable const CEntry* m_partner = nullptr;
    };

    // The unit square a note is drawn in: higher notes lie higher (smaller top).
    struct NoteRect
    {
        float left = 0.0f;
        float top = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };

    using Filter = std::function<bool(const CEntry&)>;

private:
    struct EntryOrder
    {
        using is_transparent = void;
        bool operator()(const CEntry& a, const CEntry& b) const;
        bool operator()(const CEntry& a, double time) const { return a.m_time < time; }
        bool operator()(double time, const CEntry& b) const { return time < b.m_time; }
    };
    using Entries = std::multiset<CEntry, EntryOrder>;

public:
    using const_iterator = Entries::const_iterator;

    CMidiBuffer() = default;
    // One buffer from the entries of all buffers that pass the filter, paired again; notes left
    // open are closed at the greatest length.
    CMidiBuffer(const std::vector<const CMidiBuffer*>& buffers, const Filter& filter);
    CMidiBuffer(const CMidiBuffer&) = delete;
    CMidiBuffer& operator=(const CMidiBuffer&) = delete;

    // Stores the event, pairing notes; a note-off that finds no open note, and an empty
    // message, are dropped (null). Otherwise the stored entry.
    const CEntry* Add(double time, CMidiMessage message);
    // A note-off of velocity 0 at the time for every open note.
    void CloseOpenNotes(double time);
    // False, changing nothing, for the current length or one that ends before the last entry.
    bool SetLength(double length);
    NoteRect GetNoteRect(const CEntry& entry) const;

    double GetLength() const { return m_length; }
    uint8_t GetLowestNote() const { return m_lowestNote; }
    uint8_t GetHighestNote() const { return m_highestNote; }
    size_t GetOpenNoteCount() const { return m_openCount; }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    // The first entry at or after the time.
    const_iterator LowerBound(double time) const { return m_entries.lower_bound(time); }

private:
    const CEntry* Insert(double time, CMidiMessage message);

    Entries m_entries;
    uint8_t m_lowestNote = 127;
    uint8_t m_highestNote = 0;
    // The open note-ons of each channel and note (channel × 256 + note), oldest first, each
    // with its place in the order of all note-ons: a note-off finds its note-on at once, and
    // the notes still open close in the order they opened.
    struct OpenNote
    {
        uint64_t serial;
        const CEntry* entry;
    };
    std::unordered_map<uint16_t, std::deque<OpenNote>> m_openNotes;
    size_t m_openCount = 0;
    uint64_t m_openSerial = 0;
    double m_length = 0.0;
};
