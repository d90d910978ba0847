/*
 * Turns the text cells of a scenario into the forms a result can travel in: Thrift columns, Thrift
 * rows, Arrow IPC messages and a whole Arrow stream. Rows are taken as a half-open range from
 * in_begin up to but not including in_end, so a caller can cut one result into several batches.
 * The helpers at the top parse single cells and build one column, and the public methods choose a
 * helper by column type. The Arrow schema and the Arrow arrays are built separately from the same
 * column types and form flags, and must agree type for type. A cell that cannot be parsed throws
 * instead of being sent as something else.
 */
#include "ServiceTestServer/ServiceResultEncoder.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include <arrow/api.h>
#include <arrow/io/memory.h>
#include <arrow/ipc/api.h>
#include <arrow/util/key_value_metadata.h>
#include <fast_float/fast_float.h>
#include <lz4frame.h>

namespace KelvoTest
{
    namespace
    {
        using thrift_cli::TTypeId;

        // Accepts only text that is a decimal integer from its first character to its last. An
        // empty cell, a leading plus sign, surrounding spaces or a value beyond 64 bits throws.
        std::int64_t EncoderInteger(const std::string& in_text)
        {
            std::int64_t value = 0;
            const auto result = std::from_chars(in_text.data(), in_text.data() + in_text.size(), value);
            // The end pointer has to be compared too, because from_chars reports success after a
            // valid prefix: "12a" would otherwise parse as 12.
            if ((std::errc() != result.ec) || (result.ptr != in_text.data() + in_text.size()))
            {
                throw std::invalid_argument("not an integer cell: " + in_text);
            }
            return value;
        }

        // Parses independently of the process locale, so the decimal separator is a point on every
        // machine. As with integers, the whole cell has to be consumed.
        double EncoderDouble(const std::string& in_text)
        {
            double value = 0;
            const auto result = fast_float::from_chars(in_text.data(), in_text.data() + in_text.size(), value);
            if ((std::errc() != result.ec) || (result.ptr != in_text.data() + in_text.size()))
            {
                throw std::invalid_argument("not a number cell: " + in_text);
            }
            return value;
        }

        /// Days since 1970-01-01 of a "YYYY-MM-DD" cell (proleptic Gregorian).
        std::int32_t EncoderDays(const std::string& in_text)
        {
            // The length test keeps the substr calls below in range. Digits are checked by
            // EncoderInteger, but month and day are not compared with the calendar, so the cell
            // must hold a real date.
            if ((in_text.size() != 10) || (in_text[4] != '-') || (in_text[7] != '-'))
            {
                throw std::invalid_argument("not a date cell: " + in_text);
            }
            std::int64_t year = EncoderInteger(in_text.substr(0, 4));
            const std::int64_t month = EncoderInteger(in_text.substr(5, 2));
            const std::int64_t day = EncoderInteger(in_text.substr(8, 2));
            // Years are counted from March, which puts the leap day at the end of the year.
            // January and February therefore belong to the year before: 1970-01-01 is handled as
            // month ten of 1969, counting March as zero.
            year -= (month <= 2) ? 1 : 0;
            // Integer division truncates toward zero, so a negative year is shifted first to round
            // down. Year -1, which January of year 0000 gives, becomes era -1 with year 399 of
            // that era, keeping yearOfEra within 0 to 399.
            const std::int64_t era = ((year >= 0) ? year : (year - 399)) / 400;
            const std::int64_t yearOfEra = year - era * 400;
            // Renumbers March to February as 0 to 11. The expression (153 * m + 2) / 5 gives the
            // days before month m: 0 for March, 31 for April, 61 for May.
            const std::int64_t dayOfYear = (153 * (month + ((month > 2) ? -3 : 9)) + 2) / 5 + day - 1;
            const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
            // An era of 400 years has 146097 days, and 719468 is the day count from 0000-03-01 to
            // 1970-01-01. For 1970-01-01 the era is 4, the year of the era 369 and the day of the
            // year 306, so dayOfEra is 135080 and 584388 + 135080 - 719468 gives 0.
            return static_cast<std::int32_t>(era * 146097 + dayOfEra - 719468);
        }

