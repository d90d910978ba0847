/*
 * Serves a fixed in-memory list of three table types as a row source that can only be walked
 * forwards. A started flag and a position together form the cursor: Move advances them,
 * GetMetadata reads the row they select, and CloseCursor clears the flag. The constructor fills
 * the list, and the cursor methods only read it.
 */
#include "DSI/Client/DSITableTypeOnlyMetadataSource.h"

#include "DSI/BadColumnException.h"
#include "DSI/DSIDirection.h"
#include "DSI/DSIException.h"
#include "DSI/DSITypeUtilities.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    namespace
    {
        /// The TABLE_TYPE column of the SQLTables result.
        constexpr std::int32_t TABLE_TYPE_COLUMN_TAG = 3;
    }

    DSITableTypeOnlyMetadataSource::DSITableTypeOnlyMetadataSource(
        const DSIMetadataRestrictions& in_restrictions,
        IDataEngine* in_parentDataEngine) :
        DSIMetadataSource(in_restrictions, in_parentDataEngine),
        m_tableTypes{kelvo_wstring(u"TABLE"), kelvo_wstring(u"SYSTEM TABLE"), kelvo_wstring(u"VIEW")}
    {
    }

    DSITableTypeOnlyMetadataSource::~DSITableTypeOnlyMetadataSource() = default;

    void DSITableTypeOnlyMetadataSource::CloseCursor()
    {
        // The position may keep its old value: GetMetadata tests the flag before using it, and the
        // next Move sets it back to 0.
        m_isStarted = false;
    }

    bool DSITableTypeOnlyMetadataSource::GetMetadata(
        std::int32_t in_columnTag,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        if (TABLE_TYPE_COLUMN_TAG != in_columnTag)
        {
            KELVO_THROW(BadColumnException(
                kelvo_wstring(Support::MessageKeys::InvalidColumnNum), {Support::NumberConverter::ConvertInt32ToWString(in_columnTag)}));
        }
        // No row is current before the first Move or after the last type.
        const bool hasRow = m_isStarted && (m_position < m_tableTypes.size());
        // The row test is made before the index, so the list is not read at position 3, where Move
        // leaves the cursor after the last type.
        return DSITypeUtilities::OutputWVarCharStringData(
            hasRow ? m_tableTypes[m_position] : kelvo_wstring(), io_data, in_offset, in_maxSize);
    }

    bool DSITableTypeOnlyMetadataSource::Move(std::int32_t in_direction, std::int64_t /* in_offset */)
    {
        if (DSI_DIR_NEXT != in_direction)
        {
            KELVO_THROW(DSIException(
                Support::DIAG_GENERAL_ERROR,
                kelvo_wstring(Support::MessageKeys::ResultSetTraverseDirNotSupported),
                {Support::NumberConverter::ConvertInt32ToWString(in_direction)}));
        }
        // The first Move selects row 0 instead of stepping past it. Four calls after construction
        // give positions 0, 1, 2 and 3 and return true, true, true and false.
        if (!m_isStarted)
        {
            m_isStarted = true;
            m_position = 0;
        }
        else if (m_position < m_tableTypes.size())
        {
            // The step stops at the list size, so further calls after the end keep returning false
            // and cannot run the position on.
            ++m_position;
        }
        return m_position < m_tableTypes.size();
    }
}
