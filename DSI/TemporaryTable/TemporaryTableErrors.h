#pragma once

// The exceptions the swap storage raises, built in one place so that every class of the
// folder names its failures the same way.

#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    /// The key of the swap storage's failure to reserve the memory its blocks need.
    inline constexpr const char16_t* SWP_EK_MEM_ALLOC_ERROR = Support::MessageKeys::DSIMemAllocErr;

    /// DSIException with DIAG_GENERAL_ERROR and the DSI message key (no parameters).
    [[noreturn]] void ThrowTemporaryTableError(const char16_t* in_key);

    /// InvalidOperationException (KV_ERR_INVALID_OPR) with the operation, file and line.
    [[noreturn]] void ThrowTemporaryTableInvalidOperation(const char* in_operation, const char* in_file, int in_line);

    /// InvalidArgumentException (KV_ERR_INVALID_ARG) with the file and line.
    [[noreturn]] void ThrowTemporaryTableInvalidArgument(const char* in_file, int in_line);
}