        /// Microseconds since 1970-01-01 00:00:00 UTC of a "YYYY-MM-DD HH:MM:SS[.ffffff]" cell.
        std::int64_t EncoderMicroseconds(const std::string& in_text)
        {
            // Nineteen characters is the form without a fraction, and the check keeps the fixed
            // offsets below valid. The separators of the date part are checked later by
            // EncoderDays.
            if ((in_text.size() < 19) || (in_text[10] != ' ') || (in_text[13] != ':') || (in_text[16] != ':'))
            {
                throw std::invalid_argument("not a timestamp cell: " + in_text);
            }
            std::int64_t micros = 0;
            // Runs only when at least one digit follows the position of the point. The fraction is
            // padded on the right to six digits, so ".5" becomes "500000" and not 5 microseconds;
            // digits after the sixth are dropped.
            if (in_text.size() > 20)
            {
                std::string fraction = in_text.substr(20, 6);
                fraction.resize(6, '0');
                micros = EncoderInteger(fraction);
            }
            const std::int64_t seconds = EncoderInteger(in_text.substr(11, 2)) * 3600 + EncoderInteger(in_text.substr(14, 2)) * 60 +
                                         EncoderInteger(in_text.substr(17, 2));
            // The day count is widened to 64 bits before it is multiplied, as the product would
            // overflow 32 bits. Before 1970 the days are negative while the time of day still
            // counts forward: "1969-12-31 23:59:59.5" gives (-86400 + 86399) * 1000000 + 500000 =
            // -500000.
            return (std::int64_t{EncoderDays(in_text.substr(0, 10))} * 86400 + seconds) * 1000000 + micros;
        }

        /// Null bits, least significant bit first, one byte per eight rows.
        std::string EncoderNulls(const ServiceScenario& in_scenario, std::size_t in_column, std::size_t in_begin,
                                 std::size_t in_end)
        {
            // Rounds up to whole bytes, so 10 rows take 2 bytes and an empty range gives an empty
            // string.
            std::string nulls((in_end - in_begin + 7) / 8, '\0');
            for (std::size_t row = in_begin; row < in_end; ++row)
            {
                if (!in_scenario.m_rows[row][in_column])
                {
                    // Bits are numbered from the start of the range, not of the scenario, because
                    // the client sees each batch on its own. With in_begin 100, a NULL in row 109
                    // sets bit 1 of byte 1.
                    nulls[(row - in_begin) / 8] = static_cast<char>(nulls[(row - in_begin) / 8] | (1 << ((row - in_begin) % 8)));
                }
            }
            return nulls;
        }

        // Builds one Thrift column struct of whichever type the caller names. It relies on that
        // struct having a values list and a nulls string, and in_convert maps the cell text to the
        // element type.
        template <typename TColumnStruct, typename TConvert>
        TColumnStruct EncoderColumn(const ServiceScenario& in_scenario, std::size_t in_column, std::size_t in_begin,
                                    std::size_t in_end, TConvert in_convert)
        {
            TColumnStruct column;
            for (std::size_t row = in_begin; row < in_end; ++row)
            {
                const ServiceCell& cell = in_scenario.m_rows[row][in_column];
                // A NULL still adds a default value (0, false or empty text), since values and
                // rows must stay aligned by index. The null bit is what tells it apart from a real
                // zero or empty cell.
                column.values.push_back(cell ? in_convert(*cell) : decltype(in_convert(std::string()))());
            }
            column.nulls = EncoderNulls(in_scenario, in_column, in_begin, in_end);
            return column;
        }

        /// Which types travel as Arrow's own instead of as text, as the client asked.
        struct EncoderArrowForms
        {
            // With both flags off, timestamps and decimals are declared as Arrow text. A schema
            // built from columns alone, without a scenario, uses these defaults.
            bool m_timestamps = false;
            bool m_decimals = false;
        };

