/*
 * Walks its own copy of a name list and outputs the current name for one column tag. Move sets the
 * position that GetMetadata reads, and CloseCursor clears the started flag so that the listing can
 * run again.
 */
#include "shared-driversupport/Source/DSIExt/DSNameListMetadataSource.h"

#include "DSI/DSITypeUtilities.h"

namespace Kelvo::DriverSupport
{
    DSNameListMetadataSource::DSNameListMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        const std::vector<Support::kelvo_wstring>& in_names,
        std::int32_t in_columnTag) :
        DSIMetadataSource(in_restrictions, nullptr),
        m_names(in_names),
        m_columnTag(in_columnTag)
    {
    }

    DSNameListMetadataSource::~DSNameListMetadataSource() = default;

    void DSNameListMetadataSource::CloseCursor()
    {
        // The old position may stay: GetMetadata checks the flag too, and the next Move resets the
        // position to 0.
        m_isStarted = false;
    }

    bool DSNameListMetadataSource::GetMetadata(
        std::int32_t in_columnTag,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        // No name is current before the first move or past the end.
        if ((m_columnTag != in_columnTag) || !m_isStarted || (m_position >= m_names.size()))
        {
            return false;
        }
        return DSI::DSITypeUtilities::OutputWVarCharStringData(m_names[m_position], io_data, in_offset, in_maxSize);
    }

    bool DSNameListMetadataSource::Move(std::int32_t, std::int64_t)
    {
        if (!m_isStarted)
        {
            m_isStarted = true;
            m_position = 0;
        }
        else if (m_position < m_names.size())
        {
            // The position stops at the list size, so further moves stay false: two names give
            // true, true, false, false.
            ++m_position;
        }
        return m_position < m_names.size();
    }
}
