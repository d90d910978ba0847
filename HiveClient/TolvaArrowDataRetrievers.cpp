// Arrow's headers come first: the ODBC headers define macros (BOOL and others) that clash
// with Arrow's names. This file is kept out of the folder's unity batches for the same reason.
#include <arrow/array.h>
#include <arrow/type.h>
#include <arrow/util/bit_util.h>

#include "HiveClient/TolvaArrowDataRetrievers.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "HiveClient/TolvaArrowReading.h"
#include "HiveClient/TolvaArrowRowSetBuffer.h"
#include "HiveClient/TolvaNativeKindRanges.h"
#include "HiveClient/TolvaNullBitmap.h"
#include "HiveClient/TolvaRetrieverValues.h"
#include "HiveClient/TolvaRowCursor.h"
#include "Support/ErrorException.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkColumnBuffer.h"

namespace Kelvo::Tolva::ArrowRetrieval
{
    using namespace RetrieverValues;
    using Support::kelvo_wstring;

    // Reading a column's values -----------------------------------------------------------
    //
    // The value accessor of a source kind: a view of one array, taken once per call, with raw
    // pointers into its buffers and the array's slice offset already applied, so row k of
    // the batch is element k of the view.

    template <std::int16_t S>
    struct TolvaArrowTResultDataRetriever
    {
        using Value = typename SourceValue<S>::Type;

        explicit TolvaArrowTResultDataRetriever(const arrow::Array& in_array) : m_values(in_array.data()->GetValues<Value>(1))
        {
        }

        Value Get(std::int64_t in_row) const
        {
            return m_values[in_row];
        }

        const Value* m_values;
    };

    template <>
    struct TolvaArrowTResultDataRetriever<NATIVE_BOOL>
    {
        explicit TolvaArrowTResultDataRetriever(const arrow::Array& in_array) :
            m_bits(in_array.data()->GetValues<std::uint8_t>(1, 0)), m_offset(in_array.offset())
        {
        }

        bool Get(std::int64_t in_row) const
        {
            return arrow::bit_util::GetBit(m_bits, static_cast<std::uint64_t>(m_offset + in_row));
        }

        const std::uint8_t* m_bits;
        std::int64_t m_offset;
    };

    /// Text and bytes: the value between two offsets, read in place.
    struct ArrowBytesView
    {
        explicit ArrowBytesView(const arrow::Array& in_array) : m_offsets(in_array.data()->GetValues<std::int32_t>(1))
        {
            const auto& buffers = in_array.data()->buffers;
            m_data = ((buffers.size() > 2) && buffers[2]) ? reinterpret_cast<const char*>(buffers[2]->data()) : "";
        }

        std::string_view Get(std::int64_t in_row) const
        {
            return std::string_view(m_data + m_offsets[in_row], static_cast<std::size_t>(m_offsets[in_row + 1] - m_offsets[in_row]));
        }

        const std::int32_t* m_offsets;
        const char* m_data;
    };

    template <>
    struct TolvaArrowTResultDataRetriever<NATIVE_STRING> : ArrowBytesView
    {
        using ArrowBytesView::ArrowBytesView;
    };

    template <>
    struct TolvaArrowTResultDataRetriever<NATIVE_BINARY> : ArrowBytesView
    {
        using ArrowBytesView::ArrowBytesView;
    };

    /// Decimal128: the 16 bytes of a value, little-endian two's complement.
    template <>
    struct TolvaArrowTResultDataRetriever<NATIVE_DECIMAL128>
    {
        explicit TolvaArrowTResultDataRetriever(const arrow::Array& in_array) :
            m_bytes(in_array.data()->GetValues<std::uint8_t>(1, 0) + in_array.offset() * 16),
            m_scale(static_cast<std::int16_t>(static_cast<const arrow::Decimal128Type&>(*in_array.type()).scale())),
            m_array(&static_cast<const arrow::Decimal128Array&>(in_array))
        {
        }

        const std::uint8_t* Get(std::int64_t in_row) const
        {
            return m_bytes + in_row * 16;
        }

        const std::uint8_t* m_bytes;
        std::int16_t m_scale;
        const arrow::Decimal128Array* m_array;
    };