        // Looks up a type qualifier by name and falls back to the given default when the column
        // does not carry it.
        std::int32_t EncoderQualifier(const ServiceColumn& in_column, const char* in_name, std::int32_t in_default)
        {
            const auto found = in_column.m_qualifiers.find(in_name);
            return (found == in_column.m_qualifiers.end()) ? in_default : found->second;
        }

        /// A decimal column's Arrow type: its own precision and scale, (38, 0) when it names none.
        std::shared_ptr<arrow::DataType> EncoderDecimalType(const ServiceColumn& in_column)
        {
            // Make rejects a precision that a 128-bit decimal cannot hold, such as 39. The failure
            // is rethrown with the column's name, so a badly described scenario can be traced.
            auto made = arrow::Decimal128Type::Make(EncoderQualifier(in_column, "precision", 38),
                                                    EncoderQualifier(in_column, "scale", 0));
            if (!made.ok())
            {
                throw std::runtime_error("decimal column " + in_column.m_name + ": " + made.status().ToString());
            }
            return *made;
        }

        // Gives the type that the schema declares for a column. EncoderRecordBatch has to build an
        // array of exactly this type under the same flags, so a change to a case here needs the
        // matching change there.
        std::shared_ptr<arrow::DataType> EncoderArrowType(const ServiceColumn& in_column, EncoderArrowForms in_forms)
        {
            const TTypeId::type in_type = in_column.m_type;
            if ((TTypeId::TIMESTAMP_TYPE == in_type) && in_forms.m_timestamps)
            {
                return arrow::timestamp(arrow::TimeUnit::MICRO, "UTC");
            }
            if ((TTypeId::DECIMAL_TYPE == in_type) && in_forms.m_decimals)
            {
                return EncoderDecimalType(in_column);
            }
            switch (in_type)
            {
            case TTypeId::BOOLEAN_TYPE: return arrow::boolean();
            case TTypeId::TINYINT_TYPE: return arrow::int8();
            case TTypeId::SMALLINT_TYPE: return arrow::int16();
            case TTypeId::INT_TYPE: return arrow::int32();
            case TTypeId::BIGINT_TYPE: return arrow::int64();
            case TTypeId::FLOAT_TYPE: return arrow::float32();
            case TTypeId::DOUBLE_TYPE: return arrow::float64();
            case TTypeId::BINARY_TYPE: return arrow::binary();
            // As the service sends dates: day counts.
            case TTypeId::DATE_TYPE: return arrow::date32();
            // A column of the NULL type goes as the service sends it: Arrow's null type, no buffers.
            case TTypeId::NULL_TYPE: return arrow::null();
            // Text is the form for strings and other types without a case of their own, and also
            // for timestamps and decimals when their flag is off and the checks above let them
            // through.
            default: return arrow::utf8();
            }
        }

        // Keeps the fields in column order, because the arrays of a batch are matched to them by
        // position.
        std::shared_ptr<arrow::Schema> EncoderArrowSchema(const std::vector<ServiceColumn>& in_columns,
                                                          EncoderArrowForms in_forms = {})
        {
            arrow::FieldVector fields;
            for (const ServiceColumn& column : in_columns)
            {
                std::shared_ptr<arrow::Field> field = arrow::field(column.m_name, EncoderArrowType(column, in_forms));
                if (!column.m_arrowSqlName.empty())
                {
                    // Carries the column's SQL type name as field metadata. It is the only trace
                    // of the SQL type when the Arrow type alone does not show it, for example when
                    // a decimal goes as text.
                    field = field->WithMetadata(arrow::key_value_metadata({"Spark:DataType:SqlName"}, {column.m_arrowSqlName}));
                }
                fields.push_back(field);
            }
            return arrow::schema(fields);
        }

