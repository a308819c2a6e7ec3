/*
 * Checks that the memory variables read their source while the audio mutex is held, and release it
 * afterwards. A probing reader stands in for the source and notes the mutex state at each read;
 * the test then writes one single record and one array record and compares the notes.
 */
#include "asm/VarMemRef.h"

#include "AsmTestSupport.h"
#include "engine/AudioEngineLock.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

namespace
{

// True when another thread cannot take the audio mutex: this thread holds it.
bool AudioMutexHeldHere()
{
    // The attempt has to come from a second thread, as try_lock on the holding thread itself would
    // tell nothing reliable. get() waits for the answer.
    return !std::async(std::launch::async,
                       []
                       {
                           if (!GetAudioEngineMutex().try_lock())
                               return false;
                           GetAudioEngineMutex().unlock();
                           return true;
                       })
                .get();
}

// Notes whether the record is read under the audio mutex.
class LockProbeReader : public FakeSourceReader
{
public:
    std::optional<VarMemValue> GetMem(CConnectorBase* connector, int32_t passId) override
    {
        heldDuringRead.push_back(AudioMutexHeldHere());
        return FakeSourceReader::GetMem(connector, passId);
    }
    std::optional<std::vector<std::optional<VarMemValue>>> GetMemArray(CConnectorBase* connector,
                                                                       int32_t passId) override
    {
        heldDuringRead.push_back(AudioMutexHeldHere());
        return FakeSourceReader::GetMemArray(connector, passId);
    }
    std::vector<bool> heldDuringRead;
};

} // namespace

TEST(VarMemRefLock, MemoryRecordsAreRewrittenUnderTheAudioMutex)
{
    LockProbeReader reader;
    std::vector<float> samples(8);
    FakeConnector connector;
    connector.type = 35;
    connector.mem = VarMemValue{samples.data(), 32, 1};
    connector.memArray = std::vector<std::optional<VarMemValue>>{connector.mem};
    alignas(16) uint8_t block[128] = {};
    CVarMemRef single(nullptr, "m");
    single.SetConnector(connector.AsConnector());
    single.WriteValue(0, block);
    CVarMemArrayRef list(nullptr, "l");
    list.SetConnector(connector.AsConnector());
    list.WriteValue(0, block);
    // Exactly one read for each variable, although WriteValue covers four lanes.
    EXPECT_EQ(reader.heldDuringRead, (std::vector<bool>{true, true}));
    // Shows that the lock was given back; without this, a lock kept after the write would go
    // unnoticed.
    EXPECT_FALSE(AudioMutexHeldHere());
}
