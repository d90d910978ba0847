// The Arrow retrievers, per cell and per block: the conversions of each kind, NULLs, slices,
// time units, decimals, long values in pieces, hostile batches and what reading leaves alone.
#include "HiveClient/TolvaArrowTestSupport.h"

#include <sql.h>
#include <sqlext.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "ProcessThreads.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWType.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkColumnBuffer.h"

namespace
{
    using namespace Kelvo::Tolva;
    using namespace Kelvo::Tolva::ArrowTesting;
    namespace tdw = Kelvo::Support;

    /// The SQL type of a type index, for the column's metadata.
    std::int16_t ArrowRetrieverSqlType(std::int16_t in_typeIndex)
    {
        // Maps the five types that RowSetTesting::SqlTypeOf is not asked about here. Every other
        // type index goes through to it, so a type added to these tests needs either a case here
        // or support there.
        switch (in_typeIndex)
        {
        case tdw::TDW_SQL_DECIMAL: return SQL_DECIMAL;
        case tdw::TDW_SQL_VARCHAR: return SQL_VARCHAR;
        case tdw::TDW_SQL_VARBINARY: return SQL_VARBINARY;
        case tdw::TDW_SQL_TYPE_DATE: return SQL_TYPE_DATE;
        case tdw::TDW_SQL_TYPE_TIMESTAMP: return SQL_TYPE_TIMESTAMP;
        default: return RowSetTesting::SqlTypeOf(in_typeIndex);
        }
    }

    /// A value of a type index as text.
    std::string ArrowRetrieverValueText(std::int16_t in_typeIndex, const void* in_value, std::size_t in_length)
    {
        // Reads in_value as the object that belongs to in_typeIndex, so a wrong index would
        // reinterpret foreign memory. in_length matters only to the two variable-length types; for
        // the others the type itself fixes the size.
        switch (in_typeIndex)
        {
        case tdw::TDW_SQL_DECIMAL: return static_cast<const tdw::TDWExactNumericType*>(in_value)->ToString(true);
        case tdw::TDW_SQL_TYPE_DATE: return static_cast<const tdw::TDWDate*>(in_value)->ToString();
        // Nine fraction digits, so a microsecond value shows as .000001000. The tests below also
        // rely on a zero fraction being left out altogether, as in "1970-01-01 00:00:00".
        case tdw::TDW_SQL_TYPE_TIMESTAMP: return static_cast<const tdw::TDWTimestamp*>(in_value)->ToString(9, false);
        case tdw::TDW_SQL_VARCHAR:
        // The bytes are copied by length and not up to a terminator, so values with zero bytes
        // inside, such as the four bytes of a float, compare whole.
        case tdw::TDW_SQL_VARBINARY: return std::string(static_cast<const char*>(in_value), in_length);
        default: return RowSetTesting::FixedValueText(in_typeIndex, in_value);
        }
    }

    /// A fixture around one record batch made current directly.
    struct ArrowCells : ArrowBufferFixture
    {
        // The batch skips the receiving path, so no message is parsed and the schema is the one
        // the test built. The column descriptions only have to match the batch in number.
        explicit ArrowCells(const std::shared_ptr<arrow::RecordBatch>& in_batch) : ArrowBufferFixture(ColumnsOf(*in_batch))
        {
            MakeCurrent(in_batch);
        }

        static std::vector<thrift::TColumnDesc> ColumnsOf(const arrow::RecordBatch& in_batch)
        {
            // Every column is described as a string whatever its array holds. What a read expects
            // of the array comes from the source kind given to Make, which is how the tests pair
            // kinds and arrays freely, wrong pairs included.
            return std::vector<thrift::TColumnDesc>(static_cast<std::size_t>(in_batch.num_columns()),
                                                    Desc("c", thrift::TTypeId::STRING_TYPE));
        }

        std::unique_ptr<ITolvaDataRetriever> Make(std::int16_t in_typeIndex, std::int16_t in_sourceKind, std::int16_t in_scale = 0,
                                                  std::uint16_t in_column = 0, tdw::IWarningListener* in_listener = nullptr)
        {
            // Cell and Block decode with the type and metadata stored here, so they fit the
            // retriever made last. A test that holds several retrievers must finish reading one
            // through them before making the next of another type.
            m_typeIndex = in_typeIndex;
            m_columnMetadata = Metadata(ArrowRetrieverSqlType(in_typeIndex), in_scale);
            return Retriever(TolvaResultShape::Arrow, in_typeIndex, in_sourceKind, m_columnMetadata, in_column, in_listener);
        }

        /// The cell of row in_row read whole: its text, "NULL", or the error key.
        std::string Cell(ITolvaDataRetriever& io_retriever, std::int64_t in_row)
        {
            // The cursor decides which row is read. Other tests here pass 0 as the second argument
            // of RetrieveData while moving the cursor, and still get each row's own value.
            m_cursor.m_currentRow = in_row;
            auto data = Data(m_columnMetadata);
            std::string text;
            const RaisedError raised = CatchError([&] {
                // Offset 0 with a maximum size of -1 asks for the whole value, so the return
                // value, which tells whether more remains, must be false.
                EXPECT_FALSE(io_retriever.RetrieveData(data.get(), static_cast<std::int32_t>(in_row), 0, -1));
                text = data->IsNull() ? "NULL" : ArrowRetrieverValueText(m_typeIndex, data->GetBuffer(), data->GetLength());
            });
            // An empty key means nothing was raised. When something was, the text is dropped and
            // the key stands in its place, which lets one expected string describe either outcome.
            return raised.m_key.empty() ? text : raised.m_key;
        }

