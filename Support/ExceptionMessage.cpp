#include "Support/ExceptionMessage.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "Support/ErrorException.h"
#include "Support/kelvo_wstring.h"
#include "tools/kelvo_trace.h"

namespace Kelvo
{
    namespace
    {
        const char s_outOfMemoryText[] =
            "Out-of-memory occurred in kelvo_getCurrentExceptionMessageNoFail() while attempting to get exception message.";
        const char s_failureText[] =
            "Exception occurred in kelvo_getCurrentExceptionMessageNoFail() while attempting to get exception message.";

        const char* OutOfMemory(bool* out_outOfMemory)
        {
            if (nullptr != out_outOfMemory)
            {
                *out_outOfMemory = true;
            }
            return s_outOfMemoryText;
        }

        // The error trace of a catch block: the exception being handled at level 1.
        void TraceCurrentException() noexcept
        {
            if (!KELVO_TRACE_ENABLED())
            {
                return;
            }
            try
            {
                const Support::ErrorException exception = Support::ErrorException::GetCurrentExceptionAsErrorException();
                kelvo_trace(1, __func__, __FILE__, __LINE__, "%s", exception.GetMessageText().GetAsUTF8().c_str());
            }
            catch (...)
            {
                // Tracing must not throw: a plain line stands in for the error's.
                KELVO_TRACE(1, "%s", "KELVO_ERROR_TRACE(ErrorException::GetCurrentExceptionAsErrorException()) threw!");
            }
        }
    }

    const char* kelvo_getCurrentExceptionMessageNoFail(bool* out_outOfMemory)
    {
        if (nullptr != out_outOfMemory)
        {
            *out_outOfMemory = false;
        }
        if (!std::current_exception())
        {
            // Called outside a handler: there is nothing to rethrow.
            if (nullptr != out_outOfMemory)
            {
                *out_outOfMemory = true;
            }
            return s_failureText;
        }
        try
        {
            std::rethrow_exception(std::current_exception());
        }
        catch (const std::bad_alloc&)
        {
            // Out of memory: building a message would only fail again.
            return OutOfMemory(out_outOfMemory);
        }
        catch (...)
        {
            // Not out of memory: the message is built below.
        }
        try
        {
            const kelvo_string message = Support::GetCurrentExceptionMessage().GetAsAnsiString();
            char* copy = ::strdup(message.c_str());
            return (nullptr != copy) ? copy : OutOfMemory(out_outOfMemory);
        }
        catch (const std::bad_alloc&)
        {
            return OutOfMemory(out_outOfMemory);
        }
        catch (...)
        {
            // No message can be built: the fixed text stands in, traced.
            TraceCurrentException();
            if (nullptr != out_outOfMemory)
            {
                *out_outOfMemory = true;
            }
            return s_failureText;
        }
    }

    std::string kelvo_getCurrentExceptionMessageText()
    {
        bool fixedText = false;
        const char* message = kelvo_getCurrentExceptionMessageNoFail(&fixedText);
        if (fixedText)
        {
            return message;
        }
        const std::unique_ptr<char, decltype(&std::free)> owned(const_cast<char*>(message), &std::free);
        return owned.get();
    }
}
