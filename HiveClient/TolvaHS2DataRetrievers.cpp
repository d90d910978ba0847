/*
 * Hands out cells of HiveServer2 results, from a columnar or a row-based Thrift page, in the type
 * the caller asks for. A request passes through nested switches that turn layout, source kind,
 * retriever kind and target kind into template arguments, so the retriever they make is fixed to
 * one conversion. It reads the page through the row cursor, one cell at a time or, on columnar
 * pages, a run of rows at once. A column's preparer must have run on a columnar page before single
 * cells are read, because their null test relies on the bitmap length it records.
 */
#include "HiveClient/TolvaHS2DataRetrievers.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "HiveClient/TolvaNativeKindRanges.h"
#include "HiveClient/TolvaNullBitmap.h"
#include "HiveClient/TolvaRowCursor.h"
#include "HiveClient/TolvaRetrieverValues.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "Support/ErrorException.h"
#include "Support/IWarningListener.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkColumnBuffer.h"

namespace Kelvo::Tolva::HS2Retrieval
{
    using namespace RetrieverValues;
    namespace thrift = apache::hive::service::cli::thrift;
    using Support::kelvo_wstring;

    // These are the values of the template argument V throughout; the factory instantiations at
    // the end write them as plain 1 and 0, so the two must stay in step.
    constexpr int COLUMNAR = 1;
    constexpr int ROW_BASED = 0;

    // Where each source kind lives in a TColumn (columnar) and a TColumnValue (row-based).
    template <std::int16_t S>
    struct Source;

    // Column gives a struct with the vector of values and the null bitmap of a whole column; Cell
    // gives one value with its own set flag. The return types are deduced because they differ for
    // each kind.
    template <>
    struct Source<NATIVE_BOOL>
    {
        using Type = bool;
        static auto& Column(thrift::TColumn& in_column) { return in_column.boolVal; }
        static auto& Cell(thrift::TColumnValue& in_value) { return in_value.boolVal; }
    };

    template <>
    struct Source<NATIVE_INT8>
    {
        using Type = std::int8_t;
        static auto& Column(thrift::TColumn& in_column) { return in_column.byteVal; }
        static auto& Cell(thrift::TColumnValue& in_value) { return in_value.byteVal; }
    };

    // A row-based page may carry such a column in i32Val instead, so that path calls
    // NormaliseRowBasedInt16 before it reads the value through Cell.
    template <>
    struct Source<NATIVE_INT16>
    {
        using Type = std::int16_t;
        static auto& Column(thrift::TColumn& in_column) { return in_column.i16Val; }
        static auto& Cell(thrift::TColumnValue& in_value) { return in_value.i16Val; }
    };

    template <>
    struct Source<NATIVE_INT32>
    {
        using Type = std::int32_t;
        static auto& Column(thrift::TColumn& in_column) { return in_column.i32Val; }
        static auto& Cell(thrift::TColumnValue& in_value) { return in_value.i32Val; }
    };

    template <>
    struct Source<NATIVE_INT64>
    {
        using Type = std::int64_t;
        static auto& Column(thrift::TColumn& in_column) { return in_column.i64Val; }
        static auto& Cell(thrift::TColumnValue& in_value) { return in_value.i64Val; }
    };

    template <>
    struct Source<NATIVE_DOUBLE64>
    {
        using Type = double;
        static auto& Column(thrift::TColumn& in_column) { return in_column.doubleVal; }
        static auto& Cell(thrift::TColumnValue& in_value) { return in_value.doubleVal; }
    };

    // Type is std::string here and for NATIVE_BINARY, and the code below uses that to choose
    // passing by reference over passing by value.
    template <>
    struct Source<NATIVE_STRING>
    {
        using Type = std::string;
        static auto& Column(thrift::TColumn& in_column) { return in_column.stringVal; }
        static auto& Cell(thrift::TColumnValue& in_value) { return in_value.stringVal; }
    };

    template <>
    struct Source<NATIVE_BINARY>
    {
        using Type = std::string;
        static auto& Column(thrift::TColumn& in_column) { return in_column.binaryVal; }
        // The row-based union has no binary member: bytes come as a string value.
        static auto& Cell(thrift::TColumnValue& in_value) { return in_value.stringVal; }
    };

    /// What a retriever reads: the row cursor's buffer, row and the column.
    struct CellPlace
    {
        // Not const, because reading a row-based 16-bit cell may rewrite it in the page.
        TolvaRowSetBuffer& m_buffer;
        // Signed, so a cursor that stands before the first row shows as a negative number and is
        // refused before it is cast to an index.
        std::int64_t m_row;
        std::uint16_t m_column;
    };

    // Cell access ---------------------------------------------------------------------------

    /// The typed member of a columnar column, checked to hold values up to in_endRow: a
    /// server page with a column missing, in another member or too short is refused here
    /// instead of being read out of bounds.
    template <std::int16_t S>
    auto& ColumnarMember(TolvaRowSetBuffer& io_buffer, std::uint16_t in_column, std::int64_t in_firstRow, std::int64_t in_endRow)
    {
        // The end row is exclusive. With 100 values, reading row 99 asks for an end of 100 and
        // passes; reading row 100 asks for 101 and is refused.
        std::vector<thrift::TColumn>& columns = io_buffer.m_fetchResultsResp.results.columns;
        if ((in_column >= columns.size()) || (in_firstRow < 0))
        {
            ThrowInvalidRowSetColumn(in_column, S, in_firstRow);
        }
        // The member's set flag need not be looked at: a member the server did not fill has no
        // values, so the size test refuses it as soon as one row is wanted.
        auto& member = Source<S>::Column(columns[in_column]);
        if (static_cast<std::int64_t>(member.values.size()) < in_endRow)
        {
            // Reports the last row that was asked for, which is the end row less one.
            ThrowInvalidRowSetColumn(in_column, S, in_endRow - 1);
        }
        return member;
    }

    // Returns by value because a vector of bool has no bool objects to refer to. The row is not
    // checked here: ColumnarMember must have accepted the range first.
    template <std::int16_t S>
    typename Source<S>::Type ColumnarValue(const std::vector<typename Source<S>::Type>& in_values, std::int64_t in_row)
        requires(!std::is_same_v<typename Source<S>::Type, std::string>)
    {
        return in_values[static_cast<std::size_t>(in_row)];
    }

    // Returns a reference into the page, so text is not copied; it holds only as long as the
    // page's vector stays unchanged.
    template <std::int16_t S>
    const std::string& ColumnarValue(const std::vector<std::string>& in_values, std::int64_t in_row)
        requires std::is_same_v<typename Source<S>::Type, std::string>
    {
        return in_values[static_cast<std::size_t>(in_row)];
    }

