/*
 * Serves the rows of an ODBC type listing from a constant table held in memory. Move steps a
 * cursor through the table and GetMetadata turns one column of the current row into a value,
 * through small helpers that write either fixed-size numbers or text. The two share m_position, so
 * a cell may be read only after a Move that returned true. CloseCursor rewinds by clearing
 * m_isStarted, which makes the next Move begin at the first row again.
 */
#include "E2ETypeInfoSource.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstring>
#include <iterator>

#include "DSI/Client/DSIOutputMetadataColumnTag.h"
#include "DSI/DSITypeUtilities.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/kelvo_wstring.h"

namespace KelvoE2E
{
    namespace
    {
        struct E2ETypeRow
        {
            const char16_t* m_name;
            std::int16_t m_type;
            std::int32_t m_size;
            const char16_t* m_prefix; ///< also the suffix; null for none
            const char16_t* m_createParams;
            std::int16_t m_caseSensitive;
            std::int16_t m_searchable;
            std::int32_t m_radix; ///< 0: NULL
        };

        // In the order SQLGetTypeInfo lists types: by DATA_TYPE.
        constexpr E2ETypeRow E2E_TYPE_ROWS[] = {
            {u"WLONGVARCHAR", SQL_WLONGVARCHAR, 2147483647, u"'", u"max length", SQL_TRUE, SQL_SEARCHABLE, 0},
            {u"WVARCHAR", SQL_WVARCHAR, 8000, u"'", u"max length", SQL_TRUE, SQL_SEARCHABLE, 0},
            {u"WCHAR", SQL_WCHAR, 8000, u"'", u"length", SQL_TRUE, SQL_SEARCHABLE, 0},
            {u"BIGINT", SQL_BIGINT, 19, nullptr, nullptr, SQL_FALSE, SQL_PRED_BASIC, 10},
            {u"LONGVARCHAR", SQL_LONGVARCHAR, 2147483647, u"'", u"max length", SQL_TRUE, SQL_SEARCHABLE, 0},
            {u"CHAR", SQL_CHAR, 8000, u"'", u"length", SQL_TRUE, SQL_SEARCHABLE, 0},
            {u"DECIMAL", SQL_DECIMAL, 38, nullptr, u"precision,scale", SQL_FALSE, SQL_PRED_BASIC, 10},
            {u"INTEGER", SQL_INTEGER, 10, nullptr, nullptr, SQL_FALSE, SQL_PRED_BASIC, 10},
            {u"SMALLINT", SQL_SMALLINT, 5, nullptr, nullptr, SQL_FALSE, SQL_PRED_BASIC, 10},
            {u"DOUBLE", SQL_DOUBLE, 15, nullptr, nullptr, SQL_FALSE, SQL_PRED_BASIC, 2},
            {u"VARCHAR", SQL_VARCHAR, 8000, u"'", u"max length", SQL_TRUE, SQL_SEARCHABLE, 0},
        };

        // Copies the raw bytes of the value, so in_size must be the width the column's buffer
        // expects: 2 bytes for the small columns, 4 for size and radix. The NULL flag is cleared
        // first because the same SqlData may have held a NULL before.
        bool OutputNumber(Kelvo::Support::SqlData* io_data, const void* in_value, std::size_t in_size)
        {
            io_data->SetNull(false);
            std::memcpy(io_data->GetBuffer(), in_value, in_size);
            return false;
        }

        // The parameter type narrows int constants such as SQL_NULLABLE to 16 bits before sizeof
        // is taken; handing them to OutputNumber directly would copy 4 bytes.
        bool OutputSmall(Kelvo::Support::SqlData* io_data, std::int16_t in_value)
        {
            return OutputNumber(io_data, &in_value, sizeof(in_value));
        }

        // A null in_text becomes a default-constructed string, so no string is built from a null
        // pointer.
        bool OutputText(Kelvo::Support::SqlData* io_data, const char16_t* in_text, std::int32_t in_offset, std::int32_t in_maxSize)
        {
            return Kelvo::DSI::DSITypeUtilities::OutputWVarCharStringData(
                (nullptr == in_text) ? Kelvo::Support::kelvo_wstring() : Kelvo::Support::kelvo_wstring(in_text), io_data, in_offset, in_maxSize);
        }
    }

