#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/IColumns.h"

namespace Kelvo::DSI
{
    /// A column list that shows a chosen subset of another column list, in a chosen order:
    /// visible column n is column m_mapping[n] of the list in use.
    class DSIColumnsView : public IColumns
    {
    public:
        /// Over in_columns when given, else over the owned list; both missing, a mapping of
        /// 65535 entries or more, or an entry not below the column count throw
        /// InvalidArgumentException.
        DSIColumnsView(std::vector<std::uint16_t> in_mapping, std::unique_ptr<IColumns> in_ownedColumns, IColumns* in_columns);

        /// Over the owned list.
        DSIColumnsView(std::vector<std::uint16_t> in_mapping, std::unique_ptr<IColumns> in_ownedColumns);

        ~DSIColumnsView() override;

        /// Assertion "in_columnNum < m_mapping.size()".
        IColumn* GetColumn(std::uint16_t in_columnNum) const override;

        std::uint16_t GetColumnCount() const override;

        /// Logs the visible columns in mapping order (assertion "in_log").
        void LogColumns(Support::ILogger* in_log) const override;

    private:
        std::vector<std::uint16_t> m_mapping;
        std::unique_ptr<IColumns> m_ownedColumns;
        IColumns* m_columns;
    };
}