    /// The row-based TColumnValue of a cell, checked to exist.
    inline thrift::TColumnValue& RowBasedCell(const CellPlace& in_place, std::int16_t in_sourceKind)
    {
        std::vector<thrift::TRow>& rows = in_place.m_buffer.m_fetchResultsResp.results.rows;
        // The order of the tests matters: the row is known to exist before its cells are counted.
        // The column is checked against this very row, since rows of one page can differ in
        // length.
        if ((in_place.m_row < 0) || (in_place.m_row >= static_cast<std::int64_t>(rows.size())) ||
            (in_place.m_column >= rows[static_cast<std::size_t>(in_place.m_row)].colVals.size()))
        {
            ThrowInvalidRowSetColumn(in_place.m_column, in_sourceKind, in_place.m_row);
        }
        return rows[static_cast<std::size_t>(in_place.m_row)].colVals[in_place.m_column];
    }

    /// A 16-bit column may arrive as 32-bit values: the page is rewritten to carry the value
    /// in the 16-bit member, once. A value that does not fit 16 bits is refused rather than
    /// cut to its low bits.
    inline void NormaliseRowBasedInt16(thrift::TColumnValue& io_value)
    {
        // Clearing the 32-bit flag at the end makes a second call a no-op, which matters when a
        // value is read in several pieces. For example, 300 in i32Val moves to i16Val, while 40000
        // exceeds 32767 and is refused with the cell left as it was.
        if (io_value.__isset.i32Val && !io_value.__isset.i16Val)
        {
            const std::int32_t wide = io_value.i32Val.value;
            // Only a value that is present is range-checked; whatever number stands in a NULL cell
            // does not matter.
            if (io_value.i32Val.__isset.value && !IsInNativeKindRange<std::int32_t>(NATIVE_INT16, &wide))
            {
                ThrowTolvaDataConversionError(NativeValueText(static_cast<std::int64_t>(wide)), NATIVE_INT32, NATIVE_INT16);
            }
            io_value.i16Val.value = static_cast<std::int16_t>(wide);
            // Carries the set flag over as well, so a NULL stays a NULL after the move.
            io_value.i16Val.__isset.value = io_value.i32Val.__isset.value;
            io_value.__isset.i16Val = true;
            io_value.__isset.i32Val = false;
        }
    }

    template <std::int16_t S>
    bool IsRowBasedNull(thrift::TColumnValue& io_value)
    {
        if constexpr (NATIVE_INT16 == S)
        {
            // The null test runs before the value is read, so the cell may not have been
            // normalised yet and its value may still be in the 32-bit member. Without this look a
            // present value would be reported as NULL.
            if (io_value.__isset.i32Val && io_value.i32Val.__isset.value)
            {
                return false;
            }
        }
        return !Source<S>::Cell(io_value).__isset.value;
    }

    /// Whether no row of [in_start, in_start + in_count) can be NULL by the bitmap: rows past
    /// its end, or in bytes whose bits all mark present values. Whole bytes are looked at, so
    /// a NULL just outside the run answers false too, and the rows are then tested one by one.
    inline bool IsBitmapRunPresent(const std::string& in_nulls, std::int64_t in_start, std::uint32_t in_count, bool in_isValidityBitmap)
    {
        // Rows 10 to 29 (start 10, count 20) lie in bytes 1 to 3. Byte 1 also covers rows 8 and 9,
        // so a NULL in row 8 makes the answer false although the run has none.
        const auto first = static_cast<std::uint64_t>(in_start) / 8;
        // The zero count is handled first because the end computation below subtracts one, which
        // would wrap around for a start of 0. An empty bitmap also ends here, as having no NULLs.
        if ((0 == in_count) || (first >= in_nulls.size()))
        {
            return true;
        }
        // Cut to the bitmap's last byte, since a server may send a bitmap shorter than the rows.
        // The subtraction cannot wrap: the bitmap is known to have at least one byte here.
        const auto last = std::min<std::uint64_t>((static_cast<std::uint64_t>(in_start) + in_count - 1) / 8, in_nulls.size() - 1);
        // In a validity bitmap a set bit marks a value, otherwise a NULL. The cast to char makes
        // both sides of the comparison the same type, so 0xFF matches even where char is signed.
        const char present = in_isValidityBitmap ? static_cast<char>(0xFF) : '\0';
        for (std::uint64_t i = first; i <= last; ++i)
        {
            if (in_nulls[i] != present)
            {
                return false;
            }
        }
        return true;
    }

    /// The per-cell columnar null test, on the buffer's null cursor and the bitmap lengths
    /// the preparers recorded.
    template <std::int16_t S>
    bool IsColumnarCursorNull(TolvaRowSetBuffer& io_buffer, std::uint16_t in_column, const std::string& in_nulls)
    {
        // A column with no recorded length counts as having no NULLs at all, so the preparer has
        // to run before cells are tested, or NULL cells would be read as values.
        const std::uint32_t length =
            (in_column < io_buffer.m_nullBitmapLengths.size()) ? io_buffer.m_nullBitmapLengths[in_column] : 0;
        const std::uint32_t byteIndex = io_buffer.m_nullBitmapByteIndex;
        // Both limits are tested: the recorded length says how far the bitmap counts, the string's
        // own size keeps the read inside it. Rows past either end are present.
        if ((byteIndex >= length) || (byteIndex >= in_nulls.size()))
        {
            return false;
        }
        const bool isSet = 0 != (static_cast<unsigned char>(in_nulls[byteIndex]) & (1U << io_buffer.m_nullBitmapBitIndex));
        // The bit's meaning flips with the kind of bitmap. A set bit is NULL in a plain null
        // bitmap and present in a validity bitmap; a clear bit is the reverse.
        return isSet != io_buffer.m_isArrowValidityBitmap;
    }

    // Value templates --------------------------------------------------------------------------
    //
    // Each writes one non-NULL cell into a holder, per cell (Write, with offset and maximum
    // size) and per block row (WriteRow, the whole value into the bulk buffer's row).

    struct Context
    {
        // The metadata, listener and column are used by the decimal template alone; the other
        // templates take the context only to share one signature.
        const Support::SqlTypeMetadata* m_metadata;
        Support::IWarningListener* m_listener;
        std::uint16_t m_column;
    };

    // Any source kind converted to a native value of fixed size. WriteFixed does the conversion
    // for all three entry points; they differ only in where the target memory comes from.
    template <std::int16_t S, std::int16_t T>
    struct TolvaFixLengthNumericDataRetriever
    {
        // Promises a WriteSlot member, which lets the fixed-length FillBlock write straight into
        // the buffer's slots instead of going row by row.
        static constexpr bool IS_FIXED_SLOT = true;
        static constexpr bool IS_BYTES = false;

