#pragma once

#include <cstdint>
#include <vector>

#include "DSI/IIndexMetadata.h"
#include "SQLEngine/DSIExt/DSIExtIndexColumn.h"

namespace Kelvo::SQLEngine
{
    /// The base of a data engine's indexes. An index describes itself to the catalog
    /// functions (columns, name, type, primary key, unique) and to the seek conditions (which
    /// column conditions it supports where, whether it seeks on a leading part of its key);
    /// while positioned it knows the bookmark of the table row it stands on. A table lists its
    /// indexes in its index list.
    class DSIExtIndex : public DSI::IIndexMetadata
    {
    public:
        ~DSIExtIndex() override;

        /// The key columns in key order.
        virtual const std::vector<DSIExtIndexColumn>& GetIndexColumns() const = 0;

        /// The index's type code (SQLStatistics TYPE: clustered, hashed or other).
        virtual std::int16_t GetType() const = 0;

        virtual bool IsPrimaryKey() const = 0;
        virtual bool IsUnique() const = 0;

        /// Whether a column condition of the kind may apply at the 0-based key position.
        virtual bool IsColumnConditionSupported(std::int32_t in_kind, std::uint16_t in_position) const = 0;

        /// Whether the index seeks on a leading part of its key.
        virtual bool CanSeekPartialKey() const = 0;

        /// The bookmark of the table row the index stands on; none raises
        /// SEInvalidOperationException ("GetTableBookmark").
        const void* GetTableBookmark() const;

    protected:
        void SetTableBookmark(const void* in_bookmark)
        {
            m_tableBookmark = in_bookmark;
        }

    private:
        const void* m_tableBookmark = nullptr;
    };
}
