#include "HiveClient/TolvaHS1DataRetrievers.h"

#include <cstring>
#include <new>
#include <string>

#include "HiveClient/TolvaRetrieverValues.h"
#include "HiveClient/TolvaRowCursor.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/NumberConversionException.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWType.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

namespace Kelvo::Tolva::HS1Retrieval
{
    using namespace RetrieverValues;

    using Cell = TolvaHS1CellInfo;

    /// The accessor: the text cell of the current row. A column the row has no cell for
    /// gives no text, which reads as NULL, as the text NULL the client fills in does.
    struct TolvaHS1TResultDataRetriever
    {
        static Cell Get(const TolvaRowCursor& in_cursor, std::uint16_t in_column)
        {
            const std::vector<TolvaHS1CellInfo>& cells = in_cursor.m_hs1Cells;
            return (in_column < cells.size()) ? cells[in_column] : Cell{nullptr, 0};
        }
    };

    /// A cell is NULL when its text is exactly the four bytes NULL; the lower-case text is
    /// an ordinary value.
    struct TolvaHS1NullChecker
    {
        static bool IsNull(const Cell& in_cell)
        {
            return (nullptr == in_cell.m_text) || ((4 == in_cell.m_length) && (0 == std::memcmp(in_cell.m_text, "NULL", 4)));
        }
    };

    /// Character and binary columns hand out the cell's bytes as they are: no conversion,
    /// and the cell text itself is what the pieces are cut from.
    struct TolvaNoOpToStringOrBinaryConverter
    {
        static const Cell& Convert(const Cell& in_cell)
        {
            return in_cell;
        }
    };

    struct TolvaNoOpStringBufferRetriever
    {
        static const char* Get(const Cell& in_converted)
        {
            return in_converted.m_text;
        }
    };

    /// Hive writes NULL in its text rows as \N.
    bool IsHiveTextNull(const Cell& in_cell)
    {
        return (2 == in_cell.m_length) && ('\\' == in_cell.m_text[0]) && ('N' == in_cell.m_text[1]);
    }

