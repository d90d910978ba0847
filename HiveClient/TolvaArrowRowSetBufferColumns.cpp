// Arrow's headers come first: the ODBC headers define macros (BOOL and others) that clash
// with Arrow's names. This file is kept out of the folder's unity batches for the same reason.
#include <arrow/array.h>
#include <arrow/record_batch.h>
#include <arrow/type.h>

// Copying Arrow record batches into HiveServer2 columns, for the code that reads those.

#include "HiveClient/TolvaArrowRowSetBuffer.h"

#include <algorithm>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaArrowReading.h"
#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "HiveClient/TolvaRetrieverValues.h"
#include "Support/ErrorException.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "shared-driversupport/Source/GeneralUtils/DSLZ4Utilities.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;
    namespace thrift = apache::hive::service::cli::thrift;

    namespace
    {
        /// The Arrow layout a column's values must arrive in to be copied.
        bool ArrowColumnsIsLayout(const arrow::DataType& in_type, std::int32_t in_typeId, const TolvaSettings& in_settings)
        {
            // The match must be exact, since ArrowColumnsCopy casts the array to the class this
            // layout implies. An INT column that arrives as INT64 is refused, not narrowed.
            const arrow::Type::type id = in_type.id();
            switch (in_typeId)
            {
            case thrift::TTypeId::BOOLEAN_TYPE: return arrow::Type::BOOL == id;
            case thrift::TTypeId::TINYINT_TYPE: return arrow::Type::INT8 == id;
            case thrift::TTypeId::SMALLINT_TYPE: return arrow::Type::INT16 == id;
            case thrift::TTypeId::INT_TYPE: return arrow::Type::INT32 == id;
            case thrift::TTypeId::BIGINT_TYPE: return arrow::Type::INT64 == id;
            case thrift::TTypeId::FLOAT_TYPE: return arrow::Type::FLOAT == id;
            case thrift::TTypeId::DOUBLE_TYPE: return arrow::Type::DOUBLE == id;
            case thrift::TTypeId::BINARY_TYPE: return arrow::Type::BINARY == id;
            case thrift::TTypeId::DATE_TYPE: return arrow::Type::DATE32 == id;
            // The setting picks a single form: with it on, only the two 64-bit count layouts pass
            // and text is refused; with it off, only text passes.
            case thrift::TTypeId::TIMESTAMP_TYPE:
                return in_settings.m_isTimestampAsArrow ? ((arrow::Type::TIMESTAMP == id) || (arrow::Type::TIME64 == id))
                                                        : (arrow::Type::STRING == id);
            // Every type without a case of its own travels as text, the intervals among them.
            default: return arrow::Type::STRING == id;
            }
        }

        /// Grows a value list to hold rows up to in_end; it never shrinks.
        template <typename Values>
        void ArrowColumnsGrow(Values& io_values, std::size_t in_end)
        {
            if (io_values.size() < in_end)
            {
                // New places hold default values until the caller writes them. Existing elements
                // stay, so rows of earlier batches survive and strings can reuse their storage.
                io_values.resize(in_end);
            }
        }

        /// The values of a fixed-width array, one block copy.
        template <typename ArrowArray, typename Member>
        void ArrowColumnsCopyFixed(const arrow::Array& in_array, Member& io_member, std::size_t in_firstRow)
        {
            // The cast is unchecked: it relies on ArrowColumnsIsLayout having accepted the array
            // for this type.
            const auto& array = static_cast<const ArrowArray&>(in_array);
            const auto length = static_cast<std::size_t>(array.length());
            ArrowColumnsGrow(io_member.values, in_firstRow + length);
            // An array without rows may have no values buffer behind it, so its pointer is left
            // alone.
            if (0 != length)
            {
                // raw_values() already accounts for the array's offset, so a sliced array copies
                // from its own first row. Slots of NULL rows are copied too, whatever they hold;
                // only the bitmap tells them apart.
                std::copy(array.raw_values(), array.raw_values() + length, io_member.values.begin() + static_cast<std::ptrdiff_t>(in_firstRow));
            }
        }

        /// The NULL bitmap of the copied rows, in Arrow's sense (a set bit is a value) and
        /// with bit k for row k: rows of earlier batches keep theirs.
        template <typename Member>
        void ArrowColumnsCopyNulls(const arrow::Array& in_array, Member& io_member, std::size_t in_firstRow)
        {
            const auto length = static_cast<std::size_t>(in_array.length());
            std::string& nulls = io_member.nulls;
            // Row 0 means a new filling, so a bitmap left over from an earlier use of this row set
            // must not mark the new rows.
            if (0 == in_firstRow)
            {
                nulls.clear();
            }
            // Both conditions are needed. Once a bitmap exists, a batch without NULLs must still
            // set its bits, because the bytes added below start as zeros and a zero bit reads as
            // NULL.
            if ((0 == in_array.null_count()) && nulls.empty())
            {
                // No NULL so far: rows past the bitmap's end are values.
                return;
            }
            const bool wasEmpty = nulls.empty();
            // Rounded up to whole bytes: with in_firstRow 10 and 3 new rows, (10 + 3 + 7) / 8
            // gives 2 bytes, enough for rows 0 to 12.
            const std::size_t bytes = (in_firstRow + length + 7) / 8;
            if (nulls.size() < bytes)
            {
                nulls.resize(bytes, '\0');
            }
            // The first NULL has turned up after rows that were stored without a bitmap. Their
            // bits are filled in now: for 10 earlier rows, byte 0 becomes 0xFF and byte 1 becomes
            // 0x03.
            if (wasEmpty)
            {
                // The rows of earlier batches had no NULL.
                for (std::size_t row = 0; row < in_firstRow; ++row)
                {
                    nulls[row / 8] = static_cast<char>(static_cast<unsigned char>(nulls[row / 8]) | (1U << (row % 8)));
                }
            }
            // Bits go one by one because in_firstRow need not be a multiple of 8, so the batch's
            // bytes may not line up with the target's. Continuing the example, if row 11 of rows
            // 10 to 12 is NULL, bits 2 and 4 of byte 1 are set and bit 3 stays clear, which makes
            // 0x17.
            for (std::size_t k = 0; k < length; ++k)
            {
                const std::size_t bit = in_firstRow + k;
                auto byte = static_cast<unsigned char>(nulls[bit / 8]);
                const auto mask = static_cast<unsigned char>(1U << (bit % 8));
                // IsValid takes an index relative to the array and allows for its offset. The bit
                // is cleared as well as set, so the result does not depend on what the byte held.
                byte = in_array.IsValid(static_cast<std::int64_t>(k)) ? (byte | mask) : (byte & ~mask);
                nulls[bit / 8] = static_cast<char>(byte);
            }
        }

        // Copies one batch into the row set, its first row landing at in_firstRow; rows before
        // that are kept. Each described column is checked, then written to the one TColumn member
        // that fits its type: values first, then the NULL bitmap, then the __isset flag naming the
        // filled member. Columns are handled in turn, so when one raises an error, those before it
        // have already been written. Columns of the batch beyond in_columns are ignored.
        void ArrowColumnsCopy(thrift::TRowSet& io_rowSet,
                              const std::vector<thrift::TColumnDesc>& in_columns,
                              const arrow::RecordBatch& in_batch,
                              const TolvaSettings& in_settings,
                              std::size_t in_firstRow)
        {
            // Only grown: on later batches the columns already hold earlier rows, which must stay.
            if (io_rowSet.columns.size() < in_columns.size())
            {
                io_rowSet.columns.resize(in_columns.size());
            }
            for (std::size_t i = 0; i < in_columns.size(); ++i)
            {
                // Covers both a batch with too few columns and a null column pointer. The error
                // carries the zero-based column index.
                if ((i >= static_cast<std::size_t>(in_batch.num_columns())) || !in_batch.column(static_cast<int>(i)))
                {
                    throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaNullArrowError"),
                                                  {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(i)))});
                }
                // Only the first type entry is read below, so an empty list has to be caught
                // before it is indexed.
                if (in_columns[i].typeDesc.types.empty())
                {
                    TolvaArrowRowSetBuffer::ThrowUnknownDataTypeError(thrift::TTypeId::NULL_TYPE);
                }
                std::int32_t typeId = in_columns[i].typeDesc.types[0].primitiveEntry.type;
                // The intervals, last of the types, are read as their text.
                if (typeId > thrift::TTypeId::INTERVAL_DAY_TIME_TYPE)
                {
                    // Ids above the last handled type stop here; otherwise they would fall to the
                    // text default and to the name lookup, which throws for an id it does not
                    // contain.
                    TolvaArrowRowSetBuffer::ThrowUnknownDataTypeError(typeId);
                }
                // From here on the column must arrive as a STRING array.
                // ConvertArrowBatchToColumnarDataInRowSet calls ReadNullColumnsAsText for this
                // beforehand; ConvertRecordBatchToColumns does not, so its batch must already have
                // that form.
                if (thrift::TTypeId::NULL_TYPE == typeId)
                {
                    // Read as a text column of NULLs, as the result describes it.
                    typeId = thrift::TTypeId::STRING_TYPE;
                }
                const arrow::Array& array = *in_batch.column(static_cast<int>(i));
                // This has to come before the switch, where the casts take the array's class for
                // granted.
                if (!ArrowColumnsIsLayout(*array.type(), typeId, in_settings))
                {
                    ThrowArrowColumnTypeMismatch(i, array.type()->ToString(), thrift::_TTypeId_VALUES_TO_NAMES.at(typeId));
                }
                const auto length = static_cast<std::size_t>(array.length());
                // A reference, so the writes below land in the row set itself.
                thrift::TColumn& column = io_rowSet.columns[i];
                switch (typeId)
                {
                case thrift::TTypeId::BOOLEAN_TYPE:
                {
                    // Arrow packs booleans as bits, so there is no array of values to copy as a
                    // block; Value() unpacks one row at a time.
                    const auto& values = static_cast<const arrow::BooleanArray&>(array);
                    ArrowColumnsGrow(column.boolVal.values, in_firstRow + length);
                    for (std::size_t k = 0; k < length; ++k)
                    {
                        column.boolVal.values[in_firstRow + k] = values.Value(static_cast<std::int64_t>(k));
                    }
                    ArrowColumnsCopyNulls(array, column.boolVal, in_firstRow);
                    column.__isset.boolVal = true;
                    break;
                }
                // The integer types share one pattern. Arrow's element width equals that of the
                // column member, so no value can overflow.
                case thrift::TTypeId::TINYINT_TYPE:
                    ArrowColumnsCopyFixed<arrow::Int8Array>(array, column.byteVal, in_firstRow);
                    ArrowColumnsCopyNulls(array, column.byteVal, in_firstRow);
                    column.__isset.byteVal = true;
                    break;
                case thrift::TTypeId::SMALLINT_TYPE:
                    ArrowColumnsCopyFixed<arrow::Int16Array>(array, column.i16Val, in_firstRow);
                    ArrowColumnsCopyNulls(array, column.i16Val, in_firstRow);
                    column.__isset.i16Val = true;
                    break;
                case thrift::TTypeId::INT_TYPE:
                    ArrowColumnsCopyFixed<arrow::Int32Array>(array, column.i32Val, in_firstRow);
                    ArrowColumnsCopyNulls(array, column.i32Val, in_firstRow);
                    column.__isset.i32Val = true;
                    break;
                case thrift::TTypeId::BIGINT_TYPE:
                    ArrowColumnsCopyFixed<arrow::Int64Array>(array, column.i64Val, in_firstRow);
                    ArrowColumnsCopyNulls(array, column.i64Val, in_firstRow);
                    column.__isset.i64Val = true;
                    break;
                case thrift::TTypeId::FLOAT_TYPE:
                case thrift::TTypeId::DOUBLE_TYPE:
                    // Floats are widened one by one; doubles move in one block.
                    if (thrift::TTypeId::FLOAT_TYPE == typeId)
                    {
                        // Both types end in doubleVal. Widening keeps the float's exact value, so
                        // 0.1f is stored as about 0.10000000149, not as 0.1.
                        ArrowColumnsCopyFixed<arrow::FloatArray>(array, column.doubleVal, in_firstRow);
                    }
                    else
                    {
                        ArrowColumnsCopyFixed<arrow::DoubleArray>(array, column.doubleVal, in_firstRow);
                    }
                    ArrowColumnsCopyNulls(array, column.doubleVal, in_firstRow);
                    column.__isset.doubleVal = true;
                    break;
                case thrift::TTypeId::BINARY_TYPE:
                {
                    const auto& values = static_cast<const arrow::BinaryArray&>(array);
                    ArrowColumnsGrow(column.binaryVal.values, in_firstRow + length);
                    for (std::size_t k = 0; k < length; ++k)
                    {
                        // GetView only points into the batch, whose memory need not outlast this
                        // call, so the bytes are copied. The view carries its length, which keeps
                        // zero bytes inside a value.
                        column.binaryVal.values[in_firstRow + k].assign(values.GetView(static_cast<std::int64_t>(k)));
                    }
                    ArrowColumnsCopyNulls(array, column.binaryVal, in_firstRow);
                    column.__isset.binaryVal = true;
                    break;
                }
                // Dates are handed on as text in stringVal, the member the text types use. DATE32
                // counts days from 1970-01-01, so 19723 is 1 January 2024 and negative counts lie
                // before 1970.
                case thrift::TTypeId::DATE_TYPE:
                {
                    const auto& values = static_cast<const arrow::Date32Array&>(array);
                    ArrowColumnsGrow(column.stringVal.values, in_firstRow + length);
                    for (std::size_t k = 0; k < length; ++k)
                    {
                        std::string& text = column.stringVal.values[in_firstRow + k];
                        // The string may still hold text from an earlier use of the row set. A
                        // NULL row ends up empty, and its slot, whose content is undefined, is
                        // never converted.
                        text.clear();
                        if (values.IsValid(static_cast<std::int64_t>(k)))
                        {
                            Support::TDWDate date;
                            DaysToCivilDate(values.Value(static_cast<std::int64_t>(k)), date.Year, date.Month, date.Day);
                            text = date.ToString();
                        }
                    }
                    ArrowColumnsCopyNulls(array, column.stringVal, in_firstRow);
                    column.__isset.stringVal = true;
                    break;
                }
                default:
                    ArrowColumnsGrow(column.stringVal.values, in_firstRow + length);
                    // The array's own layout decides here. After the check above, anything other
                    // than STRING can only be a TIMESTAMP or TIME64 array of a timestamp column.
                    if (arrow::Type::STRING == array.type_id())
                    {
                        const auto& values = static_cast<const arrow::StringArray&>(array);
                        for (std::size_t k = 0; k < length; ++k)
                        {
                            column.stringVal.values[in_firstRow + k].assign(values.GetView(static_cast<std::int64_t>(k)));
                        }
                    }
                    else
                    {
                        // A timestamp as a count of its array's units.
                        const std::int64_t unitsPerSecond = GetArrowTimeUnitsPerSecond(*array.type());
                        // Buffer 0 is the validity bitmap and buffer 1 the values; GetValues adds
                        // the array's offset. TIMESTAMP and TIME64 both store 64-bit counts, so
                        // one read serves both without a cast to either class.
                        const auto* counts = array.data()->GetValues<std::int64_t>(1);
                        for (std::size_t k = 0; k < length; ++k)
                        {
                            std::string& text = column.stringVal.values[in_firstRow + k];
                            text.clear();
                            if (array.IsValid(static_cast<std::int64_t>(k)))
                            {
                                Support::TDWTimestamp timestamp;
                                // The count means nothing without its unit: 1500000 is 1.5 seconds
                                // in microseconds but 1500 seconds in milliseconds.
                                RetrieverValues::TimeCountToTimestamp(counts[k], unitsPerSecond, timestamp);
                                text = timestamp.ToString(6, false);
                            }
                        }
                    }
                    ArrowColumnsCopyNulls(array, column.stringVal, in_firstRow);
                    column.__isset.stringVal = true;
                    break;
                }
            }
        }
    }

    // Fills the columns from a single batch, starting at row 0, so the same row set can be used
    // for one batch after another. The bitmaps start afresh each time, but the value lists keep
    // their greatest length: after a batch of 100 rows, one of 40 leaves old values in places 40
    // to 99. The number of valid rows must therefore come from the batch, not from the size of a
    // list.
    void TolvaArrowRowSetBuffer::ConvertRecordBatchToColumns(thrift::TRowSet& io_rowSet,
                                                             const std::vector<thrift::TColumnDesc>& in_columns,
                                                             const std::shared_ptr<arrow::RecordBatch>& in_recordBatch,
                                                             const TolvaSettings& in_settings,
                                                             Support::ILogger*)
    {
        if (!in_recordBatch)
        {
            // Shares its message with a missing column, so the index is given as 0.
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaNullArrowError"),
                                          {Support::LocalizableString(kelvo_wstring(u"0"))});
        }
        ArrowColumnsCopy(io_rowSet, in_columns, *in_recordBatch, in_settings, 0);
    }

    // Turns the serialized batches of a fetched row set into columns, as one continuous run of
    // rows. Each batch is decompressed if need be, decoded against a schema built from the column
    // descriptions, checked and then appended. The arrowBatches themselves are left in place. An
    // error in a later batch leaves the rows of the earlier ones in the columns.
    void TolvaArrowRowSetBuffer::ConvertArrowBatchToColumnarDataInRowSet(thrift::TRowSet& io_rowSet,
                                                                         const std::vector<thrift::TColumnDesc>& in_columns,
                                                                         bool in_isLZ4Compressed,
                                                                         const TolvaSettings& in_settings,
                                                                         Support::ILogger* in_logger)
    {
        // Without batches the columns are not even resized.
        if (io_rowSet.arrowBatches.empty())
        {
            return;
        }
        // A record batch message does not carry its schema, so one is built from the descriptions
        // and used for all batches.
        const std::shared_ptr<arrow::Schema> schema = GetArrowSchema(in_columns, in_settings, in_logger);
        // Shared by all turns of the loop to reuse its storage. Each batch's values are copied out
        // before the next decompression overwrites it.
        std::string decompressed;
        std::size_t firstRow = 0;
        for (const thrift::TSparkArrowBatch& batch : io_rowSet.arrowBatches)
        {
            const std::int64_t rowCount = CheckArrowRowCount(batch.rowCount);
            const char* bytes = batch.batch.data();
            std::size_t size = batch.batch.size();
            if (in_isLZ4Compressed)
            {
                // From here on, bytes and size must describe the decompressed data; they are set
                // again only after the call, since it may move the string's storage.
                DriverSupport::DSLZ4Utilities::DSLZ4FDcompress(bytes, size, decompressed, in_logger,
                                                               "ConvertArrowBatchToColumnarDataInRowSet",
                                                               GetArrowBatchSizeLimit(in_settings.m_maxBytesPerFetchReq));
                bytes = decompressed.data();
                size = decompressed.size();
            }
            std::shared_ptr<arrow::RecordBatch> recordBatch = ReadArrowRecordBatchMessage(bytes, size, schema);
            // firstRow advances by the announced count, so the two must agree: with fewer decoded
            // rows a gap of default values would remain, and with more the next batch would
            // overwrite the surplus.
            if (recordBatch->num_rows() != rowCount)
            {
                ThrowArrowBatchRowCountMismatch(recordBatch->num_rows(), rowCount);
            }
            // The batch is compared with the schema as it was decoded, before
            // ReadNullColumnsAsText gets to replace it.
            CheckArrowRecordBatch(*recordBatch, *schema);
            ReadNullColumnsAsText(recordBatch);
            // Appended: the values of all batches, in order, one after the other.
            ArrowColumnsCopy(io_rowSet, in_columns, *recordBatch, in_settings, firstRow);
            // Batches of 3 and 2 rows thus fill rows 0 to 2 and 3 to 4.
            firstRow += static_cast<std::size_t>(rowCount);
        }
    }
}
