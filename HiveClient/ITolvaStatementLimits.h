#pragma once

namespace Kelvo::Tolva
{
    /// Whether the application set the statement's query timeout and row limit: the service
    /// client sends those only when set, reading their values from the statement's properties.
    class ITolvaStatementLimits
    {
    public:
        virtual ~ITolvaStatementLimits() = default;

        virtual bool IsQueryTimeoutSet() const = 0;

        virtual bool IsMaxRowsSet() const = 0;
    };
}
