#pragma once
// The close of an engine waits while one of its about-to-close listeners is busy. A listener
// that becomes done wakes the waiting close at once, so the close sleeps rather than spins.

#include <chrono>
#include <cstdint>

// How many wakes there were; read before looking at the listeners.
uint64_t CountCloseWakes();
// Wakes every close that waits.
void WakeCloseWaits();
// Sleeps until a wake after the one counted (seen) or until the time has passed.
void WaitForCloseWake(uint64_t seen, std::chrono::milliseconds most);
