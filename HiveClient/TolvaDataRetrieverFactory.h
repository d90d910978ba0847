#pragma once
// Which typed retriever reads which result column, and which preparer turns its fetched
// values into the form the retrievers read. The retriever and preparer classes belong to the
// result-row layer; they are reached through one creation function per kind, which that
// layer installs (until it does, the default ones make placeholders that refuse to read).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Support/TypedDataWrapper/TDWDate.h"
#include "generated/TCLIService.h"

namespace Kelvo::Support
{
    class IWarningListener;
    class SqlData;
    class SqlTypeMetadata;
}

namespace Kelvo::DriverSupport
{
    class DSBulkColumnBuffer;
}

namespace Kelvo::Tolva
{
    class TolvaRowSetBuffer;
    class TolvaSettings;
    struct TolvaRowCursor;

    /// The native kinds in which a server delivers column values.
    enum TolvaNativeKind : std::int16_t
    {
        NATIVE_BOOL = 0,
        NATIVE_BIT = 1,
        NATIVE_INT8 = 2,
        NATIVE_UINT8 = 3,
        NATIVE_INT16 = 4,
        NATIVE_UINT16 = 5,
        NATIVE_INT32 = 6,
        NATIVE_UINT32 = 7,
        NATIVE_INT64 = 8,
        NATIVE_UINT64 = 9,
        NATIVE_DOUBLE32 = 10,
        NATIVE_DOUBLE64 = 11,
        NATIVE_STRING = 12,
        NATIVE_STRING_CELL_INFO = 13,
        NATIVE_BINARY = 14,
        NATIVE_DECIMAL128 = 15
    };

    /// The name of each native kind, by id, as messages show it.
    inline constexpr const char* TolvaNativeKindNames[] = {
        "bool",  "bit",    "int8",     "uint8",    "int16",  "uint16",           "int32",  "uint32",
        "int64", "uint64", "double32", "double64", "string", "string cell info", "binary", "decimal128"};
    static_assert(sizeof(TolvaNativeKindNames) / sizeof(TolvaNativeKindNames[0]) == NATIVE_DECIMAL128 + 1);

    /// The kind's name from TolvaNativeKindNames; "unknown" for other ids.
    const char* GetNativeKindName(std::int16_t in_kind);

    /// The statement's listener through which retrievers post their warnings (the decimal
    /// right-truncation warning): the diagnostics of the statement handle.
    using IStatementWarningListener = Support::IWarningListener;

    /// The shape of a result.
    enum class TolvaResultShape
    {
        Arrow,
        Columnar,
        RowBased
    };

    /// The retriever kinds, one creation function each.
    enum class TolvaRetrieverKind
    {
        FixedLengthNumeric,
        CharacterString,
        CharacterBinary,
        Decimal,
        DateOverDays,
        DateOverText,
        TimestampOverInt64,
        TimestampOverText,
        YearMonthIntervalOverText,
        DaySecondIntervalOverText,
        COUNT
    };

    /// A per-column reader of a row-set buffer's cells.
    class ITolvaDataRetriever
    {
    public:
        virtual ~ITolvaDataRetriever() = default;

        /// Stores the current row's cell of the column in io_data. NULL sets the null flag
        /// and returns false. Character and binary data are copied from byte in_offset, at
        /// most in_maxSize bytes (-1: all), and the result tells whether bytes remain;
        /// in_rowNumber is only the row of a posted warning.
        virtual bool RetrieveData(Support::SqlData* io_data,
                                  std::int32_t in_rowNumber,
                                  std::int32_t in_offset,
                                  std::int32_t in_maxSize) = 0;

        /// Writes in_rowCount consecutive cells, from the current row on, into the column
        /// buffer (advancing it once per row) and returns in_rowCount; the cursor stays.
        virtual std::uint32_t BulkRetrieveData(DriverSupport::DSBulkColumnBuffer* io_buffer, std::uint32_t in_rowCount) = 0;

        /// The current row's cell of a text column whose bytes need no conversion, where it
        /// lies; false for NULL and for every other retriever (see
        /// DSI::IResult::ReadTextCellInPlace).
        virtual bool ReadTextCellInPlace(std::string_view& /* out_bytes */)
        {
            return false;
        }
    };

    /// Readies one column of a columnar sub-page for the retrievers: its null-bitmap length
    /// and, for numbers shown as text or bytes, the one scratch string the retriever writes
    /// the converted cell into.
    class ITolvaTResultColPreparer
    {
    public:
        virtual ~ITolvaTResultColPreparer() = default;

        virtual void Prepare(TolvaRowSetBuffer& io_buffer) = 0;
    };

    /// The name the service client knows the preparers by.
    using ITolvaColumnPreparer = ITolvaTResultColPreparer;

    /// What a creation function is given for one column.
    struct TolvaRetrieverRequest
    {
        TolvaResultShape m_shape = TolvaResultShape::Columnar;
        TolvaRetrieverKind m_kind = TolvaRetrieverKind::CharacterString;
        /// The kind the server delivers.
        std::int16_t m_sourceKind = NATIVE_STRING;
        /// The native kind the retriever holds (fixed-length numerics), else the source kind.
        std::int16_t m_targetKind = NATIVE_STRING;
        const std::vector<std::int16_t>* m_columnTypes = nullptr;
        Support::SqlTypeMetadata* m_metadata = nullptr;
        IStatementWarningListener* m_warningListener = nullptr;
        std::uint16_t m_column = 0;
        /// The statement's row cursor the retriever reads (not owned).
        const TolvaRowCursor* m_rowCursor = nullptr;
    };

