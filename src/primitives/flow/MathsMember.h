#pragma once
// What every polymorphic maths class shares beyond its base: its own type id, its texts, the
// older type ids it also answers and the first stream version that holds its saved types.
// A component is always made under its class's own id, whatever id the factory was asked
// for, so it is saved under that id; an older id only presets its inputs.

#include "graph/ComponentTexts.h"
#include "graph/InstAllBase.h"
#include "registry/FactoryTable.h"

#include <span>

// The first stream version that holds the saved types of the maths classes that save them.
constexpr int kFirstTypesVersion = 170;

struct MathsMember
{
    int16_t typeId;
    unsigned nameId;
    const char* name;
    unsigned helpId;
    const char* help;
    std::span<const CInstAllBase::LegacyTypeId> legacyIds;
    // Streams older than this hold no saved types (0: every stream holds them).
    int firstOwnDataVersion;
    const CInstAllBase::TypeTable& (*typeTable)();
};

// The base of a member class Derived, which declares `static const MathsMember kMember`.
template <typename Derived, typename Base> class CMathsMember : public Base
{
public:
    CMathsMember(int16_t createdAs, CInstCustom* parent, platform::PointF position)
        : Base(Derived::kMember.typeId, parent, position)
    {
        this->m_firstOwnDataVersion = Derived::kMember.firstOwnDataVersion;
        this->ApplyLegacyTypeId(createdAs, Derived::kMember.legacyIds);
    }

    std::string GetName() override
    {
        return ComponentText(Derived::kMember.nameId, Derived::kMember.name);
    }
    std::string GetHelpText() override
    {
        return ComponentText(Derived::kMember.helpId, Derived::kMember.help);
    }
    const CInstAllBase::TypeTable& BuildTypeTable() override
    {
        return Derived::kMember.typeTable();
    }
};

// A member whose connectors settle on the table row of its preset inputs as soon as it is
// made, so that one made under an older id shows that row before it is linked or loaded.
template <typename Derived> class CSettledMathsMember : public CMathsMember<Derived, CInstAllBase>
{
public:
    CSettledMathsMember(int16_t createdAs, CInstCustom* parent, platform::PointF position)
        : CMathsMember<Derived, CInstAllBase>(createdAs, parent, position)
    {
        this->UpdateConnectorTypes(false, -1);
    }
};

// Registers the member class for its own id and each of its older ids.
template <typename T> void RegisterMathsMember(CFactoryTable& table)
{
    table.Register<T>(T::kMember.typeId);
    for (const CInstAllBase::LegacyTypeId& legacy : T::kMember.legacyIds)
        table.Register<T>(legacy.typeId);
}