        // Builds the Arrow array for one column over the row range. NULL cells go through
        // AppendNull and are never passed to in_convert, so the converters need not handle them.
        template <typename TBuilder, typename TConvert>
        std::shared_ptr<arrow::Array> EncoderArrowArray(const ServiceScenario& in_scenario, std::size_t in_column,
                                                        std::size_t in_begin, std::size_t in_end, TConvert in_convert)
        {
            // Only builders whose type has no parameters can be made from a memory pool alone.
            // Timestamps need a unit and zone and decimals a precision and scale, which is why
            // those two have loops of their own.
            TBuilder builder(arrow::default_memory_pool());
            for (std::size_t row = in_begin; row < in_end; ++row)
            {
                const ServiceCell& cell = in_scenario.m_rows[row][in_column];
                const arrow::Status status = cell ? builder.Append(in_convert(*cell)) : builder.AppendNull();
                if (!status.ok())
                {
                    throw std::runtime_error(status.ToString());
                }
            }
            return builder.Finish().ValueOrDie();
        }

        /// Decimal text cells at the column's own precision and scale (a cell with fewer
        /// fraction digits is scaled up; one that does not fit fails the batch).
        std::shared_ptr<arrow::Array> EncoderDecimalArray(const ServiceScenario& in_scenario, std::size_t in_column,
                                                          std::size_t in_begin, std::size_t in_end)
        {
            // Uses the same helper as the schema, so the array's precision and scale cannot differ
            // from the declared ones.
            const std::shared_ptr<arrow::DataType> type = EncoderDecimalType(in_scenario.m_columns[in_column]);
            const auto& decimal = static_cast<const arrow::Decimal128Type&>(*type);
            arrow::Decimal128Builder builder(type, arrow::default_memory_pool());
            for (std::size_t row = in_begin; row < in_end; ++row)
            {
                const ServiceCell& cell = in_scenario.m_rows[row][in_column];
                arrow::Decimal128 value;
                std::int32_t precision = 0;
                std::int32_t scale = 0;
                // FromString reports the scale found in the text, which may differ from the
                // column's. A NULL is appended here already and skips the rescaling, but its
                // status still reaches the check at the end of the loop.
                arrow::Status status =
                    cell ? arrow::Decimal128::FromString(*cell, &value, &precision, &scale) : builder.AppendNull();
                if (cell && status.ok())
                {
                    // For a column of scale 2, "1.5" is read as 15 with scale 1 and becomes 150.
                    // "1.230" becomes 123, as only a zero is dropped, while "1.234" fails because
                    // a digit would be lost.
                    arrow::Result<arrow::Decimal128> rescaled = value.Rescale(scale, decimal.scale());
                    status = rescaled.status();
                    // Rescaling checks only the scale side, so the digits are counted separately:
                    // "123.45" in a decimal(4,2) column is 12345, five digits, and is refused.
                    if (status.ok() && !rescaled->FitsInPrecision(decimal.precision()))
                    {
                        status = arrow::Status::Invalid("the value does not fit the column's precision");
                    }
                    if (status.ok())
                    {
                        status = builder.Append(*rescaled);
                    }
                }
                if (!status.ok())
                {
                    throw std::runtime_error("decimal cell " + cell.value_or("NULL") + ": " + status.ToString());
                }
            }
            return builder.Finish().ValueOrDie();
        }

        // Copies the bytes into a string that owns them, so the result does not depend on the
        // lifetime of the Arrow buffer. Embedded zero bytes are kept because the size is passed
        // explicitly.
        std::string EncoderBuffer(const std::shared_ptr<arrow::Buffer>& in_buffer)
        {
            return std::string(reinterpret_cast<const char*>(in_buffer->data()), static_cast<std::size_t>(in_buffer->size()));
        }
    }

