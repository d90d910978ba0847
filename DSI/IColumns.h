#pragma once

#include <cstddef>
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

        /// The most columns a list can number: counts and positions are 16-bit.
        static constexpr std::size_t MAX_COLUMN_COUNT = 65535;

        /// The count of a list of in_count columns. A count beyond MAX_COLUMN_COUNT throws
        /// BadColumnException "InvalidColumnNum" naming the first position that does not
        /// fit, rather than wrapping to a small count.
        static std::uint16_t CheckedColumnCount(std::size_t in_count);
    };
}
