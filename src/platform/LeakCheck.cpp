// For leak-checking builds: libraries whose live allocations the leak checker cannot see as
// reachable. Sanitizer and fuzz builds link this object into every program (see
// CMakeLists.txt), since nothing else refers to it.
//  - Ruby keeps its objects in pages that it maps itself, which the leak checker does not scan,
//    and the interpreter is never finalised, so what live script objects own looks lost.
//  - Fontconfig keeps its patterns and values in pools that it reaches through tagged
//    pointers, and the text layer's configuration lives to the end of the process.
// Allocations with such a library on their call stack are left out of the report.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libruby-3.1.so\n"
           "leak:libfontconfig.so\n";
}

// For AddressSanitizer builds: threads that scripts start give the signal stack that the
// sanitizer made for them over to the script interpreter, which allocates its own; at the
// thread's end the sanitizer would unmap the interpreter's memory as its own and fail. Without
// the sanitizer's stacks the fault guard gives each thread it guards one of its own.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "use_sigaltstack=0";
}