        static void WriteSlot(const typename Source<S>::Type& in_value, void* io_slot)
        {
            WriteFixed<S, T>(in_value, io_slot);
        }

        // A fixed-size value is written whole, so offset and maximum size are ignored, and the
        // result is the same false that RetrieveData gives for a NULL cell.
        static bool Write(const Context&, const typename Source<S>::Type& in_value, std::string*, Support::SqlData* io_data,
                          std::int64_t, std::int32_t, std::int32_t)
        {
            WriteFixed<S, T>(in_value, io_data->GetBuffer());
            return false;
        }

        template <typename Buffer>
        static void WriteRow(const Context&, const typename Source<S>::Type& in_value, Buffer* io_buffer,
                             std::int64_t)
        {
            WriteFixed<S, T>(in_value, io_buffer->GetBuffer());
        }
    };

    /// Text and byte sources serve character and binary columns alike, as they are.
    struct TolvaNoOpConverter
    {
        // Returns its own argument, so the bytes handed on are still those in the page.
        static const std::string& Convert(const std::string& in_value)
        {
            return in_value;
        }
    };

    // Text and bytes of any length, the one template whose values can be handed out in pieces.
    // Text and binary sources are copied from the page directly; numbers are converted first and
    // need a scratch string to wait in.
    template <std::int16_t S, bool IS_BINARY>
    struct TolvaCharacterOrBinaryDataRetriever
    {
        static constexpr bool IS_FIXED_SLOT = false;
        // Promises a Bytes member, which the variable-length FillBlock uses to pass a pointer and
        // a size per row.
        static constexpr bool IS_BYTES = true;

        static constexpr bool IS_NO_OP = (NATIVE_STRING == S) || (NATIVE_BINARY == S);

        /// The cell's whole text or bytes: the value itself, or its conversion in io_scratch.
        static const std::string& Bytes(const typename Source<S>::Type& in_value, std::string& io_scratch)
        {
            // For a number the result refers to io_scratch, so it is good only until the same
            // string is used for the next value.
            if constexpr (IS_NO_OP)
            {
                (void)io_scratch;
                return TolvaNoOpConverter::Convert(in_value);
            }
            else
            {
                ConvertToBytes<S, IS_BINARY>(in_value, io_scratch);
                return io_scratch;
            }
        }

        static bool Write(const Context&, const typename Source<S>::Type& in_value, std::string* io_scratch,
                          Support::SqlData* io_data, std::int64_t, std::int32_t in_offset, std::int32_t in_maxSize)
        {
            // Here io_scratch is null, because such sources are made without a scratch kind, and
            // it must not be touched.
            if constexpr (IS_NO_OP)
            {
                return CopyValuePiece(in_value.data(), in_value.size(), io_data, in_offset, in_maxSize);
            }
            else
            {
                // Converted once, at the first piece; later pieces come from the scratch.
                if (0 == in_offset)
                {
                    ConvertToBytes<S, IS_BINARY>(in_value, *io_scratch);
                }
                return CopyValuePiece(io_scratch->data(), io_scratch->size(), io_data, in_offset, in_maxSize);
            }
        }

        template <typename Buffer>
        static void WriteRow(const Context&, const typename Source<S>::Type& in_value, Buffer* io_buffer,
                             std::int64_t)
        {
            // A local string is enough here: the value is written whole in this one call, so
            // nothing has to wait for a next piece.
            std::string scratch;
            const std::string& bytes = Bytes(in_value, scratch);
            CopyValuePiece(bytes.data(), bytes.size(), io_buffer, 0, -1);
        }
    };

    // Each source kind takes the way through text, so one parser serves them all. It gets the
    // column's metadata and the warning listener along with the row and column.
    template <std::int16_t S>
    struct TolvaDecimalDataRetriever
    {
        static constexpr bool IS_FIXED_SLOT = false;
        static constexpr bool IS_BYTES = false;

        static bool Write(const Context& in_context, const typename Source<S>::Type& in_value, std::string*,
                          Support::SqlData* io_data, std::int64_t in_row, std::int32_t, std::int32_t)
        {
            std::string text;
            DecimalText<S>(in_value, text);
            // The cast relies on the holder's buffer already containing a TDWExactNumericType;
            // unlike WriteRow, nothing is constructed here.
            SetDecimalFromText(text.data(), text.size(), *static_cast<Support::TDWExactNumericType*>(io_data->GetBuffer()), in_row,
                               in_context.m_column, in_context.m_metadata, in_context.m_listener);
            return false;
        }

        template <typename Buffer>
        static void WriteRow(const Context& in_context, const typename Source<S>::Type& in_value,
                             Buffer* io_buffer, std::int64_t in_row)
        {
            // The value is built inside the buffer's own slot, so it must not be larger than one;
            // growth of the type is stopped at compile time.
            static_assert(sizeof(Support::TDWExactNumericType) <= 68, "a decimal fits a bulk buffer slot");
            // Nobody runs a destructor on the slots, so the type must not need one.
            static_assert(std::is_trivially_destructible_v<Support::TDWExactNumericType>);
            std::string text;
            DecimalText<S>(in_value, text);
            // The slot is raw memory, so an object has to be constructed in it before it can be
            // set.
            auto* value = new (io_buffer->GetBuffer()) Support::TDWExactNumericType();
            SetDecimalFromText(text.data(), text.size(), *value, in_row, in_context.m_column, in_context.m_metadata, in_context.m_listener);
        }
    };

    /// Dates, timestamps and intervals: parsed from text by the value type itself.
    template <typename Value>
    struct Temporal
    {
        static constexpr bool IS_FIXED_SLOT = false;
        static constexpr bool IS_BYTES = false;

        static bool Write(const Context&, const std::string& in_value, std::string*, Support::SqlData* io_data, std::int64_t,
                          std::int32_t, std::int32_t)
        {
            // As with decimals, the holder's buffer must already contain an object of this type.
            static_cast<Value*>(io_data->GetBuffer())->Set(in_value.data(), in_value.size(), true);
            return false;
        }

        template <typename Buffer>
        static void WriteRow(const Context&, const std::string& in_value, Buffer* io_buffer, std::int64_t)
        {
            static_assert(std::is_trivially_destructible_v<Value>);
            // Constructed in place in the row's slot, which is why the type must need no
            // destructor.
            auto* value = new (io_buffer->GetBuffer()) Value();
            value->Set(in_value.data(), in_value.size(), true);
        }
    };

