/*
 * Tests a text column for exact equality with one value. The constructor converts the value to the
 * column's encoding, so Match can compare raw bytes without decoding each row. The original text
 * is kept beside the encoded bytes for cloning, logging and GetFilterValue.
 */
#include "DSI/Client/OAMetadataFilter.h"

#include <cstring>

#include "DSI/Client/DSIMetadataRestrictionGenerator.h"
#include "DSI/Client/MetadataFilterLog.h"
#include "Support/Assertions.h"
#include "Support/PlatformHooks.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::DSI
{
    OAMetadataFilter::OAMetadataFilter(
        IConnection* in_connection,
        const kelvo_wstring& in_value,
        std::int32_t in_columnTag,
        bool in_isWide) :
        StringMetadataFilter(in_connection, in_columnTag, in_isWide),
        m_filterValue(in_value),
        m_encodedValue(ConvertToEncoding(in_value, GetEncoding(), Support::PlatformHooks::GetWStringConverter()))
    {
    }

    OAMetadataFilter::~OAMetadataFilter() = default;

    std::unique_ptr<DSIMetadataFilter> OAMetadataFilter::Clone() const
    {
        return std::make_unique<OAMetadataFilter>(GetConnection(), m_filterValue, GetColumnTag(), IsWide());
    }

    bool OAMetadataFilter::Match()
    {
        if (m_filterValue.IsNull())
        {
            return true;
        }
        const Support::SqlData* const data = GetData();
        // Comparing lengths first rejects most rows cheaply and keeps memcmp within both buffers.
        // In UTF-8, "AB" against "AB" plus a blank fails here, 2 bytes against 3.
        if (data->IsNull() || (data->GetLength() != m_encodedValue.size()))
        {
            return false;
        }
        // Two empty values are equal without calling memcmp, since data() of an empty vector may
        // be null.
        return m_encodedValue.empty() || (0 == std::memcmp(data->GetBuffer(), m_encodedValue.data(), m_encodedValue.size()));
    }

    void OAMetadataFilter::LogFilter(Support::ILogger* in_log)
    {
        MetadataFilterLog::LogFilterString(in_log, "OAMetadataFilter", m_filterValue);
    }

    void OAMetadataFilter::Accept(DSIMetadataRestrictionGenerator* in_metadataRestrictionGenerator)
    {
        KELVO_ASSERT(in_metadataRestrictionGenerator);
        in_metadataRestrictionGenerator->Visit(this);
    }

    kelvo_wstring OAMetadataFilter::GetFilterValue() const
    {
        return m_filterValue;
    }
}
