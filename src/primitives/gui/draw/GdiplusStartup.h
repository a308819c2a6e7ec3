#pragma once
// The drawing layer needs no start or shut-down: these are kept for the callers that bracket
// the plug-in's life with them.

inline void StartGdiplus() {}
inline void ShutdownGdiplus() {}
