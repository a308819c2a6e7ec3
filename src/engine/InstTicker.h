#pragma once
// A component on a central ticker: the component graph's half (links, the module's attach
// list) joined with the ticker's half (the central ticker of period N and the engine's
// about-to-close notice). Its Tick triggers the first output with a fresh pass id; subclasses
// give Tick work of their own.

#include "engine/InstTickerBase.h"
#include "graph/Inst.h"

constexpr int16_t kTypeIdTicker10 = 460;
constexpr int16_t kTypeIdTicker25 = 459;
constexpr int16_t kTypeIdTicker40 = 181;

template <int N> class CInstTicker : public CInst, public CInstTickerBase<N>
{
public:
    // Joins the ticker when the component has an engine, and the module's attach list.
    CInstTicker(int16_t typeCode, CInstCustom* parent, platform::PointF position);
    // Leaves the ticker, the about-to-close notice and the module's attach list.
    ~CInstTicker() override;

    // The ticker's part, the attach list, then the links.
    void Detach() override;
    // The links, then the ticker's part and the attach list.
    void Attach() override;
    void OnDetach() override;
    void OnAttach() override;

    void Tick() override;
};

// A ticker component of its own type: its name and help text are the string-table texts.
template <int N, int NameId, int HelpId> class CInstTickerOfPeriod : public CInstTicker<N>
{
public:
    using CInstTicker<N>::CInstTicker;

    std::string GetName() override;
    std::string GetHelpText() override;
};

class CInstTicker10 : public CInstTickerOfPeriod<10, 25732, 25731>
{
public:
    using CInstTickerOfPeriod::CInstTickerOfPeriod;
    CInstTicker10(CInstCustom* parent, platform::PointF position)
        : CInstTicker10(kTypeIdTicker10, parent, position)
    {
    }
};

// The components that only trigger their output every 25 and 40 ms.
class CInstTicker25 : public CInstTickerOfPeriod<25, 25736, 25737>
{
public:
    using CInstTickerOfPeriod::CInstTickerOfPeriod;
};

class CInstTicker40 : public CInstTickerOfPeriod<40, 25741, 25742>
{
public:
    using CInstTickerOfPeriod::CInstTickerOfPeriod;
};

extern template class CInstTicker<10>;
extern template class CInstTicker<25>;
extern template class CInstTicker<40>;
extern template class CInstTickerOfPeriod<10, 25732, 25731>;
extern template class CInstTickerOfPeriod<25, 25736, 25737>;
extern template class CInstTickerOfPeriod<40, 25741, 25742>;
