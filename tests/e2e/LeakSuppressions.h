#pragma once

// What the leak checker of the AddressSanitizer build ignores in the end-to-end programs:
// the driver manager keeps allocations of its own (its ini cache, its handle lists) for the
// whole process. Every leak of the driver, or of the test data source, is still reported.
// Include in exactly one source file of a program.

// Visible, so that the sanitizer runtime (a shared library) finds it in the program.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libodbc.so\nleak:libodbcinst.so\nleak:libltdl.so\n";
}
