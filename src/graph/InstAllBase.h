#pragma once
// The base of the polymorphic components: their connectors take no fixed data type but follow
// the types linked to them, or the types the user chose, within the rows of a table of type
// combinations that each class allows. The base settles the types on one row, keeps the lists
// of connectors whose type the user fixed, and saves both.
//
// Connector positions number the inputs first (0 to n-1), then the outputs (n to n+m-1); every
// row of a class's table holds one type code per position, Template (20) for an undecided one.

#include "graph/Inst.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class CConnectorBase;

class CInstAllBase : public CInst
{
public:
    using TypeRow = std::vector<int32_t>;
    using TypeTable = std::vector<TypeRow>;

    // An older type id that a class also answers: the types it gives the first inputs, in
    // order (0 leaves an input undecided), which it fixes; and whether a component made under
    // it reads its saved types (the streams of some of these ids hold none).
    struct LegacyTypeId
    {
        int16_t typeId;
        std::array<int32_t, 2> inputs{};
        bool loadsSavedTypes = true;
    };

    // Registers the component for the updates after a schematic load.
    CInstAllBase(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    ~CInstAllBase() override;

    // The connector codes and the fixed lists; streams before version 148 hold one code and a
    // fix flag (from 128) or nothing. The load closes by scoring the codes against the table
    // without asking the links, which a module reads after its components. Reads nothing while
    // m_loadOwnData is clear or the stream is older than m_firstOwnDataVersion.
    void Load(platform::Archive& archive, int version) override;
    // Always the current form, whatever the stream's version.
    void Save(platform::Archive& archive) override;
    // Nothing: only subclasses act after the load.
    void UpdateOutputs() override;
    // A link of the connector was added or removed: the types follow the links again, unless
    // the connector is fixed.
    void OnInputUnlinked(int index) override;
    void OnOutputUnlinked(int index) override;
    // The user's choice of a connector's type: fixes it (Template lets it follow its links
    // again); a code the connector's column does not hold is refused.
    void SetInputType(int index, int type) override;
    void SetOutputType(int index, int type) override;
    // The distinct codes of the connector's column in the table, in connector-type order.
    void GetInputTypes(std::vector<int>& types, int index) override;
    void GetOutputTypes(std::vector<int>& types, int index) override;

    // The class's table: built on the first call and the same object for the life of the
    // process.
    virtual const TypeTable& BuildTypeTable() = 0;
    // The connector types changed; subclasses refresh what depends on them.
    virtual void OnTypesChanged(int32_t passId);
    // Triggers output 0, when there is one.
    virtual void TriggerFirstOutput(int32_t passId);

    // Re-derives every connector's type, from its links when followLinks is set; focus is the
    // position that weighs most (-1 for none). True when any connector's type changed.
    bool UpdateConnectorTypes(bool followLinks, int32_t focus);
    // Applies the row that scores best against the desired codes (one per position); the
    // earliest row wins a tie. True when any connector's type changed.
    bool ChooseTypeRow(const std::vector<int32_t>& desired, int32_t focus);

    // For a component made under one of the legacy ids: presets and fixes its inputs, and
    // clears m_loadOwnData when that id's streams hold no types.
    void ApplyLegacyTypeId(int16_t createdAs, std::span<const LegacyTypeId> legacyIds);

    std::vector<int32_t> m_fixedInputs;
    std::vector<int32_t> m_fixedOutputs;
    // Load reads the saved types only while this is set, and only from streams of
    // m_firstOwnDataVersion on; otherwise it settles the types it has on the table.
    bool m_loadOwnData = true;
    int m_firstOwnDataVersion = 0;

protected:
    // Whether the output at the index exists and has the type: the value requests of the
    // subclasses answer only for their output's current type.
    bool Serves(int index, int type);

private:
    // The connector at a position; null outside the connectors.
    CConnectorBase* GetConnectorAt(int32_t position);
    bool IsFixedAt(int32_t position) const;
    void ColumnTypes(std::vector<int>& types, int32_t position);
    bool ColumnHolds(int32_t position, int type);
    // The user's choice of the type of the connector at a position.
    void ChooseType(int32_t position, int type);
    // A link of the connector at a position was added or removed.
    void OnLinksChanged(int32_t position);
};
