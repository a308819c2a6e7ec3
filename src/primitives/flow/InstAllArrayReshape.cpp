/*
 * Pads, cuts or rotates an array on a trigger and keeps the result for output 0. In all three
 * components L2R_TriggerId hands Recompute a function that reads the number inputs and builds the
 * result from a copy of input 0; Recompute then swaps it in under the audio mutex, and output 0
 * fires afterwards. The rotate has a second way in: a load of an old stream sets a flag, and the
 * first request, or a paint by way of the GUI thread, runs the same computation.
 */
#include "primitives/flow/InstAllArrayReshape.h"

#include "engine/AudioEngineLock.h"
#include "graph/ComponentTexts.h"
#include "graph/ConnectorIn.h"
#include "graph/ConnectorOut.h"
#include "platform/Archive.h"
#include "primitives/flow/ArrayCopyAside.h"

#include <algorithm>
#include <new>

namespace
{

// Input 0 and output 0 carry the array type, input 2 (the fill) the type of a single element. The
// size at input 1 is an integer whatever the type, so it has no entry.
constexpr CInstArrayMember::TypedConnector kFixedSizeTyped[] = {
    {false, 0, true},
    {false, 2, false},
    {true, 0, true},
};

constexpr CInstArrayMember::LegacyType kFixedSizeLegacy[] = {
    {614, kCtFloatArray},
    {615, kCtIntArray},
    {616, kCtStringArray},
};

// The section and the rotate type input 0 and output 0.
constexpr CInstArrayMember::TypedConnector kArrayInOutTyped[] = {
    {false, 0, true},
    {true, 0, true},
};

constexpr std::span<const CInstArrayMember::LegacyType> kNoLegacy;

constexpr CInstArrayMember::LegacyType kRotateLegacy[] = {
    {454, kCtFloatArray},
};

// Called after Recompute has returned and its guard is gone, so what hangs on the output finds the
// new array already in place.
void FireFirstOutput(CInst& component, int32_t passId)
{
    if (CConnectorOut* output = component.GetOutput(0))
        output->L2R_TriggerId(passId);
}

// Runs compute(pulled, result) for the element type with a copy of input 0's array, made aside
// (ArrayCopyAside.h; null when the input answers none), and puts the result in place under the
// audio mutex; the array held before is freed once the mutex is released. A copy or result
// beyond the cap, or one that memory cannot meet, leaves the stored array as it was. False for
// Template.
template <typename Compute>
bool Recompute(CInstStoredArray& component, int elementType, int32_t passId, Compute compute)
{
    // The result tells only whether the type is an array type. It is true even when the copy, the
    // computation or the memory failed and the old array stayed.
    return VisitArrayType(
        elementType,
        [&]<typename A>(std::type_identity<A>)
        {
            // Nothing locks the component while the copy and the result are made, so its element
            // type can change meanwhile. Asking again under the mutex keeps an array of type A
            // from being stored under another type.
            const auto valid = [&] { return component.GetElementType() == elementType; };
            A pulled;
            // Tells an input that answered no array (null for compute) from one that answered an
            // empty array.
            bool answered = false;
            if (!JoinInputsAside(component, {0}, passId, pulled, valid, &answered))
                return;
            // Declared outside the guard's scope, so it is destroyed after the guard and the old
            // array's memory is freed without the mutex held.
            CArrayValue::Holder released;
            try
            {
                A result;
                if (!compute(answered ? &pulled : nullptr, result))
                    return;
                // Counted before the lock, to keep the work under the mutex down to the swap.
                const int64_t textBytes = ArrayTextBytes(result);
                AudioEngineGuard lock;
                if (!valid())
                    return;
                released = component.m_array.Take();
                component.m_array.Put(result, textBytes);
            }
            catch (const std::bad_alloc&)
            {
            }
        });
}

} // namespace

// CInstAllArrayFixedSize -------------------------------------------------------------------------

const std::span<const CInstArrayMember::LegacyType> CInstAllArrayFixedSize::kLegacyTypes =
    kFixedSizeLegacy;

CInstAllArrayFixedSize::CInstAllArrayFixedSize(int16_t createdAs, CInstCustom* parent,
                                               platform::PointF position)
    : CInstStoredArray(kTypeId, createdAs, parent, position, kFixedSizeTyped, kFixedSizeLegacy)
{
    m_textOnEveryOutput = true;
}

