#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::DriverSupport
{
    class DSBulkColumnBuffer;

    /// The rows of a result as the bulk fetcher pulls them: row by row with per-cell reads,
    /// or in blocks straight into the column buffers.
    class IBulkFetchDataProvider
    {
    public:
        virtual ~IBulkFetchDataProvider() = default;

        virtual bool MoveToNextRow() = 0;

        virtual bool RetrieveData(std::uint16_t in_column,
                                  Support::SqlData* io_data,
                                  std::int64_t in_offset,
                                  std::int64_t in_maxLength) = 0;

        virtual bool SupportsBulkRetrieveData() = 0;

        /// Fills the buffers of the bound columns (the others are null) with up to
        /// in_rowCount rows; the rows filled.
        virtual std::uint32_t BulkRetrieveData(const std::vector<std::unique_ptr<DSBulkColumnBuffer>>& io_buffers,
                                               std::uint32_t in_rowCount) = 0;
    };
}
