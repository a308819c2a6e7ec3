#pragma once
// The lock of the components' connector lists against the threads that look a connector up
// apart from the GUI thread, which changes them: the editor holds it while it inserts, removes,
// moves or renames a connector; a script's thread while it finds a connector by index or name
// and reads its name or type. A short lock that takes no other, so that a thread holding any
// of the engine's locks may take it; nothing that runs script code is called under it.

#include <mutex>

std::mutex& ConnectorListLock();
