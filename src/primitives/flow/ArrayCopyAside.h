#pragma once
// Copies of input arrays made aside from the audio mutex. A component that keeps an array built
// from long inputs copies them a piece at a time, each piece under the audio mutex with the
// inputs asked again, so that the audio thread never waits for the whole copy; the component
// then puts the copy in place under the mutex and lets its old array go after it.
//
// An input whose answer changes between pieces (another array, elements elsewhere, another
// count: one that builds its array for each request does) is copied whole from the answers of
// that hold instead. So is everything on the audio thread, which waits for none of its own
// holds, without an engine, which has no audio thread, and when an input combines several
// links, which it does anew under the mutex for every answer.

#include "engine/AudioEngineLock.h"
#include "graph/ConnectorIn.h"
#include "platform/AudioThread.h"
#include "primitives/flow/ArrayValue.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <new>
#include <span>
#include <vector>

// Elements copied under one hold of the audio mutex.
constexpr size_t kArrayCopyPiece = size_t(1) << 16;

namespace arraycopy
{

// What an input answered: its array, where the elements are and how many.
template <typename A> struct Answered
{
    const A* array = nullptr;
    const void* elements = nullptr;
    size_t count = 0;
    bool operator==(const Answered&) const = default;
};

template <typename A> Answered<A> Look(const A* array)
{
    if (array == nullptr)
        return {};
    return {array, array->data(), array->size()};
}

template <typename A> size_t Total(const std::vector<const A*>& arrays)
{
    size_t total = 0;
    for (const A* array : arrays)
        total += array != nullptr ? array->size() : 0;
    return total;
}

// The arrays joined into joined, under the caller's hold; false, leaving it as it was, beyond
// the caps (with the component's log line) or when memory cannot meet it.
template <typename A>
bool JoinWhole(CInst& component, const std::vector<const A*>& arrays, A& joined)
{
    int64_t textBytes = 0;
    for (const A* array : arrays)
        textBytes += array != nullptr ? ArrayTextBytes(*array) : 0;
    if (!AdmitArray<A>(component, static_cast<int64_t>(Total(arrays)), textBytes))
        return false;
    try
    {
        A whole;
        whole.reserve(Total(arrays));
        for (const A* array : arrays)
            if (array != nullptr)
                whole.insert(whole.end(), array->begin(), array->end());
        joined.swap(whole);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

} // namespace arraycopy

// Joins the arrays of type A that the component's inputs answer with the pass id, in the order
// of the inputs, into joined (a null answer counts as no elements). valid runs under every hold
// and ends the copy when the component no longer wants it (its element type changed). False,
// leaving joined to be dropped, when valid fails, beyond the caps (the elements' bytes and
// their strings' text, with a log line), or when memory cannot meet it. answered, when given,
// tells whether any input answered an array.
template <typename A, typename Valid>
bool JoinInputsAside(CInst& component, std::initializer_list<int> inputs, int32_t passId, A& joined,
                     Valid valid, bool* answered = nullptr)
{
    using namespace arraycopy;
    const auto pull = [&]
    {
        std::vector<const A*> arrays;
        for (int index : inputs)
            arrays.push_back(InputArray<A>(component.GetInput(index), passId));
        if (answered != nullptr)
            *answered = std::any_of(arrays.begin(), arrays.end(),
                                    [](const A* array) { return array != nullptr; });
        return arrays;
    };
    bool inPieces = component.GetSynth() != nullptr && !platform::IsAudioThread();
    std::vector<Answered<A>> first;
    {
        AudioEngineGuard lock;
        if (!valid())
            return false;
        for (int index : inputs)
            if (CConnectorIn* input = component.GetInput(index);
                input != nullptr && input->GetLinks().size() > 1)
                inPieces = false;
        const std::vector<const A*> arrays = pull();
        if (!inPieces)
            return JoinWhole(component, arrays, joined);
        if (!AdmitArray<A>(component, static_cast<int64_t>(Total(arrays))))
            return false;
        for (const A* array : arrays)
            first.push_back(Look(array));
    }
    // Made without the mutex, so that its pages are not first touched under it.
    try
    {
        size_t total = 0;
        for (const Answered<A>& answer : first)
            total += answer.count;
        joined.resize(total);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    size_t done = 0;
    int64_t textBytes = 0;
    for (;;)
    {
        AudioEngineGuard lock;
        if (!valid())
            return false;
        const std::vector<const A*> arrays = pull();
        for (size_t k = 0; k < arrays.size(); ++k)
            if (Look(arrays[k]) != first[k])
                return JoinWhole(component, arrays, joined);
        const size_t pieceStart = done;
        const size_t end = std::min(joined.size(), done + kArrayCopyPiece);
        size_t start = 0;
        for (size_t k = 0; k < arrays.size() && done < end; ++k)
        {
            const size_t count = first[k].count;
            if (done < start + count)
            {
                const size_t stop = std::min(end, start + count);
                std::copy(arrays[k]->begin() + ptrdiff_t(done - start),
                          arrays[k]->begin() + ptrdiff_t(stop - start),
                          joined.begin() + ptrdiff_t(done));
                done = stop;
            }
            start += count;
        }
        textBytes += ArrayTextBytes(std::span(joined).subspan(pieceStart, done - pieceStart));
        if (!AdmitArray<A>(component, static_cast<int64_t>(joined.size()), textBytes))
            return false;
        if (done == joined.size())
            return true;
    }
}

// Replaces the array held by a copy of the input's array of type A, made aside and put in place
// under the audio mutex; no array when the input answers none. The array held before is freed
// once the mutex is released. False, changing nothing, when valid fails, beyond the cap, or when
// memory cannot meet the copy.
template <typename A, typename Valid>
bool ReplaceFromInputAside(CInst& component, int input, int32_t passId, CArrayValue& held,
                           Valid valid)
{
    // The copy, and after it is put in place the array held before.
    A copy;
    bool answered = false;
    if (!JoinInputsAside(component, {input}, passId, copy, valid, &answered))
        return false;
    const int64_t textBytes = ArrayTextBytes(copy);
    CArrayValue::Holder released;
    AudioEngineGuard lock;
    if (!valid())
        return false;
    released = held.Take();
    if (answered)
        held.Put(copy, textBytes);
    return true;
}
