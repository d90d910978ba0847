/*
 * Manages the metadata behind a C buffer holder, which is either borrowed from the caller or made
 * by the factory and owned. A single raw pointer serves both cases, and the ownership flag beside
 * it decides whether releasing deletes, so the two must change together.
 */
#include "Support/TypedDataWrapper/SqlCData.h"

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"

namespace Kelvo::Support
{
    SqlCData::SqlCData(SqlCTypeMetadataFactory* in_factory, SqlCTypeMetadata* in_metadata) :
        m_factory(in_factory),
        m_metadata(in_metadata),
        m_ownsMetadata(false)
    {
        KELVO_ASSERT(in_factory);
        KELVO_ASSERT(in_metadata);
    }

    SqlCData::SqlCData(SqlCTypeMetadataFactory* in_factory, std::int16_t in_cType) :
        m_factory(in_factory),
        m_metadata(nullptr),
        m_ownsMetadata(true)
    {
        KELVO_ASSERT(in_factory);
        m_metadata = in_factory->CreateNewSqlCTypeMetadata(in_cType).release();
        KELVO_ASSERT(m_metadata);
    }

    SqlCData::~SqlCData()
    {
        ReleaseMetadata();
    }

    void SqlCData::ReleaseMetadata()
    {
        if (m_ownsMetadata)
        {
            delete m_metadata;
        }
        // Clearing both members makes a second release harmless and leaves nothing dangling until
        // new metadata is stored.
        m_metadata = nullptr;
        m_ownsMetadata = false;
    }

    void SqlCData::SetCType(std::int16_t in_cType)
    {
        if (in_cType == m_metadata->GetCType())
        {
            // Resets the existing object in place, so its address and ownership stay the same;
            // borrowed metadata is therefore reset for its owner too.
            m_factory->ResetToDefaults(*m_metadata);
        }
        else
        {
            // Made first, so a failure leaves the holder as it was.
            std::unique_ptr<SqlCTypeMetadata> metadata = m_factory->CreateNewSqlCTypeMetadata(in_cType);
            KELVO_ASSERT(metadata);
            ReleaseMetadata();
            m_metadata = metadata.release();
            m_ownsMetadata = true;
        }
        m_data = nullptr;
        m_bindOffset = 0;
        m_convertedLength = 0;
        m_isNull = false;
        m_isBufferValid = true;
    }
}
