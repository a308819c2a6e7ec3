#pragma once
// The oscillator wave tables that generated code reads through addresses bound into it:
// the sine table (two periods of 65536 values; "cosine" starts a quarter period into it)
// and the band-limited sawtooth and triangle sets (1024 tables of 2048 values, table k
// holding the harmonics up to k), each in float and double precision. Tables are made on
// first use and live until FreeWaveTables; the two sets are cached on disk between runs.

#include <cstdint>
#include <string>

inline constexpr int kSineTableLength = 131072; // two periods
inline constexpr int kSinePeriod = 65536;
inline constexpr int kWaveTableCount = 1024;  // tables per set
inline constexpr int kWaveTableLength = 2048; // values per table
inline constexpr int kWaveSetLength = kWaveTableCount * kWaveTableLength;

// The address of the named table ("sine", "dsine", "cosine", "dcosine", "sawtooth",
// "dsawtooth", "triangle", "dtriangle"), made if needed; null for any other name. In the
// editing environment (run mode 0) a set's address is returned at once and a worker thread
// fills it; until it has, the set reads as silence.
void* GetWaveTable(const std::string& name);

// Names of the wave tables that older stored code objects refer to by number: 1 "sine",
// 2 "sawtooth", 3 "triangle"; an empty name for any other number.
std::string WaveTableNameByNumber(int number);

// The cache file of a set: vq_1024x2048_f_saw.dat and its kin in the application-data folder.
std::string GetWaveTableCachePath(bool isDouble, bool isTriangle);

// Waits until every worker thread that fills a set has finished, and joins it; the process's
// exit does so too.
void WaitForWaveTables();
// Frees every table (after joining the workers); the next request makes it anew. Only tests
// call it: the tables stay for the life of the process, since generated code addresses them
// and code made by one instance may be reused by a later one. The plug-in's last close joins
// the workers (WaitForWaveTables) and keeps the tables.
void FreeWaveTables();
