#pragma once
// What a poly section gathers while its sound is initialised (R2L_InitSound): the value
// outputs that feed the section append themselves, so that their values can be written into
// every voice.

#include <cstdint>
#include <vector>

class CConnectorOut;
class CInstVoicesToPoly;

class CSoundInitCollector
{
public:
    explicit CSoundInitCollector(CInstVoicesToPoly* owner = nullptr) : m_owner(owner) {}

    // The voices-to-poly component whose section is collected; null for none.
    CInstVoicesToPoly* GetOwner() const { return m_owner; }
    void SetOwner(CInstVoicesToPoly* owner) { m_owner = owner; }
    // The pass of the collection; -1 until one is set.
    int32_t GetPassId() const { return m_passId; }
    void SetPassId(int32_t passId) { m_passId = passId; }

    void AddValueOutput(CConnectorOut* output) { m_valueOutputs.push_back(output); }
    const std::vector<CConnectorOut*>& GetValueOutputs() const { return m_valueOutputs; }

private:
    CInstVoicesToPoly* m_owner;
    int32_t m_passId = -1;
    std::vector<CConnectorOut*> m_valueOutputs;
};
