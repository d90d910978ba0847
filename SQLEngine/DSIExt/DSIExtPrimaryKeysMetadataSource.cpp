/*
 * Lists the columns of one table's primary key, one row per key column. The constructor does the
 * lookup: it opens the table and remembers its primary-key index, and if either is absent, Move
 * reports no rows. Move steps through the key columns and GetMetadata answers for the column Move
 * stopped at, so a successful Move has to come first.
 */
#include "SQLEngine/DSIExt/DSIExtPrimaryKeysMetadataSource.h"

#include "DSI/IIndexMetadataList.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/DSIExt/DSIExtIndex.h"
#include "SQLEngine/DSIExt/DSIExtMetadataOutput.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    DSIExtPrimaryKeysMetadataSource::DSIExtPrimaryKeysMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        DSIExtDataEngineFrame* in_dataEngine) :
        DSIMetadataSource(in_restrictions, in_dataEngine)
    {
        if (nullptr == in_dataEngine)
        {
            SETHROW_INVALID_ARG();
        }
        // Tags 29, 30 and 31 are the catalog, schema and table name, the same tags that
        // GetMetadata answers. Returning early leaves m_table null, which Move takes as an empty
        // result.
        const Support::kelvo_wstring tableName = FindMetadataRestriction(in_restrictions, 31);
        if (tableName.IsNull())
        {
            return;
        }
        m_table = in_dataEngine->OpenTable(
            FindMetadataRestriction(in_restrictions, 29), FindMetadataRestriction(in_restrictions, 30), tableName, 0);
        if (m_table.IsNull())
        {
            return;
        }
        DSI::IIndexMetadataList* indexes = m_table->GetIndexMetadataList();
        for (std::uint32_t position = 0; position < indexes->GetCount(); ++position)
        {
            DSI::IIndexMetadata* currIndex = indexes->GetIndexMetadata(position);
            KELVO_ASSERT(currIndex);
            // The list hands out the general index interface, while IsPrimaryKey and the key
            // columns are reached through DSIExtIndex. An index of another class is passed over,
            // and the first primary key found ends the search.
            DSIExtIndex* index = dynamic_cast<DSIExtIndex*>(currIndex);
            if ((nullptr != index) && index->IsPrimaryKey())
            {
                m_primaryKey = index;
                break;
            }
        }
    }

    DSIExtPrimaryKeysMetadataSource::~DSIExtPrimaryKeysMetadataSource() = default;

    void DSIExtPrimaryKeysMetadataSource::CloseCursor()
    {
        // The index pointer is not owned and comes from the table's list, so it is dropped before
        // the table is released. Move returns false from here on, and GetMetadata, which reads
        // through both, must no longer be called.
        m_primaryKey = nullptr;
        m_table = Support::SharedPtr<DSIExtResultSet>();
    }

    bool DSIExtPrimaryKeysMetadataSource::Move(std::int32_t in_direction, std::int64_t)
    {
        CheckMetadataMoveDirection(in_direction);
        if (m_table.IsNull() || (nullptr == m_primaryKey))
        {
            return false;
        }
        const std::vector<DSIExtIndexColumn>& columns = m_primaryKey->GetIndexColumns();
        // The segment starts at -1, and adding 1 before the cast keeps the unsigned value from
        // wrapping. A key of two columns goes from -1 to 0 and then to 1; the next call finds 2 >=
        // 2 and returns false without advancing, so further calls also return false.
        if (static_cast<std::size_t>(m_currentSegment + 1) >= columns.size())
        {
            return false;
        }
        ++m_currentSegment;
        m_currentColumnName = columns[static_cast<std::size_t>(m_currentSegment)].GetName();
        return true;
    }

    bool DSIExtPrimaryKeysMetadataSource::GetMetadata(
        std::int32_t in_columnTag,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        KELVO_ASSERT(m_currentSegment >= 0);
        Support::kelvo_wstring name;
        switch (in_columnTag)
        {
            case 29:
                m_table->GetCatalogName(name);
                return OutputMetadataString(name, io_data, in_offset, in_maxSize);
            case 30:
                m_table->GetSchemaName(name);
                return OutputMetadataString(name, io_data, in_offset, in_maxSize);
            case 31:
                m_table->GetTableName(name);
                return OutputMetadataString(name, io_data, in_offset, in_maxSize);
            case 32:
                return OutputMetadataString(m_currentColumnName, io_data, in_offset, in_maxSize);
            case 33:
                return OutputMetadataString(m_primaryKey->GetName(), io_data, in_offset, in_maxSize);
            case 38:
                // Key positions count from 1, so segment 0 is reported as 1.
                return OutputMetadataInt16(static_cast<std::int16_t>(m_currentSegment + 1), io_data);
            case 98:
            case 100:
                return OutputMetadataNull(io_data);
            default:
                // This call must not return, since no value is returned after it.
                ThrowMetadataBadColumn(in_columnTag);
        }
    }
}