std::string CInstAllArrayFixedSize::GetName()
{
    return ComponentText(20406, "Array Fixed Size");
}

std::string CInstAllArrayFixedSize::GetHelpText()
{
    return ComponentText(20407, "Makes an array of a given size from an array and a fill value.");
}

void CInstAllArrayFixedSize::Load(platform::Archive& archive, int version)
{
    LoadTypedArray(archive, version);
}

bool CInstAllArrayFixedSize::IsInputLinked(int)
{
    return false;
}

void CInstAllArrayFixedSize::L2R_TriggerId(int32_t passId, int index)
{
    if (index != 3)
        return;
    Recompute(*this, m_elementType, passId,
              [&]<typename A>(const A* pulled, A& result)
              {
                  auto fill = InputElement<typename A::value_type>(GetInput(2), passId);
                  const int32_t size = InputElement<int32_t>(GetInput(1), passId);
                  // The text the pulled elements kept bring and that of the fill in every
                  // element past them.
                  const size_t kept = pulled != nullptr && size > 0
                                          ? std::min<size_t>(size_t(size), pulled->size())
                                          : 0;
                  // With size 5 and 3 pulled elements, 3 are kept and 2 filled. A size of 0 or
                  // less keeps and fills none, and the stored array becomes empty.
                  const int64_t filled = std::max<int64_t>(size, 0) - int64_t(kept);
                  const int64_t fillText = ElementTextBytes(fill);
                  // The product is tested before it is multiplied out, so a huge size with a long
                  // text cannot overflow; it counts as one byte past the cap instead.
                  const int64_t textBytes =
                      platform::ProductWithin(kMaxArrayBytes, {filled, fillText})
                          ? filled * fillText +
                                (kept > 0 ? ArrayTextBytes(std::span(*pulled).first(kept)) : 0)
                          : kMaxArrayBytes + 1;
                  // Asked before the allocation: a refused size returns false here, and Recompute
                  // leaves the stored array alone.
                  if (!AdmitArray<A>(*this, std::max<int64_t>(size, 0), textBytes))
                      return false;
                  if (size > 0)
                  {
                      // Fill first, then overwrite: size 5, fill 9 and input 1, 2, 3 give 1, 2, 3,
                      // 9, 9; size 2 gives 1, 2.
                      result.assign(size, fill);
                      if (pulled != nullptr)
                          std::copy_n(pulled->begin(), std::min<size_t>(size, pulled->size()),
                                      result.begin());
                  }
                  return true;
              });
    FireFirstOutput(*this, passId);
}

// CInstAllArraySection ---------------------------------------------------------------------------

const std::span<const CInstArrayMember::LegacyType> CInstAllArraySection::kLegacyTypes = kNoLegacy;

CInstAllArraySection::CInstAllArraySection(int16_t createdAs, CInstCustom* parent,
                                           platform::PointF position)
    : CInstStoredArray(kTypeId, createdAs, parent, position, kArrayInOutTyped, kNoLegacy)
{
}

std::string CInstAllArraySection::GetName()
{
    return ComponentText(25197, "Array Section");
}

std::string CInstAllArraySection::GetHelpText()
{
    return ComponentText(25198, "Copies a run of elements out of an array.");
}

void CInstAllArraySection::Load(platform::Archive& archive, int)
{
    // The old array goes before the type it was made for is replaced. The type comes first in the
    // stream, since LoadBody needs it to read the elements.
    m_array.Free();
    LoadElementType(archive);
    m_array.LoadBody(archive, m_elementType, *this);
}

bool CInstAllArraySection::IsInputLinked(int)
{
    return false;
}

void CInstAllArraySection::L2R_TriggerId(int32_t passId, int index)
{
    // The other inputs are only read while computing; a trigger arriving at them does nothing.
    if (index != 3)
        return;
    const bool typed = Recompute(
        *this, m_elementType, passId,
        [&](const auto* pulled, auto& result)
        {
            // Held in 64 bits so that start + count cannot overflow for extreme inputs.
            const int64_t count = InputElement<int32_t>(GetInput(1), passId);
            const int64_t start = std::max(0, InputElement<int32_t>(GetInput(2), passId));
            const int64_t n = pulled != nullptr ? static_cast<int64_t>(pulled->size()) : 0;
            // Also covers a missing or empty input, where n is 0. The result is then empty and
            // replaces the stored array.
            if (start >= n)
                return true;
            // With 10 elements, start 5 and count 3 copy elements 5 to 7, count -3 copies 2 to 4,
            // and count -8 is cut at the front to 0 to 4.
            const int64_t first = count >= 0 ? start : std::max<int64_t>(0, start + count);
            const int64_t last = count >= 0 ? std::min(n, start + count) : start;
            result.assign(pulled->begin() + first, pulled->begin() + last);
            return true;
        });
    // Unlike the fixed size, a component still of type Template fires nothing.
    if (typed)
        FireFirstOutput(*this, passId);
}