    using TolvaDateDataRetriever = Temporal<Support::TDWDate>;
    using TolvaTimestampDataRetriever = Temporal<Support::TDWTimestamp>;
    using TolvaIntervalYearMonthDataRetriever = Temporal<Support::TDWYearMonthInterval>;
    using TolvaIntervalDaySecondDataRetriever = Temporal<Support::TDWDaySecondInterval>;

    // Accessor, null checker and conversion buffer ---------------------------------------------
    //
    // V 1 reads the columnar page (the column's member at the cursor's row), V 0 the
    // row-based one (the column's value in the cursor's row).

    /// The current cell's value of source kind S; a page without it is refused.
    template <int V, std::int16_t S>
    struct TolvaHS2TResultDataRetriever
    {
        /// Numbers by value (a vector of bool hands out no references), text by reference.
        using Value = std::conditional_t<std::is_same_v<typename Source<S>::Type, std::string>, const std::string&, typename Source<S>::Type>;

        // Meant for cells that are not NULL; RetrieveData runs the null checker first.
        static Value Get(const TolvaRowCursor& in_cursor, std::uint16_t in_column)
        {
            TolvaRowSetBuffer& buffer = *in_cursor.m_rowSetBuffer;
            const std::int64_t row = in_cursor.m_currentRow;
            if constexpr (COLUMNAR == V)
            {
                // Asks for exactly one row, so a cursor past the column's values is refused rather
                // than read out of bounds.
                return ColumnarMember<S>(buffer, in_column, row, row + 1).values[static_cast<std::size_t>(row)];
            }
            else
            {
                thrift::TColumnValue& cell = RowBasedCell(CellPlace{buffer, row, in_column}, S);
                if constexpr (NATIVE_INT16 == S)
                {
                    // Must come before the value is read below: until then the number may stand in
                    // i32Val and i16Val holds nothing of use.
                    NormaliseRowBasedInt16(cell);
                }
                return Source<S>::Cell(cell).value;
            }
        }
    };

    /// Whether the current cell is NULL: the columnar bitmap at the buffer's null cursor, or
    /// the row-based value's set flag.
    template <int V, std::int16_t S>
    struct TolvaHS2NullChecker
    {
        static bool IsNull(const TolvaRowCursor& in_cursor, std::uint16_t in_column)
        {
            TolvaRowSetBuffer& buffer = *in_cursor.m_rowSetBuffer;
            const std::int64_t row = in_cursor.m_currentRow;
            if constexpr (COLUMNAR == V)
            {
                // The values are checked even though only the bitmap is wanted, so a NULL row must
                // have a placeholder value too: a column whose values stop short of the row is
                // refused.
                return IsColumnarCursorNull<S>(buffer, in_column, ColumnarMember<S>(buffer, in_column, row, row + 1).nulls);
            }
            else
            {
                return IsRowBasedNull<S>(RowBasedCell(CellPlace{buffer, row, in_column}, S));
            }
        }
    };

    /// Where a value converted to text (BUFFER_KIND 12) or bytes (14) waits while it is
    /// handed out in pieces: on a columnar page, the one string the column's preparer keeps
    /// in the member that does not carry the column's data; on a row-based page, the string
    /// value of the column in the first row, which a non-text column does not use.
    template <int V, std::int16_t BUFFER_KIND>
    struct TolvaHS2ConversionStringBufferRetriever
    {
        static_assert((NATIVE_STRING == BUFFER_KIND) || (NATIVE_BINARY == BUFFER_KIND));

        // There is one scratch string per column and page, shared by all rows, so converting the
        // next row's value replaces the text of the one before.
        static std::string* Get(TolvaRowSetBuffer& io_buffer, std::uint16_t in_column, std::int16_t in_sourceKind)
        {
            if constexpr (COLUMNAR == V)
            {
                (void)in_sourceKind;
                // The index is not checked here. RetrieveData calls the null checker first, and
                // that has already refused a column the page does not have.
                thrift::TColumn& column = io_buffer.m_fetchResultsResp.results.columns[in_column];
                std::vector<std::string>& values = (NATIVE_STRING == BUFFER_KIND) ? column.stringVal.values : column.binaryVal.values;
                if (values.empty())
                {
                    values.resize(1);
                }
                return &values.front();
            }
            else
            {
                // Row 0 is used whatever row the cursor is on. Thrift's C++ unions keep their
                // members side by side, so filling the string leaves the number in that cell
                // intact.
                return &RowBasedCell(CellPlace{io_buffer, 0, in_column}, in_sourceKind).stringVal.value;
            }
        }
    };

    // The retriever ---------------------------------------------------------------------------

    template <int V, std::int16_t S, typename ValueTemplate, std::int16_t SCRATCH_KIND>
    class TolvaDataRetriever final : public ITolvaDataRetriever
    {
    public:
        // Takes the pointers out of the request and keeps no reference to it. The cursor, metadata
        // and listener are not owned and must outlive the retriever.
        explicit TolvaDataRetriever(const TolvaRetrieverRequest& in_request) :
            m_metadata(in_request.m_metadata),
            m_warningListener(in_request.m_warningListener),
            m_rowCursor(in_request.m_rowCursor),
            m_column(in_request.m_column)
        {
        }

        bool RetrieveData(Support::SqlData* io_data, std::int32_t in_rowNumber, std::int32_t in_offset, std::int32_t in_maxSize) override
        {
            // Tested first because the value stored for a NULL cell means nothing; it would
            // otherwise be converted and could even raise a range error.
            if (TolvaHS2NullChecker<V, S>::IsNull(*m_rowCursor, m_column))
            {
                io_data->SetNull(true);
                return false;
            }
            std::string* scratch = nullptr;
            // With a scratch kind of 0 the pointer stays null, and the templates made that way do
            // not use it.
            if constexpr (0 != SCRATCH_KIND)
            {
                scratch = TolvaHS2ConversionStringBufferRetriever<V, SCRATCH_KIND>::Get(*m_rowCursor->m_rowSetBuffer, m_column, S);
            }
            const Context context{m_metadata, m_warningListener, m_column};
            // The cell comes from the cursor's current row; in_rowNumber does not choose it and is
            // only passed on, for the decimal template to use.
            return ValueTemplate::Write(context, TolvaHS2TResultDataRetriever<V, S>::Get(*m_rowCursor, m_column), scratch, io_data,
                                        in_rowNumber, in_offset, in_maxSize);
        }