    // Describes the columns in the Thrift form. Positions count from 1, and each column gets a
    // single primitive type entry.
    thrift_cli::TTableSchema ServiceResultEncoder::Schema(const std::vector<ServiceColumn>& in_columns)
    {
        thrift_cli::TTableSchema schema;
        std::int32_t position = 1;
        for (const ServiceColumn& column : in_columns)
        {
            thrift_cli::TColumnDesc desc;
            desc.columnName = column.m_name;
            desc.position = position++;
            thrift_cli::TTypeEntry entry;
            entry.__set_primitiveEntry(thrift_cli::TPrimitiveTypeEntry());
            entry.primitiveEntry.type = column.m_type;
            // The qualifiers are an optional Thrift field, so they stay unset for a column that
            // has none instead of being sent as an empty map. The values are sent as 32-bit
            // integers.
            if (!column.m_qualifiers.empty())
            {
                thrift_cli::TTypeQualifiers qualifiers;
                for (const auto& [name, value] : column.m_qualifiers)
                {
                    thrift_cli::TTypeQualifierValue qualifier;
                    qualifier.__set_i32Value(value);
                    qualifiers.qualifiers[name] = qualifier;
                }
                entry.primitiveEntry.__set_typeQualifiers(qualifiers);
            }
            desc.typeDesc.types.push_back(entry);
            schema.columns.push_back(desc);
        }
        return schema;
    }

    // Makes the column-oriented form: one TColumn per scenario column, with exactly one of its
    // members set. The column type picks the member, even when every cell in the range is NULL.
    std::vector<thrift_cli::TColumn> ServiceResultEncoder::Columns(const ServiceScenario& in_scenario, std::size_t in_begin,
                                                                   std::size_t in_end)
    {
        std::vector<thrift_cli::TColumn> columns;
        for (std::size_t c = 0; c < in_scenario.m_columns.size(); ++c)
        {
            thrift_cli::TColumn column;
            const auto integer = [](const std::string& in_text) { return EncoderInteger(in_text); };
            switch (in_scenario.m_columns[c].m_type)
            {
            // Only the exact text "true" counts as true; other text becomes false without an
            // error.
            case TTypeId::BOOLEAN_TYPE:
                column.__set_boolVal(EncoderColumn<thrift_cli::TBoolColumn>(
                    in_scenario, c, in_begin, in_end, [](const std::string& in_text) { return in_text == "true"; }));
                break;
            case TTypeId::TINYINT_TYPE:
                // The cell is parsed as 64 bits and then narrowed without a range check, here and
                // for the other small integer types. The scenario's cells must already fit their
                // column's type.
                column.__set_byteVal(EncoderColumn<thrift_cli::TByteColumn>(
                    in_scenario, c, in_begin, in_end, [&](const std::string& t) { return static_cast<std::int8_t>(integer(t)); }));
                break;
            case TTypeId::SMALLINT_TYPE:
                column.__set_i16Val(EncoderColumn<thrift_cli::TI16Column>(
                    in_scenario, c, in_begin, in_end, [&](const std::string& t) { return static_cast<std::int16_t>(integer(t)); }));
                break;
            case TTypeId::INT_TYPE:
                column.__set_i32Val(EncoderColumn<thrift_cli::TI32Column>(
                    in_scenario, c, in_begin, in_end, [&](const std::string& t) { return static_cast<std::int32_t>(integer(t)); }));
                break;
            case TTypeId::BIGINT_TYPE:
                column.__set_i64Val(EncoderColumn<thrift_cli::TI64Column>(in_scenario, c, in_begin, in_end, integer));
                break;
            // The Thrift protocol has no single-precision column, so FLOAT values travel as
            // doubles.
            case TTypeId::FLOAT_TYPE:
            case TTypeId::DOUBLE_TYPE:
                column.__set_doubleVal(EncoderColumn<thrift_cli::TDoubleColumn>(
                    in_scenario, c, in_begin, in_end, [](const std::string& t) { return EncoderDouble(t); }));
                break;
            case TTypeId::BINARY_TYPE:
                column.__set_binaryVal(EncoderColumn<thrift_cli::TBinaryColumn>(
                    in_scenario, c, in_begin, in_end, [](const std::string& t) { return t; }));
                break;
            // Dates, timestamps, decimals and columns of the NULL type travel as text in this
            // form, whatever the scenario's Arrow flags say.
            default:
                column.__set_stringVal(EncoderColumn<thrift_cli::TStringColumn>(
                    in_scenario, c, in_begin, in_end, [](const std::string& t) { return t; }));
                break;
            }
            columns.push_back(column);
        }
        return columns;
    }