    /// Whether an array of Arrow type in_type holds values of source kind S.
    template <std::int16_t S>
    bool IsArrowSourceType(arrow::Type::type in_type)
    {
        switch (S)
        {
        case NATIVE_BOOL: return arrow::Type::BOOL == in_type;
        case NATIVE_INT8: return arrow::Type::INT8 == in_type;
        case NATIVE_INT16: return arrow::Type::INT16 == in_type;
        case NATIVE_INT32: return (arrow::Type::INT32 == in_type) || (arrow::Type::DATE32 == in_type);
        case NATIVE_INT64:
            return (arrow::Type::INT64 == in_type) || (arrow::Type::TIMESTAMP == in_type) || (arrow::Type::TIME64 == in_type);
        case NATIVE_DOUBLE32: return arrow::Type::FLOAT == in_type;
        case NATIVE_DOUBLE64: return arrow::Type::DOUBLE == in_type;
        case NATIVE_STRING: return arrow::Type::STRING == in_type;
        case NATIVE_BINARY: return arrow::Type::BINARY == in_type;
        case NATIVE_DECIMAL128: return arrow::Type::DECIMAL128 == in_type;
        default: return false;
        }
    }

    /// Whether a value template's blocks are read in place (IS_IN_PLACE where it says so).
    template <typename ValueTemplate>
    constexpr bool IsReadInPlace()
    {
        if constexpr (requires { ValueTemplate::IS_IN_PLACE; })
        {
            return ValueTemplate::IS_IN_PLACE;
        }
        else
        {
            return false;
        }
    }

    /// What a value template is given besides the value.
    struct Context
    {
        const Support::SqlTypeMetadata* m_metadata;
        Support::IWarningListener* m_listener;
        std::uint16_t m_column;
        /// Units per second of a time column.
        std::int64_t m_unitsPerSecond;
    };

    // Value templates -----------------------------------------------------------------------
    //
    // Each writes one non-NULL cell: per cell (Write, with offset and maximum size) and per
    // block row (WriteRow, the whole value into the bulk buffer's current row).

    template <std::int16_t S, std::int16_t T>
    struct TolvaArrowFixLengthNumericDataRetriever
    {
        /// Cells that cannot fail go through the fixed buffer's one-pass fill.
        static constexpr bool IS_FILLABLE = !CanConversionFail<S, T>();

        /// The Arrow value already is the column's native value: the block is read by the
        /// converter where it lies in the array, not copied.
        static constexpr bool IS_IN_PLACE = (S == T) && (NATIVE_INT8 <= S) && (S <= NATIVE_DOUBLE64);

        static void WriteSlot(const TolvaArrowTResultDataRetriever<S>& in_view, std::int64_t in_row, void* io_slot)
        {
            WriteFixed<S, T>(in_view.Get(in_row), io_slot);
        }

        static bool Write(const Context&, const TolvaArrowTResultDataRetriever<S>& in_view, std::int64_t in_row, std::string&, Support::SqlData* io_data,
                          std::int32_t, std::int32_t, std::int32_t)
        {
            WriteFixed<S, T>(in_view.Get(in_row), io_data->GetBuffer());
            return false;
        }

        template <typename Buffer>
        static void WriteRow(const Context&, const TolvaArrowTResultDataRetriever<S>& in_view, std::int64_t in_row, std::string&, Buffer* io_buffer)
        {
            WriteFixed<S, T>(in_view.Get(in_row), io_buffer->GetBuffer());
        }
    };

    template <std::int16_t S, bool IS_BINARY>
    struct TolvaArrowCharacterOrBinaryDataRetriever
    {
        static constexpr bool IS_FILLABLE = false;
        static constexpr bool IS_NO_OP = (NATIVE_STRING == S) || (NATIVE_BINARY == S);
        /// Text and bytes that need no conversion are read by the converter in the array.
        static constexpr bool IS_IN_PLACE = IS_NO_OP;