        std::uint32_t BulkRetrieveData(DriverSupport::DSBulkColumnBuffer* io_buffer, std::uint32_t in_rowCount) override
        {
            if constexpr (COLUMNAR != V)
            {
                (void)io_buffer;
                (void)in_rowCount;
                // Row-based pages keep the cells of a column apart in separate rows, so there is
                // no run to copy from and the caller must read cell by cell.
                ThrowBulkRetrieveDataNotSupported();
            }
            else
            {
                // The lambda takes any buffer type, so the call inside it picks the FillBlock
                // overload for the concrete buffer it is given.
                FillBulkColumnBuffer(io_buffer, [&](auto* in_buffer) { FillBlock(in_buffer, in_rowCount); });
                // A block is filled completely or an exception leaves; there is no partial count.
                return in_rowCount;
            }
        }

    private:
        using Member = std::remove_reference_t<decltype(Source<S>::Column(std::declval<thrift::TColumn&>()))>;

        /// The rows a block reads: the column's member, the first row, how the bitmap marks
        /// NULLs and whether the run has none at all.
        struct BlockRun
        {
            // A reference into the page, so the page must not be replaced while the block is being
            // filled.
            const Member& m_member;
            std::int64_t m_start;
            bool m_isValidityBitmap;
            bool m_isPresent;

            bool IsNull(std::int64_t in_row) const
            {
                // Tests by row number in the page and not by the buffer's null cursor, so reading
                // a block neither needs nor moves that cursor. When the whole run is known to be
                // present the bitmap is not touched.
                return !m_isPresent && TolvaNullBitmap::IsNullInSense(m_member.nulls, in_row, m_isValidityBitmap);
            }
        };

        /// The run of in_rowCount rows from the cursor's row, checked to lie in the page.
        BlockRun StartRun(std::uint32_t in_rowCount) const
        {
            // One check covers the whole block: starting at row 100 with 50 rows, the column must
            // hold 150 values. It comes before the first row is written, and the unchecked
            // ColumnarValue reads in the FillBlock overloads depend on it.
            TolvaRowSetBuffer& buffer = *m_rowCursor->m_rowSetBuffer;
            const std::int64_t start = m_rowCursor->m_currentRow;
            const Member& member = ColumnarMember<S>(buffer, m_column, start, start + in_rowCount);
            const bool isValidityBitmap = buffer.m_isArrowValidityBitmap;
            return BlockRun{member, start, isValidityBitmap, IsBitmapRunPresent(member.nulls, start, in_rowCount, isValidityBitmap)};
        }

        // The fast way for buffers with fixed slots: rows are written directly into the memory
        // FillRows points to.
        void FillBlock(DriverSupport::DSFixedLengthBulkColumnBuffer* io_buffer, std::uint32_t in_rowCount)
        {
            if constexpr (!ValueTemplate::IS_FIXED_SLOT)
            {
                // The explicit template argument is essential. It selects the row-by-row template
                // below; without it overload resolution would choose this same function again and
                // recurse without end.
                FillBlock<DriverSupport::DSBulkColumnBuffer>(io_buffer, in_rowCount);
            }
            else
            {
                const BlockRun run = StartRun(in_rowCount);
                if (run.m_isPresent)
                {
                    // No NULL in the run: a loop without the bit test, which the compiler
                    // can unroll.
                    io_buffer->FillRows(in_rowCount, [&](std::uint32_t in_index, void* in_slot) {
                        ValueTemplate::WriteSlot(ColumnarValue<S>(run.m_member.values, run.m_start + in_index), in_slot);
                        // The answer tells FillRows whether the row is NULL, and here none is.
                        return false;
                    });
                    return;
                }
                io_buffer->FillRows(in_rowCount, [&](std::uint32_t in_index, void* in_slot) {
                    // The index counts from the start of the block, the row from the start of the
                    // page: with a start of 100, index 3 is row 103.
                    const std::int64_t row = run.m_start + in_index;
                    if (run.IsNull(row))
                    {
                        // Reported as NULL with the slot left unwritten.
                        return true;
                    }
                    ValueTemplate::WriteSlot(ColumnarValue<S>(run.m_member.values, row), in_slot);
                    return false;
                });
            }
        }

        // The fast way for buffers of varying length: a row is given as a pointer and a size, and
        // the buffer takes the bytes from there.
        void FillBlock(DriverSupport::DSVariableLengthBulkColumnBuffer* io_buffer, std::uint32_t in_rowCount)
        {
            if constexpr (!ValueTemplate::IS_BYTES)
            {
                // As in the fixed-length overload, naming the template argument avoids calling
                // this function again. Decimals, dates and numbers of fixed size end up here.
                FillBlock<DriverSupport::DSBulkColumnBuffer>(io_buffer, in_rowCount);
            }
            else
            {
                const BlockRun run = StartRun(in_rowCount);
                // Shared by all rows of the block to save an allocation per value. The bytes of a
                // converted number are therefore valid only until the next row is asked for.
                std::string scratch;
                io_buffer->FillRows(in_rowCount, [&](std::uint32_t in_index, const void*& out_bytes, std::size_t& out_size) {
                    const std::int64_t row = run.m_start + in_index;
                    if (run.IsNull(row))
                    {
                        return true;
                    }
                    // Points into the page for text and binary sources and into the scratch string
                    // for converted numbers.
                    const std::string& bytes = ValueTemplate::Bytes(ColumnarValue<S>(run.m_member.values, row), scratch);
                    out_bytes = bytes.data();
                    out_size = bytes.size();
                    return false;
                });
            }
        }

        // The general way, through the buffer's row-by-row interface, for value templates that
        // offer neither slots nor bytes for the buffer at hand.
        template <typename Buffer>
        void FillBlock(Buffer* io_buffer, std::uint32_t in_rowCount)
        {
            const BlockRun run = StartRun(in_rowCount);
            const Context context{m_metadata, m_warningListener, m_column};
            for (std::uint32_t i = 0; i < in_rowCount; ++i)
            {
                const std::int64_t row = run.m_start + i;
                const bool isNull = run.IsNull(row);
                // Set for present rows as well, so the row's state does not depend on what the
                // buffer held before.
                io_buffer->SetNull(isNull);
                if (!isNull)
                {
                    // Passes the row's number in the page, not its index in the block.
                    ValueTemplate::WriteRow(context, ColumnarValue<S>(run.m_member.values, row), io_buffer, row);
                }
                // Also called after a NULL; otherwise the following value would land in the NULL's
                // row and all later rows would be off by one.
                io_buffer->NextRow();
            }
        }

        const Support::SqlTypeMetadata* m_metadata;
        Support::IWarningListener* m_warningListener;
        // Read anew at each call, so the same retriever follows the cursor as it moves from row to
        // row.
        const TolvaRowCursor* m_rowCursor;
        std::uint16_t m_column;
    };

    // Creation --------------------------------------------------------------------------------