    E2ETypeInfoSource::E2ETypeInfoSource(const Kelvo::DSI::DSIMetadataRestrictions& in_restrictions, Kelvo::DSI::IDataEngine* in_dataEngine) :
        DSIMetadataSource(in_restrictions, in_dataEngine)
    {
    }

    void E2ETypeInfoSource::CloseCursor()
    {
        // m_position can keep its old value, since the first Move afterwards sets it to 0.
        m_isStarted = false;
    }

    bool E2ETypeInfoSource::GetMetadata(std::int32_t in_columnTag, Kelvo::Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize)
    {
        // The index is not checked here: it must be below the row count, which holds while the
        // last Move returned true.
        const E2ETypeRow& row = E2E_TYPE_ROWS[m_position];
        using namespace Kelvo::DSI;
        switch (in_columnTag)
        {
            case DSI_TYPE_NAME_COLUMN_TAG:
            case DSI_LOCAL_TYPE_NAME_COLUMN_TAG:
                return OutputText(io_data, row.m_name, in_offset, in_maxSize);
            // Both columns carry the same code, as ODBC lets them differ only for datetime and
            // interval types, and the table has none.
            case DSI_DATA_TYPE_COLUMN_TAG:
            case DSI_SQL_DATA_TYPE_COLUMN_TAG:
                return OutputSmall(io_data, row.m_type);
            case DSI_COLUMN_SIZE_COLUMN_TAG:
                return OutputNumber(io_data, &row.m_size, sizeof(row.m_size));
            case DSI_LITERAL_PREFIX_COLUMN_TAG:
            case DSI_LITERAL_SUFFIX_COLUMN_TAG:
                return OutputText(io_data, row.m_prefix, in_offset, in_maxSize);
            case DSI_CREATE_PARAMS_COLUMN_TAG:
                return OutputText(io_data, row.m_createParams, in_offset, in_maxSize);
            case DSI_NULLABLE_COLUMN_TAG:
                return OutputSmall(io_data, SQL_NULLABLE);
            case DSI_CASE_SENSITIVE_COLUMN_TAG:
                return OutputSmall(io_data, row.m_caseSensitive);
            case DSI_SEARCHABLE_COLUMN_TAG:
                return OutputSmall(io_data, row.m_searchable);
            case DSI_UNSIGNED_ATTRIBUTE_COLUMN_TAG:
            case DSI_FIXED_PREC_SCALE_COLUMN_TAG:
            case DSI_AUTO_UNIQUE_VALUE_COLUMN_TAG:
                return OutputSmall(io_data, SQL_FALSE);
            case DSI_MINIMUM_SCALE_COLUMN_TAG:
                return OutputSmall(io_data, 0);
            case DSI_MAXIMUM_SCALE_COLUMN_TAG:
                // DECIMAL reports 38, equal to its largest precision; the other types report 0
                // rather than NULL.
                return OutputSmall(io_data, (SQL_DECIMAL == row.m_type) ? std::int16_t{38} : std::int16_t{0});
            case DSI_NUM_PREC_RADIX_COLUMN_TAG:
                // A radix of 0, as for VARCHAR, leaves the switch and ends as NULL; INTEGER
                // returns 10.
                if (0 != row.m_radix)
                {
                    return OutputNumber(io_data, &row.m_radix, sizeof(row.m_radix));
                }
                break;
            default:
                break;
        }
        // Reached by a zero radix and by column tags without a case, so an unexpected column reads
        // as NULL.
        io_data->SetNull(true);
        return false;
    }

    // Direction and offset are ignored: each call goes one row forward. With 11 rows, calls 1 to
    // 11 give positions 0 to 10 and return true; call 12 sets 11 and returns false, and further
    // calls stay there.
    bool E2ETypeInfoSource::Move(std::int32_t /* in_direction */, std::int64_t /* in_offset */)
    {
        if (!m_isStarted)
        {
            m_isStarted = true;
            m_position = 0;
        }
        else if (m_position < std::size(E2E_TYPE_ROWS))
        {
            ++m_position;
        }
        return m_position < std::size(E2E_TYPE_ROWS);
    }
}
