#pragma once
// Values that other threads hand to a component: an id chosen by the poster (an output index
// or a kind of notice) and one value of one kind. An event is made on the poster's thread,
// posted through its component (CInstSync::PostSyncEvent) and deleted by the queue once it
// has been delivered, or undelivered when its component has gone.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CSyncHandle;

// The record of the spatial sensor, copied byte for byte; only its producer reads it back.
using SyncSpatialRecord = std::array<uint8_t, 80>;

// A block of data that an event carries and owns, for values larger than one number: a
// handler that keeps it moves it out of the event; otherwise the event frees it.
class SyncBlock
{
public:
    virtual ~SyncBlock() = default;
};

class SyncEvent
{
public:
    explicit SyncEvent(int32_t id) : m_id(id) {}
    // Releases the reference on the handle taken when the event was posted.
    virtual ~SyncEvent();
    SyncEvent(const SyncEvent&) = delete;
    SyncEvent& operator=(const SyncEvent&) = delete;

    // The value when the event carries that kind, else null. Each kind answers one of them.
    virtual float* GetFloat() { return nullptr; }
    virtual int32_t* GetInt() { return nullptr; }
    virtual bool* GetBool() { return nullptr; }
    virtual std::string* GetString() { return nullptr; }
    virtual SyncSpatialRecord* GetSpatial() { return nullptr; }
    virtual std::unique_ptr<SyncBlock>* GetBlock() { return nullptr; }

    // The component's handle; null until posted. Holds one reference.
    CSyncHandle* m_handle = nullptr;
    int32_t m_id;
};

class SyncEventBool : public SyncEvent
{
public:
    SyncEventBool(bool value, int32_t id) : SyncEvent(id), m_value(value) {}
    bool* GetBool() override { return &m_value; }
    bool m_value;
};

class SyncEventFloat : public SyncEvent
{
public:
    SyncEventFloat(float value, int32_t id) : SyncEvent(id), m_value(value) {}
    float* GetFloat() override { return &m_value; }
    float m_value;
};

class SyncEventInt : public SyncEvent
{
public:
    SyncEventInt(int32_t value, int32_t id) : SyncEvent(id), m_value(value) {}
    int32_t* GetInt() override { return &m_value; }
    int32_t m_value;
};

// Takes the text over: a poster that moves its string in copies no characters.
class SyncEventString : public SyncEvent
{
public:
    SyncEventString(std::string value, int32_t id) : SyncEvent(id), m_value(std::move(value)) {}
    std::string* GetString() override { return &m_value; }
    std::string m_value;
};

class SyncEventSpatial : public SyncEvent
{
public:
    SyncEventSpatial(const SyncSpatialRecord& value, int32_t id) : SyncEvent(id), m_value(value) {}
    SyncSpatialRecord* GetSpatial() override { return &m_value; }
    SyncSpatialRecord m_value;
};

// Carries a block by ownership, where a 32-bit integer cannot hold an address: an event
// deleted undelivered frees its block with it.
class SyncEventBlock : public SyncEvent
{
public:
    SyncEventBlock(std::unique_ptr<SyncBlock> value, int32_t id)
        : SyncEvent(id), m_value(std::move(value))
    {
    }
    std::unique_ptr<SyncBlock>* GetBlock() override { return &m_value; }
    std::unique_ptr<SyncBlock> m_value;
};
