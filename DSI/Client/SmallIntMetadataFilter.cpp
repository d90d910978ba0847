/*
 * Tests one 16-bit column of a metadata row against a fixed argument. The constructor builds a
 * SMALLINT holder from the connection's factories, and GetData hands that holder out. Match
 * compares whatever the holder contains at that moment, so the row's value must be in place before
 * Match is called.
 */
#include "DSI/Client/SmallIntMetadataFilter.h"

#include <cstring>
#include <string>

#include <sqlext.h>

#include "DSI/Client/DSIMetadataRestrictionGenerator.h"
#include "DSI/Client/MetadataFilterLog.h"
#include "DSI/IConnection.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::DSI
{
    SmallIntMetadataFilter::SmallIntMetadataFilter(
        IConnection* in_connection,
        std::int32_t in_columnTag,
        std::int16_t in_value) :
        DSIMetadataFilter(in_columnTag),
        m_connection(in_connection),
        m_value(in_value)
    {
        KELVO_ASSERT(m_connection);
        m_metadata = m_connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(SQL_SMALLINT, false);
        // The holder is made over the metadata's raw pointer, so the metadata comes first. The
        // members are declared in the same order, which destroys the holder before its metadata.
        m_data = m_connection->GetSqlDataFactory()->CreateNewSqlData(m_metadata.get());
    }

    SmallIntMetadataFilter::~SmallIntMetadataFilter() = default;

    std::unique_ptr<DSIMetadataFilter> SmallIntMetadataFilter::Clone() const
    {
        // The clone shares the connection pointer but builds its own holder, so the current row's
        // value does not carry over.
        return std::make_unique<SmallIntMetadataFilter>(m_connection, GetColumnTag(), m_value);
    }

    bool SmallIntMetadataFilter::Match()
    {
        const bool isScope = (SCOPE_COLUMN_TAG == GetColumnTag());
        if (m_data->IsNull())
        {
            // A row of no particular scope serves every scope asked for.
            return isScope;
        }
        std::int16_t value = 0;
        std::memcpy(&value, m_data->GetBuffer(), sizeof(value));
        // With a filter value of 1, scopes 1 and 2 pass and 0 fails; on another column only 1
        // passes.
        return isScope ? (value >= m_value) : (value == m_value);
    }

    Support::SqlData* SmallIntMetadataFilter::GetData()
    {
        return m_data.get();
    }

    void SmallIntMetadataFilter::LogFilter(Support::ILogger* in_log)
    {
        const std::int16_t value = m_value;
        MetadataFilterLog::LogFilterMessage(
            in_log, "SmallIntMetadataFilter", [value]() { return "Filter value is " + std::to_string(value); });
    }

    void SmallIntMetadataFilter::Accept(DSIMetadataRestrictionGenerator* in_metadataRestrictionGenerator)
    {
        KELVO_ASSERT(in_metadataRestrictionGenerator);
        in_metadataRestrictionGenerator->Visit(this);
    }

    std::int16_t SmallIntMetadataFilter::GetFilterValue() const
    {
        return m_value;
    }
}
