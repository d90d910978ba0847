#pragma once

namespace Kelvo
{
    // The message of the exception being handled, obtained without ever throwing.
    // Returns a malloc'ed copy that the caller frees, or, with *out_outOfMemory set,
    // a fixed text that must not be freed. out_outOfMemory may be null.
    const char* kelvo_getCurrentExceptionMessageNoFail(bool* out_outOfMemory);
}
