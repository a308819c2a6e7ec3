#pragma once
// The content of a module: the ordered list of its components (a component's index is its
// position) and the list of its links. It owns both.

#include <vector>

class CInst;
class CInstCustom;
class CLink;

class CModuleContent
{
public:
    explicit CModuleContent(CInstCustom* owner);
    // Clears the content.
    ~CModuleContent();
    CModuleContent(const CModuleContent&) = delete;
    CModuleContent& operator=(const CModuleContent&) = delete;

    // The component's index becomes the count, then it is appended.
    void AddComponent(CInst* component);
    bool Contains(CInst* component) const;
    void AddLink(CLink* link);
    // Takes out the first entry equal to the link; nothing when absent.
    void RemoveLink(CLink* link);
    // Deletes every component (their connectors delete their links), then frees the links that
    // remain.
    void Clear();

    CInstCustom* m_owner;
    std::vector<CLink*> m_links;
    std::vector<CInst*> m_components;
};
