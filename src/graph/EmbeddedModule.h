#pragma once
// The property item of a property component: the host of the small control module that shows
// the component in its module's property panel. The hosted module has no parent; its pins are
// property pins, which know this host. The keep flag tells the owner to keep the hosted module
// when its control is destroyed, because a child-index path runs through it.

#include <cstdint>

class CInst;
class CInstCustom;

class CEmbeddedModule
{
public:
    explicit CEmbeddedModule(CInst* owner) : m_owner(owner) {}
    // Deletes the hosted module.
    ~CEmbeddedModule();
    CEmbeddedModule(const CEmbeddedModule&) = delete;
    CEmbeddedModule& operator=(const CEmbeddedModule&) = delete;

    CInst* GetOwner() const { return m_owner; }
    // The hosted control module; null while no control is made.
    CInstCustom* GetModule() const { return m_module; }
    // Hosts the module (owned from then on); the previous one is let go, not deleted.
    void SetModule(CInstCustom* module) { m_module = module; }
    bool GetKeepFlag() const { return m_keep; }
    void SetKeepFlag(bool keep) { m_keep = keep; }

private:
    CInstCustom* m_module = nullptr;
    CInst* m_owner;
    bool m_keep = false;
};

// What a pin of a hosted control module tells of itself: whether it is a property pin, and
// the host it belongs to.
class IPropertyPin
{
public:
    virtual ~IPropertyPin() = default;
    virtual bool IsPropertyPin() = 0;
    virtual CEmbeddedModule* GetPropertyHost() = 0;
};

// The host of the first property pin (type id 138 or 139) in the module's component list;
// null when the module holds none.
CEmbeddedModule* FindPropertyPinHost(CInstCustom* module);