        static bool Write(const Context&, const TolvaArrowTResultDataRetriever<S>& in_view, std::int64_t in_row, std::string& io_conversion,
                          Support::SqlData* io_data, std::int32_t, std::int32_t in_offset, std::int32_t in_maxSize)
        {
            if constexpr (IS_NO_OP)
            {
                // Each piece straight from the array: a long value read in small pieces is
                // copied once, not once per piece.
                const std::string_view value = in_view.Get(in_row);
                return CopyValuePiece(value.data(), value.size(), io_data, in_offset, in_maxSize);
            }
            else
            {
                // Converted once, at the first piece, into this retriever's own buffer.
                if (0 == in_offset)
                {
                    ConvertToBytes<S, IS_BINARY>(in_view.Get(in_row), io_conversion);
                }
                return CopyValuePiece(io_conversion.data(), io_conversion.size(), io_data, in_offset, in_maxSize);
            }
        }

        template <typename Buffer>
        static void WriteRow(const Context&, const TolvaArrowTResultDataRetriever<S>& in_view, std::int64_t in_row, std::string& io_scratch,
                             Buffer* io_buffer)
        {
            if constexpr (IS_NO_OP)
            {
                const std::string_view value = in_view.Get(in_row);
                CopyValuePiece(value.data(), value.size(), io_buffer, 0, -1);
            }
            else
            {
                ConvertToBytes<S, IS_BINARY>(in_view.Get(in_row), io_scratch);
                CopyValuePiece(io_scratch.data(), io_scratch.size(), io_buffer, 0, -1);
            }
        }
    };

    template <std::int16_t S>
    struct TolvaArrowDecimalDataRetriever
    {
        static constexpr bool IS_FILLABLE = false;

        static bool Write(const Context& in_context, const TolvaArrowTResultDataRetriever<S>& in_view, std::int64_t in_row, std::string& io_text,
                          Support::SqlData* io_data, std::int32_t in_rowNumber, std::int32_t, std::int32_t)
        {
            auto& value = *static_cast<Support::TDWExactNumericType*>(io_data->GetBuffer());
            if constexpr (NATIVE_DECIMAL128 == S)
            {
                io_text = in_view.m_array->FormatValue(in_row);
            }
            else
            {
                DecimalText<S>(in_view.Get(in_row), io_text);
            }
            SetDecimalFromText(io_text.data(), io_text.size(), value, in_rowNumber, in_context.m_column, in_context.m_metadata,
                               in_context.m_listener);
            return false;
        }

        template <typename Buffer>
        static void WriteRow(const Context& in_context, const TolvaArrowTResultDataRetriever<S>& in_view, std::int64_t in_row, std::string& io_text,
                             Buffer* io_buffer)
        {
            static_assert(std::is_trivially_destructible_v<Support::TDWExactNumericType>);
            auto* value = new (io_buffer->GetBuffer()) Support::TDWExactNumericType();
            if constexpr (NATIVE_DECIMAL128 == S)
            {
                // From the integer form: no text is made and parsed.
                value->SetFromDecimal128(in_view.Get(in_row), in_view.m_scale);
                FitDecimalToScale(*value, in_row, in_context.m_column, in_context.m_metadata, in_context.m_listener);
            }
            else
            {
                DecimalText<S>(in_view.Get(in_row), io_text);
                SetDecimalFromText(io_text.data(), io_text.size(), *value, in_row, in_context.m_column, in_context.m_metadata,
                                   in_context.m_listener);
            }
        }
    };

    /// Dates, timestamps and intervals: from a day or time count, or parsed from text.
    /// Whether each of the in_count day counts is of a date a 16-bit year holds (one pass,
    /// no branch per count).
    inline bool AreDateDayCounts(const std::int32_t* in_counts, std::uint32_t in_count) noexcept
    {
        std::int32_t lowest = 0;
        std::int32_t highest = 0;
        for (std::uint32_t i = 0; i < in_count; ++i)
        {
            lowest = std::min(lowest, in_counts[i]);
            highest = std::max(highest, in_counts[i]);
        }
        return Support::IsCivilShortDay(lowest) && Support::IsCivilShortDay(highest);
    }

    template <std::int16_t S, typename Value>
    struct TolvaArrowTemporalDataRetriever
    {
        static constexpr bool IS_FILLABLE = false;