    // Makes the row-oriented form of the same data, with one value per column in each row. NULLs
    // are marked value by value here, so no null bitmap is needed.
    std::vector<thrift_cli::TRow> ServiceResultEncoder::Rows(const ServiceScenario& in_scenario, std::size_t in_begin,
                                                             std::size_t in_end)
    {
        std::vector<thrift_cli::TRow> rows;
        for (std::size_t r = in_begin; r < in_end; ++r)
        {
            thrift_cli::TRow row;
            for (std::size_t c = 0; c < in_scenario.m_columns.size(); ++c)
            {
                const ServiceCell& cell = in_scenario.m_rows[r][c];
                thrift_cli::TColumnValue value;
                // A NULL is a value struct whose optional value is unset.
                switch (in_scenario.m_columns[c].m_type)
                {
                case TTypeId::BOOLEAN_TYPE:
                    value.__set_boolVal(thrift_cli::TBoolValue());
                    if (cell) value.boolVal.__set_value(*cell == "true");
                    break;
                case TTypeId::TINYINT_TYPE:
                    value.__set_byteVal(thrift_cli::TByteValue());
                    if (cell) value.byteVal.__set_value(static_cast<std::int8_t>(EncoderInteger(*cell)));
                    break;
                case TTypeId::SMALLINT_TYPE:
                    value.__set_i16Val(thrift_cli::TI16Value());
                    if (cell) value.i16Val.__set_value(static_cast<std::int16_t>(EncoderInteger(*cell)));
                    break;
                case TTypeId::INT_TYPE:
                    value.__set_i32Val(thrift_cli::TI32Value());
                    if (cell) value.i32Val.__set_value(static_cast<std::int32_t>(EncoderInteger(*cell)));
                    break;
                case TTypeId::BIGINT_TYPE:
                    value.__set_i64Val(thrift_cli::TI64Value());
                    if (cell) value.i64Val.__set_value(EncoderInteger(*cell));
                    break;
                case TTypeId::FLOAT_TYPE:
                case TTypeId::DOUBLE_TYPE:
                    value.__set_doubleVal(thrift_cli::TDoubleValue());
                    if (cell) value.doubleVal.__set_value(EncoderDouble(*cell));
                    break;
                // Binary cells end up here as well, because TColumnValue has no binary member,
                // unlike the columnar form above.
                default:
                    value.__set_stringVal(thrift_cli::TStringValue());
                    if (cell) value.stringVal.__set_value(*cell);
                    break;
                }
                row.colVals.push_back(value);
            }
            rows.push_back(row);
        }
        return rows;
    }

    // Serializes the schema with timestamps and decimals declared as text. It matches a batch only
    // when the scenario's two Arrow flags are off; otherwise the overload taking the scenario is
    // needed.
    std::string ServiceResultEncoder::ArrowSchema(const std::vector<ServiceColumn>& in_columns)
    {
        return EncoderBuffer(arrow::ipc::SerializeSchema(*EncoderArrowSchema(in_columns)).ValueOrDie());
    }

    // Passes the scenario's own flags, the same ones EncoderRecordBatch uses, so this schema fits
    // the messages that ArrowBatch makes.
    std::string ServiceResultEncoder::ArrowSchema(const ServiceScenario& in_scenario)
    {
        return EncoderBuffer(arrow::ipc::SerializeSchema(*EncoderArrowSchema(
                                                             in_scenario.m_columns,
                                                             {in_scenario.m_timestampsAsArrow, in_scenario.m_decimalsAsArrow}))
                                 .ValueOrDie());
    }