        /// Rows in_row to in_row + in_count - 1 read as one block.
        std::vector<std::string> Block(ITolvaDataRetriever& io_retriever, std::int64_t in_row, std::uint32_t in_count)
        {
            m_cursor.m_currentRow = in_row;
            std::vector<std::string> texts;
            // An element size of 0 marks the types without a fixed width, and those take the
            // variable-length buffer below.
            const std::uint32_t size = Kelvo::DriverSupport::DSFixedLengthBulkColumnBuffer::GetElementSize(m_typeIndex);
            if (0 != size)
            {
                Kelvo::DriverSupport::DSFixedLengthBulkColumnBuffer block(m_columnMetadata, in_count);
                // Errors are not caught in Block, unlike in Cell: a failing row throws out to the
                // test. Tests of failing blocks therefore call BulkRetrieveData on a buffer of
                // their own.
                EXPECT_EQ(in_count, io_retriever.BulkRetrieveData(&block, in_count));
                const auto& view = block.GetBulkData();
                for (std::uint32_t i = 0; i < view.m_rowCount; ++i)
                {
                    // The length is looked at before the value, since a NULL row's slot need not
                    // hold anything that can be printed. Values lie m_dataStride bytes apart,
                    // which need not be taken to equal their size.
                    texts.push_back((tdw::BULK_NULL_LENGTH == view.m_lengths[i])
                                        ? "NULL"
                                        : ArrowRetrieverValueText(m_typeIndex, static_cast<const char*>(view.m_data) + i * view.m_dataStride, size));
                }
                return texts;
            }
            // Here the view gives a pointer and a length per cell in place of one run of equal
            // slots. The texts are copied out while the block and the batch behind it are still
            // there.
            Kelvo::DriverSupport::DSVariableLengthBulkColumnBuffer block(m_columnMetadata, in_count);
            EXPECT_EQ(in_count, io_retriever.BulkRetrieveData(&block, in_count));
            const auto& view = block.GetBulkData();
            for (std::uint32_t i = 0; i < view.m_rowCount; ++i)
            {
                const tdw::BulkSourceCell& cell = view.m_cells[i];
                texts.push_back((tdw::BULK_NULL_LENGTH == cell.m_length)
                                    ? "NULL"
                                    : ArrowRetrieverValueText(m_typeIndex, cell.m_data, static_cast<std::size_t>(cell.m_length)));
            }
            return texts;
        }

        std::int16_t m_typeIndex = 0;
        tdw::SqlTypeMetadata* m_columnMetadata = nullptr;
    };

    // The field takes its type from the array and the row count from its length, so the schema and
    // the data cannot disagree. A sliced array keeps its offset in the batch.
    std::shared_ptr<arrow::RecordBatch> OneColumnBatch(const std::shared_ptr<arrow::Array>& in_array)
    {
        return arrow::RecordBatch::Make(arrow::schema({arrow::field("c", in_array->type())}), in_array->length(), {in_array});
    }

    template <typename Builder, typename Value>
    std::shared_ptr<arrow::Array> ArrayOf(std::shared_ptr<arrow::DataType> in_type, const std::vector<Value>& in_values)
    {
        // The type is passed in because it carries more than the builder's class does: the unit of
        // a timestamp, or the precision and scale of a decimal.
        Builder builder(in_type, arrow::system_memory_pool());
        for (const Value& value : in_values)
        {
            EXPECT_TRUE(builder.Append(value).ok());
        }
        return ArrowOk(builder.Finish());
    }

    // Makes an array of exactly one row, so each scalar case below is read at row 0.
    std::shared_ptr<arrow::Array> Scalar(const arrow::Scalar& in_scalar)
    {
        return ArrowOk(arrow::MakeArrayFromScalar(in_scalar, 1));
    }