    template <int V, std::int16_t S, typename ValueTemplate, std::int16_t SCRATCH_KIND = 0>
    std::unique_ptr<ITolvaDataRetriever> Make(const TolvaRetrieverRequest& in_request)
    {
        return std::make_unique<TolvaDataRetriever<V, S, ValueTemplate, SCRATCH_KIND>>(in_request);
    }

    // Being marked as not returning lets the creation switches end in it without a return value.
    // It serves unknown source, target and retriever kinds alike.
    [[noreturn]] inline void ThrowUnknownSource()
    {
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaUnknownType"));
    }

    // The last step from run-time kinds to template arguments. With 8 source kinds, 11 targets and
    // 2 layouts this makes 176 retriever classes, so a further target adds 16 more.
    template <int V, std::int16_t S>
    std::unique_ptr<ITolvaDataRetriever> MakeFixed(const TolvaRetrieverRequest& in_request)
    {
        switch (in_request.m_targetKind)
        {
        case NATIVE_BIT: return Make<V, S, TolvaFixLengthNumericDataRetriever<S, NATIVE_BIT>>(in_request);
        case NATIVE_INT8: return Make<V, S, TolvaFixLengthNumericDataRetriever<S, NATIVE_INT8>>(in_request);
        case NATIVE_UINT8: return Make<V, S, TolvaFixLengthNumericDataRetriever<S, NATIVE_UINT8>>(in_request);
        case NATIVE_INT16: return Make<V, S, TolvaFixLengthNumericDataRetriever<S, NATIVE_INT16>>(in_request);
        case NATIVE_UINT16: return Make<V, S, TolvaFixLengthNumericDataRetriever<S, NATIVE_UINT16>>(in_request);
        case NATIVE_INT32: return Make<V, S, TolvaFixLengthNumericDataRetriever<S, NATIVE_INT32>>(in_request);
        case NATIVE_UINT32: return Make<V, S, TolvaFixLengthNumericDataRetriever<S, NATIVE_UINT32>>(in_request);
        case NATIVE_INT64: return Make<V, S, TolvaFixLengthNumericDataRetriever<S, NATIVE_INT64>>(in_request);
        case NATIVE_UINT64: return Make<V, S, TolvaFixLengthNumericDataRetriever<S, NATIVE_UINT64>>(in_request);
        case NATIVE_DOUBLE32: return Make<V, S, TolvaFixLengthNumericDataRetriever<S, NATIVE_DOUBLE32>>(in_request);
        case NATIVE_DOUBLE64: return Make<V, S, TolvaFixLengthNumericDataRetriever<S, NATIVE_DOUBLE64>>(in_request);
        default: ThrowUnknownSource();
        }
    }

    template <int V, std::int16_t S>
    std::unique_ptr<ITolvaDataRetriever> MakeOfSource(const TolvaRetrieverRequest& in_request)
    {
        // Text and binary sources are copied straight from the page and get no scratch kind. An
        // INT32 source read as a character string gets NATIVE_STRING and waits in stringVal.
        constexpr bool IS_TEXT = (NATIVE_STRING == S) || (NATIVE_BINARY == S);
        switch (in_request.m_kind)
        {
        case TolvaRetrieverKind::FixedLengthNumeric: return MakeFixed<V, S>(in_request);
        case TolvaRetrieverKind::CharacterString:
            return Make<V, S, TolvaCharacterOrBinaryDataRetriever<S, false>, IS_TEXT ? 0 : NATIVE_STRING>(in_request);
        case TolvaRetrieverKind::CharacterBinary:
            return Make<V, S, TolvaCharacterOrBinaryDataRetriever<S, true>, IS_TEXT ? 0 : NATIVE_BINARY>(in_request);
        case TolvaRetrieverKind::Decimal: return Make<V, S, TolvaDecimalDataRetriever<S>>(in_request);
        // Falls through to the kinds that exist for text only.
        default: break;
        }
        // Decided at compile time because the date and interval templates take strings and would
        // not compile for a numeric source. For other sources, binary included, such a kind ends
        // in the exception below.
        if constexpr (NATIVE_STRING == S)
        {
            switch (in_request.m_kind)
            {
            case TolvaRetrieverKind::DateOverText: return Make<V, S, TolvaDateDataRetriever>(in_request);
            case TolvaRetrieverKind::TimestampOverText: return Make<V, S, TolvaTimestampDataRetriever>(in_request);
            case TolvaRetrieverKind::YearMonthIntervalOverText:
                return Make<V, S, TolvaIntervalYearMonthDataRetriever>(in_request);
            case TolvaRetrieverKind::DaySecondIntervalOverText:
                return Make<V, S, TolvaIntervalDaySecondDataRetriever>(in_request);
            default: break;
            }
        }
        ThrowUnknownSource();
    }

    // The first step: picks the page member the column is carried in. Only these eight kinds have
    // a Source, so the unsigned kinds, for instance, can be targets but not sources.
    template <int V>
    std::unique_ptr<ITolvaDataRetriever> MakeOfLayout(const TolvaRetrieverRequest& in_request)
    {
        switch (in_request.m_sourceKind)
        {
        case NATIVE_BOOL: return MakeOfSource<V, NATIVE_BOOL>(in_request);
        case NATIVE_INT8: return MakeOfSource<V, NATIVE_INT8>(in_request);
        case NATIVE_INT16: return MakeOfSource<V, NATIVE_INT16>(in_request);
        case NATIVE_INT32: return MakeOfSource<V, NATIVE_INT32>(in_request);
        case NATIVE_INT64: return MakeOfSource<V, NATIVE_INT64>(in_request);
        case NATIVE_DOUBLE64: return MakeOfSource<V, NATIVE_DOUBLE64>(in_request);
        case NATIVE_STRING: return MakeOfSource<V, NATIVE_STRING>(in_request);
        case NATIVE_BINARY: return MakeOfSource<V, NATIVE_BINARY>(in_request);
        default: ThrowUnknownSource();
        }
    }

    // Column preparers --------------------------------------------------------------------------