    using TolvaRetrieverCreator = std::unique_ptr<ITolvaDataRetriever> (*)(const TolvaRetrieverRequest& in_request);
    using TolvaPreparerCreator = std::unique_ptr<ITolvaColumnPreparer> (*)(std::int16_t in_sourceKind,
                                                                           std::int16_t in_targetKind,
                                                                           std::uint16_t in_column);

    /// One column's description for the choice.
    struct TolvaRetrieverColumn
    {
        /// The type index (0 to 80) of the column's SQL type.
        std::int16_t m_typeIndex = 0;
        Support::SqlTypeMetadata* m_metadata = nullptr;
        /// The column's server type descriptor; null counts as not primitive.
        const apache::hive::service::cli::thrift::TTypeDesc* m_typeDesc = nullptr;
    };

    class TolvaDataRetrieverFactory
    {
    public:
        /// Installs the creation function of a kind (null: the default) and returns the
        /// previous one.
        static TolvaRetrieverCreator SetRetrieverCreator(TolvaRetrieverKind in_kind, TolvaRetrieverCreator in_creator);
        static TolvaPreparerCreator SetPreparerCreator(TolvaPreparerCreator in_creator);

        /// The source kind of a column: 12 for system-table queries and non-primitive
        /// entries; Arrow results read FLOAT as 32-bit floats and DATE as day counts, and,
        /// with the matching settings, TIMESTAMP as 64-bit values and DECIMAL natively.
        static std::int16_t GetSourceKind(const apache::hive::service::cli::thrift::TTypeDesc* in_typeDesc,
                                          TolvaResultShape in_shape,
                                          bool in_isArrowFormat,
                                          bool in_isSystemTableQuery,
                                          const TolvaSettings& in_settings);

        /// One retriever per column, in order, into io_retrievers (sized first), each
        /// reading the given row cursor. Raises "TolvaUnknownType" or
        /// "UnsupportedDataConversionError"; the retrievers made before a failing column
        /// stay in the list.
        static void CreateRetrievers(TolvaResultShape in_shape,
                                     const std::vector<TolvaRetrieverColumn>& in_columns,
                                     bool in_isArrowFormat,
                                     bool in_isSystemTableQuery,
                                     const std::vector<std::int16_t>& in_columnTypes,
                                     Support::IWarningListener* in_warningListener,
                                     const TolvaSettings& in_settings,
                                     std::vector<std::unique_ptr<ITolvaDataRetriever>>& io_retrievers,
                                     const TolvaRowCursor* in_rowCursor = nullptr);

        /// One retriever for a column (see CreateRetrievers).
        static std::unique_ptr<ITolvaDataRetriever> CreateRetriever(TolvaResultShape in_shape,
                                                                    std::int16_t in_typeIndex,
                                                                    std::int16_t in_sourceKind,
                                                                    TolvaRetrieverRequest in_request);

        /// The preparer of a column of a result that is not Arrow.
        static std::unique_ptr<ITolvaColumnPreparer> CreatePreparer(std::int16_t in_typeIndex,
                                                                    std::int16_t in_sourceKind,
                                                                    std::uint16_t in_column);
    };

    /// The value's decimal text (floats with 9 or 17 significant digits).
    template <typename T>
    struct ToStringConverter
    {
        static void Convert(T in_value, std::string& out_text);
    };

    /// The value's bytes, little-endian.
    template <typename T>
    struct ToBinaryConverter
    {
        static void Convert(T in_value, std::string& out_text)
        {
            out_text.resize(sizeof(T));
            for (std::size_t i = 0; i < sizeof(T); ++i)
            {
                out_text[i] = static_cast<char>((static_cast<std::uint64_t>(in_value) >> (8 * i)) & 0xFF);
            }
        }
    };

    /// A BIT cell delivered as 1, 2, 4 or 8 little-endian bytes: 0 or 1. Anything else
    /// raises "DataConversionError" with the bytes in hexadecimal.
    std::uint8_t BinaryToBitValue(std::string_view in_bytes);

    /// Raises "DataConversionError" for a day count whose year lies beyond the 16-bit range.
    [[noreturn]] void ThrowDayCountOutOfRange(std::int64_t in_days);

    /// Days since 1970-01-01 to a proleptic Gregorian date; a year beyond the 16-bit range
    /// raises "DataConversionError". Inline: a bulk fetch of dates runs it per row.
    inline void DaysToCivilDate(std::int64_t in_days, std::int16_t& out_year, std::uint16_t& out_month, std::uint16_t& out_day)
    {
        // A day count the server sends can lie far beyond what a date's 16-bit year holds:
        // an error, never a wrapped year.
        Support::TDWDate date;
        if (!Support::DateFromDayCount(in_days, date))
        {
            ThrowDayCountOutOfRange(in_days);
        }
        out_year = date.Year;
        out_month = date.Month;
        out_day = date.Day;
    }
}
