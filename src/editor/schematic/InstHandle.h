#pragma once
// The editor's null-safe handle of one component. Every operation checks the handle first: on
// the null handle a query answers false, 0, an empty text or a null handle. The handle does not
// own its component.
//
// Child-index paths name a component by position: the index of the component in its module,
// then the index of that module in its parent, and so on up to a base module (innermost level
// first). Below a module, 0 to n - 1 are the positions in its component list and n to n + 4
// its hidden hook-up parts. A path runs through the host of an embedded property control
// without an element of its own.

#include <cstdint>
#include <string>
#include <vector>

class CInst;
class CInstCustom;

namespace platform
{
class Archive;
}

class CInstHandle
{
public:
    CInstHandle() = default;
    explicit CInstHandle(CInst* component) : m_component(component) {}

    CInst* Get() const { return m_component; }
    bool IsNull() const { return m_component == nullptr; }
    // Two handles name the same component when their pointers are equal.
    bool IsSame(const CInstHandle& other) const { return m_component == other.m_component; }
    bool operator==(const CInstHandle& other) const { return IsSame(other); }

    // Kind and type tests.
    bool IsModule() const;
    bool IsCustom() const;
    bool IsInPropertyPanel() const;
    // The 16-bit type id of the component's descriptor; 0 without one.
    int16_t GetTypeId() const;
    CInstHandle GetParent() const;
    // Type id 401, 402 or 419; 401 or 419; 401 only; 419 only.
    bool IsWireless() const;
    bool IsWirelessSender() const;
    bool IsWirelessOut() const;
    bool IsGrandparentWirelessOut() const;

    std::string GetLabel() const;
    // The labels from the outermost module down to the component, separated by "\"; an empty
    // label of an enclosing module reads "[noname]", the component's own is used as it is.
    std::string GetLabelPath() const;

    // Child-index paths ------------------------------------------------------------------------
    // The path of the component below the base module as stored in files: true and the path
    // in the vector (empty for the base module itself); false when the base module cannot be
    // reached or, while the base module's engine exports, the component lies in a module left
    // out of the export.
    bool GetPathForSave(const CInstHandle& base, std::vector<int32_t>& path) const;
    // Finds the component that a stored path names below the base module and stores it in this
    // handle: the array holds the count N in element 0 and the N elements after it. Without the
    // create flag it never makes a property control; with it a control that a path runs
    // through is made. False (and this handle unchanged) when the path leads nowhere.
    bool ResolvePath(const CInstHandle& base, const std::vector<int32_t>* path, bool create);
    // The component at the same path below the target base as this one is below the source
    // base; null handle when there is none.
    CInstHandle FindCounterpart(const CInstHandle& sourceBase, const CInstHandle& targetBase) const;
    // True when the outermost module above the component is hosted by a property component.
    bool IsInEmbeddedModule() const;

    // The stored form: an unsigned 32-bit count N, then N signed 32-bit elements. Loading gives
    // the array for ResolvePath (element 0 the count); a count the stream cannot hold raises
    // "File corrupted!".
    static void SavePath(platform::Archive& archive, const std::vector<int32_t>& path);
    static std::vector<int32_t> LoadPath(platform::Archive& archive);

    // Members, in order.
    CInst* m_component = nullptr;
    // Cleared in every handle made or returned here; carried along by copies.
    uint8_t m_flags = 0;
};