    /// What readying a columnar column means for a column carried in member S: its bitmap
    /// length recorded, and, for a number read as text or bytes, the one scratch string.
    template <std::int16_t S>
    struct TolvaHS2ColumnarResultColPreparer
    {
        // Has to run again for each new page, since both the bitmap length and the scratch string
        // belong to the page.
        static void Prepare(TolvaRowSetBuffer& io_buffer, std::uint16_t in_column, std::int16_t in_targetKind)
        {
            std::vector<thrift::TColumn>& columns = io_buffer.m_fetchResultsResp.results.columns;
            if (in_column >= columns.size())
            {
                ThrowInvalidRowSetColumn(in_column, S, 0);
            }
            thrift::TColumn& column = columns[in_column];
            // Columns may be prepared in any order. Preparing column 5 first makes six entries,
            // and 0 to 4 hold 0 until their own turn.
            if (io_buffer.m_nullBitmapLengths.size() <= in_column)
            {
                io_buffer.m_nullBitmapLengths.resize(static_cast<std::size_t>(in_column) + 1, 0);
            }
            io_buffer.m_nullBitmapLengths[in_column] = static_cast<std::uint32_t>(Source<S>::Column(column).nulls.size());
            constexpr bool IS_TEXT = (NATIVE_STRING == S) || (NATIVE_BINARY == S);
            // The member chosen must match the one TolvaHS2ConversionStringBufferRetriever reads:
            // stringVal for text, binaryVal for bytes. Text and binary columns are left out
            // because cutting their vector to one entry would throw away the rows' data.
            if (!IS_TEXT && (NATIVE_STRING == in_targetKind))
            {
                column.stringVal.values.resize(1);
            }
            else if (!IS_TEXT && (NATIVE_BINARY == in_targetKind))
            {
                column.binaryVal.values.resize(1);
            }
        }
    };

    /// The preparer object of one column over its preparation body.
    template <typename Body>
    class TolvaTResultColPreparer final : public ITolvaTResultColPreparer
    {
    public:
        TolvaTResultColPreparer(std::int16_t in_targetKind, std::uint16_t in_column) : m_targetKind(in_targetKind), m_column(in_column)
        {
        }

        // Changes the page itself, so it belongs after the fetch that fills the page and before
        // the first read from it.
        void Prepare(TolvaRowSetBuffer& io_buffer) override
        {
            Body::Prepare(io_buffer, m_column, m_targetKind);
        }

    private:
        std::int16_t m_targetKind;
        std::uint16_t m_column;
    };

    // The source kind becomes part of the type, while the target kind stays a run-time value,
    // since it only decides on the scratch string.
    template <std::int16_t S>
    std::unique_ptr<ITolvaColumnPreparer> MakePreparer(std::int16_t in_targetKind, std::uint16_t in_column)
    {
        return std::make_unique<TolvaTResultColPreparer<TolvaHS2ColumnarResultColPreparer<S>>>(in_targetKind, in_column);
    }
}

namespace Kelvo::Tolva
{
    std::unique_ptr<ITolvaDataRetriever> CreateTolvaHS2DataRetriever(const TolvaRetrieverRequest& in_request)
    {
        if (TolvaResultShape::RowBased == in_request.m_shape)
        {
            return HS2Retrieval::MakeOfLayout<HS2Retrieval::ROW_BASED>(in_request);
        }
        // Any shape other than RowBased is read as columnar.
        return HS2Retrieval::MakeOfLayout<HS2Retrieval::COLUMNAR>(in_request);
    }

    // For columnar pages only; a row-based page needs no preparing, as its cells carry their own
    // set flags. The source kind must be the one the column's retriever was made with, or the
    // length of another member's bitmap would be recorded.
    std::unique_ptr<ITolvaColumnPreparer> CreateTolvaHS2ColumnarResultColPreparer(std::int16_t in_sourceKind,
                                                                                  std::int16_t in_targetKind,
                                                                                  std::uint16_t in_column)
    {
        using HS2Retrieval::MakePreparer;
        switch (in_sourceKind)
        {
        case NATIVE_BOOL: return MakePreparer<NATIVE_BOOL>(in_targetKind, in_column);
        case NATIVE_INT8: return MakePreparer<NATIVE_INT8>(in_targetKind, in_column);
        case NATIVE_INT16: return MakePreparer<NATIVE_INT16>(in_targetKind, in_column);
        case NATIVE_INT32: return MakePreparer<NATIVE_INT32>(in_targetKind, in_column);
        case NATIVE_INT64: return MakePreparer<NATIVE_INT64>(in_targetKind, in_column);
        case NATIVE_DOUBLE64: return MakePreparer<NATIVE_DOUBLE64>(in_targetKind, in_column);
        case NATIVE_STRING: return MakePreparer<NATIVE_STRING>(in_targetKind, in_column);
        case NATIVE_BINARY: return MakePreparer<NATIVE_BINARY>(in_targetKind, in_column);
        default: HS2Retrieval::ThrowUnknownSource();
        }
    }
}

namespace Kelvo::Tolva
{
    namespace HS2Retrieval
    {
        /// The request of a family factory's column, made by the factory table of the shape.
        template <int V>
        std::unique_ptr<ITolvaDataRetriever> CreateOfFamily(TolvaRetrieverKind in_kind,
                                                            std::int16_t in_targetKind,
                                                            const TolvaRowCursor* in_rowCursor,
                                                            std::uint32_t in_sourceKind,
                                                            Support::SqlTypeMetadata* in_metadata,
                                                            IStatementWarningListener* in_warningListener,
                                                            std::uint16_t in_column)
        {
            // Compared while still 32 bits wide. After the cast below 65542 would have become 6
            // and passed for a valid kind.
            if (in_sourceKind > NATIVE_DECIMAL128)
            {
                ThrowUnknownSource();
            }
            TolvaRetrieverRequest request;
            request.m_shape = (COLUMNAR == V) ? TolvaResultShape::Columnar : TolvaResultShape::RowBased;
            request.m_kind = in_kind;
            request.m_sourceKind = static_cast<std::int16_t>(in_sourceKind);
            // Only the fixed-length numeric kind reads the target kind; for the others the source
            // kind fills the field and has no effect on the retriever made.
            request.m_targetKind = (TolvaRetrieverKind::FixedLengthNumeric == in_kind) ? in_targetKind : request.m_sourceKind;
            request.m_metadata = in_metadata;
            request.m_warningListener = in_warningListener;
            request.m_column = in_column;
            request.m_rowCursor = in_rowCursor;
            return MakeOfLayout<V>(request);
        }
    }

    // V is the layout, 1 for columnar and 0 for row-based. T adds nothing to TARGET_KIND, but the
    // two are held together by the assertion, so a wrong pairing does not compile.
    template <int V, typename T, std::int16_t TARGET_KIND>
    std::unique_ptr<ITolvaDataRetriever> CreateTolvaFixLengthNumericDataRetriever(const TolvaRowCursor* in_rowCursor,
                                                                                  std::uint32_t in_sourceKind,
                                                                                  Support::SqlTypeMetadata* in_metadata,
                                                                                  IStatementWarningListener* in_warningListener,
                                                                                  std::uint16_t in_column)
    {
        static_assert(std::is_same_v<T, typename RetrieverValues::Target<TARGET_KIND>::Type>, "the target kind's native type");
        return HS2Retrieval::CreateOfFamily<V>(TolvaRetrieverKind::FixedLengthNumeric, TARGET_KIND, in_rowCursor, in_sourceKind,
                                               in_metadata, in_warningListener, in_column);
    }