        static void SetValue(const Context& in_context, const TolvaArrowTResultDataRetriever<S>& in_view, std::int64_t in_row, Value& io_value)
        {
            if constexpr (NATIVE_STRING == S)
            {
                const std::string_view text = in_view.Get(in_row);
                io_value.Set(text.data(), text.size(), true);
            }
            else if constexpr (std::is_same_v<Value, Support::TDWDate>)
            {
                static_assert(NATIVE_INT32 == S);
                DaysToCivilDate(in_view.Get(in_row), io_value.Year, io_value.Month, io_value.Day);
            }
            else
            {
                static_assert((NATIVE_INT64 == S) && std::is_same_v<Value, Support::TDWTimestamp>);
                TimeCountToTimestamp(in_view.Get(in_row), in_context.m_unitsPerSecond, io_value);
            }
        }

        static bool Write(const Context& in_context, const TolvaArrowTResultDataRetriever<S>& in_view, std::int64_t in_row, std::string&,
                          Support::SqlData* io_data, std::int32_t, std::int32_t, std::int32_t)
        {
            SetValue(in_context, in_view, in_row, *static_cast<Value*>(io_data->GetBuffer()));
            return false;
        }

        template <typename Buffer>
        static void WriteRow(const Context& in_context, const TolvaArrowTResultDataRetriever<S>& in_view, std::int64_t in_row, std::string&, Buffer* io_buffer)
        {
            static_assert(std::is_trivially_destructible_v<Value>);
            SetValue(in_context, in_view, in_row, *new (io_buffer->GetBuffer()) Value());
        }
    };

    template <std::int16_t S>
    using TolvaArrowDateDataRetriever = TolvaArrowTemporalDataRetriever<S, Support::TDWDate>;
    template <std::int16_t S>
    using TolvaArrowTimestampDataRetriever = TolvaArrowTemporalDataRetriever<S, Support::TDWTimestamp>;
    using TolvaArrowIntervalYearMonthDataRetriever = TolvaArrowTemporalDataRetriever<NATIVE_STRING, Support::TDWYearMonthInterval>;
    using TolvaArrowIntervalDaySecondDataRetriever = TolvaArrowTemporalDataRetriever<NATIVE_STRING, Support::TDWDaySecondInterval>;

    // The retriever ---------------------------------------------------------------------------

    template <std::int16_t S, typename ValueTemplate>
    class TolvaArrowDataRetriever final : public ITolvaDataRetriever
    {
    public:
        explicit TolvaArrowDataRetriever(const TolvaRetrieverRequest& in_request) :
            m_metadata(in_request.m_metadata),
            m_warningListener(in_request.m_warningListener),
            m_rowCursor(in_request.m_rowCursor),
            m_column(in_request.m_column)
        {
        }

        bool RetrieveData(Support::SqlData* io_data, std::int32_t in_rowNumber, std::int32_t in_offset, std::int32_t in_maxSize) override
        {
            const std::int64_t row = m_rowCursor->m_currentRow;
            const arrow::Array& array = GetArray(row, 1);
            if (array.IsNull(row))
            {
                io_data->SetNull(true);
                return false;
            }
            if (!m_cellView.has_value())
            {
                m_cellView.emplace(array);
            }
            return ValueTemplate::Write(GetContext(array), *m_cellView, row, m_conversion, io_data, in_rowNumber, in_offset, in_maxSize);
        }

        bool ReadTextCellInPlace(std::string_view& out_bytes) override
        {
            if constexpr (IsReadInPlace<ValueTemplate>() && (NATIVE_STRING == S) &&
                          std::is_same_v<ValueTemplate, TolvaArrowCharacterOrBinaryDataRetriever<S, false>>)
            {
                const std::int64_t row = m_rowCursor->m_currentRow;
                const arrow::Array& array = GetArray(row, 1);
                if (array.IsNull(row))
                {
                    return false;
                }
                if (!m_cellView.has_value())
                {
                    m_cellView.emplace(array);
                }
                out_bytes = m_cellView->Get(row);
                return true;
            }
            else
            {
                return false;
            }
        }

        std::uint32_t BulkRetrieveData(DriverSupport::DSBulkColumnBuffer* io_buffer, std::uint32_t in_rowCount) override
        {
            if (0 == in_rowCount)
            {
                return 0;
            }
            FillBulkColumnBuffer(io_buffer, [&](auto* in_buffer) { FillBlock(in_buffer, in_rowCount); });
            return in_rowCount;
        }