    /// Reads a cell of a typed (not character) column with in_read. Hive's text NULL reads
    /// as NULL; any other text that is no value of the column's type raises 22018 naming
    /// the cell and the type (22003 for a number outside the type's range): the server's
    /// text never becomes a value it did not send.
    /// 22018 / 22003 "DataConversionError".
    template <typename Read>
    bool ReadTypedCell(const Cell& in_cell, Support::SqlData* io_data, const char* in_typeName, Read&& in_read)
    {
        if (IsHiveTextNull(in_cell))
        {
            io_data->SetNull(true);
            return false;
        }
        Support::DiagState state = Support::DIAG_INVALID_CHAR_VAL_FOR_CAST;
        try
        {
            in_read();
            return false;
        }
        catch (const std::bad_alloc&)
        {
            throw;
        }
        catch (const Support::NumberConversionOutOfRangeException&)
        {
            state = Support::DIAG_NUM_VAL_OUT_OF_RANGE;
        }
        catch (...)
        {
            // Every failure of the parsers below is a text that is not of the type.
        }
        throw Support::ErrorException(
            state, 100, kelvo_wstring(u"DataConversionError"),
            {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::string(in_cell.m_text, in_cell.m_length))),
             Support::LocalizableString(kelvo_wstring::CreateFromUTF8(GetNativeKindName(NATIVE_STRING_CELL_INFO))),
             Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_typeName))});
    }

    template <std::int16_t T>
    struct TolvaFixLengthNumericDataRetriever
    {
        static bool Write(const Cell& in_cell, Support::SqlData* io_data, std::int32_t, std::uint16_t, const Support::SqlTypeMetadata*,
                          Support::IWarningListener*, std::int32_t, std::int32_t)
        {
            if constexpr (NATIVE_BIT == T)
            {
                // Only Hive's own words: a digit is no boolean of these servers.
                std::uint8_t value = 0;
                if ((4 == in_cell.m_length) && (0 == std::memcmp(in_cell.m_text, "true", 4)))
                {
                    value = 1;
                }
                else if (!((5 == in_cell.m_length) && (0 == std::memcmp(in_cell.m_text, "false", 5))))
                {
                    return ReadTypedCell(in_cell, io_data, GetNativeKindName(NATIVE_BIT), [] {
                        throw Support::ErrorException(Support::DIAG_INVALID_CHAR_VAL_FOR_CAST, 100, kelvo_wstring(u"DataConversionError"));
                    });
                }
                std::memcpy(io_data->GetBuffer(), &value, sizeof(value));
                return false;
            }
            else
            {
                return ReadTypedCell(in_cell, io_data, GetNativeKindName(T), [&] {
                    const typename Target<T>::Type value = ParseText<T, true>(in_cell.m_text, in_cell.m_length);
                    std::memcpy(io_data->GetBuffer(), &value, sizeof(value));
                });
            }
        }
    };

    template <typename Converter, typename StringBufferRetriever>
    struct TolvaCharacterOrBinaryDataRetriever
    {
        static bool Write(const Cell& in_cell, Support::SqlData* io_data, std::int32_t, std::uint16_t, const Support::SqlTypeMetadata*,
                          Support::IWarningListener*, std::int32_t in_offset, std::int32_t in_maxSize)
        {
            const Cell& converted = Converter::Convert(in_cell);
            return CopyValuePiece(StringBufferRetriever::Get(converted), converted.m_length, io_data, in_offset, in_maxSize);
        }
    };

    using TolvaHS1CharacterOrBinaryDataRetriever =
        TolvaCharacterOrBinaryDataRetriever<TolvaNoOpToStringOrBinaryConverter, TolvaNoOpStringBufferRetriever>;

    struct TolvaDecimalDataRetriever
    {
        static bool Write(const Cell& in_cell, Support::SqlData* io_data, std::int32_t in_row, std::uint16_t in_column,
                          const Support::SqlTypeMetadata* in_metadata, Support::IWarningListener* in_listener, std::int32_t,
                          std::int32_t)
        {
            return ReadTypedCell(in_cell, io_data, "decimal", [&] {
                SetDecimalFromText(in_cell.m_text, in_cell.m_length,
                                   *static_cast<Support::TDWExactNumericType*>(io_data->GetBuffer()), in_row, in_column,
                                   in_metadata, in_listener);
            });
        }
    };

    /// A date, time stamp or interval text; its fields must name a real value (no hour 25,
    /// no February 30).
    template <typename Value, const char* TypeName>
    struct Parsed
    {
        static bool Write(const Cell& in_cell, Support::SqlData* io_data, std::int32_t, std::uint16_t, const Support::SqlTypeMetadata*,
                          Support::IWarningListener*, std::int32_t, std::int32_t)
        {
            return ReadTypedCell(in_cell, io_data, TypeName, [&] {
                Value* const value = static_cast<Value*>(io_data->GetBuffer());
                value->Set(in_cell.m_text, in_cell.m_length, true);
                if (!value->IsValid())
                {
                    throw Support::ErrorException(Support::DIAG_INVALID_CHAR_VAL_FOR_CAST, 100, kelvo_wstring(u"DataConversionError"));
                }
            });
        }
    };

    inline constexpr char DATE_NAME[] = "date";
    inline constexpr char TIMESTAMP_NAME[] = "timestamp";
    inline constexpr char INTERVAL_NAME[] = "interval";
    using TolvaDateDataRetriever = Parsed<Support::TDWDate, DATE_NAME>;
    using TolvaTimestampDataRetriever = Parsed<Support::TDWTimestamp, TIMESTAMP_NAME>;
    using TolvaIntervalYearMonthDataRetriever = Parsed<Support::TDWYearMonthInterval, INTERVAL_NAME>;
    using TolvaIntervalDaySecondDataRetriever = Parsed<Support::TDWDaySecondInterval, INTERVAL_NAME>;

    /// One column's retriever: the value template over the row cursor's cell, after the
    /// null checker.
    template <typename ValueTemplate, typename NullChecker>
    class TolvaDataRetriever final : public ITolvaDataRetriever
    {
    public:
        explicit TolvaDataRetriever(const TolvaRetrieverRequest& in_request) :
            m_metadata(in_request.m_metadata),
            m_warningListener(in_request.m_warningListener),
            m_rowCursor(in_request.m_rowCursor),
            m_column(in_request.m_column)
        {
        }

        bool RetrieveData(Support::SqlData* io_data, std::int32_t in_rowNumber, std::int32_t in_offset, std::int32_t in_maxSize) override
        {
            const Cell cell = TolvaHS1TResultDataRetriever::Get(*m_rowCursor, m_column);
            if (NullChecker::IsNull(cell))
            {
                io_data->SetNull(true);
                return false;
            }
            return ValueTemplate::Write(cell, io_data, in_rowNumber, m_column, m_metadata, m_warningListener, in_offset, in_maxSize);
        }

        std::uint32_t BulkRetrieveData(DriverSupport::DSBulkColumnBuffer*, std::uint32_t) override
        {
            ThrowBulkRetrieveDataNotSupported();
        }

    private:
        const Support::SqlTypeMetadata* m_metadata;
        Support::IWarningListener* m_warningListener;
        const TolvaRowCursor* m_rowCursor;
        std::uint16_t m_column;
    };

    template <typename ValueTemplate>
    std::unique_ptr<ITolvaDataRetriever> Make(const TolvaRetrieverRequest& in_request)
    {
        return std::make_unique<TolvaDataRetriever<ValueTemplate, TolvaHS1NullChecker>>(in_request);
    }
}

