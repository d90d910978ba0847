#pragma once

#include <string>

namespace Kelvo
{
    // The message of the exception being handled, obtained without ever throwing.
    // Returns a malloc'ed copy that the caller frees, or, with *out_outOfMemory set,
    // a fixed text that must not be freed. out_outOfMemory may be null.
    const char* kelvo_getCurrentExceptionMessageNoFail(bool* out_outOfMemory);

    // The same message as a string, for traces of catch blocks: the fixed text when the
    // message cannot be had. Only making the string itself can throw (std::bad_alloc).
    std::string kelvo_getCurrentExceptionMessageText();
}
