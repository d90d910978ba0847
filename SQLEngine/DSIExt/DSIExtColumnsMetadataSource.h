#pragma once

#include "SQLEngine/DSIExt/DSIExtPartiallyFilteredMetadataSource.h"
#include "Support/SharedPtr.h"

namespace Kelvo::DSI
{
    class IColumn;
    class IColumns;
}

namespace Kelvo::SQLEngine
{
    class DSIExtResultSet;
    class DSIExtDataEngineFrame;

    /// SQLColumns over the driver's metadata helper: each matching table is opened through
    /// the data engine and its columns become rows. A table without columns, or one that can
    /// no longer be opened (dropped since the helper listed it), gives no rows.
    class DSIExtColumnsMetadataSource : public DSIExtPartiallyFilteredMetadataSource
    {
    public:
        DSIExtColumnsMetadataSource(
            const DSI::DSIMetadataRestrictions& in_restrictions,
            std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper,
            DSIExtDataEngineFrame* in_dataEngine);

        ~DSIExtColumnsMetadataSource() override;

        /// Releases the current table.
        void CloseCursor() override;

        bool GetMetadata(
            std::int32_t in_columnTag,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

    protected:
        /// The current column; before the first row an assertion failure.
        DSI::IColumn* GetCurrentColumn() const;

        /// The 0-based position of the current column in its table.
        std::int32_t GetCurrentColumnIndex() const
        {
            return m_currentColumn;
        }

    private:
        Support::SharedPtr<DSIExtResultSet> m_currentTable;
        DSI::IColumns* m_currentColumns = nullptr;
        std::int32_t m_currentColumn = -1;
    };
}