namespace Kelvo::Tolva
{
    std::unique_ptr<ITolvaDataRetriever> CreateTolvaHS1DataRetriever(std::int16_t in_typeIndex, const TolvaRetrieverRequest& in_request)
    {
        using namespace HS1Retrieval;
        switch (in_typeIndex)
        {
        case Support::TDW_SQL_CHAR:
        case Support::TDW_SQL_VARCHAR:
        case Support::TDW_SQL_LONGVARCHAR:
        case Support::TDW_SQL_WCHAR:
        case Support::TDW_SQL_WVARCHAR:
        case Support::TDW_SQL_WLONGVARCHAR:
        case Support::TDW_SQL_BINARY:
        case Support::TDW_SQL_VARBINARY:
        case Support::TDW_SQL_LONGVARBINARY: return Make<TolvaHS1CharacterOrBinaryDataRetriever>(in_request);
        case Support::TDW_SQL_BIT: return Make<TolvaFixLengthNumericDataRetriever<NATIVE_BIT>>(in_request);
        case Support::TDW_SQL_STINYINT: return Make<TolvaFixLengthNumericDataRetriever<NATIVE_INT8>>(in_request);
        case Support::TDW_SQL_UTINYINT: return Make<TolvaFixLengthNumericDataRetriever<NATIVE_UINT8>>(in_request);
        case Support::TDW_SQL_SSMALLINT: return Make<TolvaFixLengthNumericDataRetriever<NATIVE_INT16>>(in_request);
        case Support::TDW_SQL_USMALLINT: return Make<TolvaFixLengthNumericDataRetriever<NATIVE_UINT16>>(in_request);
        case Support::TDW_SQL_SINTEGER: return Make<TolvaFixLengthNumericDataRetriever<NATIVE_INT32>>(in_request);
        case Support::TDW_SQL_UINTEGER: return Make<TolvaFixLengthNumericDataRetriever<NATIVE_UINT32>>(in_request);
        case Support::TDW_SQL_SBIGINT: return Make<TolvaFixLengthNumericDataRetriever<NATIVE_INT64>>(in_request);
        case Support::TDW_SQL_UBIGINT: return Make<TolvaFixLengthNumericDataRetriever<NATIVE_UINT64>>(in_request);
        case Support::TDW_SQL_REAL: return Make<TolvaFixLengthNumericDataRetriever<NATIVE_DOUBLE32>>(in_request);
        case Support::TDW_SQL_FLOAT:
        case Support::TDW_SQL_DOUBLE: return Make<TolvaFixLengthNumericDataRetriever<NATIVE_DOUBLE64>>(in_request);
        case Support::TDW_SQL_DECIMAL: return Make<TolvaDecimalDataRetriever>(in_request);
        case Support::TDW_SQL_TYPE_DATE: return Make<TolvaDateDataRetriever>(in_request);
        case Support::TDW_SQL_TYPE_TIMESTAMP: return Make<TolvaTimestampDataRetriever>(in_request);
        case Support::TDW_SQL_INTERVAL_YEAR:
        case Support::TDW_SQL_INTERVAL_MONTH:
        case Support::TDW_SQL_INTERVAL_YEAR_TO_MONTH: return Make<TolvaIntervalYearMonthDataRetriever>(in_request);
        default:
            // The year-month intervals are taken above; the rest of the interval range is
            // day-second.
            if ((in_typeIndex >= Support::TDW_SQL_INTERVAL_DAY) && (in_typeIndex <= Support::TDW_SQL_INTERVAL_YEAR_TO_MONTH))
            {
                return Make<TolvaIntervalDaySecondDataRetriever>(in_request);
            }
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(u"TolvaUnknownType"));
        }
    }
}
