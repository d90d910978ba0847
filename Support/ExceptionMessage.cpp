#include "Support/ExceptionMessage.h"

#include <cstring>
#include <exception>
#include <new>

namespace Kelvo
{
namespace
{
    const char s_outOfMemoryText[] =
        "Out-of-memory occurred in kelvo_getCurrentExceptionMessageNoFail() while attempting to get exception message.";
    const char s_failureText[] =
        "Exception occurred in kelvo_getCurrentExceptionMessageNoFail() while attempting to get exception message.";
}

const char* kelvo_getCurrentExceptionMessageNoFail(bool* out_outOfMemory)
{
    if (out_outOfMemory != nullptr)
    {
        *out_outOfMemory = false;
    }
    try
    {
        const std::exception_ptr current = std::current_exception();
        if (current)
        {
            std::rethrow_exception(current);
        }
    }
    catch (const std::bad_alloc&)
    {
        if (out_outOfMemory != nullptr)
        {
            *out_outOfMemory = true;
        }
        return s_outOfMemoryText;
    }
    catch (const std::exception& e)
    {
        char* copy = strdup(e.what());
        if (copy != nullptr)
        {
            return copy;
        }
        if (out_outOfMemory != nullptr)
        {
            *out_outOfMemory = true;
        }
        return s_outOfMemoryText;
    }
    catch (...)
    {
    }
    // No exception, or one without a message: the fixed text (never freed).
    if (out_outOfMemory != nullptr)
    {
        *out_outOfMemory = true;
    }
    return s_failureText;
}
}