    template <int V>
    std::unique_ptr<ITolvaDataRetriever> CreateTolvaDecimalDataRetriever(const TolvaRowCursor* in_rowCursor,
                                                                         std::uint32_t in_sourceKind,
                                                                         Support::SqlTypeMetadata* in_metadata,
                                                                         IStatementWarningListener* in_warningListener,
                                                                         std::uint16_t in_column)
    {
        // The 0 stands in the place of the target kind, which CreateOfFamily ignores for decimals.
        return HS2Retrieval::CreateOfFamily<V>(TolvaRetrieverKind::Decimal, 0, in_rowCursor, in_sourceKind, in_metadata,
                                               in_warningListener, in_column);
    }

    template <int V, template <typename> class CONVERTER>
    std::unique_ptr<ITolvaDataRetriever> CreateTolvaCharacterOrBinaryDataRetriever(const TolvaRowCursor* in_rowCursor,
                                                                                   std::uint32_t in_sourceKind,
                                                                                   Support::SqlTypeMetadata* in_metadata,
                                                                                   IStatementWarningListener* in_warningListener,
                                                                                   std::uint16_t in_column)
    {
        // The converter template is only a marker here and is never called. It is compared in its
        // int32_t form because templates themselves cannot be given to is_same.
        constexpr bool IS_BINARY = std::is_same_v<CONVERTER<std::int32_t>, ToBinaryConverter<std::int32_t>>;
        // A converter that is neither of the two is refused at compile time instead of being taken
        // for text.
        static_assert(IS_BINARY || std::is_same_v<CONVERTER<std::int32_t>, ToStringConverter<std::int32_t>>);
        return HS2Retrieval::CreateOfFamily<V>(IS_BINARY ? TolvaRetrieverKind::CharacterBinary : TolvaRetrieverKind::CharacterString, 0,
                                               in_rowCursor, in_sourceKind, in_metadata, in_warningListener, in_column);
    }

// Instantiates the factories for one layout: eleven numeric targets, the decimal and the two
// character ones. Their definitions are in this source file, so a combination not listed here
// fails to link. The number after each type is its target kind and must agree with the type.
#define KELVO_HS2_FIXED_FACTORIES(V)                                                                                      \
    template std::unique_ptr<ITolvaDataRetriever> CreateTolvaFixLengthNumericDataRetriever<V, unsigned char, 1>(          \
        const TolvaRowCursor*, std::uint32_t, Support::SqlTypeMetadata*, IStatementWarningListener*, std::uint16_t);      \
    template std::unique_ptr<ITolvaDataRetriever> CreateTolvaFixLengthNumericDataRetriever<V, signed char, 2>(            \
        const TolvaRowCursor*, std::uint32_t, Support::SqlTypeMetadata*, IStatementWarningListener*, std::uint16_t);      \
    template std::unique_ptr<ITolvaDataRetriever> CreateTolvaFixLengthNumericDataRetriever<V, unsigned char, 3>(          \
        const TolvaRowCursor*, std::uint32_t, Support::SqlTypeMetadata*, IStatementWarningListener*, std::uint16_t);      \
    template std::unique_ptr<ITolvaDataRetriever> CreateTolvaFixLengthNumericDataRetriever<V, short, 4>(                  \
        const TolvaRowCursor*, std::uint32_t, Support::SqlTypeMetadata*, IStatementWarningListener*, std::uint16_t);      \
    template std::unique_ptr<ITolvaDataRetriever> CreateTolvaFixLengthNumericDataRetriever<V, unsigned short, 5>(         \
        const TolvaRowCursor*, std::uint32_t, Support::SqlTypeMetadata*, IStatementWarningListener*, std::uint16_t);      \
    template std::unique_ptr<ITolvaDataRetriever> CreateTolvaFixLengthNumericDataRetriever<V, int, 6>(                    \
        const TolvaRowCursor*, std::uint32_t, Support::SqlTypeMetadata*, IStatementWarningListener*, std::uint16_t);      \
    template std::unique_ptr<ITolvaDataRetriever> CreateTolvaFixLengthNumericDataRetriever<V, unsigned int, 7>(           \
        const TolvaRowCursor*, std::uint32_t, Support::SqlTypeMetadata*, IStatementWarningListener*, std::uint16_t);      \
    template std::unique_ptr<ITolvaDataRetriever> CreateTolvaFixLengthNumericDataRetriever<V, std::int64_t, 8>(           \
        const TolvaRowCursor*, std::uint32_t, Support::SqlTypeMetadata*, IStatementWarningListener*, std::uint16_t);      \
    template std::unique_ptr<ITolvaDataRetriever> CreateTolvaFixLengthNumericDataRetriever<V, std::uint64_t, 9>(          \
        const TolvaRowCursor*, std::uint32_t, Support::SqlTypeMetadata*, IStatementWarningListener*, std::uint16_t);      \
    template std::unique_ptr<ITolvaDataRetriever> CreateTolvaFixLengthNumericDataRetriever<V, float, 10>(                 \
        const TolvaRowCursor*, std::uint32_t, Support::SqlTypeMetadata*, IStatementWarningListener*, std::uint16_t);      \
    template std::unique_ptr<ITolvaDataRetriever> CreateTolvaFixLengthNumericDataRetriever<V, double, 11>(                \
        const TolvaRowCursor*, std::uint32_t, Support::SqlTypeMetadata*, IStatementWarningListener*, std::uint16_t);      \
    template std::unique_ptr<ITolvaDataRetriever> CreateTolvaDecimalDataRetriever<V>(                                     \
        const TolvaRowCursor*, std::uint32_t, Support::SqlTypeMetadata*, IStatementWarningListener*, std::uint16_t);      \
    template std::unique_ptr<ITolvaDataRetriever> CreateTolvaCharacterOrBinaryDataRetriever<V, ToStringConverter>(        \
        const TolvaRowCursor*, std::uint32_t, Support::SqlTypeMetadata*, IStatementWarningListener*, std::uint16_t);      \
    template std::unique_ptr<ITolvaDataRetriever> CreateTolvaCharacterOrBinaryDataRetriever<V, ToBinaryConverter>(        \
        const TolvaRowCursor*, std::uint32_t, Support::SqlTypeMetadata*, IStatementWarningListener*, std::uint16_t);

    // Both layouts are instantiated, columnar first and then row-based.
    KELVO_HS2_FIXED_FACTORIES(1)
    KELVO_HS2_FIXED_FACTORIES(0)
#undef KELVO_HS2_FIXED_FACTORIES
}
