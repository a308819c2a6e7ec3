#pragma once
// The base of the draw-invalidate components: a redraw asked for while a host parameter or a
// MIDI message is being delivered is put off to the next 10 ms tick, so that a burst of host
// events costs one redraw; in the plug-in's run modes it is only done while the editor shows.
// Its view forwarding joins it with the component graph.

#include "engine/InstTickerBase.h"

#include <atomic>

class CInstDrawRedraw : public CInstTickerBase<10>
{
public:
    explicit CInstDrawRedraw(CSynth* engine) : CInstTickerBase<10>(engine) {}

    // Called when something must be drawn again: with an engine outside a batch change, the
    // redraw is put off while a host event is delivered and done at once otherwise; in every
    // other case the pending redraw is dropped.
    void RequestRedraw();
    // Whether RequestRedraw would put the redraw off to the next tick now.
    bool IsRedrawDeferred() const;
    // A pending redraw is done (outside a batch change, and in the plug-in's run modes only
    // while the editor is open) and then cleared in every case.
    void Tick() override;
    // The tick only hands a redraw to the views, under the drawing mutex: no pass, and so no
    // hold of the audio mutex, which a paint must not keep.
    bool IsSchematicPass() const override { return false; }
    // The drawing itself; the draw-invalidate components override it.
    virtual void Redraw() {}

    // Set by a request on the thread that delivers the trigger (the host's, during a load or a
    // host event) and taken by the tick on the GUI thread. Relaxed: it only says that a redraw
    // is owed; the drawing reads the component's state under the GUI lock.
    std::atomic<bool> m_redrawPending{false};
};