    // Builds the arrays in column order and joins them with the matching schema. ArrowBatch and
    // ArrowStream both start here, so the two forms hold the same data for the same range.
    std::shared_ptr<arrow::RecordBatch> ServiceResultEncoder::EncoderRecordBatch(const ServiceScenario& in_scenario,
                                                                                 std::size_t in_begin, std::size_t in_end)
    {
        arrow::ArrayVector arrays;
        for (std::size_t c = 0; c < in_scenario.m_columns.size(); ++c)
        {
            const auto integer = [](const std::string& t) { return EncoderInteger(t); };
            const auto text = [](const std::string& t) { return t; };
            switch (in_scenario.m_columns[c].m_type)
            {
            case TTypeId::BOOLEAN_TYPE:
                arrays.push_back(EncoderArrowArray<arrow::BooleanBuilder>(in_scenario, c, in_begin, in_end,
                                                                          [](const std::string& t) { return t == "true"; }));
                break;
            case TTypeId::TINYINT_TYPE:
                arrays.push_back(EncoderArrowArray<arrow::Int8Builder>(
                    in_scenario, c, in_begin, in_end, [&](const std::string& t) { return static_cast<std::int8_t>(integer(t)); }));
                break;
            case TTypeId::SMALLINT_TYPE:
                arrays.push_back(EncoderArrowArray<arrow::Int16Builder>(
                    in_scenario, c, in_begin, in_end, [&](const std::string& t) { return static_cast<std::int16_t>(integer(t)); }));
                break;
            case TTypeId::INT_TYPE:
                arrays.push_back(EncoderArrowArray<arrow::Int32Builder>(
                    in_scenario, c, in_begin, in_end, [&](const std::string& t) { return static_cast<std::int32_t>(integer(t)); }));
                break;
            case TTypeId::BIGINT_TYPE:
                arrays.push_back(EncoderArrowArray<arrow::Int64Builder>(in_scenario, c, in_begin, in_end, integer));
                break;
            case TTypeId::FLOAT_TYPE:
                // Narrowed to single precision, as the schema declares float32 for this type.
                arrays.push_back(EncoderArrowArray<arrow::FloatBuilder>(
                    in_scenario, c, in_begin, in_end, [](const std::string& t) { return static_cast<float>(EncoderDouble(t)); }));
                break;
            case TTypeId::DOUBLE_TYPE:
                arrays.push_back(EncoderArrowArray<arrow::DoubleBuilder>(
                    in_scenario, c, in_begin, in_end, [](const std::string& t) { return EncoderDouble(t); }));
                break;
            case TTypeId::BINARY_TYPE:
                arrays.push_back(EncoderArrowArray<arrow::BinaryBuilder>(in_scenario, c, in_begin, in_end, text));
                break;
            case TTypeId::DATE_TYPE:
                arrays.push_back(EncoderArrowArray<arrow::Date32Builder>(in_scenario, c, in_begin, in_end, EncoderDays));
                break;
            case TTypeId::TIMESTAMP_TYPE:
                // With the flag set, cells become microsecond counts in UTC and the break leaves
                // the switch. With it unset, control goes on to the text array below, just as
                // EncoderArrowType then declares text.
                if (in_scenario.m_timestampsAsArrow)
                {
                    arrow::TimestampBuilder builder(arrow::timestamp(arrow::TimeUnit::MICRO, "UTC"), arrow::default_memory_pool());
                    for (std::size_t row = in_begin; row < in_end; ++row)
                    {
                        const ServiceCell& cell = in_scenario.m_rows[row][c];
                        const arrow::Status status = cell ? builder.Append(EncoderMicroseconds(*cell)) : builder.AppendNull();
                        if (!status.ok())
                        {
                            throw std::runtime_error(status.ToString());
                        }
                    }
                    arrays.push_back(builder.Finish().ValueOrDie());
                    break;
                }
                arrays.push_back(EncoderArrowArray<arrow::StringBuilder>(in_scenario, c, in_begin, in_end, text));
                break;
            case TTypeId::NULL_TYPE:
                // A null array stores nothing but its length, so a value in such a column would
                // vanish unnoticed. The scan turns that into an error that names the column.
                for (std::size_t row = in_begin; row < in_end; ++row)
                {
                    if (in_scenario.m_rows[row][c])
                    {
                        throw std::runtime_error("column " + in_scenario.m_columns[c].m_name + " of the NULL type holds a value");
                    }
                }
                arrays.push_back(std::make_shared<arrow::NullArray>(static_cast<std::int64_t>(in_end - in_begin)));
                break;
            case TTypeId::DECIMAL_TYPE:
                if (in_scenario.m_decimalsAsArrow)
                {
                    arrays.push_back(EncoderDecimalArray(in_scenario, c, in_begin, in_end));
                    break;
                }
                arrays.push_back(EncoderArrowArray<arrow::StringBuilder>(in_scenario, c, in_begin, in_end, text));
                break;
            default:
                arrays.push_back(EncoderArrowArray<arrow::StringBuilder>(in_scenario, c, in_begin, in_end, text));
                break;
            }
        }
        // The row count is given explicitly, since it could not be taken from the arrays if there
        // were no columns. Make does not check the arrays against the schema, so the two have to
        // agree by construction.
        return arrow::RecordBatch::Make(EncoderArrowSchema(in_scenario.m_columns,
                                                           {in_scenario.m_timestampsAsArrow, in_scenario.m_decimalsAsArrow}),
                                        static_cast<std::int64_t>(in_end - in_begin), arrays);
    }

