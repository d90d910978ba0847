// The bulk road reading Arrow blocks in place against the same road through the staging
// copy: for every pair of Arrow type and C type, on edge values (NULLs, truncation,
// overflow, NaN, extreme decimals, multi-byte text) in sliced arrays, both leave the same
// bytes, lengths, row outcomes and diagnostics in the application's arrays.

#include "TolvaArrowTestSupport.h"

#include <sql.h>
#include <sqlext.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>

#include "TolvaBulkConversionTestSupport.h"

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::Tolva;
    using namespace Kelvo::Tolva::ArrowTesting;
    namespace tdw = Kelvo::Support;

    constexpr std::int32_t IN_PLACE_BOUND = 24;
    /// Rows per block: several blocks per rowset, the last one short.
    constexpr std::uint32_t IN_PLACE_BLOCK = 4;

    /// The rows of one column as the bulk fetcher pulls them: in blocks from the current
    /// batch (read in place where the pair allows), or row by row, each cell copied into the
    /// fetcher's buffer by the retriever's single-cell read (the staging road).
    class InPlaceProvider : public DriverSupport::IBulkFetchDataProvider
    {
    public:
        InPlaceProvider(ArrowBufferFixture& io_page, ITolvaDataRetriever& io_retriever, std::int64_t in_rows, bool in_isStaged) :
            m_page(io_page), m_retriever(io_retriever), m_rows(in_rows), m_isStaged(in_isStaged)
        {
        }

        bool MoveToNextRow() override
        {
            if (m_next >= m_rows)
            {
                return false;
            }
            m_page.m_cursor.m_currentRow = m_next++;
            return true;
        }

        bool RetrieveData(std::uint16_t, tdw::SqlData* io_data, std::int64_t in_offset, std::int64_t in_maxLength) override
        {
            return m_retriever.RetrieveData(io_data, static_cast<std::int32_t>(m_page.m_cursor.m_currentRow), static_cast<std::int32_t>(in_offset),
                                            static_cast<std::int32_t>(in_maxLength));
        }

        bool SupportsBulkRetrieveData() override
        {
            return !m_isStaged;
        }

        std::uint32_t BulkRetrieveData(const std::vector<std::unique_ptr<DriverSupport::DSBulkColumnBuffer>>& io_buffers,
                                       std::uint32_t in_rowCount) override
        {
            const auto count = static_cast<std::uint32_t>(std::min<std::int64_t>(in_rowCount, m_rows - m_next));
            if (0 == count)
            {
                return 0;
            }
            m_page.m_cursor.m_currentRow = m_next;
            EXPECT_EQ(count, m_retriever.BulkRetrieveData(io_buffers[0].get(), count));
            m_next += count;
            return count;
        }

    private:
        ArrowBufferFixture& m_page;
        ITolvaDataRetriever& m_retriever;
        std::int64_t m_rows;
        bool m_isStaged;
        std::int64_t m_next = 0;
    };

    /// What one road left: every element's bytes (none for NULL), lengths, rows with
    /// warnings and errors, and the diagnostic records as "state row column native text".
    struct InPlaceOutcome
    {
        std::vector<std::vector<unsigned char>> m_bytes;
        std::vector<SQLLEN> m_lengths;
        std::set<std::uint32_t> m_warningRows;
        std::set<std::uint32_t> m_errorRows;
        std::vector<std::uint32_t> m_truncatedRows;
        std::vector<std::string> m_diagnostics;
        /// Whether the first block's values were read where they lie in the array, and the
        /// layout the converter read them in.
        bool m_isReadInPlace = false;
        std::uint32_t m_firstLayout = 0;
        /// The error that ended the fetch ("" when it ended with the rows), with the row it
        /// names, and the rows fetched before it.
        std::string m_error;
        std::uint32_t m_fetched = 0;

    };

    /// One pair: an Arrow array (sliced by one row), the column's SQL type as the driver
    /// describes it and the source kind it reads, and the C type bound.
    struct InPlaceCase
    {
        const char* m_name;
        std::shared_ptr<arrow::Array> m_array;
        std::int16_t m_sqlType;
        std::int16_t m_sourceKind;
        std::int32_t m_cType;
        /// The fetch reads this pair in place (the others are copied on both roads).
        bool m_isInPlace;
        std::int16_t m_scale = 0;
        /// The bytes of each bound element.
        std::int32_t m_bound = IN_PLACE_BOUND;
        /// The fraction digits of a timestamp column; negative for the type's own.
        std::int16_t m_precision = -1;
        /// Rows per block the fetch asks for.
        std::uint32_t m_blockRows = IN_PLACE_BLOCK;
        /// Each row's element and length side by side in one record (row-wise binding).
        bool m_isRowWise = false;
        /// No element bound: only the lengths are written.
        bool m_hasNoTarget = false;
        /// An SQL_C_NUMERIC target's precision and scale as bound (precision 0: the
        /// default binding).
        std::int16_t m_numericPrecision = 0;
        std::int16_t m_numericScale = 0;
    };

    template <typename Builder, typename Value>
    std::shared_ptr<arrow::Array> InPlaceArray(std::shared_ptr<arrow::DataType> in_type, const std::vector<std::optional<Value>>& in_values)
    {
        Builder builder(in_type, arrow::system_memory_pool());
        // A leading row the slice drops, so that the array's offset is not 0.
        EXPECT_TRUE(builder.AppendNull().ok());
        for (const std::optional<Value>& value : in_values)
        {
            EXPECT_TRUE((value ? builder.Append(*value) : builder.AppendNull()).ok());
        }
        const std::shared_ptr<arrow::Array> array = ArrowOk(builder.Finish());
        return array->Slice(1);
    }

    std::shared_ptr<arrow::Array> Decimals(const std::vector<std::optional<const char*>>& in_texts)
    {
        arrow::Decimal128Builder builder(arrow::decimal128(38, 4), arrow::system_memory_pool());
        EXPECT_TRUE(builder.AppendNull().ok());
        for (const auto& text : in_texts)
        {
            EXPECT_TRUE((text ? builder.Append(ArrowOk(arrow::Decimal128::FromString(*text))) : builder.AppendNull()).ok());
        }
        return ArrowOk(builder.Finish())->Slice(1);
    }

    class TolvaArrowBulkInPlaceTest : public KelvoTest::BulkFactoryFixture
    {
    protected:
        static void SetUpTestSuite()
        {
            KelvoTest::InitializePlatformForSQLWCHAR();
        }

        static void TearDownTestSuite()
        {
            tdw::Platform::UninitializePlatform();
        }

        InPlaceOutcome Read(const InPlaceCase& in_case, bool in_isStaged)
        {
            m_diagnostics.Clear();
            const std::shared_ptr<arrow::Array>& array = in_case.m_array;
            ArrowBufferFixture page({Desc("c", thrift::TTypeId::STRING_TYPE)});
            page.MakeCurrent(arrow::RecordBatch::Make(arrow::schema({arrow::field("c", array->type())}), array->length(), {array}));
            std::unique_ptr<tdw::SqlTypeMetadata> metadata = m_connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(in_case.m_sqlType);
            if (metadata->IsCharacterOrBinaryType())
            {
                metadata->SetLength(100);
            }
            if (SQL_DECIMAL == in_case.m_sqlType)
            {
                metadata->SetPrecision(38);
                metadata->SetScale(in_case.m_scale);
            }
            if (in_case.m_precision >= 0)
            {
                metadata->SetPrecision(in_case.m_precision);
            }
            std::unique_ptr<ITolvaDataRetriever> retriever =
                page.Retriever(TolvaResultShape::Arrow, static_cast<std::int16_t>(metadata->GetTDWType()), in_case.m_sourceKind, metadata.get());

            const auto rows = static_cast<std::size_t>(array->length());
            const auto width = static_cast<std::size_t>(in_case.m_bound);
            // Row-wise, each record holds the element and then its length.
            const std::size_t lengthAt = (width + sizeof(SQLLEN) - 1) / sizeof(SQLLEN) * sizeof(SQLLEN);
            const std::size_t stride = in_case.m_isRowWise ? lengthAt + sizeof(SQLLEN) : width;
            std::vector<unsigned char> values(rows * stride, tdw::FunctorTest::POISON);
            std::vector<SQLLEN> lengths(rows, 0x5A5A);
            ODBC::BulkColumnBuffers bound;
            bound.m_data = in_case.m_hasNoTarget ? nullptr : values.data();
            bound.m_bufferLength = in_case.m_bound;
            bound.m_dataStride = static_cast<std::int32_t>(stride);
            bound.m_octetLength = lengths.data();
            bound.m_indicator = lengths.data();
            if (in_case.m_isRowWise)
            {
                for (std::size_t row = 0; row < rows; ++row)
                {
                    const SQLLEN unset = 0x5A5A;
                    std::memcpy(values.data() + row * stride + lengthAt, &unset, sizeof(unset));
                }
                bound.m_octetLength = reinterpret_cast<SQLLEN*>(values.data() + lengthAt);
                bound.m_indicator = bound.m_octetLength;
                bound.m_lengthStride = static_cast<std::int32_t>(stride);
            }
            std::unique_ptr<tdw::SqlCTypeMetadata> target = Target(in_case.m_cType, in_case.m_bound);
            if (0 != in_case.m_numericPrecision)
            {
                target->SetPrecision(in_case.m_numericPrecision);
                target->SetScale(in_case.m_numericScale);
            }
            ODBC::SqlToCBulkConverterWrapper wrapper(0, metadata.get(), target.get(), bound, m_diagnostics,
                                                     *m_connection->GetTypeConversionInfo(), *m_factory);
            DriverSupport::DSBulkFetcher fetcher({metadata.get()}, 1000000, 100);
            InPlaceProvider provider(page, *retriever, array->length(), in_isStaged);

            InPlaceOutcome outcome;
            std::uint32_t fetched = 0;
            bool isFirst = true;
            try
            {
                while (const std::uint32_t block = fetcher.BulkFetch(provider, in_case.m_blockRows, {&wrapper}))
                {
                    if (isFirst)
                    {
                        // Where the converter read the first block: in the array's buffers or in
                        // the fetcher's own.
                        const tdw::BulkSourceBlock& view = fetcher.GetColumnBuffer(0)->GetBulkData();
                        outcome.m_firstLayout = view.m_layout;
                        const void* first = view.m_data;
                        const bool isCells = (tdw::BULK_LAYOUT_CELLS == view.m_layout);
                        for (std::uint32_t i = 0; isCells && (i < view.m_rowCount); ++i)
                        {
                            if (view.m_cells[i].m_length > 0)
                            {
                                first = view.m_cells[i].m_data;
                                break;
                            }
                        }
                        const auto address = reinterpret_cast<std::uintptr_t>(first);
                        for (const std::shared_ptr<arrow::Buffer>& buffer : array->data()->buffers)
                        {
                            if (buffer && (address >= reinterpret_cast<std::uintptr_t>(buffer->data())) &&
                                (address < reinterpret_cast<std::uintptr_t>(buffer->data()) + static_cast<std::uintptr_t>(buffer->size())))
                            {
                                outcome.m_isReadInPlace = true;
                            }
                        }
                        isFirst = false;
                    }
                    fetched += block;
                }
            }
            catch (const tdw::ErrorException& e)
            {
                outcome.m_error = std::string(e.what()) + " at row " + std::to_string(e.GetRowNumber());
            }
            outcome.m_fetched = fetched;
            if (outcome.m_error.empty())
            {
                EXPECT_EQ(rows, fetched);
            }

            for (std::size_t row = 0; in_case.m_isRowWise && (row < rows); ++row)
            {
                std::memcpy(&lengths[row], values.data() + row * stride + lengthAt, sizeof(SQLLEN));
            }
            for (std::size_t row = 0; row < rows; ++row)
            {
                const auto begin = values.begin() + static_cast<std::ptrdiff_t>(row * stride);
                outcome.m_bytes.emplace_back((SQL_NULL_DATA == lengths[row]) ? std::vector<unsigned char>()
                                                                             : std::vector<unsigned char>(begin, begin + static_cast<std::ptrdiff_t>(width)));
            }
            outcome.m_lengths = lengths;
            outcome.m_warningRows = wrapper.GetListener().GetWarningRows();
            outcome.m_errorRows = wrapper.GetListener().GetErrorRows();
            outcome.m_truncatedRows = wrapper.GetListener().GetTruncatedRows();
            for (SQLSMALLINT number = 1;; ++number)
            {
                SQLWCHAR state[6] = {};
                SQLWCHAR text[512] = {};
                SQLINTEGER native = 0;
                if (SQL_SUCCESS != m_diagnostics.SQLGetDiagRecW(number, state, &native, text, 512, nullptr))
                {
                    break;
                }
                SQLLEN row = 0;
                SQLINTEGER column = 0;
                m_diagnostics.SQLGetDiagFieldW(number, SQL_DIAG_ROW_NUMBER, &row, 0, nullptr);
                m_diagnostics.SQLGetDiagFieldW(number, SQL_DIAG_COLUMN_NUMBER, &column, 0, nullptr);
                outcome.m_diagnostics.push_back(KelvoTest::Utf8(state) + " " + std::to_string(row) + " " + std::to_string(column) + " " +
                                                std::to_string(native) + " " + KelvoTest::Utf8(text));
            }
            return outcome;
        }

        /// The in-place road leaves what the staged road leaves, and reads in place where the
        /// case says so; what it left.
        InPlaceOutcome ExpectSameOnBothRoads(const InPlaceCase& in_case)
        {
            SCOPED_TRACE(in_case.m_name);
            const InPlaceOutcome inPlace = Read(in_case, false);
            const InPlaceOutcome staged = Read(in_case, true);
            EXPECT_EQ(in_case.m_isInPlace, inPlace.m_isReadInPlace);
            EXPECT_FALSE(staged.m_isReadInPlace);
            EXPECT_EQ(staged.m_bytes, inPlace.m_bytes);
            EXPECT_EQ(staged.m_lengths, inPlace.m_lengths);
            EXPECT_EQ(staged.m_warningRows, inPlace.m_warningRows);
            EXPECT_EQ(staged.m_errorRows, inPlace.m_errorRows);
            EXPECT_EQ(staged.m_truncatedRows, inPlace.m_truncatedRows);
            EXPECT_EQ(staged.m_diagnostics, inPlace.m_diagnostics);
            EXPECT_EQ(staged.m_error, inPlace.m_error);
            EXPECT_EQ(staged.m_fetched, inPlace.m_fetched);
            return inPlace;
        }

        ODBC::DiagManager m_diagnostics{m_driver.GetMessageSource()};
    };

    TEST_F(TolvaArrowBulkInPlaceTest, InPlaceAndStagedRoadsLeaveTheSameArraysAndDiagnostics)
    {
        constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
        constexpr double INFINITE = std::numeric_limits<double>::infinity();
        const auto ints = InPlaceArray<arrow::Int32Builder, std::int32_t>(
            arrow::int32(), {std::numeric_limits<std::int32_t>::min(), std::nullopt, -1, 0, 127, 128, std::numeric_limits<std::int32_t>::max(),
                             std::nullopt, 42});
        const auto bigints = InPlaceArray<arrow::Int64Builder, std::int64_t>(
            arrow::int64(), {std::numeric_limits<std::int64_t>::min(), std::nullopt, 2147483648LL, -7, std::numeric_limits<std::int64_t>::max(), 0});
        const auto doubles = InPlaceArray<arrow::DoubleBuilder, double>(
            arrow::float64(), {NAN_VALUE, INFINITE, -INFINITE, -0.0, 0.1, 1e308, std::nullopt, 12.5, -2.75e-300, 3e9});
        const auto floats = InPlaceArray<arrow::FloatBuilder, float>(arrow::float32(), {1.5f, std::nullopt, -3.4e38f, 0.0f, 7.0f});
        const auto tinys = InPlaceArray<arrow::Int8Builder, std::int8_t>(arrow::int8(), {-128, std::nullopt, 127, 0});
        const auto smalls = InPlaceArray<arrow::Int16Builder, std::int16_t>(arrow::int16(), {-32768, 300, std::nullopt, 32767});
        const auto texts = InPlaceArray<arrow::StringBuilder, std::string>(
            arrow::utf8(), {std::string(), std::nullopt, "h\xC3\xA9llo \xE2\x9C\x93", std::string(40, 'x'), "12.5", "-7", "abc",
                            "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
                            "2024-02-29", "99999999999"});
        const auto bytes = InPlaceArray<arrow::BinaryBuilder, std::string>(
            arrow::binary(), {std::string("\0\x01\xFF", 3), std::nullopt, std::string(), std::string(30, '\xAB')});
        const auto decimals = Decimals({"0.0000", std::nullopt, "-1.2345", "9999999999999999999999999999999999.9999",
                                        "-9999999999999999999999999999999999.9999", "123.4500", "0.0001",
                                        // Magnitudes about the digit writer's 10^19 and 10^38 steps.
                                        "999999999999999.9999", "1000000000000000.0000", "-1000000000000000.0001",
                                        "1234567890123456789012345678901.2345", "-0.1000", "0.0000"});

        const InPlaceCase cases[] = {
            {"int32 as integer", ints, SQL_INTEGER, NATIVE_INT32, tdw::TDW_C_SLONG, true},
            {"int32 to char", ints, SQL_INTEGER, NATIVE_INT32, tdw::TDW_C_CHAR, true},
            {"int32 to wchar", ints, SQL_INTEGER, NATIVE_INT32, tdw::TDW_C_WCHAR, true},
            {"int32 to tinyint (overflow)", ints, SQL_INTEGER, NATIVE_INT32, tdw::TDW_C_STINYINT, true},
            {"int32 to numeric", ints, SQL_INTEGER, NATIVE_INT32, tdw::TDW_C_NUMERIC, true},
            {"int64 as bigint", bigints, SQL_BIGINT, NATIVE_INT64, tdw::TDW_C_SBIGINT, true},
            {"int64 to integer (overflow)", bigints, SQL_BIGINT, NATIVE_INT64, tdw::TDW_C_SLONG, true},
            {"int64 to char", bigints, SQL_BIGINT, NATIVE_INT64, tdw::TDW_C_CHAR, true},
            {"int64 to wchar", bigints, SQL_BIGINT, NATIVE_INT64, tdw::TDW_C_WCHAR, true},
            {"double as double", doubles, SQL_DOUBLE, NATIVE_DOUBLE64, tdw::TDW_C_DOUBLE, true},
            {"double to char (cut)", doubles, SQL_DOUBLE, NATIVE_DOUBLE64, tdw::TDW_C_CHAR, true},
            {"double to wchar", doubles, SQL_DOUBLE, NATIVE_DOUBLE64, tdw::TDW_C_WCHAR, true},
            {"double to integer (fraction, overflow, NaN)", doubles, SQL_DOUBLE, NATIVE_DOUBLE64, tdw::TDW_C_SLONG, true},
            {"double to float", doubles, SQL_DOUBLE, NATIVE_DOUBLE64, tdw::TDW_C_FLOAT, true},
            {"float as real", floats, SQL_REAL, NATIVE_DOUBLE32, tdw::TDW_C_FLOAT, true},
            {"float to char", floats, SQL_REAL, NATIVE_DOUBLE32, tdw::TDW_C_CHAR, true},
            {"int8 as tinyint", tinys, SQL_TINYINT, NATIVE_INT8, tdw::TDW_C_STINYINT, true},
            {"int8 to char", tinys, SQL_TINYINT, NATIVE_INT8, tdw::TDW_C_CHAR, true},
            {"int16 as smallint", smalls, SQL_SMALLINT, NATIVE_INT16, tdw::TDW_C_SSHORT, true},
            {"int16 to tinyint (overflow)", smalls, SQL_SMALLINT, NATIVE_INT16, tdw::TDW_C_STINYINT, true},
            {"utf8 to char (cut, multi-byte)", texts, SQL_VARCHAR, NATIVE_STRING, tdw::TDW_C_CHAR, true},
            {"utf8 to wchar (cut, multi-byte)", texts, SQL_VARCHAR, NATIVE_STRING, tdw::TDW_C_WCHAR, true},
            {"utf8 to binary", texts, SQL_VARCHAR, NATIVE_STRING, tdw::TDW_C_BINARY, true},
            {"utf8 to integer (fraction, bad text, overflow)", texts, SQL_VARCHAR, NATIVE_STRING, tdw::TDW_C_SLONG, true},
            {"utf8 to double", texts, SQL_VARCHAR, NATIVE_STRING, tdw::TDW_C_DOUBLE, true},
            {"utf8 to date", texts, SQL_VARCHAR, NATIVE_STRING, tdw::TDW_C_TYPE_DATE, true},
            {"binary as binary (cut)", bytes, SQL_VARBINARY, NATIVE_BINARY, tdw::TDW_C_BINARY, true},
            {"binary to char (hex, cut)", bytes, SQL_VARBINARY, NATIVE_BINARY, tdw::TDW_C_CHAR, true},
            {"decimal128 to numeric (scale 0: fractions cut)", decimals, SQL_DECIMAL, NATIVE_DECIMAL128, tdw::TDW_C_NUMERIC, true, 4},
            {"decimal128 to char (extremes cut)", decimals, SQL_DECIMAL, NATIVE_DECIMAL128, tdw::TDW_C_CHAR, true, 4},
            {"decimal128 to wchar", decimals, SQL_DECIMAL, NATIVE_DECIMAL128, tdw::TDW_C_WCHAR, true, 4},
            {"decimal128 to bigint (overflow)", decimals, SQL_DECIMAL, NATIVE_DECIMAL128, tdw::TDW_C_SBIGINT, true, 4},
            {"decimal128 to double", decimals, SQL_DECIMAL, NATIVE_DECIMAL128, tdw::TDW_C_DOUBLE, true, 4},
            {"decimal128 under a wider column scale", decimals, SQL_DECIMAL, NATIVE_DECIMAL128, tdw::TDW_C_NUMERIC, true, 6},
            {"decimal128 cut to a narrower column scale (staged)", decimals, SQL_DECIMAL, NATIVE_DECIMAL128, tdw::TDW_C_NUMERIC, false, 2},
            {"int32 as a text column (converted, copied)", ints, SQL_VARCHAR, NATIVE_INT32, tdw::TDW_C_CHAR, false},
        };
        for (const InPlaceCase& c : cases)
        {
            ExpectSameOnBothRoads(c);
        }
    }

    // Text and bytes read through the array's offsets (no cell per row) against the staged
    // copy: NULL first and last rows, a bitmap that starts inside a byte, empty values,
    // values about the element size, multi-byte UTF-8 cut anywhere and non-ASCII after 7, 8
    // and 9 ASCII bytes, bytes that are not UTF-8, blocks across 64-row words, row-wise
    // records and lengths without elements.
    TEST_F(TolvaArrowBulkInPlaceTest, TextReadThroughItsOffsetsLeavesTheSameArrays)
    {
        std::vector<std::optional<std::string>> values = {
            std::nullopt,
            std::string(),
            "a",
            "abcdefg",
            "abcdefgh",
            "abcdefghi",
            "abcdefg\xC3\xA9",
            "abcdefgh\xC3\xA9",
            "abcdefghi\xC3\xA9",
            "abcdefg\xE2\x82\xAC",
            "abcdefgh\xE2\x82\xAC",
            "abcdefghi\xF0\x9F\x98\x80",
            "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
            "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD",
            "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
            "abc\xE2\x82",
            "abcdefghijk\xF0\x9F",
            "\xFF\xFEnot utf-8\x80",
            std::string(11, 'x'),
            std::string(12, 'y'),
            std::string(23, 'z'),
            std::string(24, 'w'),
            std::string(47, 'v'),
            std::string(300, 'u') + "\xC3\xA9",
            std::nullopt};
        // Past a 64-row word, and a last row that is NULL.
        for (int i = 0; i < 70; ++i)
        {
            values.push_back(
                (0 == i % 9) ? std::nullopt
                             : std::optional<std::string>(
                                   std::string(static_cast<std::size_t>(i % 13), 'a' + static_cast<char>(i % 26))));
        }
        values.push_back(std::nullopt);
        const auto texts = InPlaceArray<arrow::StringBuilder, std::string>(arrow::utf8(), values);
        // The same rows with three leading rows sliced off: the block's first row is bit 3.
        std::vector<std::optional<std::string>> shifted = {"lead", std::nullopt, "in"};
        shifted.insert(shifted.end(), values.begin(), values.end());
        const auto slicedTexts = InPlaceArray<arrow::StringBuilder, std::string>(arrow::utf8(), shifted)->Slice(3);
        // No NULL at all: the array has no bitmap.
        arrow::StringBuilder plain(arrow::utf8(), arrow::system_memory_pool());
        EXPECT_TRUE(
            plain.AppendValues(std::vector<std::string>{"one", "", "three\xC3\xA9", std::string(30, 'q'), "abcdefgh"})
                .ok());
        const std::shared_ptr<arrow::Array> noNulls = ArrowOk(plain.Finish());
        const auto bytes = InPlaceArray<arrow::BinaryBuilder, std::string>(
            arrow::binary(), {std::nullopt, std::string("\0\x01\xFF", 3), std::string(), std::string(11, '\x80'),
                              std::string(12, '\x7F'), std::string(40, '\xAB'), std::nullopt});

        std::vector<InPlaceCase> cases;
        for (const auto& [arrayName, array] :
             {std::pair{"texts", texts}, std::pair{"texts from bit 3", slicedTexts}, std::pair{"no NULL", noNulls}})
        {
            for (const std::uint32_t blockRows : {IN_PLACE_BLOCK, 100U})
            {
                for (const std::int32_t bound : {1, 8, 9, 12, 24, 64})
                {
                    cases.push_back(
                        {arrayName, array, SQL_VARCHAR, NATIVE_STRING, tdw::TDW_C_CHAR, true, 0, bound, -1, blockRows});
                    cases.push_back(
                        {arrayName, array, SQL_VARCHAR, NATIVE_STRING, tdw::TDW_C_WCHAR, true, 0, 2 * bound, -1,
                         blockRows});
                }
                cases.push_back(
                    {arrayName, array, SQL_VARCHAR, NATIVE_STRING, tdw::TDW_C_WCHAR, true, 0, 17, -1, blockRows});
                cases.push_back(
                    {arrayName, array, SQL_VARCHAR, NATIVE_STRING, tdw::TDW_C_BINARY, true, 0, 12, -1, blockRows});
                cases.push_back(
                    {arrayName, array, SQL_VARCHAR, NATIVE_STRING, tdw::TDW_C_CHAR, true, 0, 12, -1, blockRows, true});
                cases.push_back(
                    {arrayName, array, SQL_VARCHAR, NATIVE_STRING, tdw::TDW_C_WCHAR, true, 0, 18, -1, blockRows, true});
                cases.push_back(
                    {arrayName, array, SQL_VARCHAR, NATIVE_STRING, tdw::TDW_C_CHAR, true, 0, 12, -1, blockRows, false,
                     true});
                cases.push_back(
                    {arrayName, array, SQL_VARCHAR, NATIVE_STRING, tdw::TDW_C_WCHAR, true, 0, 12, -1, blockRows, false,
                     true});
                cases.push_back(
                    {arrayName, array, SQL_WVARCHAR, NATIVE_STRING, tdw::TDW_C_WCHAR, true, 0, 24, -1, blockRows});
            }
        }
        for (const std::int32_t bound : {1, 6, 12, 24, 81})
        {
            cases.push_back({"bytes", bytes, SQL_VARBINARY, NATIVE_BINARY, tdw::TDW_C_BINARY, true, 0, bound});
            cases.push_back({"bytes to hex", bytes, SQL_VARBINARY, NATIVE_BINARY, tdw::TDW_C_CHAR, true, 0, bound});
            cases.push_back(
                {"bytes to wide hex", bytes, SQL_VARBINARY, NATIVE_BINARY, tdw::TDW_C_WCHAR, true, 0, 2 * bound});
        }
        cases.push_back(
            {"bytes, row-wise", bytes, SQL_VARBINARY, NATIVE_BINARY, tdw::TDW_C_BINARY, true, 0, 12, -1, IN_PLACE_BLOCK,
             true});
        for (const InPlaceCase& c : cases)
        {
            SCOPED_TRACE(
                std::string(c.m_name) + ", C type " + std::to_string(c.m_cType) + ", " + std::to_string(c.m_bound) +
                " bytes, blocks of " + std::to_string(c.m_blockRows) + (c.m_isRowWise ? ", row-wise" : "") +
                (c.m_hasNoTarget ? ", no element" : ""));
            const InPlaceOutcome outcome = ExpectSameOnBothRoads(c);
            EXPECT_EQ("", outcome.m_error);
            // Read through the offsets, not through a cell per row.
            EXPECT_EQ(tdw::BULK_LAYOUT_VALUE_OFFSETS, outcome.m_firstLayout);
        }
    }

    TEST_F(TolvaArrowBulkInPlaceTest, TimestampTextsLeaveTheSameArraysAsTheirValues)
    {
        // Blocks of four rows: the fifth block has texts out of the fixed form, so the fetch
        // writes that block as values while the others are read as text.
        const auto texts = InPlaceArray<arrow::StringBuilder, std::string>(
            arrow::utf8(), {"2024-02-29 13:45:10.123456", std::nullopt, "0001-01-01 00:00:00", "9999-12-31 23:59:59.999999999",
                            "2024-02-29 13:45:10.1", "2024-02-29 13:45:10.12", "2024-02-29 13:45:10.123", "2024-02-29 13:45:10.1234",
                            "2024-02-29 13:45:10.12345", "2024-02-29 13:45:10.1234567", "2024-02-29 13:45:10.12345678",
                            "2024-02-29 13:45:10.000000",
                            "1999-12-31 23:59:59.000", "2024-02-29 13:45:10.100000", std::nullopt, "2023-13-45 25:61:99.5",
                            "2024-02-29", "2024-02-29 13:45:10.123456", "-0001-12-31 23:59:59", std::nullopt});
        std::vector<InPlaceCase> cases;
        for (const std::int16_t precision : {0, 1, 3, 6, 9})
        {
            // Every element size from too short for the seconds to room for nine digits.
            for (std::int32_t characters = 18; characters <= 31; ++characters)
            {
                cases.push_back({"timestamp text to char", texts, SQL_TYPE_TIMESTAMP, NATIVE_STRING, tdw::TDW_C_CHAR, true, 0, characters, precision});
                cases.push_back(
                    {"timestamp text to wchar", texts, SQL_TYPE_TIMESTAMP, NATIVE_STRING, tdw::TDW_C_WCHAR, true, 0, 2 * characters, precision});
            }
            cases.push_back({"timestamp text as timestamp", texts, SQL_TYPE_TIMESTAMP, NATIVE_STRING, tdw::TDW_C_TYPE_TIMESTAMP, true, 0,
                             IN_PLACE_BOUND, precision});
            cases.push_back(
                {"timestamp text to date (time cut)", texts, SQL_TYPE_TIMESTAMP, NATIVE_STRING, tdw::TDW_C_TYPE_DATE, true, 0, IN_PLACE_BOUND, precision});
        }
        cases.push_back({"timestamp text to wchar, odd element size", texts, SQL_TYPE_TIMESTAMP, NATIVE_STRING, tdw::TDW_C_WCHAR, true, 0, 53, 6});
        for (const InPlaceCase& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_name) + ", precision " + std::to_string(c.m_precision) + ", " + std::to_string(c.m_bound) + " bytes");
            ExpectSameOnBothRoads(c);
        }
    }

    TEST_F(TolvaArrowBulkInPlaceTest, TimestampTextsOutOfTheFixedFormTakeTheGeneralRoad)
    {
        // One text out of the fixed form in the second block of four: the first block is read
        // as text, the block holding it is written as values (the general reading takes it
        // or refuses it in its row, as the staged road does), and whatever follows is the
        // same on both roads. Also the edges of the form that are read as text.
        const std::vector<std::string> outOfForm = {
            "2024/02/29 13:45:10", "2024-02-29T13:45:10", "2024-02-29 13-45-10", "2024-02-29 1a:45:10", "2O24-02-29 13:45:10",
            "2024-02-29 13:45", "2024-02-29 13:45:1", "2024-02-29 13:45:10.", "2024-02-29 13:45:10.1234567890", "2024-02-29 13:45:10 ",
            " 2024-02-29 13:45:10", "", "2024-02-29", "2024-02-29 ", "13:45:10.5", "-2024-02-29 13:45:10.5", "+024-02-29 13:45:10",
            "2024-02-29 13:45:10.12345678x", "2024-02-29 13:45:10,123", "2024-02-29 13:45:10.1\xC3\xA9"};
        const std::vector<std::string> inForm = {"0000-01-01 00:00:00", "9999-12-31 23:59:59.999999999", "2023-02-29 00:00:00.000000",
                                                 "2024-13-32 24:60:60.5", "0000-00-00 99:99:99.00"};
        std::vector<std::string> odd = outOfForm;
        odd.insert(odd.end(), inForm.begin(), inForm.end());
        for (const std::string& text : odd)
        {
            const auto texts = InPlaceArray<arrow::StringBuilder, std::string>(
                arrow::utf8(), {"2024-02-29 13:45:10.123456", std::nullopt, "1999-12-31 23:59:59", "2000-01-01 00:00:00.100000",
                                "2024-02-29 13:45:10.5", text, std::nullopt, "2001-02-03 04:05:06.000001",
                                "2024-02-29 13:45:10.000000", "2002-03-04 05:06:07.89"});
            const InPlaceCase cases[] = {
                {"to char", texts, SQL_TYPE_TIMESTAMP, NATIVE_STRING, tdw::TDW_C_CHAR, true, 0, 27, 6},
                {"to char, cut", texts, SQL_TYPE_TIMESTAMP, NATIVE_STRING, tdw::TDW_C_CHAR, true, 0, 22, 6},
                {"to wchar", texts, SQL_TYPE_TIMESTAMP, NATIVE_STRING, tdw::TDW_C_WCHAR, true, 0, 64, 9},
                {"as timestamp", texts, SQL_TYPE_TIMESTAMP, NATIVE_STRING, tdw::TDW_C_TYPE_TIMESTAMP, true, 0, IN_PLACE_BOUND, 3},
                {"to date", texts, SQL_TYPE_TIMESTAMP, NATIVE_STRING, tdw::TDW_C_TYPE_DATE, true, 0, IN_PLACE_BOUND, 6},
            };
            for (const InPlaceCase& c : cases)
            {
                SCOPED_TRACE("\"" + text + "\"");
                ExpectSameOnBothRoads(c);
            }
        }
    }
}

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::Tolva;
    namespace tdw = Kelvo::Support;

    /// Counts of one Arrow time type in blocks of four rows: NULLs, the epoch, pre-1970
    /// counts with fractions, the ends of years 1 and 9999, a year the date types refuse
    /// (10000) and, in the last block only, counts whose year no timestamp holds (a unit
    /// whose range is not the whole 64-bit range).
    std::shared_ptr<arrow::Array> TimeCounts(std::shared_ptr<arrow::DataType> in_type, std::int64_t in_unitsPerSecond, bool in_withOutOfRange)
    {
        const std::int64_t u = in_unitsPerSecond;
        const std::int64_t sub = (1 == u) ? 0 : u / 1000 * 999 + (u >= 1000000 ? 7 : 0);
        std::vector<std::optional<std::int64_t>> counts = {
            1700000000 * u + sub, std::nullopt, 0, -1,
            -86400 * u * 365 - sub, -u + 1, 951782400 * u + u / 2, std::nullopt,
            (1000 == u) ? 253402300799999 : (1 == u) ? 253402300799 : (1000000 == u) ? 253402300799999999 : 9223372036854775807,
            (1000000000 == u) ? -9223372036854775807 - 1 : -62135596800 * u, 86399 * u + (u - 1), -(86399 * u + (u - 1)),
            (1000000000 == u) ? 42 : 253402300800 * u, std::nullopt, 1, std::nullopt};
        if (in_withOutOfRange)
        {
            const tdw::TimeCountRange range = tdw::GetTimeCountRange(u);
            counts.insert(counts.end(), {std::nullopt, range.m_highest, range.m_highest + 1, range.m_lowest - 1, range.m_lowest,
                                         std::numeric_limits<std::int64_t>::max(), std::nullopt, 5});
        }
        return InPlaceArray<arrow::Int64Builder, std::int64_t>(in_type, counts);
    }

    TEST_F(TolvaArrowBulkInPlaceTest, ArrowTimestampCountsLeaveTheSameArraysAsTheirValues)
    {
        struct Unit
        {
            const char* m_name;
            std::shared_ptr<arrow::DataType> m_type;
            std::int64_t m_unitsPerSecond;
        };
        const Unit units[] = {
            {"seconds", arrow::timestamp(arrow::TimeUnit::SECOND, "UTC"), 1},
            {"milliseconds", arrow::timestamp(arrow::TimeUnit::MILLI, "UTC"), 1000},
            {"microseconds", arrow::timestamp(arrow::TimeUnit::MICRO, "UTC"), 1000000},
            {"nanoseconds", arrow::timestamp(arrow::TimeUnit::NANO), 1000000000},
            {"time64 microseconds", arrow::time64(arrow::TimeUnit::MICRO), 1000000},
        };
        for (const Unit& unit : units)
        {
            for (const bool withOutOfRange : {false, true})
            {
                if (withOutOfRange && (1000000000 == unit.m_unitsPerSecond))
                {
                    continue;  // every 64-bit count of nanoseconds is a timestamp
                }
                const auto counts = TimeCounts(unit.m_type, unit.m_unitsPerSecond, withOutOfRange);
                std::vector<InPlaceCase> cases;
                for (const std::int16_t precision : {0, 3, 6, 9})
                {
                    cases.push_back({"as timestamp", counts, SQL_TYPE_TIMESTAMP, NATIVE_INT64, tdw::TDW_C_TYPE_TIMESTAMP, true, 0, IN_PLACE_BOUND, precision});
                    cases.push_back({"to char", counts, SQL_TYPE_TIMESTAMP, NATIVE_INT64, tdw::TDW_C_CHAR, true, 0, 30, precision});
                }
                cases.push_back({"to char, cut", counts, SQL_TYPE_TIMESTAMP, NATIVE_INT64, tdw::TDW_C_CHAR, true, 0, 22, 6});
                cases.push_back({"to wchar", counts, SQL_TYPE_TIMESTAMP, NATIVE_INT64, tdw::TDW_C_WCHAR, true, 0, 64, 9});
                cases.push_back({"to date (time cut)", counts, SQL_TYPE_TIMESTAMP, NATIVE_INT64, tdw::TDW_C_TYPE_DATE, true, 0, IN_PLACE_BOUND, 6});
                cases.push_back({"to time", counts, SQL_TYPE_TIMESTAMP, NATIVE_INT64, tdw::TDW_C_TYPE_TIME, true, 0, IN_PLACE_BOUND, 6});
                cases.push_back({"to binary", counts, SQL_TYPE_TIMESTAMP, NATIVE_INT64, tdw::TDW_C_BINARY, true, 0, IN_PLACE_BOUND, 6});
                for (const InPlaceCase& c : cases)
                {
                    SCOPED_TRACE(std::string(unit.m_name) + (withOutOfRange ? ", out of range" : "") + ", precision " +
                                 std::to_string(c.m_precision) + ", " + std::to_string(c.m_bound) + " bytes");
                    const InPlaceOutcome outcome = ExpectSameOnBothRoads(c);
                    // A count whose year no timestamp holds fails the fetch in its row (the
                    // year once wrapped into another value); the blocks before it are
                    // delivered.
                    EXPECT_EQ(withOutOfRange, std::string::npos != outcome.m_error.find("DataConversionError")) << outcome.m_error;
                    EXPECT_EQ(16u, outcome.m_fetched);
                }
            }
        }
    }

    /// in_rows values of in_valueOf(i) with NULL at the rows in_nulls lists, sliced by
    /// in_skip leading rows (NULL and values in turn), so that the block's first row is bit
    /// in_skip of the array's bitmap.
    template <typename Builder, typename Value, typename ValueOf>
    std::shared_ptr<arrow::Array> PatternArray(std::shared_ptr<arrow::DataType> in_type, int in_rows, int in_skip, const std::set<int>& in_nulls,
                                               ValueOf in_valueOf)
    {
        Builder builder(in_type, arrow::system_memory_pool());
        for (int i = 0; i < in_skip; ++i)
        {
            EXPECT_TRUE((i % 2) ? builder.Append(in_valueOf(i)).ok() : builder.AppendNull().ok());
        }
        for (int i = 0; i < in_rows; ++i)
        {
            EXPECT_TRUE(in_nulls.count(i) ? builder.AppendNull().ok() : builder.Append(static_cast<Value>(in_valueOf(i))).ok());
        }
        return ArrowOk(builder.Finish())->Slice(in_skip);
    }

    // NULL flags are taken from the Arrow bitmap a word at a time: NULLs at the edges of
    // 64-row words, blocks that start inside a word, bitmaps whose first row is not at a
    // byte's start, blocks all NULL, without NULL beside a bitmap that has some, and arrays
    // without a bitmap leave what the row-by-row road leaves.
    TEST_F(TolvaArrowBulkInPlaceTest, NullRowsAtWordEdgesLeaveTheSameArrays)
    {
        constexpr int ROWS = 200;
        std::set<int> every;
        for (int i = 0; i < ROWS; ++i)
        {
            every.insert(i);
        }
        struct Pattern
        {
            const char* m_name;
            int m_skip;
            std::set<int> m_nulls;
        };
        const Pattern patterns[] = {
            {"word edges", 0, {0, 63, 64, 65, ROWS - 1}},
            {"word edges, bitmap from bit 3", 3, {0, 63, 64, 65, ROWS - 1}},
            {"word edges, bitmap from bit 13", 13, {0, 1, 62, 63, 64, 65, 127, 128, ROWS - 1}},
            {"all NULL, bitmap from bit 5", 5, every},
            {"no NULL", 0, {}},
            {"NULL in the last block only, bitmap from bit 7", 7, {ROWS - 2}},
        };
        const auto decimalOf = [](int in_row) { return arrow::Decimal128(static_cast<std::int64_t>(in_row) * 10007 - 900000); };
        for (const Pattern& pattern : patterns)
        {
            const auto ints = PatternArray<arrow::Int32Builder, std::int32_t>(arrow::int32(), ROWS, pattern.m_skip, pattern.m_nulls,
                                                                                [](int in_row) { return in_row * 7919 - 50000; });
            const auto bigints = PatternArray<arrow::Int64Builder, std::int64_t>(arrow::int64(), ROWS, pattern.m_skip, pattern.m_nulls,
                                                                                  [](int in_row) { return in_row * 1000000007LL - 3; });
            const auto doubles = PatternArray<arrow::DoubleBuilder, double>(arrow::float64(), ROWS, pattern.m_skip, pattern.m_nulls,
                                                                            [](int in_row) { return in_row * 0.25 - 7.5; });
            const auto decimals = PatternArray<arrow::Decimal128Builder, arrow::Decimal128>(arrow::decimal128(38, 4), ROWS, pattern.m_skip,
                                                                                            pattern.m_nulls, decimalOf);
            const auto stamps = PatternArray<arrow::TimestampBuilder, std::int64_t>(
                arrow::timestamp(arrow::TimeUnit::MICRO, "UTC"), ROWS, pattern.m_skip, pattern.m_nulls,
                [](int in_row) { return 1700000000000000LL + in_row * 86400123457LL; });
            // Blocks of 70 rows start at rows 0, 70 and 140: inside words, and the last short.
            const InPlaceCase cases[] = {
                {"int32 as integer", ints, SQL_INTEGER, NATIVE_INT32, tdw::TDW_C_SLONG, true, 0, IN_PLACE_BOUND, -1, 70},
                {"int32 as integer, blocks of 64", ints, SQL_INTEGER, NATIVE_INT32, tdw::TDW_C_SLONG, true, 0, 4, -1, 64},
                {"int32 to char", ints, SQL_INTEGER, NATIVE_INT32, tdw::TDW_C_CHAR, true, 0, IN_PLACE_BOUND, -1, 70},
                {"int64 as bigint", bigints, SQL_BIGINT, NATIVE_INT64, tdw::TDW_C_SBIGINT, true, 0, 8, -1, 70},
                {"double as double", doubles, SQL_DOUBLE, NATIVE_DOUBLE64, tdw::TDW_C_DOUBLE, true, 0, 8, -1, 70},
                {"double to wchar", doubles, SQL_DOUBLE, NATIVE_DOUBLE64, tdw::TDW_C_WCHAR, true, 0, 64, -1, 70},
                {"decimal128 to numeric", decimals, SQL_DECIMAL, NATIVE_DECIMAL128, tdw::TDW_C_NUMERIC, true, 4, IN_PLACE_BOUND, -1, 70},
                {"decimal128 to char", decimals, SQL_DECIMAL, NATIVE_DECIMAL128, tdw::TDW_C_CHAR, true, 4, IN_PLACE_BOUND, -1, 70},
                {"time counts as timestamp", stamps, SQL_TYPE_TIMESTAMP, NATIVE_INT64, tdw::TDW_C_TYPE_TIMESTAMP, true, 0, IN_PLACE_BOUND, 6, 70},
            };
            for (const InPlaceCase& c : cases)
            {
                SCOPED_TRACE(pattern.m_name);
                const InPlaceOutcome outcome = ExpectSameOnBothRoads(c);
                ASSERT_EQ(static_cast<std::uint32_t>(ROWS), outcome.m_fetched) << outcome.m_error;
                for (int row = 0; row < ROWS; ++row)
                {
                    EXPECT_EQ(pattern.m_nulls.count(row) > 0, SQL_NULL_DATA == outcome.m_lengths[static_cast<std::size_t>(row)]) << c.m_name << ", row " << row;
                }
            }
        }
    }

    // Decimals into SQL_C_NUMERIC whose cut rows are handed over 64 rows at a time leave the
    // records, rows and structs of the row-by-row road: cut rows at the first and last bit of
    // a word, words all cut and none cut, alternating rows, runs across words and blocks,
    // values out of range (64 and 128 bits) and 128-bit values cut between cut rows, both
    // signs, NULLs between; bound with the default scale, a precision too small for some,
    // and a scale of its own.
    TEST_F(TolvaArrowBulkInPlaceTest, CutDecimalRowsHandedOverByWordsLeaveTheRowByRowRecords)
    {
        constexpr int ROWS = 200;
        std::set<int> every;
        std::set<int> even;
        std::set<int> thirds;
        for (int i = 0; i < ROWS; ++i)
        {
            every.insert(i);
            if (0 == i % 2)
            {
                even.insert(i);
            }
            if (0 == i % 3)
            {
                thirds.insert(i);
            }
        }
        struct Pattern
        {
            const char* m_name;
            std::set<int> m_cut;
            std::set<int> m_negative;
            std::set<int> m_nulls;
            /// 123456.5: cut by a precision of 38, out of range of a precision of 5.
            std::set<int> m_large;
            /// 2^64 + 5 at scale 4: a magnitude of more than 64 bits, cut or out of range.
            std::set<int> m_wide;
            int m_skip = 0;
        };
        const Pattern patterns[] = {
            {"cut at the words' first and last bits", {0, 63, 64, 127, 128, 191, 192, ROWS - 1}, {63, 128}, {}, {}, {}},
            {"all cut", every, {}, {}, {}, {}},
            {"all cut, negative", every, every, {}, {}, {}, 3},
            {"none cut", {}, thirds, {1, 64}, {}, {}},
            {"alternating, signs by thirds", even, thirds, {}, {}, {}},
            {"runs across words", {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 120, 127, 128, 129, 130, 131, 132, 133, 134, 135}, {62, 130}, {}, {}, {}},
            {"out of range and wide between cut rows", every, thirds, {}, {5, 63, 64, 100, ROWS - 1}, {0, 62, 65, 150}},
            {"NULLs between cut rows", every, even, {0, 1, 63, 64, 65, 130, ROWS - 1}, {2}, {66}, 5},
        };
        for (const Pattern& pattern : patterns)
        {
            const auto decimalOf = [&pattern](int in_row) {
                arrow::Decimal128 value(static_cast<std::int64_t>(in_row) * 10000 + (pattern.m_cut.count(in_row) ? 5000 + in_row % 7 : 0));
                if (pattern.m_large.count(in_row))
                {
                    value = arrow::Decimal128(1234565000);
                }
                if (pattern.m_wide.count(in_row))
                {
                    value = arrow::Decimal128(1, 5);
                }
                return pattern.m_negative.count(in_row) ? arrow::Decimal128(value).Negate() : value;
            };
            const auto decimals = PatternArray<arrow::Decimal128Builder, arrow::Decimal128>(arrow::decimal128(38, 4), ROWS, pattern.m_skip,
                                                                                            pattern.m_nulls, decimalOf);
            InPlaceCase cases[] = {
                {"default binding, blocks of 70", decimals, SQL_DECIMAL, NATIVE_DECIMAL128, tdw::TDW_C_NUMERIC, true, 4, IN_PLACE_BOUND, -1, 70},
                {"default binding, blocks of 64", decimals, SQL_DECIMAL, NATIVE_DECIMAL128, tdw::TDW_C_NUMERIC, true, 4, IN_PLACE_BOUND, -1, 64},
                {"default binding, one block", decimals, SQL_DECIMAL, NATIVE_DECIMAL128, tdw::TDW_C_NUMERIC, true, 4, IN_PLACE_BOUND, -1, ROWS},
                {"precision 5", decimals, SQL_DECIMAL, NATIVE_DECIMAL128, tdw::TDW_C_NUMERIC, true, 4, IN_PLACE_BOUND, -1, 70},
                {"scale 2, row-wise", decimals, SQL_DECIMAL, NATIVE_DECIMAL128, tdw::TDW_C_NUMERIC, true, 4, IN_PLACE_BOUND, -1, 70, true},
                {"default binding, no element", decimals, SQL_DECIMAL, NATIVE_DECIMAL128, tdw::TDW_C_NUMERIC, true, 4, IN_PLACE_BOUND, -1, 70, false, true},
            };
            cases[3].m_numericPrecision = 5;
            cases[4].m_numericPrecision = 20;
            cases[4].m_numericScale = 2;
            for (const InPlaceCase& c : cases)
            {
                SCOPED_TRACE(std::string(pattern.m_name) + ", " + c.m_name);
                const InPlaceOutcome outcome = ExpectSameOnBothRoads(c);
                ASSERT_EQ(static_cast<std::uint32_t>(ROWS), outcome.m_fetched) << outcome.m_error;
                // Every cut row of the default binding has its record, in row order.
                if ((0 == c.m_numericPrecision) && pattern.m_large.empty() && pattern.m_wide.empty())
                {
                    std::size_t cutRows = 0;
                    for (const int row : pattern.m_cut)
                    {
                        cutRows += pattern.m_nulls.count(row) ? 0 : 1;
                    }
                    EXPECT_EQ(cutRows, outcome.m_diagnostics.size());
                    EXPECT_EQ(cutRows, outcome.m_warningRows.size());
                }
            }
        }
    }
}