// CInstAllArrayRotate ----------------------------------------------------------------------------

const std::span<const CInstArrayMember::LegacyType> CInstAllArrayRotate::kLegacyTypes =
    kRotateLegacy;

CInstAllArrayRotate::CInstAllArrayRotate(int16_t createdAs, CInstCustom* parent,
                                         platform::PointF position)
    : CInstStoredArray(kTypeId, createdAs, parent, position, kArrayInOutTyped, kRotateLegacy)
{
}

std::string CInstAllArrayRotate::GetName()
{
    return ComponentText(25453, "Array Rotate");
}

std::string CInstAllArrayRotate::GetHelpText()
{
    return ComponentText(25454, "Rotates the elements of an array by a number of places.");
}

void CInstAllArrayRotate::Load(platform::Archive& archive, int version)
{
    m_array.Free();
    if (version < 168)
    {
        // No type or array is read from such a stream; the element type stays as construction left
        // it.
        m_recomputeOnRequest.store(true, std::memory_order_release);
        return;
    }
    LoadElementType(archive);
    m_array.LoadBody(archive, m_elementType, *this);
}

bool CInstAllArrayRotate::IsInputLinked(int)
{
    return false;
}

bool CInstAllArrayRotate::AnswersAt(int32_t passId, int index)
{
    // The plain load keeps the usual request cheap; the exchange lets a single caller compute. The
    // flag is cleared before the trigger, so a request coming back from output 0 while it fires
    // does not start the computation again.
    if (m_recomputeOnRequest.load(std::memory_order_acquire) &&
        m_recomputeOnRequest.exchange(false, std::memory_order_acq_rel))
        L2R_TriggerId(passId, 2);
    return index == 0;
}

void CInstAllArrayRotate::OnPaintRequest()
{
    // The computation puts its result in place under the audio mutex, which comes before the
    // drawing mutex the paint holds, and a paint never computes what a trigger would.
    if (m_recomputeOnRequest.load(std::memory_order_acquire) &&
        !m_recomputeHandedOver.exchange(true, std::memory_order_acq_rel))
        m_handOver.HandOver(*this, kRecomputeForPaint);
}

void CInstAllArrayRotate::L2R_TriggerId(int32_t passId, int index)
{
    // Arrives through the hand-over of OnPaintRequest. The flag is tested again because a request
    // may have computed the result in the meantime.
    if (index == kRecomputeForPaint)
    {
        // The first request, unless another came first.
        if (m_recomputeOnRequest.exchange(false, std::memory_order_acq_rel))
            L2R_TriggerId(passId, 2);
        return;
    }
    if (index != 2)
        return;
    const bool typed =
        Recompute(*this, m_elementType, passId,
                  [&](const auto* pulled, auto& result)
                  {
                      const int64_t shift = InputElement<int32_t>(GetInput(1), passId);
                      // An empty result is stored and the output still fires. Leaving here also
                      // keeps n from being 0 in the remainder below.
                      if (pulled == nullptr || pulled->empty())
                          return true;
                      const int64_t n = static_cast<int64_t>(pulled->size());
                      // The remainder taken into 0 to n - 1.
                      const int64_t a = ((shift % n) + n) % n;
                      result.reserve(pulled->size());
                      // For 1, 2, 3, 4, 5 a shift of 7 gives a = 2 and the result 4, 5, 1, 2, 3; a
                      // shift of -1 gives a = 4 and 2, 3, 4, 5, 1.
                      result.insert(result.end(), pulled->end() - a, pulled->end());
                      result.insert(result.end(), pulled->begin(), pulled->end() - a);
                      return true;
                  });
    if (typed)
        FireFirstOutput(*this, passId);
}
