#pragma once

#include <cstdint>

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DSI
{
    class IColumn;

    /// The columns of a result, numbered from 0. Lists are built before their result is
    /// handed out and only read afterwards, by one statement at a time.
    class IColumns
    {
    public:
        virtual ~IColumns();

        /// The column at the position, still owned by the list (or by its owner). A position
        /// at or beyond the count throws BadColumnException "InvalidColumnNum".
        virtual IColumn* GetColumn(std::uint16_t in_column) const = 0;

        virtual std::uint16_t GetColumnCount() const = 0;

        /// Asks every column, in order, to log itself. A null log is an assertion failure.
        virtual void LogColumns(Support::ILogger* in_log) const = 0;
    };
}
