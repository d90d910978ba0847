#pragma once

#include <cstdint>
#include <vector>

#include "DSI/IColumns.h"

namespace Kelvo::DSI
{
    /// The read-only column view of a catalog result: its output columns, then its custom
    /// columns, numbered through both. The two lists belong to the result, which outlives
    /// the view.
    class DSIMetadataColumns : public IColumns
    {
    public:
        DSIMetadataColumns(const std::vector<IColumn*>* in_outputColumns, const std::vector<IColumn*>* in_customColumns);

        ~DSIMetadataColumns() override;

        DSIMetadataColumns(const DSIMetadataColumns&) = delete;
        DSIMetadataColumns& operator=(const DSIMetadataColumns&) = delete;

        /// An output column below the output count, else the custom column at the position
        /// minus that count; beyond both BadColumnException "InvalidColumnNum".
        IColumn* GetColumn(std::uint16_t in_column) const override;

        /// The output count plus the custom count; a total beyond MAX_COLUMN_COUNT throws
        /// BadColumnException "InvalidColumnNum" (CheckedColumnCount).
        std::uint16_t GetColumnCount() const override;

        /// Every output column, then every custom column.
        void LogColumns(Support::ILogger* in_log) const override;

    private:
        const std::vector<IColumn*>* m_outputColumns;
        const std::vector<IColumn*>* m_customColumns;
    };
}
