#pragma once
// Work that a rebuild does aside from the audio mutex, so that the mutex is held only briefly:
// staged under it (by whoever made the object, holding the mutex), finished without it and put
// in place under it again. What the result took the place of goes with the object, which the
// caller deletes without the mutex.

class IStagedBuild
{
public:
    virtual ~IStagedBuild() = default;
    // Without the audio mutex: the slow part (pages made executable, memory made).
    virtual void Finish() = 0;
    // Under the audio mutex: puts the result in place, unless its owner has left the engine or
    // a later build has taken its place.
    virtual void Publish() = 0;
    // Without the audio mutex, after Publish: tells the user what did not fit.
    virtual void Report() = 0;
};
