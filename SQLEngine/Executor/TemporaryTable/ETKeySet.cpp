/*
 * Turns sort specifications into keys that can compare cells. ETMakeKeyInfos looks up the type and
 * collation of the sorted columns; the first constructor builds a comparator per key from them and
 * works out on which side NULL goes. The keys hold plain comparator pointers with an ownership
 * flag, so a key set can either own its comparators or borrow one from the caller.
 */
#include "SQLEngine/Executor/TemporaryTable/ETKeySet.h"

#include <sqlext.h>

#include <memory>

#include "DSI/IColumn.h"
#include "DSI/IColumns.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/TemporaryTable/ETCellComparator.h"
#include "SQLEngine/Executor/TemporaryTable/ETCellComparatorChoice.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // SQL_NC_START and SQL_NC_END fix the side of NULL whatever the direction. SQL_NC_HIGH and
        // SQL_NC_LOW treat it as the largest or smallest value, so the side turns with the
        // direction: with SQL_NC_HIGH an ascending key gives false (NULL last) and a descending
        // one true.
        bool IsNullsFirst(std::uint32_t in_nullCollation, bool in_isAscending)
        {
            switch (in_nullCollation)
            {
                case SQL_NC_START:
                    return true;
                case SQL_NC_END:
                    return false;
                case SQL_NC_HIGH:
                    return !in_isAscending;
                // The default can stand for SQL_NC_LOW because PrepareCellComparators refuses
                // other values before it asks.
                default: // SQL_NC_LOW
                    return in_isAscending;
            }
        }
    }

    std::vector<ETColumnKeyInfo> ETMakeKeyInfos(const std::vector<SESortSpec>& in_sortSpecs, const DSI::IColumns& in_columns)
    {
        std::vector<ETColumnKeyInfo> keys;
        for (const SESortSpec& spec : in_sortSpecs)
        {
            if (spec.m_colNumber >= in_columns.GetColumnCount())
            {
                SETHROW_INVALID_ARG();
            }
            const DSI::IColumn* column = in_columns.GetColumn(spec.m_colNumber);
            ETColumnKeyInfo info;
            info.m_column = spec.m_colNumber;
            info.m_metadata = column->GetMetadata();
            info.m_collation = column->GetCollation();
            info.m_isAscending = spec.m_isAscending;
            keys.push_back(info);
        }
        return keys;
    }

    ETKeySet::ETKeySet(
        const std::vector<ETColumnKeyInfo>& in_keys,
        const DSIExtCustomBehaviorProvider* in_provider,
        std::uint32_t in_nullCollation)
    {
        if (in_keys.empty())
        {
            SETHROW_INVALID_ARG();
        }
        try
        {
            PrepareCellComparators(in_keys, in_provider, in_nullCollation);
        }
        catch (...)
        {
            // The destructor does not run when a constructor throws, so the comparators of keys
            // already added are deleted here. m_ownsComparator needs no look, since
            // PrepareCellComparators adds owning keys only.
            for (Key& key : m_keys)
            {
                delete key.m_cellComparator;
            }
            throw;
        }
    }

    ETKeySet::ETKeySet(ETCellComparator* in_comparator, std::uint16_t in_column)
    {
        m_keys.push_back(Key{in_column, in_comparator, false, true, true});
    }

    ETKeySet::~ETKeySet()
    {
        for (Key& key : m_keys)
        {
            if (key.m_ownsComparator)
            {
                delete key.m_cellComparator;
            }
        }
    }

    void ETKeySet::PrepareCellComparators(
        const std::vector<ETColumnKeyInfo>& in_keys,
        const DSIExtCustomBehaviorProvider* in_provider,
        std::uint32_t in_nullCollation)
    {
        if ((SQL_NC_HIGH != in_nullCollation) && (SQL_NC_LOW != in_nullCollation) &&
            (SQL_NC_START != in_nullCollation) && (SQL_NC_END != in_nullCollation))
        {
            SETHROW_INVALID_ARG();
        }
        const std::size_t numKeys = in_keys.size();
        KELVO_ASSERT(numKeys > 0);
        m_keys.reserve(numKeys);
        for (const ETColumnKeyInfo& info : in_keys)
        {
            if (nullptr == info.m_metadata)
            {
                SETHROW_INVALID_ARG();
            }
            std::unique_ptr<ETCellComparator> comparator =
                ETCreateCellComparator(*info.m_metadata, info.m_collation, in_provider, ETCharComparatorKind::SORT);
            m_keys.push_back(Key{info.m_column, comparator.get(), true, info.m_isAscending,
                                 IsNullsFirst(in_nullCollation, info.m_isAscending)});
            // From here the key owns the comparator; releasing it before push_back would leak it
            // if the vector threw.
            comparator.release();
        }
    }
}
