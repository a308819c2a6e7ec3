#pragma once
// The connector editor's edits: a connector added after another, one deleted, one moved up or
// down within its side. Connector indices count the inputs first, then the outputs. A connector
// taken out of the component is held by the action and put back as the same object, so that
// links of later actions that end on it stay valid; the action frees it only when it is
// destroyed in the state in which the connector is out.

#include "editor/support/undo/Action.h"

#include <vector>

class CConnectorIn;
class CConnectorOut;
class CLink;

class CSchematicActionAddConnector : public CSchematicAction
{
public:
    // A new connector after the index: an input after an input index or -1 (in front of all
    // inputs), else an output after the output of that index or -2 (in front of all outputs).
    CSchematicActionAddConnector(CSchematicCanvas* canvas, const CInstHandle& component, int index);
    ~CSchematicActionAddConnector() override;

    std::string GetName() override { return "Add Connector"; }
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    void Do() override;
    void Undo() override;
    // Puts back the connector that the undo took out.
    void Redo() override;

private:
    CInstHandle m_component;
    int m_index;
    CConnectorIn* m_heldInput = nullptr;
    CConnectorOut* m_heldOutput = nullptr;
};

class CSchematicActionDeleteConnector : public CSchematicAction
{
public:
    CSchematicActionDeleteConnector(CSchematicCanvas* canvas, const CInstHandle& component,
                                    int index);
    ~CSchematicActionDeleteConnector() override;

    std::string GetName() override { return "Delete Connector"; }
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    CInstHandle m_component;
    int m_index;
    CConnectorIn* m_heldInput = nullptr;
    CConnectorOut* m_heldOutput = nullptr;
    // The links of the held connector and their places in the module's link list, which an
    // undo gives back.
    std::vector<CLink*> m_heldLinks;
    std::vector<int> m_heldPlaces;
};

class CSchematicActionMoveConnector : public CSchematicAction
{
public:
    CSchematicActionMoveConnector(CSchematicCanvas* canvas, const CInstHandle& component, int index,
                                  bool up);

    std::string GetName() override { return "Move Connector"; }
    std::unique_ptr<CSchematicAction> MakeCounterpart(const CInstHandle& source,
                                                      const CInstHandle& target) override;
    void Do() override;
    void Undo() override;
    void Redo() override { Do(); }

private:
    CInstHandle m_component;
    // Always names the moved connector.
    int m_index;
    bool m_up;
};