    private:
        /// The column's array in the current record batch, checked to be of the expected
        /// kind and to hold rows in_row to in_row + in_count - 1.
        const arrow::Array& GetArray(std::int64_t in_row, std::int64_t in_count)
        {
            TolvaRowSetBuffer* const buffer = m_rowCursor->m_rowSetBuffer;
            if (buffer != m_lastBuffer)
            {
                m_arrowBuffer = dynamic_cast<TolvaArrowRowSetBuffer*>(buffer);
                m_lastBuffer = buffer;
                m_array = nullptr;
                m_cellView.reset();
            }
            // The array and its kind are resolved once per batch; a cell read checks only its row.
            if ((nullptr != m_arrowBuffer) && ((nullptr == m_array) || (m_arrayGeneration != m_arrowBuffer->GetBatchGeneration())))
            {
                m_array = m_arrowBuffer->GetArrowColumn(m_column);
                m_isArrayOfKind = (nullptr != m_array) && IsArrowSourceType<S>(m_array->type_id());
                m_arrayGeneration = m_arrowBuffer->GetBatchGeneration();
                m_cellView.reset();
            }
            const arrow::Array* const array = (nullptr != m_arrowBuffer) ? m_array : nullptr;
            if ((nullptr == array) || (in_row < 0) || (in_row + in_count > array->length()))
            {
                ThrowInvalidRowSetColumn(m_column, S, in_row);
            }
            if (!m_isArrayOfKind)
            {
                ThrowArrowColumnTypeMismatch(m_column, array->type()->ToString(), GetNativeKindName(S));
            }
            return *array;
        }

        Context GetContext(const arrow::Array& in_array) const
        {
            return Context{m_metadata, m_warningListener, m_column,
                           (NATIVE_INT64 == S) ? GetArrowTimeUnitsPerSecond(*in_array.type()) : 1000000};
        }

        /// The rows of a block read from the current batch: from m_start, in the array's
        /// view, NULL as the null bitmap says.
        struct Block
        {
            bool IsNull(std::int64_t in_row) const
            {
                return TolvaNullBitmap::IsNullInSense(m_nulls, m_offset + static_cast<std::uint64_t>(in_row), m_isValidityBitmap);
            }

            /// The NULL rows of the block, its row 0 first.
            DriverSupport::DSBulkNullBitmap GetNulls() const
            {
                DriverSupport::DSBulkNullBitmap nulls;
                nulls.m_bytes = reinterpret_cast<const unsigned char*>(m_nulls.data());
                nulls.m_size = m_nulls.size();
                nulls.m_firstBit = m_offset + static_cast<std::uint64_t>(m_start);
                nulls.m_isValidity = m_isValidityBitmap;
                return nulls;
            }

            /// The bytes of the block's row in_index of a text or bytes column where they lie
            /// in the array; true, giving nothing, for NULL.
            bool ReadBytes(std::uint32_t in_index, const void*& out_bytes, std::size_t& out_size) const
            {
                const std::int64_t row = m_start + in_index;
                if (IsNull(row))
                {
                    return true;
                }
                const std::string_view value = m_view.Get(row);
                out_bytes = value.data();
                out_size = value.size();
                return false;
            }

            std::int64_t m_start;
            const arrow::Array& m_array;
            TolvaArrowTResultDataRetriever<S> m_view;
            const std::string& m_nulls;
            bool m_isValidityBitmap;
            std::uint64_t m_offset;
        };

        /// The block of in_rowCount rows from the cursor's row, its array checked.
        Block OpenBlock(std::uint32_t in_rowCount)
        {
            const std::int64_t start = m_rowCursor->m_currentRow;
            const arrow::Array& array = GetArray(start, in_rowCount);
            return Block{start,
                         array,
                         TolvaArrowTResultDataRetriever<S>(array),
                         m_arrowBuffer->GetColumnNullBitmap(m_column),
                         m_arrowBuffer->m_isArrowValidityBitmap,
                         static_cast<std::uint64_t>(array.offset())};
        }

