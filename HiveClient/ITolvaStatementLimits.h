#pragma once

#include <atomic>
#include <cstdint>

namespace Kelvo::Tolva
{
    /// Whether the application set the statement's query timeout and row limit: the service
    /// client sends those only when set, reading their values from the statement's properties.
    /// Also what bounds every request made on the statement's behalf: the start of its current
    /// call, from which its query time-out counts, and its cancel flag.
    class ITolvaStatementLimits
    {
    public:
        virtual ~ITolvaStatementLimits() = default;

        virtual bool IsQueryTimeoutSet() const = 0;

        virtual bool IsMaxRowsSet() const = 0;

        /// When the statement's current ODBC call began, in milliseconds of the steady clock
        /// (std::chrono::steady_clock since its epoch); 0 before its first call.
        virtual std::uint64_t GetCallStartMs() const = 0;

        /// Set by SQLCancel while a call of the statement runs and cleared when the next call
        /// begins: the requests made on the statement's behalf outside its executions (the
        /// catalog look-ups of a prepare, the catalog functions) end when it is set. Lives as
        /// long as the statement.
        virtual std::atomic<bool>& GetCancelFlag() = 0;
    };
}
