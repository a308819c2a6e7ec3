#pragma once
// What a poly section needs in every new process or voice, gathered while the voices-to-poly
// component passes R2L_InitSound up the section: the code variables to initialise per lane,
// the value outputs that feed the section and the envelope components found below it.

#include <cstdint>
#include <set>
#include <vector>

class CCompiledCode;
class CConnectorOut;
class CInst;
class CInstStreamEnvelope;
class CSoundDataBlock;
class CVar;

class CSoundInitCollector
{
public:
    explicit CSoundInitCollector(CInst* owner = nullptr);

    // Empties the three lists and clears the owner, the pass id (-1) and both flags.
    void Reset();

    // The component that collects (the voices-to-poly component); null for none.
    CInst* GetOwner() const { return m_owner; }
    void SetOwner(CInst* owner) { m_owner = owner; }
    // The pass of the collection; -1 after a reset.
    int32_t GetPassId() const { return m_passId; }
    void SetPassId(int32_t passId) { m_passId = passId; }
    // Envelopes are accepted only while set: the collector serves a poly section.
    bool GetCollectEnvelopes() const { return m_collectEnvelopes != 0; }
    void SetCollectEnvelopes(bool collect) { m_collectEnvelopes = collect ? 1 : 0; }
    // Set for the first of the two collecting passes.
    bool IsFirstPass() const { return m_firstPass != 0; }
    void SetFirstPass(bool first) { m_firstPass = first ? 1 : 0; }

    // False while envelopes are not collected; otherwise takes the envelope once.
    bool AddEnvelope(CInstStreamEnvelope* envelope);
    // Takes the variable once.
    void AddVar(CVar* var);
    // A value output whose value every new process gets (its writer).
    void AddValueOutput(CConnectorOut* output) { m_valueWriters.push_back(output); }

    const std::vector<CInstStreamEnvelope*>& GetEnvelopes() const { return m_envelopes; }
    const std::vector<CVar*>& GetVars() const { return m_vars; }
    const std::vector<CConnectorOut*>& GetValueOutputs() const { return m_valueWriters; }

    // The code objects that own the collected variables.
    std::set<CCompiledCode*> CollectCodeObjects() const;
    // Every value output writes its value into the four lanes of its row of the block.
    void WriteValues(CSoundDataBlock& block) const;
    // Every variable writes its initial value into the lane (0 to 3) of the block.
    void InitLane(int32_t passId, CSoundDataBlock& block, int lane) const;
    // Every variable writes its initial value into all four lanes of the block.
    void InitAllLanes(int32_t passId, CSoundDataBlock& block) const;

private:
    CInst* m_owner;
    uint8_t m_collectEnvelopes = 0;
    uint8_t m_firstPass = 0;
    int32_t m_passId = -1;
    std::vector<CInstStreamEnvelope*> m_envelopes;
    std::vector<CVar*> m_vars;
    std::vector<CConnectorOut*> m_valueWriters;
};