    // Runs a table of single cells through both read paths. Conversions that must be refused are
    // checked per cell only; the others must give the same text from a block of one row.
    TEST(TolvaArrowDataRetrievers, ConversionsOfOneCell)
    {
        // Narrowed to float for the float case; the NaN stays a NaN, which no integer type can
        // hold.
        const double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
        struct Case
        {
            const char* m_what;
            std::shared_ptr<arrow::Array> m_array;
            std::int16_t m_sourceKind;
            std::int16_t m_typeIndex;
            std::string m_expected; // a value's text or an error key
        };
        // Fractions are cut toward zero: 0.99 becomes bit 0 and -1.5 becomes -1. Range is checked
        // after that: 3e9 is above 2147483647, and 2^63 is one past the largest bigint. An int32
        // of -1 widens into an unsigned bigint as 2^64 - 1, while an int64 of -1 is refused.
        // Binary results are the value's bytes in little-endian order, so 258, or 0x0102, gives 02
        // 01.
        const Case cases[] = {
            {"int32 300 into tinyint", Scalar(arrow::Int32Scalar(300)), NATIVE_INT32, tdw::TDW_SQL_STINYINT, "DataConversionError"},
            {"int32 -1 into unsigned tinyint", Scalar(arrow::Int32Scalar(-1)), NATIVE_INT32, tdw::TDW_SQL_UTINYINT,
             "DataConversionError"},
            {"int32 2 into bit", Scalar(arrow::Int32Scalar(2)), NATIVE_INT32, tdw::TDW_SQL_BIT, "DataConversionError"},
            {"int16 1 into bit", Scalar(arrow::Int16Scalar(1)), NATIVE_INT16, tdw::TDW_SQL_BIT, "1"},
            {"float NaN into integer", Scalar(arrow::FloatScalar(static_cast<float>(NAN_VALUE))), NATIVE_DOUBLE32,
             tdw::TDW_SQL_SINTEGER, "DataConversionError"},
            {"float 3e9 into integer", Scalar(arrow::FloatScalar(3e9f)), NATIVE_DOUBLE32, tdw::TDW_SQL_SINTEGER,
             "DataConversionError"},
            {"float 2^63 into bigint", Scalar(arrow::FloatScalar(0x1p63f)), NATIVE_DOUBLE32, tdw::TDW_SQL_SBIGINT,
             "DataConversionError"},
            {"float 1.5 into double", Scalar(arrow::FloatScalar(1.5f)), NATIVE_DOUBLE32, tdw::TDW_SQL_DOUBLE, "1.500000"},
            {"float -2.5 into real", Scalar(arrow::FloatScalar(-2.5f)), NATIVE_DOUBLE32, tdw::TDW_SQL_REAL, "-2.500000"},
            {"double 0.99 into bit", Scalar(arrow::DoubleScalar(0.99)), NATIVE_DOUBLE64, tdw::TDW_SQL_BIT, "0"},
            {"double -1.5 into smallint", Scalar(arrow::DoubleScalar(-1.5)), NATIVE_DOUBLE64, tdw::TDW_SQL_SSMALLINT, "-1"},
            {"double NaN into unsigned bigint", Scalar(arrow::DoubleScalar(NAN_VALUE)), NATIVE_DOUBLE64, tdw::TDW_SQL_UBIGINT,
             "DataConversionError"},
            {"int32 -1 into unsigned bigint", Scalar(arrow::Int32Scalar(-1)), NATIVE_INT32, tdw::TDW_SQL_UBIGINT,
             "18446744073709551615"},
            {"int64 -1 into unsigned bigint", Scalar(arrow::Int64Scalar(-1)), NATIVE_INT64, tdw::TDW_SQL_UBIGINT,
             "DataConversionError"},
            {"text 12abc into tinyint", Scalar(arrow::StringScalar("12abc")), NATIVE_STRING, tdw::TDW_SQL_STINYINT, "12"},
            {"text 1 into bit", Scalar(arrow::StringScalar("1")), NATIVE_STRING, tdw::TDW_SQL_BIT, "1"},
            {"text 2 into bit", Scalar(arrow::StringScalar("2")), NATIVE_STRING, tdw::TDW_SQL_BIT, "DataConversionError"},
            {"3 bytes into integer", Scalar(arrow::BinaryScalar(std::string("\x01\x02\x03"))), NATIVE_BINARY,
             tdw::TDW_SQL_SINTEGER, "DataConversionError"},
            {"4 bytes into integer", Scalar(arrow::BinaryScalar(std::string("\x01\0\0\0", 4))), NATIVE_BINARY,
             tdw::TDW_SQL_SINTEGER, "1"},
            {"bool into char", Scalar(arrow::BooleanScalar(true)), NATIVE_BOOL, tdw::TDW_SQL_VARCHAR, "true"},
            {"bool into binary", Scalar(arrow::BooleanScalar(true)), NATIVE_BOOL, tdw::TDW_SQL_VARBINARY, "\x01"},
            {"bool into decimal", Scalar(arrow::BooleanScalar(true)), NATIVE_BOOL, tdw::TDW_SQL_DECIMAL, "1"},
            {"float into char", Scalar(arrow::FloatScalar(0.1f)), NATIVE_DOUBLE32, tdw::TDW_SQL_VARCHAR, "0.100000001"},
            {"float into binary", Scalar(arrow::FloatScalar(1.0f)), NATIVE_DOUBLE32, tdw::TDW_SQL_VARBINARY,
             std::string("\0\0\x80\x3f", 4)},
            {"int16 into binary", Scalar(arrow::Int16Scalar(258)), NATIVE_INT16, tdw::TDW_SQL_VARBINARY, std::string("\x02\x01", 2)},
            {"day 0", Scalar(arrow::Date32Scalar(0)), NATIVE_INT32, tdw::TDW_SQL_TYPE_DATE, "1970-01-01"},
            {"day -1", Scalar(arrow::Date32Scalar(-1)), NATIVE_INT32, tdw::TDW_SQL_TYPE_DATE, "1969-12-31"},
            {"date text", Scalar(arrow::StringScalar("2024-02-29")), NATIVE_STRING, tdw::TDW_SQL_TYPE_DATE, "2024-02-29"},
            {"microsecond 1", Scalar(arrow::Int64Scalar(1)), NATIVE_INT64, tdw::TDW_SQL_TYPE_TIMESTAMP,
             "1970-01-01 00:00:00.000001000"},
            {"microsecond -1", Scalar(arrow::Int64Scalar(-1)), NATIVE_INT64, tdw::TDW_SQL_TYPE_TIMESTAMP,
             "1969-12-31 23:59:59.999999000"},
            {"decimal128 text", ArrayOf<arrow::Decimal128Builder>(arrow::decimal128(10, 3), std::vector<arrow::Decimal128>{-12345}),
             NATIVE_DECIMAL128, tdw::TDW_SQL_DECIMAL, "-12.345"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            ArrowCells cells(OneColumnBatch(c.m_array));
            // Scale 3 goes to every case but is chosen for the decimal one: it equals the scale of
            // decimal128(10, 3), so the stored -12345 reads as -12.345 with no digit cut.
            auto retriever = cells.Make(c.m_typeIndex, c.m_sourceKind, 3);
            EXPECT_EQ(c.m_expected, cells.Cell(*retriever, 0));
            // The block path gives the same.
            const std::vector<std::string> block =
                (c.m_expected == "DataConversionError") ? std::vector<std::string>{} : cells.Block(*retriever, 0, 1);
            // For a refused conversion the block was never read and the vector is empty, because
            // the error would escape from Block and end the test.
            if (c.m_expected != "DataConversionError")
            {
                EXPECT_EQ(std::vector<std::string>{c.m_expected}, block);
            }
        }
    }

    /// A random array of a kind with NULLs, sliced so that its offset is not 0.
    std::shared_ptr<arrow::Array> RandomArray(const std::shared_ptr<arrow::DataType>& in_type, std::mt19937& io_random)
    {
        std::unique_ptr<arrow::ArrayBuilder> builder;
        EXPECT_TRUE(arrow::MakeBuilder(arrow::system_memory_pool(), in_type, &builder).ok());
        // Both the NULL choice and the value come from this range, 0 to 100, and the factors below
        // are picked so that the largest v still fits each type.
        std::uniform_int_distribution<int> small(0, 100);
        for (int i = 0; i < 53; ++i)
        {
            // 21 of the 101 numbers are multiples of 5, so about one row in five is NULL.
            if (0 == small(io_random) % 5)
            {
                EXPECT_TRUE(builder->AppendNull().ok());
                continue;
            }
            const int v = small(io_random);
            arrow::Status status;
            // The casts trust the type's id to match the class that MakeBuilder chose. The default
            // case takes whatever is left to be decimal128, so another kind needs a case of its
            // own before it is used.
            switch (in_type->id())
            {
            case ARROW_TEST_BOOL_TYPE: status = static_cast<arrow::BooleanBuilder&>(*builder).Append(v % 2 == 0); break;
            case arrow::Type::INT8: status = static_cast<arrow::Int8Builder&>(*builder).Append(static_cast<std::int8_t>(v - 50)); break;
            // At most 100 * 300 = 30000, still below the int16 limit of 32767.
            case arrow::Type::INT16: status = static_cast<arrow::Int16Builder&>(*builder).Append(static_cast<std::int16_t>(v * 300)); break;
            case arrow::Type::INT32: status = static_cast<arrow::Int32Builder&>(*builder).Append(v * 1000 - 7); break;
            // From -20000 to 20000 days, that is from about 1915 to 2024, so dates on both sides
            // of 1970 occur.
            case arrow::Type::DATE32: status = static_cast<arrow::Date32Builder&>(*builder).Append(v * 400 - 20000); break;
            // Any v but 0 lands above 32 bits, so a reader that cut the value to an int would be
            // noticed. The largest, 100 * 2^33, still converts to a double exactly.
            case arrow::Type::INT64: status = static_cast<arrow::Int64Builder&>(*builder).Append(std::int64_t{v} << 33); break;
            case arrow::Type::TIMESTAMP:
                // One step is a day plus 0.123457 seconds. A v of 49 gives -86400123457
                // microseconds, which is 1969-12-30 23:59:59.876543, so negative counts with a
                // fraction are covered too.
                status = static_cast<arrow::TimestampBuilder&>(*builder).Append(std::int64_t{v - 50} * 86400123457LL);
                break;
            // Eighths are exact in a float, whereas the thirds used for double below need every
            // digit the type has.
            case arrow::Type::FLOAT: status = static_cast<arrow::FloatBuilder&>(*builder).Append(static_cast<float>(v) / 8); break;
            case arrow::Type::DOUBLE: status = static_cast<arrow::DoubleBuilder&>(*builder).Append(v / 3.0); break;
            case arrow::Type::STRING:
                // The number is followed by 0 to 6 letters, so lengths vary and the offsets
                // between values are not regular.
                status = static_cast<arrow::StringBuilder&>(*builder).Append(std::to_string(v) + std::string(static_cast<std::size_t>(v % 7), 'x'));
                break;
            case arrow::Type::BINARY:
                // Lengths run from 0 to 8, so empty values that are not NULL occur, for instance
                // for v = 9.
                status = static_cast<arrow::BinaryBuilder&>(*builder).Append(std::string(static_cast<std::size_t>(v % 9), static_cast<char>(v)));
                break;
            default:
                // Runs from -6000000 to 6345700, which at scale 3 is -6000.000 to 6345.700, so
                // both signs occur.
                status = static_cast<arrow::Decimal128Builder&>(*builder).Append(arrow::Decimal128(std::int64_t{v} * 123457 - 6000000));
                break;
            }
            EXPECT_TRUE(status.ok());
        }
        std::shared_ptr<arrow::Array> array;
        EXPECT_TRUE(builder->Finish(&array).ok());
        // A slice shares the buffers and only moves the offset: 50 of the 53 rows remain and row 0
        // is the fourth value built. A reader that ignored the offset would return values, and
        // NULLs, from three rows earlier.
        return array->Slice(3);
    }

    // Checks the two read paths against each other and not against fixed texts. The NULLs alone
    // are compared with the array itself.
    TEST(TolvaArrowDataRetrievers, CellAndBlockReadsAgreeOnRandomSlicedBatches)
    {
        struct Kind
        {
            std::shared_ptr<arrow::DataType> m_type;
            std::int16_t m_sourceKind;
            std::vector<std::int16_t> m_typeIndexes;
        };
        // The source kind names how the value is stored, so dates go in as 32-bit and timestamps
        // as 64-bit integers. Each kind is read into several targets from the same array.
        const Kind kinds[] = {
            {arrow::boolean(), NATIVE_BOOL,
             {tdw::TDW_SQL_BIT, tdw::TDW_SQL_STINYINT, tdw::TDW_SQL_DOUBLE, tdw::TDW_SQL_VARCHAR, tdw::TDW_SQL_VARBINARY,
              tdw::TDW_SQL_DECIMAL}},
            {arrow::int8(), NATIVE_INT8, {tdw::TDW_SQL_STINYINT, tdw::TDW_SQL_SBIGINT, tdw::TDW_SQL_VARCHAR, tdw::TDW_SQL_DECIMAL}},
            {arrow::int16(), NATIVE_INT16, {tdw::TDW_SQL_SSMALLINT, tdw::TDW_SQL_SINTEGER, tdw::TDW_SQL_VARBINARY}},
            {arrow::int32(), NATIVE_INT32,
             {tdw::TDW_SQL_SINTEGER, tdw::TDW_SQL_UBIGINT, tdw::TDW_SQL_REAL, tdw::TDW_SQL_VARCHAR, tdw::TDW_SQL_DECIMAL}},
            {arrow::date32(), NATIVE_INT32, {tdw::TDW_SQL_TYPE_DATE}},
            {arrow::int64(), NATIVE_INT64, {tdw::TDW_SQL_SBIGINT, tdw::TDW_SQL_DOUBLE, tdw::TDW_SQL_VARCHAR}},
            {arrow::timestamp(arrow::TimeUnit::MICRO), NATIVE_INT64, {tdw::TDW_SQL_TYPE_TIMESTAMP}},
            {arrow::float32(), NATIVE_DOUBLE32, {tdw::TDW_SQL_REAL, tdw::TDW_SQL_DOUBLE, tdw::TDW_SQL_VARCHAR, tdw::TDW_SQL_DECIMAL}},
            {arrow::float64(), NATIVE_DOUBLE64, {tdw::TDW_SQL_DOUBLE, tdw::TDW_SQL_REAL, tdw::TDW_SQL_VARBINARY}},
            {arrow::utf8(), NATIVE_STRING, {tdw::TDW_SQL_VARCHAR, tdw::TDW_SQL_VARBINARY}},
            {arrow::binary(), NATIVE_BINARY, {tdw::TDW_SQL_VARBINARY, tdw::TDW_SQL_VARCHAR}},
            {arrow::decimal128(20, 3), NATIVE_DECIMAL128, {tdw::TDW_SQL_DECIMAL}},
        };
        // The seed is fixed so that a failure can be repeated. The one generator runs through the
        // whole table, so adding or moving a kind changes the arrays of the kinds after it.
        std::mt19937 random(71);
        for (const Kind& kind : kinds)
        {
            SCOPED_TRACE(kind.m_type->ToString());
            const std::shared_ptr<arrow::Array> array = RandomArray(kind.m_type, random);
            // Without an offset the comparison below would still pass but would no longer cover
            // slices.
            ASSERT_NE(0, array->offset());
            ArrowCells cells(OneColumnBatch(array));
            for (const std::int16_t typeIndex : kind.m_typeIndexes)
            {
                SCOPED_TRACE(typeIndex);
                auto retriever = cells.Make(typeIndex, kind.m_sourceKind, 3);
                std::vector<std::string> perCell;
                int nulls = 0;
                // Starts at row 2 so that the starting row and the array's offset have to be
                // added: row 2 lies at position 5 of the buffers. Either one forgotten gives other
                // values.
                for (std::int64_t row = 2; row < array->length(); ++row)
                {
                    perCell.push_back(cells.Cell(*retriever, row));
                    nulls += (perCell.back() == "NULL") ? 1 : 0;
                    EXPECT_EQ(array->IsNull(row), perCell.back() == "NULL");
                }
                // Makes sure the run met at least one NULL, since otherwise agreement on NULLs
                // would prove nothing.
                EXPECT_LT(0, nulls);
                // Reads the same 48 rows, 2 to 49, in one call, with the same retriever that has
                // just read them one at a time.
                EXPECT_EQ(perCell, cells.Block(*retriever, 2, static_cast<std::uint32_t>(array->length() - 2)));
            }
        }
    }

    TEST(TolvaArrowDataRetrievers, TimestampsOfEveryUnitAgree)
    {
        // How many counts make a second in each unit, in the order of the units below; the two
        // arrays are indexed together.
        const std::int64_t perSecond[] = {1, 1000, 1000000, 1000000000};
        const arrow::TimeUnit::type units[] = {arrow::TimeUnit::SECOND, arrow::TimeUnit::MILLI, arrow::TimeUnit::MICRO,
                                               arrow::TimeUnit::NANO};
        for (int u = 0; u < 4; ++u)
        {
            SCOPED_TRACE(u);
            const auto type = arrow::timestamp(units[u], "UTC");
            // The same four moments in each unit: the epoch, one day later, one second before it,
            // and 1700000000 seconds with a half added. For whole seconds 1 / 2 is 0 in integer
            // division, so the half disappears.
            const std::vector<std::int64_t> counts = {0, 86400 * perSecond[u], -perSecond[u], 1700000000 * perSecond[u] + perSecond[u] / 2};
            // Through a result file, whose stream carries the unit; the row set's own schema
            // reads timestamps as 64-bit counts.
            ArrowBufferFixture fixture({Desc("ts", thrift::TTypeId::TIMESTAMP_TYPE)});
            fixture.m_settings.m_isTimestampAsArrow = true;
            auto batch = OneColumnBatch(ArrayOf<arrow::TimestampBuilder>(type, counts));
            fixture.Arrow().ReceiveResultFile(std::make_unique<std::string>(Stream(batch->schema(), {batch})), 0, 4, 0);
            // The read needs a current batch, and this step makes the received one current, so the
            // test stops here if it fails.
            ASSERT_TRUE(fixture.m_buffer->MoveToNextNonEmptySubPage());
            auto* metadata = fixture.Metadata(SQL_TYPE_TIMESTAMP);
            auto retriever = fixture.Retriever(TolvaResultShape::Arrow, tdw::TDW_SQL_TYPE_TIMESTAMP, NATIVE_INT64, metadata);
            std::vector<std::string> texts;
            for (std::int64_t row = 0; row < 4; ++row)
            {
                fixture.m_cursor.m_currentRow = row;
                auto data = fixture.Data(metadata);
                retriever->RetrieveData(data.get(), 0, 0, -1);
                texts.push_back(static_cast<tdw::TDWTimestamp*>(data->GetBuffer())->ToString(9, false));
            }
            // Only seconds cannot carry the half, which is why the first unit expects no fraction.
            const std::string half = (0 == u) ? "" : ".500000000";
            EXPECT_EQ((std::vector<std::string>{"1970-01-01 00:00:00", "1970-01-02 00:00:00", "1969-12-31 23:59:59",
                                                "2023-11-14 22:13:20" + half}),
                      texts);
        }
        // Nanoseconds keep all their digits.
        ArrowCells cells(OneColumnBatch(ArrayOf<arrow::TimestampBuilder>(arrow::timestamp(arrow::TimeUnit::NANO),
                                                                          std::vector<std::int64_t>{-1, 1500000001})));
        auto retriever = cells.Make(tdw::TDW_SQL_TYPE_TIMESTAMP, NATIVE_INT64);
        // A count of -1 belongs to the second before the epoch, with the fraction counted forward
        // from it: 23:59:59 plus 999999999 nanoseconds. Division toward zero would pick the wrong
        // second.
        EXPECT_EQ("1969-12-31 23:59:59.999999999", cells.Cell(*retriever, 0));
        EXPECT_EQ("1970-01-01 00:00:01.500000001", cells.Cell(*retriever, 1));
        EXPECT_EQ((std::vector<std::string>{"1969-12-31 23:59:59.999999999", "1970-01-01 00:00:01.500000001"}),
                  cells.Block(*retriever, 0, 2));
        // Seconds beyond the microsecond range are refused, not wrapped.
        ArrowCells far(OneColumnBatch(ArrayOf<arrow::TimestampBuilder>(arrow::timestamp(arrow::TimeUnit::SECOND),
                                                                        std::vector<std::int64_t>{std::numeric_limits<std::int64_t>::max()})));
        auto farRetriever = far.Make(tdw::TDW_SQL_TYPE_TIMESTAMP, NATIVE_INT64);
        // The largest int64 count of seconds times 1000000 does not fit in 64 bits, so the
        // conversion has to notice this before it multiplies.
        EXPECT_EQ("DataConversionError", far.Cell(*farRetriever, 0));
    }

    TEST(TolvaArrowDataRetrievers, DecimalsFromTheirIntegerFormAndTheScaleWarning)
    {
        // The smallest decimal128, -2^127: its magnitude does not fit a signed 128-bit value.
        const arrow::Decimal128 smallest(static_cast<std::int64_t>(std::numeric_limits<std::int64_t>::min()), 0);
        // Built from a signed high half and an unsigned low half, both at their maximum, which is
        // 2^127 - 1. This value and the smallest have 39 digits, one more than the declared
        // precision of 38, so the digits must come from the integer and not from the precision.
        const arrow::Decimal128 largest(std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::uint64_t>::max());
        ArrowCells extremes(OneColumnBatch(ArrayOf<arrow::Decimal128Builder>(arrow::decimal128(38, 0),
                                                                              std::vector<arrow::Decimal128>{smallest, largest, -1})));
        auto retriever = extremes.Make(tdw::TDW_SQL_DECIMAL, NATIVE_DECIMAL128);
        const std::vector<std::string> expected = {"-170141183460469231731687303715884105728",
                                                   "170141183460469231731687303715884105727", "-1"};
        EXPECT_EQ(expected, extremes.Block(*retriever, 0, 3));
        for (std::int64_t row = 0; row < 3; ++row)
        {
            EXPECT_EQ(expected[static_cast<std::size_t>(row)], extremes.Cell(*retriever, row));
        }

        // 1.2345 into a column of scale 2: cut, with a warning naming the row in the batch.
        ArrowCells scaled(OneColumnBatch(ArrayOf<arrow::Decimal128Builder>(arrow::decimal128(10, 4),
                                                                            std::vector<arrow::Decimal128>{1, 12345})));
        // Declared before the retriever that posts to it, so it is destroyed after it.
        tdw::Testing::RecordingWarningListener listener;
        auto cut = scaled.Make(tdw::TDW_SQL_DECIMAL, NATIVE_DECIMAL128, 2, 0, &listener);
        // The unscaled 1 at scale 4 is 0.0001 and becomes 0.00; 12345 is 1.2345 and becomes 1.23.
        // Digits are cut, not rounded.
        EXPECT_EQ((std::vector<std::string>{"0.00", "1.23"}), scaled.Block(*cut, 0, 2));
        const std::vector<std::string> posts = listener.Take();
        // Both rows lose digits that are not zero, so each posts once. The count is asserted
        // because posts[1] is read next.
        ASSERT_EQ(2u, posts.size());
        EXPECT_NE(std::string::npos, posts[1].find("TolvaDecimalRightTruncationWarning"));
        EXPECT_NE(std::string::npos, posts[1].find("] 1 0")) << posts[1];
    }

    // The rows converted before the failing one stay counted in the buffer, so a caller can tell
    // how far the block got.
    TEST(TolvaArrowDataRetrievers, ABlockStopsAtTheFailingRow)
    {
        ArrowCells cells(OneColumnBatch(Int32s({1, 2, 300, 4, 5})));
        // 300 does not fit a signed tinyint, so the third value, at row 2, is the one that fails.
        auto retriever = cells.Make(tdw::TDW_SQL_STINYINT, NATIVE_INT32);
        tdw::SqlTypeMetadata* metadata = cells.m_columnMetadata;
        Kelvo::DriverSupport::DSFixedLengthBulkColumnBuffer block(metadata, 5);
        const RaisedError raised = CatchError([&] { retriever->BulkRetrieveData(&block, 5); });
        EXPECT_EQ("DataConversionError", raised.m_key);
        // Rows 0 and 1 were stored before the error; 4 and 5 would fit but lie behind it and are
        // not read.
        EXPECT_EQ(2u, block.GetRowsFilled());
        // A request for no rows returns 0 and does not reset the count left by the failed call.
        EXPECT_EQ(0u, retriever->BulkRetrieveData(&block, 0));
        EXPECT_EQ(2u, block.GetRowsFilled());
    }

    // Day counts become dates a block at a time when every count is of a date; a count of
    // no date (beyond the 16-bit year) fails at its row, and one under a NULL is never read.
    TEST(TolvaArrowDataRetrievers, DateBlocksFailAtACountOfNoDateUnlessItIsNull)
    {
        // Builds a date32 array from day counts, with an empty optional for NULL.
        const auto dates = [](const std::vector<std::optional<std::int32_t>>& in_days) {
            arrow::Date32Builder builder;
            for (const std::optional<std::int32_t>& days : in_days)
            {
                EXPECT_TRUE((days ? builder.Append(*days) : builder.AppendNull()).ok());
            }
            return ArrowOk(builder.Finish());
        };
        {
            // Day -719162 is 0001-01-01 and day 2932896 is 9999-12-31. Day 11016 is the leap day
            // of 2000: 10957 days up to that year, then 59.
            ArrowCells cells(OneColumnBatch(dates({0, -719162, std::nullopt, 2932896, 11016})));
            auto retriever = cells.Make(tdw::TDW_SQL_TYPE_DATE, NATIVE_INT32);
            EXPECT_EQ((std::vector<std::string>{"1970-01-01", "0001-01-01", "NULL", "9999-12-31", "2000-02-29"}), cells.Block(*retriever, 0, 5));
        }
        {
            // Day 11248738 is 1 January 32768, the first day whose year is beyond 32767. It stands
            // at row 2, so two rows are filled when the block fails.
            ArrowCells cells(OneColumnBatch(dates({1, 2, 11248738, 4})));
            auto retriever = cells.Make(tdw::TDW_SQL_TYPE_DATE, NATIVE_INT32);
            Kelvo::DriverSupport::DSFixedLengthBulkColumnBuffer block(cells.m_columnMetadata, 4);
            EXPECT_EQ("DataConversionError", CatchError([&] { retriever->BulkRetrieveData(&block, 4); }).m_key);
            EXPECT_EQ(2u, block.GetRowsFilled());
        }
        {
            // A NULL row's slot may hold any count.
            std::shared_ptr<arrow::Array> array = dates({1, INT32_MAX, 3});
            // The copy shares the value buffer but has its own list of buffers, so a validity
            // bitmap can be put in without changing the array it came from.
            std::shared_ptr<arrow::ArrayData> data = array->data()->Copy();
            auto bitmap = ArrowOk(arrow::AllocateBitmap(3));
            // All three rows are marked valid first, because the allocated bits are not to be
            // relied on; then the row holding INT32_MAX is cleared.
            arrow::bit_util::SetBitsTo(bitmap->mutable_data(), 0, 3, true);
            arrow::bit_util::ClearBit(bitmap->mutable_data(), 1);
            // In Arrow's layout the first buffer of such an array is the validity bitmap, where a
            // cleared bit means NULL.
            data->buffers[0] = std::move(bitmap);
            // The copied count came from an array without NULLs. Code may skip the bitmap when the
            // count is 0, so the two must agree.
            data->null_count = 1;
            ArrowCells cells(OneColumnBatch(arrow::MakeArray(data)));
            auto retriever = cells.Make(tdw::TDW_SQL_TYPE_DATE, NATIVE_INT32);
            // INT32_MAX is no date either, so the block succeeds only if the middle slot is never
            // judged as a day count.
            EXPECT_EQ((std::vector<std::string>{"1970-01-02", "NULL", "1970-01-04"}), cells.Block(*retriever, 0, 3));
        }
    }

    // One NULL text is read into text, binary, number, decimal, date and timestamp. No conversion
    // may be tried, since there is no text to parse.
    TEST(TolvaArrowDataRetrievers, NullCellsOfEveryKind)
    {
        ArrowCells cells(OneColumnBatch(Strings({std::nullopt})));
        for (const std::int16_t typeIndex : {tdw::TDW_SQL_VARCHAR, tdw::TDW_SQL_VARBINARY, tdw::TDW_SQL_SINTEGER,
                                             tdw::TDW_SQL_DECIMAL, tdw::TDW_SQL_TYPE_DATE, tdw::TDW_SQL_TYPE_TIMESTAMP})
        {
            auto retriever = cells.Make(typeIndex, NATIVE_STRING);
            // Offset 4 asks for a later piece of a value that has none: the answer must still be
            // NULL with nothing more to come, not an empty piece or an error.
            for (const std::int32_t offset : {0, 4})
            {
                auto data = cells.Data(cells.m_columnMetadata);
                EXPECT_FALSE(retriever->RetrieveData(data.get(), 0, offset, 2));
                EXPECT_TRUE(data->IsNull());
            }
        }
    }

    TEST(TolvaArrowDataRetrievers, TextInPieces)
    {
        ArrowCells cells(OneColumnBatch(Strings({"0123456789", ""})));
        auto retriever = cells.Make(tdw::TDW_SQL_VARCHAR, NATIVE_STRING);
        struct Piece
        {
            std::int64_t m_row;
            std::int32_t m_offset;
            std::int32_t m_maxSize;
            std::string m_bytes;
            bool m_isMore;
        };
        // The offset is in bytes and a size of -1 means everything from there on. Of ten bytes, 4
        // at offset 8 yield the last two and no more; a size of exactly 10 also reports no more.
        // An offset of 12 is past the end and gives an empty piece, not an error.
        const Piece pieces[] = {{0, 0, 4, "0123", true},  {0, 4, 4, "4567", true}, {0, 8, 4, "89", false},
                                {0, 0, 10, "0123456789", false}, {0, 3, -1, "3456789", false}, {1, 0, -1, "", false},
                                {0, 12, 4, "", false}};
        for (const Piece& piece : pieces)
        {
            cells.m_cursor.m_currentRow = piece.m_row;
            // Each piece gets a fresh holder, and the table jumps between offsets and rows, so a
            // piece has to depend on its arguments and the cursor alone and not on the piece
            // before.
            auto data = cells.Data(cells.m_columnMetadata);
            EXPECT_EQ(piece.m_isMore, retriever->RetrieveData(data.get(), 0, piece.m_offset, piece.m_maxSize));
            EXPECT_EQ(piece.m_bytes, std::string(static_cast<const char*>(data->GetBuffer()), data->GetLength()));
        }
    }

    TEST(TolvaArrowDataRetrievers, AHundredMegabyteCellInFourKilobytePieces)
    {
        std::string value(100u << 20, '\0');
        for (std::size_t i = 0; i < value.size(); ++i)
        {
            // The letters repeat every 26 bytes, and 4096 is not a multiple of 26, so neighbouring
            // pieces differ and one delivered twice would not compare equal.
            value[i] = static_cast<char>('a' + (i * 7) % 26);
        }
        ArrowCells cells(OneColumnBatch(Strings({value})));
        value.clear();
        auto retriever = cells.Make(tdw::TDW_SQL_VARCHAR, NATIVE_STRING);
        // A view of the bytes inside the batch, valid while the batch stays current. The pieces
        // are compared with it directly.
        const std::string_view stored = static_cast<const arrow::StringArray*>(cells.Arrow().GetArrowColumn(0))->GetView(0);
        auto data = cells.Data(cells.m_columnMetadata);
        std::size_t offset = 0;
        std::size_t pieces = 0;
        bool isMore = true;
        bool isSame = true;
        while (isMore)
        {
            isMore = retriever->RetrieveData(data.get(), 0, static_cast<std::int32_t>(offset), 4096);
            // Gathered into one flag so that a mismatch is reported once and not for thousands of
            // pieces.
            isSame = isSame && (0 == std::memcmp(data->GetBuffer(), stored.data() + offset, data->GetLength()));
            // Advances by what was delivered, not by what was asked for, so the loop also follows
            // pieces that are shorter.
            offset += data->GetLength();
            ++pieces;
        }
        EXPECT_TRUE(isSame);
        EXPECT_EQ(stored.size(), offset);
        // 104857600 / 4096 = 25600 pieces with no remainder. The last full piece must already
        // report that nothing is left, or an empty one would be counted after it.
        EXPECT_EQ((100u << 20) / 4096, pieces);
    }

    // The reads of two statements are interleaved. Text made from a number has to be found again
    // for its second piece, so anything kept per thread must not mix the two up.
    TEST(TolvaArrowDataRetrievers, TwoStatementsReadInPiecesOnOneThreadKeepTheirValues)
    {
        ArrowCells first(OneColumnBatch(Int32s({123456})));
        ArrowCells second(OneColumnBatch(Int32s({-98765})));
        auto firstRetriever = first.Make(tdw::TDW_SQL_VARCHAR, NATIVE_INT32);
        auto secondRetriever = second.Make(tdw::TDW_SQL_VARCHAR, NATIVE_INT32);
        // Reads at most three bytes at the offset, with a new holder each time, so nothing is
        // carried between calls on the test's side.
        const auto piece = [](ArrowCells& io_cells, ITolvaDataRetriever& io_retriever, std::int32_t in_offset) {
            auto data = io_cells.Data(io_cells.m_columnMetadata);
            io_retriever.RetrieveData(data.get(), 0, in_offset, 3);
            return std::string(static_cast<const char*>(data->GetBuffer()), data->GetLength());
        };
        EXPECT_EQ("123", piece(first, *firstRetriever, 0));
        EXPECT_EQ("-98", piece(second, *secondRetriever, 0));
        // By now the other statement has converted its own number. Had its text replaced this one,
        // "765" would come back in place of "456".
        EXPECT_EQ("456", piece(first, *firstRetriever, 3));
        EXPECT_EQ("765", piece(second, *secondRetriever, 3));
    }

    TEST(TolvaArrowDataRetrievers, HostileOrMismatchedBatchesFailCleanly)
    {
        ArrowCells cells(OneColumnBatch(Strings({"1", "2"})));
        // The array holds text but the retriever expects 32-bit integers. The error must come from
        // comparing the types, even though the text "1" could be converted.
        auto wrongKind = cells.Make(tdw::TDW_SQL_SINTEGER, NATIVE_INT32);
        EXPECT_EQ("TolvaArrowColumnTypeMismatch", cells.Cell(*wrongKind, 0));
        // Asks for column 4 of a batch that has only column 0.
        auto missingColumn = cells.Make(tdw::TDW_SQL_VARCHAR, NATIVE_STRING, 0, 4);
        EXPECT_EQ("TolvaInvalidRowSetColumn", cells.Cell(*missingColumn, 0));
        auto fine = cells.Make(tdw::TDW_SQL_VARCHAR, NATIVE_STRING);
        // Rows 0 and 1 exist, so 2 is the first row past the end, and -1 lies before the start.
        EXPECT_EQ("TolvaInvalidRowSetColumn", cells.Cell(*fine, 2));
        EXPECT_EQ("TolvaInvalidRowSetColumn", cells.Cell(*fine, -1));
        // From row 1 only one row is left, so a block of two runs past the end although it starts
        // inside the batch.
        cells.m_cursor.m_currentRow = 1;
        Kelvo::DriverSupport::DSVariableLengthBulkColumnBuffer block(cells.m_columnMetadata, 2);
        const RaisedError tooMany = CatchError([&] { fine->BulkRetrieveData(&block, 2); });
        EXPECT_EQ("TolvaInvalidRowSetColumn", tooMany.m_key);
        // The same retriever still reads a valid row after its refused calls.
        EXPECT_EQ("2", cells.Cell(*fine, 1));
        // A buffer with no batch current.
        ArrowBufferFixture empty({Desc("v", thrift::TTypeId::STRING_TYPE)});
        auto* metadata = empty.Metadata(SQL_VARCHAR);
        // Making the retriever works without a batch; it is the read that fails, since the column
        // is looked up only then.
        auto noBatch = empty.Retriever(TolvaResultShape::Arrow, tdw::TDW_SQL_VARCHAR, NATIVE_STRING, metadata);
        auto data = empty.Data(metadata);
        EXPECT_EQ("TolvaInvalidRowSetColumn", CatchError([&] { noBatch->RetrieveData(data.get(), 0, 0, -1); }).m_key);
    }

    TEST(TolvaArrowDataRetrievers, ACellReaderFollowsTheBatchThatIsCurrent)
    {
        // A retriever keeps the array it resolved while its batch stays current: each batch
        // made current after it, of the same kind or not, longer or shorter, is read as itself.
        ArrowCells cells(OneColumnBatch(Int32s({1, 2, 3})));
        auto retriever = cells.Make(tdw::TDW_SQL_SINTEGER, NATIVE_INT32);
        // This first read lets the retriever resolve the column, so the steps below start from a
        // retriever that already holds an array.
        EXPECT_EQ("3", cells.Cell(*retriever, 2));
        // Row 1 of the batch with only 60 existed in the batch before it, so an array kept too
        // long would answer 50 there. After the text batch is refused, the last step shows that
        // the retriever recovers as soon as integers are current again.
        const struct
        {
            std::shared_ptr<arrow::RecordBatch> m_batch;
            std::int64_t m_row;
            const char* m_expected;
        } steps[] = {
            {OneColumnBatch(Int32s({40, 50})), 1, "50"},
            {OneColumnBatch(Int32s({60})), 1, "TolvaInvalidRowSetColumn"},
            {OneColumnBatch(Strings({"7"})), 0, "TolvaArrowColumnTypeMismatch"},
            {OneColumnBatch(Int32s({8, 9})), 0, "8"},
        };
        for (const auto& step : steps)
        {
            SCOPED_TRACE(step.m_expected);
            cells.MakeCurrent(step.m_batch);
            EXPECT_EQ(step.m_expected, cells.Cell(*retriever, step.m_row));
        }
    }

    TEST(TolvaArrowDataRetrievers, TextCellsReadWhereTheyLieFollowTheBatchThatIsCurrent)
    {
        // A text retriever gives the current row's bytes where the batch holds them, the same
        // bytes a whole read gives, for each batch made current after it; NULL and every
        // retriever that converts give nothing.
        ArrowCells cells(OneColumnBatch(Strings({std::string("first"), std::nullopt, std::string()})));
        auto text = cells.Make(tdw::TDW_SQL_VARCHAR, NATIVE_STRING);
        // Turns the result into an optional, so that "nothing given" stays apart from an empty
        // text. The bytes are copied at once, as the view points into the current batch.
        const auto inPlace = [&](std::int64_t in_row) {
            cells.m_cursor.m_currentRow = in_row;
            std::string_view bytes;
            return text->ReadTextCellInPlace(bytes) ? std::optional<std::string>(std::string(bytes)) : std::nullopt;
        };
        EXPECT_EQ(std::optional<std::string>("first"), inPlace(0));
        // NULL gives nothing, while the empty text in the next row gives a view of length 0. A
        // caller that mixed up the two would lose the difference.
        EXPECT_EQ(std::nullopt, inPlace(1));
        EXPECT_EQ(std::optional<std::string>(""), inPlace(2));
        // The value with a zero byte inside is given its length of 3, which shows that the view's
        // length comes from the batch and not from a terminator.
        const std::shared_ptr<arrow::RecordBatch> batches[] = {
            OneColumnBatch(Strings({std::string("second batch"), std::string("x\0y", 3)})),
            OneColumnBatch(Strings({std::string("third")})),
        };
        for (const std::shared_ptr<arrow::RecordBatch>& batch : batches)
        {
            cells.MakeCurrent(batch);
            for (std::int64_t row = 0; row < batch->num_rows(); ++row)
            {
                // Both calls set the cursor to the row themselves, so it does not matter which
                // argument is evaluated first.
                EXPECT_EQ(std::optional<std::string>(cells.Cell(*text, row)), inPlace(row));
            }
        }

        std::string_view bytes;
        auto bytesOfText = cells.Make(tdw::TDW_SQL_VARBINARY, NATIVE_STRING);
        // Row 0 holds "third", so the refusal below is due to the target type and not to a NULL or
        // a bad row.
        cells.m_cursor.m_currentRow = 0;
        EXPECT_FALSE(bytesOfText->ReadTextCellInPlace(bytes));
        cells.MakeCurrent(OneColumnBatch(Int32s({5})));
        auto number = cells.Make(tdw::TDW_SQL_SINTEGER, NATIVE_INT32);
        EXPECT_FALSE(number->ReadTextCellInPlace(bytes));
    }

    TEST(TolvaArrowDataRetrievers, ReadingStartsNoThread)
    {
        // Counted before the fixture exists, so threads started by the buffer or the retrievers
        // would show as a difference at the end.
        const std::size_t before = KelvoTest::CountThreads();
        ArrowBufferFixture fixture({Desc("n", thrift::TTypeId::INT_TYPE)});
        fixture.InlineBatches({{BatchMessage(*CountingBatch(0, 1000)), 1000}}, true);
        ASSERT_TRUE(fixture.m_buffer->MoveToNextNonEmptySubPage());
        auto* metadata = fixture.Metadata(SQL_INTEGER);
        auto retriever = fixture.Retriever(TolvaResultShape::Arrow, tdw::TDW_SQL_SINTEGER, NATIVE_INT32, metadata);
        Kelvo::DriverSupport::DSFixedLengthBulkColumnBuffer block(metadata, 1000);
        EXPECT_EQ(1000u, retriever->BulkRetrieveData(&block, 1000));
        auto batch = CountingBatch(0, 10);
        // Goes through the result file path as well: two batches of 10 rows make the 20 rows
        // announced and the two sub-pages expected next.
        fixture.Arrow().ReceiveResultFile(std::make_unique<std::string>(Stream(batch->schema(), {batch, batch})), 0, 20, 0);
        EXPECT_EQ(2u, fixture.SubPages().size());
        // Checked while the fixture is still alive, so a thread it kept running would be counted.
        EXPECT_EQ(before, KelvoTest::SettledThreadCount(before));
    }
}