        void FillBlock(DriverSupport::DSFixedLengthBulkColumnBuffer* io_buffer, std::uint32_t in_rowCount)
        {
            if constexpr (IsReadInPlace<ValueTemplate>() && (NATIVE_STRING != S) && (NATIVE_BINARY != S))
            {
                using Value = typename TolvaArrowTResultDataRetriever<S>::Value;
                if (sizeof(Value) == io_buffer->GetElementSize())
                {
                    const Block block = OpenBlock(in_rowCount);
                    io_buffer->ReferRows(reinterpret_cast<const unsigned char*>(block.m_view.m_values + block.m_start), in_rowCount,
                                         block.GetNulls());
                    return;
                }
            }
            if constexpr ((NATIVE_DECIMAL128 == S) && std::is_same_v<ValueTemplate, TolvaArrowDecimalDataRetriever<S>>)
            {
                // Decimals the column's scale does not cut are read by the converters where
                // they lie, by sign and magnitude.
                const Block block = OpenBlock(in_rowCount);
                if ((block.m_view.m_scale <= m_metadata->GetScale()) &&
                    io_buffer->ReferDecimal128Rows(block.m_view.Get(block.m_start), block.m_view.m_scale, in_rowCount,
                                                   block.GetNulls()))
                {
                    return;
                }
            }
            if constexpr ((NATIVE_STRING == S) && std::is_same_v<ValueTemplate, TolvaArrowTimestampDataRetriever<S>>)
            {
                // Timestamp texts of the fixed form are read by the converters where they lie,
                // through the array's offsets (checked with the batch): text targets mostly
                // take them as they stand.
                const Block block = OpenBlock(in_rowCount);
                if (io_buffer->ReferTimestampTextRows(block.m_view.m_data, block.m_view.m_offsets + block.m_start, in_rowCount, block.GetNulls()))
                {
                    return;
                }
            }
            if constexpr ((NATIVE_INT64 == S) && std::is_same_v<ValueTemplate, TolvaArrowTimestampDataRetriever<S>>)
            {
                // Timestamps sent as counts of time units are read by the converters where
                // they lie: each value is made just before it is written, not kept in the
                // fetch's buffer. A block holding a count of no timestamp is written as
                // values, which raises that count's error in its row.
                const Block block = OpenBlock(in_rowCount);
                if (io_buffer->ReferTimestampCountRows(block.m_view.m_values + block.m_start, GetArrowTimeUnitsPerSecond(*block.m_array.type()),
                                                       in_rowCount, block.GetNulls()))
                {
                    return;
                }
            }
            if constexpr ((NATIVE_INT32 == S) && std::is_same_v<ValueTemplate, TolvaArrowDateDataRetriever<S>>)
            {
                // Day counts all of dates (a NULL row's slot included) are made into dates in
                // one pass; a block holding any other count takes the row-by-row road, which
                // fails at the row that holds it.
                const Block block = OpenBlock(in_rowCount);
                const std::int32_t* counts = block.m_view.m_values + block.m_start;
                // Read by the converters where they lie, each date made as it is written.
                if (io_buffer->ReferDateCountRows(counts, in_rowCount, block.GetNulls()))
                {
                    return;
                }
                if (AreDateDayCounts(counts, in_rowCount))
                {
                    // A NULL row's slot takes the date of its count too (no branch per row):
                    // its length says NULL, and nothing reads it.
                    io_buffer->FillRows(in_rowCount, [&](std::uint32_t in_index, void* in_slot) {
                        Support::DateFromDayCount(counts[in_index], *new (in_slot) Support::TDWDate());
                        return block.IsNull(block.m_start + in_index);
                    });
                    return;
                }
            }
            if constexpr (!ValueTemplate::IS_FILLABLE)
            {
                FillBlock<DriverSupport::DSFixedLengthBulkColumnBuffer>(io_buffer, in_rowCount);
            }
            else
            {
                const Block block = OpenBlock(in_rowCount);
                io_buffer->FillRows(in_rowCount, [&](std::uint32_t in_index, void* in_slot) {
                    const std::int64_t row = block.m_start + in_index;
                    if (block.IsNull(row))
                    {
                        return true;
                    }
                    ValueTemplate::WriteSlot(block.m_view, row, in_slot);
                    return false;
                });
            }
        }

