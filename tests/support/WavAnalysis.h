#pragma once
// Measures rendered audio from its samples: the frequency of a periodic signal from its rising
// zero crossings, levels, and how far an output strays from an expected function of its input.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

// The samples of [begin, end) of a signal (end clamped to its length).
inline std::vector<float> Slice(const std::vector<float>& samples, size_t begin, size_t end)
{
    end = std::min(end, samples.size());
    begin = std::min(begin, end);
    return std::vector<float>(samples.begin() + std::ptrdiff_t(begin),
                              samples.begin() + std::ptrdiff_t(end));
}

// The frequency in Hz from the first to the last rising zero crossing, each placed between
// its two samples by linear interpolation; 0 with fewer than two crossings.
inline double MeasureFrequency(const std::vector<float>& samples, double sampleRate)
{
    double first = -1.0, last = -1.0;
    size_t crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i)
    {
        double before = samples[i - 1], after = samples[i];
        if (before < 0.0 && after >= 0.0)
        {
            double at = double(i - 1) + before / (before - after);
            if (crossings == 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2 || last <= first)
        return 0.0;
    return double(crossings - 1) * sampleRate / (last - first);
}

inline double MeasurePeak(const std::vector<float>& samples)
{
    double peak = 0.0;
    for (float sample : samples)
        peak = std::max(peak, std::fabs(double(sample)));
    return peak;
}

inline double MeasureRms(const std::vector<float>& samples)
{
    if (samples.empty())
        return 0.0;
    double sum = 0.0;
    for (float sample : samples)
        sum += double(sample) * double(sample);
    return std::sqrt(sum / double(samples.size()));
}

// The amplitude of a sine, from its RMS level over whole or many periods.
inline double MeasureSineAmplitude(const std::vector<float>& samples)
{
    return MeasureRms(samples) * std::sqrt(2.0);
}

// The largest |output[i] - expected(input[i])| over the common length; the index where it
// occurs goes to *where when given.
inline double MaxDeviation(const std::vector<float>& output, const std::vector<float>& input,
                           const std::function<double(double)>& expected, size_t* where = nullptr)
{
    double worst = 0.0;
    size_t count = std::min(output.size(), input.size());
    for (size_t i = 0; i < count; ++i)
    {
        double deviation = std::fabs(double(output[i]) - expected(double(input[i])));
        if (deviation > worst || std::isnan(deviation))
        {
            worst = std::isnan(deviation) ? INFINITY : deviation;
            if (where)
                *where = i;
        }
    }
    return worst;
}
