#pragma once
// The processor modes that assembly text and code objects speak of.

namespace CAsmMem
{

// A code object's target keeps 1 or 2; a platform section of assembly text may name both.
enum Architecture : int
{
    kX86_32 = 1,
    kX86_64 = 2,
    kX86_Both = 3,
};

} // namespace CAsmMem