        void FillBlock(DriverSupport::DSVariableLengthBulkColumnBuffer* io_buffer, std::uint32_t in_rowCount)
        {
            if constexpr (IsReadInPlace<ValueTemplate>() && ((NATIVE_STRING == S) || (NATIVE_BINARY == S)))
            {
                // Text and bytes as they lie in the array: read through the array's offsets
                // where the converter takes them (checked when the batch arrived), else each
                // row's cell points at them.
                const Block block = OpenBlock(in_rowCount);
                if (io_buffer->ReferValueOffsetRows(
                        block.m_view.m_offsets + block.m_start,
                        reinterpret_cast<const unsigned char*>(block.m_view.m_data), in_rowCount, block.GetNulls()))
                {
                    return;
                }
                io_buffer->ReferRows(in_rowCount, [&](std::uint32_t in_index, const void*& out_bytes, std::size_t& out_size) {
                    return block.ReadBytes(in_index, out_bytes, out_size);
                });
            }
            else
            {
                FillBlock<DriverSupport::DSVariableLengthBulkColumnBuffer>(io_buffer, in_rowCount);
            }
        }

        template <typename Buffer>
        void FillBlock(Buffer* io_buffer, std::uint32_t in_rowCount)
        {
            const Block block = OpenBlock(in_rowCount);
            const Context context = GetContext(block.m_array);
            // One scratch string for the call: the block path shares nothing with other reads.
            std::string scratch;
            for (std::uint32_t i = 0; i < in_rowCount; ++i)
            {
                const std::int64_t row = block.m_start + i;
                const bool isNull = block.IsNull(row);
                io_buffer->SetNull(isNull);
                if (!isNull)
                {
                    ValueTemplate::WriteRow(context, block.m_view, row, scratch, io_buffer);
                }
                io_buffer->NextRow();
            }
        }

        const Support::SqlTypeMetadata* m_metadata;
        Support::IWarningListener* m_warningListener;
        const TolvaRowCursor* m_rowCursor;
        std::uint16_t m_column;
        /// The buffer last read and its Arrow form, so the cast runs once per buffer.
        TolvaRowSetBuffer* m_lastBuffer = nullptr;
        TolvaArrowRowSetBuffer* m_arrowBuffer = nullptr;
        /// The column's array in the buffer's batch m_arrayGeneration, its kind checked.
        const arrow::Array* m_array = nullptr;
        std::uint64_t m_arrayGeneration = 0;
        bool m_isArrayOfKind = false;
        /// The cell reads' view of m_array, made at the first cell read from it and dropped
        /// with it: keyed by the buffer and its batch generation, since a new batch can take
        /// the address of a freed one.
        std::optional<TolvaArrowTResultDataRetriever<S>> m_cellView;
        /// The converted bytes of the cell being read in pieces; the retriever's own, so the
        /// pieces of two statements read on one thread stay apart.
        std::string m_conversion;
    };

    // Creation --------------------------------------------------------------------------------

    template <std::int16_t S, typename ValueTemplate>
    std::unique_ptr<ITolvaDataRetriever> Make(const TolvaRetrieverRequest& in_request)
    {
        return std::make_unique<TolvaArrowDataRetriever<S, ValueTemplate>>(in_request);
    }

    [[noreturn]] inline void ThrowUnknownArrowSource()
    {
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaUnknownType"));
    }

    template <std::int16_t S>
    std::unique_ptr<ITolvaDataRetriever> MakeFixed(const TolvaRetrieverRequest& in_request)
    {
        switch (in_request.m_targetKind)
        {
        case NATIVE_BIT: return Make<S, TolvaArrowFixLengthNumericDataRetriever<S, NATIVE_BIT>>(in_request);
        case NATIVE_INT8: return Make<S, TolvaArrowFixLengthNumericDataRetriever<S, NATIVE_INT8>>(in_request);
        case NATIVE_UINT8: return Make<S, TolvaArrowFixLengthNumericDataRetriever<S, NATIVE_UINT8>>(in_request);
        case NATIVE_INT16: return Make<S, TolvaArrowFixLengthNumericDataRetriever<S, NATIVE_INT16>>(in_request);
        case NATIVE_UINT16: return Make<S, TolvaArrowFixLengthNumericDataRetriever<S, NATIVE_UINT16>>(in_request);
        case NATIVE_INT32: return Make<S, TolvaArrowFixLengthNumericDataRetriever<S, NATIVE_INT32>>(in_request);
        case NATIVE_UINT32: return Make<S, TolvaArrowFixLengthNumericDataRetriever<S, NATIVE_UINT32>>(in_request);
        case NATIVE_INT64: return Make<S, TolvaArrowFixLengthNumericDataRetriever<S, NATIVE_INT64>>(in_request);
        case NATIVE_UINT64: return Make<S, TolvaArrowFixLengthNumericDataRetriever<S, NATIVE_UINT64>>(in_request);
        case NATIVE_DOUBLE32: return Make<S, TolvaArrowFixLengthNumericDataRetriever<S, NATIVE_DOUBLE32>>(in_request);
        case NATIVE_DOUBLE64: return Make<S, TolvaArrowFixLengthNumericDataRetriever<S, NATIVE_DOUBLE64>>(in_request);
        default: ThrowUnknownArrowSource();
        }
    }

