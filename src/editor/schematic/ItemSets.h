#pragma once
// Operations on a set of components at once (the selection, pasted or deleted items, a new
// module's content): the links that touch the set, split by whether they stay inside it or
// cross its boundary; copying the set with its inner links; fresh sync ids after a paste; the
// wireless inputs that an edit may have to relink. Membership is by component pointer, and
// every result keeps the order of the items.

#include "editor/schematic/InstHandle.h"
#include "editor/schematic/LinkHandle.h"

#include <vector>

class CInst;

// Every link that touches an item, each once, in first-met order.
std::vector<CLinkHandle> CollectLinksOfItems(const std::vector<CInstHandle>& items);
// The links whose two ends both lie on items.
std::vector<CLinkHandle> CollectInternalLinks(const std::vector<CInstHandle>& items);
// The links that enter the set (their output is not on an item).
std::vector<CLinkHandle> CollectIncomingLinks(const std::vector<CInstHandle>& items);
// The links that leave the set (their input is not on an item).
std::vector<CLinkHandle> CollectOutgoingLinks(const std::vector<CInstHandle>& items);
// The incoming links, then the outgoing ones; with regroup the incoming ones grouped by output
// connector and the outgoing ones by input connector.
std::vector<CLinkHandle> CollectBoundaryLinks(const std::vector<CInstHandle>& items, bool regroup);

// Copies the items into the module with the links between them (bend points and straight flag
// included) and returns the copies made, in item order. A null item or a copy that fails is
// left out, and no link is made to or from its place. Empty when the target is not a module.
std::vector<CInstHandle> CloneItemsInto(const std::vector<CInstHandle>& items,
                                        const CInstHandle& target);

// After a paste: every module of the pasted trees that carried a sync id gets a fresh one,
// the same fresh id for all that carried the same old id, so the copies of one synced module
// stay synced with each other and with nothing outside the paste.
void RenumberSyncIdsAfterPaste(const std::vector<CInstHandle>& items);

// Appends, each once, the wireless inputs in the module's tree (and, for grandparent outs among
// the items, in its parent's tree) that match a wireless sender among the items.
void CollectWirelessInsToRelink(CInst* module, const std::vector<CInstHandle>& items,
                                std::vector<CInst*>& result);
