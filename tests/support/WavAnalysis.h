#pragma once
// Measures rendered audio from its samples: the frequency of a periodic signal from its rising
// zero crossings, levels, how far an output strays from an expected function of its input, and
// the level of the strongest spectral line beside a tone, and the stretches that carry steady
// tones between gaps.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

// The samples of [begin, end) of a signal (end clamped to its length).
inline std::vector<float> Slice(const std::vector<float>& samples, size_t begin, size_t end)
{
    end = std::min(end, samples.size());
    begin = std::min(begin, end);
    return std::vector<float>(samples.begin() + std::ptrdiff_t(begin),
                              samples.begin() + std::ptrdiff_t(end));
}

// The stretches [begin, end) of a stereo signal that carry steady tones of the two frequencies:
// runs of frames where neither the frame before nor the frame after is silent on both channels
// (exactly 0, as a drained buffer plays) and each channel goes on as a sine of its frequency
// from the one to the other (x[i-1] + x[i+1] = 2 cos(w) x[i], to within 0.01), so that a gap or
// a skip in the sound ends a stretch. Runs shorter than least frames are left out.
inline std::vector<std::pair<size_t, size_t>>
SteadyToneStretches(const std::vector<float>& left, const std::vector<float>& right,
                    double sampleRate, double leftFrequency, double rightFrequency, size_t least)
{
    const double pi = 3.14159265358979323846;
    const double leftTwice = 2.0 * std::cos(2.0 * pi * leftFrequency / sampleRate);
    const double rightTwice = 2.0 * std::cos(2.0 * pi * rightFrequency / sampleRate);
    const size_t count = std::min(left.size(), right.size());
    auto silent = [&](size_t i) { return left[i] == 0.0f && right[i] == 0.0f; };
    auto steady = [&](size_t i)
    {
        if (silent(i - 1) || silent(i) || silent(i + 1))
            return false;
        const double leftOff = double(left[i - 1]) + left[i + 1] - leftTwice * left[i];
        const double rightOff = double(right[i - 1]) + right[i + 1] - rightTwice * right[i];
        return std::fabs(leftOff) < 0.01 && std::fabs(rightOff) < 0.01;
    };
    std::vector<std::pair<size_t, size_t>> stretches;
    size_t begin = 0;
    bool inside = false;
    for (size_t i = 1; i + 1 <= count; ++i)
    {
        const bool now = i + 1 < count && steady(i);
        if (now && !inside)
            begin = i;
        else if (!now && inside && i - begin >= least)
            stretches.emplace_back(begin, i);
        inside = now;
    }
    return stretches;
}

// The index of the first sample louder than threshold; the signal's length when none is.
inline size_t FirstSoundIndex(const std::vector<float>& samples, float threshold = 0.01f)
{
    const auto loud =
        std::find_if(samples.begin(), samples.end(),
                     [threshold](float value) { return std::fabs(value) > threshold; });
    return size_t(loud - samples.begin());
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

// The amplitude of the spectral line at frequency (Hz): the samples' correlation with a complex
// tone of that frequency under a Hann window, normalised so that a sine of amplitude A gives A.
// Lines further apart than a few times sampleRate / samples.size() do not disturb each other.
inline double MeasureToneAmplitude(const std::vector<float>& samples, double sampleRate,
                                   double frequency)
{
    const double pi = 3.14159265358979323846;
    const size_t count = samples.size();
    if (count < 2)
        return 0.0;
    std::complex<double> sum = 0.0;
    double windowSum = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos(2.0 * pi * double(i) / double(count - 1));
        sum += double(samples[i]) * window *
               std::polar(1.0, -2.0 * pi * frequency * double(i) / sampleRate);
        windowSum += window;
    }
    return 2.0 * std::abs(sum) / windowSum;
}

// The frequency (Hz) of the strongest spectral line between low and high: the amplitude of
// MeasureToneAmplitude scanned in steps of half its resolution (sampleRate / samples.size()),
// then the best step refined by a golden-section search to a millionth of
// the frequency. A line is found to far better than its resolution when no other line lies
// within a few resolutions of it.
inline double MeasurePeakFrequency(const std::vector<float>& samples, double sampleRate, double low,
                                   double high)
{
    if (samples.size() < 2 || !(high > low))
        return 0.0;
    const double step = sampleRate / double(samples.size()) / 2.0;
    auto amplitude = [&](double frequency)
    { return MeasureToneAmplitude(samples, sampleRate, frequency); };
    double best = low, bestAmplitude = -1.0;
    for (double frequency = low; frequency <= high; frequency += step)
    {
        const double value = amplitude(frequency);
        if (value > bestAmplitude)
        {
            best = frequency;
            bestAmplitude = value;
        }
    }
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    double a = best - step, b = best + step;
    double c = b - ratio * (b - a), d = a + ratio * (b - a);
    double ac = amplitude(c), ad = amplitude(d);
    while (b - a > best * 1e-6)
    {
        if (ac > ad)
        {
            b = d;
            d = c;
            ad = ac;
            c = b - ratio * (b - a);
            ac = amplitude(c);
        }
        else
        {
            a = c;
            c = d;
            ac = ad;
            d = a + ratio * (b - a);
            ad = amplitude(d);
        }
    }
    return (a + b) / 2.0;
}

// The strongest spectral line of a tone's samples outside the tone's own peak, in dB relative to
// that peak: the first power of two of samples, under a 4-term Blackman-Harris window (side lobes
// below -92 dB), lines within guardBins of the peak counted as the peak. 0 for fewer than 64
// samples.
inline double MeasureWorstSpurDb(const std::vector<float>& samples, size_t guardBins = 8)
{
    size_t size = 1;
    while (size * 2 <= samples.size())
        size *= 2;
    if (size < 64)
        return 0.0;
    const double pi = 3.14159265358979323846;
    std::vector<std::complex<double>> bins(size);
    for (size_t i = 0; i < size; ++i)
    {
        const double x = 2.0 * pi * double(i) / double(size);
        const double window =
            0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        bins[i] = double(samples[i]) * window;
    }
    // Iterative radix-2 transform: bit-reversed order, then butterflies.
    for (size_t i = 1, j = 0; i < size; ++i)
    {
        size_t bit = size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(bins[i], bins[j]);
    }
    for (size_t length = 2; length <= size; length <<= 1)
    {
        const std::complex<double> step = std::polar(1.0, -2.0 * pi / double(length));
        for (size_t start = 0; start < size; start += length)
        {
            std::complex<double> twiddle = 1.0;
            for (size_t k = 0; k < length / 2; ++k, twiddle *= step)
            {
                const std::complex<double> odd = bins[start + k + length / 2] * twiddle;
                bins[start + k + length / 2] = bins[start + k] - odd;
                bins[start + k] += odd;
            }
        }
    }
    size_t peak = 0;
    for (size_t i = 1; i < size / 2; ++i)
        if (std::abs(bins[i]) > std::abs(bins[peak]))
            peak = i;
    double worst = 0.0;
    for (size_t i = 0; i < size / 2; ++i)
        if (i + guardBins < peak || i > peak + guardBins)
            worst = std::max(worst, std::abs(bins[i]));
    if (worst == 0.0)
        return -400.0;
    return 20.0 * std::log10(worst / std::abs(bins[peak]));
}