    template <std::int16_t S>
    std::unique_ptr<ITolvaDataRetriever> MakeOfSource(const TolvaRetrieverRequest& in_request)
    {
        if constexpr (NATIVE_DECIMAL128 == S)
        {
            if (TolvaRetrieverKind::Decimal == in_request.m_kind)
            {
                return Make<S, TolvaArrowDecimalDataRetriever<S>>(in_request);
            }
        }
        else
        {
            switch (in_request.m_kind)
            {
            case TolvaRetrieverKind::FixedLengthNumeric: return MakeFixed<S>(in_request);
            case TolvaRetrieverKind::CharacterString: return Make<S, TolvaArrowCharacterOrBinaryDataRetriever<S, false>>(in_request);
            case TolvaRetrieverKind::CharacterBinary: return Make<S, TolvaArrowCharacterOrBinaryDataRetriever<S, true>>(in_request);
            case TolvaRetrieverKind::Decimal: return Make<S, TolvaArrowDecimalDataRetriever<S>>(in_request);
            default: break;
            }
        }
        if constexpr (NATIVE_INT32 == S)
        {
            if (TolvaRetrieverKind::DateOverDays == in_request.m_kind)
            {
                return Make<S, TolvaArrowDateDataRetriever<S>>(in_request);
            }
        }
        if constexpr (NATIVE_INT64 == S)
        {
            if (TolvaRetrieverKind::TimestampOverInt64 == in_request.m_kind)
            {
                return Make<S, TolvaArrowTimestampDataRetriever<S>>(in_request);
            }
        }
        if constexpr (NATIVE_STRING == S)
        {
            switch (in_request.m_kind)
            {
            case TolvaRetrieverKind::DateOverText: return Make<S, TolvaArrowDateDataRetriever<S>>(in_request);
            case TolvaRetrieverKind::TimestampOverText:
                return Make<S, TolvaArrowTimestampDataRetriever<S>>(in_request);
            case TolvaRetrieverKind::YearMonthIntervalOverText:
                return Make<S, TolvaArrowIntervalYearMonthDataRetriever>(in_request);
            case TolvaRetrieverKind::DaySecondIntervalOverText:
                return Make<S, TolvaArrowIntervalDaySecondDataRetriever>(in_request);
            default: break;
            }
        }
        ThrowUnknownArrowSource();
    }
}

namespace Kelvo::Tolva
{
    std::unique_ptr<ITolvaDataRetriever> CreateTolvaArrowDataRetriever(const TolvaRetrieverRequest& in_request)
    {
        using namespace ArrowRetrieval;
        switch (in_request.m_sourceKind)
        {
        case NATIVE_BOOL: return MakeOfSource<NATIVE_BOOL>(in_request);
        case NATIVE_INT8: return MakeOfSource<NATIVE_INT8>(in_request);
        case NATIVE_INT16: return MakeOfSource<NATIVE_INT16>(in_request);
        case NATIVE_INT32: return MakeOfSource<NATIVE_INT32>(in_request);
        case NATIVE_INT64: return MakeOfSource<NATIVE_INT64>(in_request);
        case NATIVE_DOUBLE32: return MakeOfSource<NATIVE_DOUBLE32>(in_request);
        case NATIVE_DOUBLE64: return MakeOfSource<NATIVE_DOUBLE64>(in_request);
        case NATIVE_STRING: return MakeOfSource<NATIVE_STRING>(in_request);
        case NATIVE_BINARY: return MakeOfSource<NATIVE_BINARY>(in_request);
        case NATIVE_DECIMAL128: return MakeOfSource<NATIVE_DECIMAL128>(in_request);
        default: ThrowUnknownArrowSource();
        }
    }
}
