#pragma once

#include <cstdint>
#include <vector>

#include "DSI/ICollation.h"
#include "Support/SharedPtr.h"

#include "SQLEngine/Executor/TemporaryTable/SESortSpec.h"

namespace Kelvo::DSI
{
    class IColumns;
}

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class DSIExtCustomBehaviorProvider;
    class ETCellComparator;

    /// One sort key as the users of the key set supply it.
    struct ETColumnKeyInfo
    {
        std::uint16_t m_column = 0;
        /// The column's type; not owned.
        const Support::SqlTypeMetadata* m_metadata = nullptr;
        /// May be shared with the column.
        Support::SharedPtr<DSI::ICollation> m_collation;
        bool m_isAscending = true;
    };

    /// The key infos of sort keys over columns: each column's type and collation. A column
    /// number past the columns raises SEInvalidArgumentException.
    std::vector<ETColumnKeyInfo> ETMakeKeyInfos(const std::vector<SESortSpec>& in_sortSpecs, const DSI::IColumns& in_columns);

    /// The sort keys of an order: per key the column, its cell comparator, the direction and
    /// where NULL goes.
    class ETKeySet
    {
    public:
        struct Key
        {
            std::uint16_t m_column;
            ETCellComparator* m_cellComparator;
            bool m_ownsComparator;
            bool m_isAscending;
            /// NULL sorts before every non-NULL value in the output order.
            bool m_nullsFirst;
        };

        /// One comparator per key (see PrepareCellComparators). An empty key list, a null
        /// collation other than SQL_NC_HIGH, SQL_NC_LOW, SQL_NC_START and SQL_NC_END, or a
        /// key without a type raise SEInvalidArgumentException; a type without an order
        /// SE_ERR_INVALID_SQL_TYPE. The provider is not owned.
        ETKeySet(
            const std::vector<ETColumnKeyInfo>& in_keys,
            const DSIExtCustomBehaviorProvider* in_provider,
            std::uint32_t in_nullCollation);

        /// One ascending key, NULLs first, over a comparator the caller keeps.
        ETKeySet(ETCellComparator* in_comparator, std::uint16_t in_column);

        ETKeySet(const ETKeySet&) = delete;
        ETKeySet& operator=(const ETKeySet&) = delete;

        /// Deletes the comparators the keys own.
        ~ETKeySet();

        const std::vector<Key>& GetKeys() const
        {
            return m_keys;
        }

    private:
        void PrepareCellComparators(
            const std::vector<ETColumnKeyInfo>& in_keys,
            const DSIExtCustomBehaviorProvider* in_provider,
            std::uint32_t in_nullCollation);

        std::vector<Key> m_keys;
    };
}
