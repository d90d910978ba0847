#pragma once

#include <vector>

#include "Support/Exceptions/CallbackException.h"

namespace Kelvo::DSI
{
    /// The errors a parameter source raises toward the data source when it is used in a way
    /// its situation does not allow (DIAG_GENERAL_ERROR, HY000), and the one a data source
    /// raises when it cannot take a parameter's default value. They are small enough to
    /// share one header; each is its own type so that callers can tell them apart.

    /// The input value is not available (pushed later, or the default value).
    class NoDataInputParamException : public Support::CallbackException
    {
    public:
        using Support::CallbackException::CallbackException;
    };

    /// An output parameter was asked for its input value.
    class ReadFromOutputParamException : public Support::CallbackException
    {
    public:
        using Support::CallbackException::CallbackException;
    };

    /// An input parameter that takes its default value was asked for an output holder.
    class WriteToDefaultParamException : public Support::CallbackException
    {
    public:
        using Support::CallbackException::CallbackException;
    };

    /// An input parameter was asked for an output holder.
    class WriteToInputParamException : public Support::CallbackException
    {
    public:
        using Support::CallbackException::CallbackException;
    };

    /// The data source refused the default value of a parameter; the ODBC layer reports
    /// it as 07S01 with this exception's message, row and column.
    class BadDefaultParamException : public Support::CallbackException
    {
    public:
        using Support::CallbackException::CallbackException;
    };
}