    // Gives a bare record batch message without a schema; a reader has to get the bytes of
    // ArrowSchema first to decode it. With in_lz4 the finished message is compressed as a whole,
    // and Arrow's own buffer compression is not used.
    std::string ServiceResultEncoder::ArrowBatch(const ServiceScenario& in_scenario, std::size_t in_begin, std::size_t in_end,
                                                 bool in_lz4)
    {
        const auto batch = EncoderRecordBatch(in_scenario, in_begin, in_end);
        const std::string plain = EncoderBuffer(arrow::ipc::SerializeRecordBatch(*batch, arrow::ipc::IpcWriteOptions::Defaults()).ValueOrDie());
        return in_lz4 ? Lz4Frame(plain) : plain;
    }

    // Gives a self-contained stream, schema first and then the batch, so a reader needs nothing
    // else to decode it.
    std::string ServiceResultEncoder::ArrowStream(const ServiceScenario& in_scenario, std::size_t in_begin, std::size_t in_end)
    {
        const auto batch = EncoderRecordBatch(in_scenario, in_begin, in_end);
        const auto sink = arrow::io::BufferOutputStream::Create().ValueOrDie();
        const auto writer = arrow::ipc::MakeStreamWriter(sink, batch->schema()).ValueOrDie();
        // Close writes the end-of-stream marker, so it has to succeed before the sink is finished
        // and its bytes are taken. It is not attempted when writing the batch has already failed.
        if (!writer->WriteRecordBatch(*batch).ok() || !writer->Close().ok())
        {
            throw std::runtime_error("Arrow stream not written");
        }
        return EncoderBuffer(sink->Finish().ValueOrDie());
    }

    // Packs the input into one complete LZ4 frame with the library's default preferences. Empty
    // input also gives a valid frame, not an empty string.
    std::string ServiceResultEncoder::Lz4Frame(const std::string& in_plain)
    {
        // The bound is the largest size the frame can reach, so the single compress call has
        // enough room even for data that does not shrink.
        std::string packed(LZ4F_compressFrameBound(in_plain.size(), nullptr), '\0');
        const std::size_t size = LZ4F_compressFrame(packed.data(), packed.size(), in_plain.data(), in_plain.size(), nullptr);
        // The library returns errors through the same size_t as the length, so the value must be
        // tested before it is used as a size.
        if (0 != LZ4F_isError(size))
        {
            throw std::runtime_error("LZ4 frame not made");
        }
        // Cuts off the unused part of the bound, which would otherwise follow the frame as zero
        // bytes.
        packed.resize(size);
        return packed;
    }
}
