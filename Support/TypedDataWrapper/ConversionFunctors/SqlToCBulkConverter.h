#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <sql.h>
#include <sqlext.h>

#include "Support/TypedDataWrapper/BulkSourceBlock.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlCells.h"
#include "Support/TypedDataWrapper/ConversionFunctors/NumericTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlDateTimeToCFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/IBulkWarningListener.h"
#include "Support/TypedDataWrapper/ISqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/CivilDays.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TimestampTimeCount.h"

namespace Kelvo::Support
{
    class SqlCharToCFunctor;

    /// What every bulk converter shares outside its row loop: the failure paths (kept out
    /// of line, so that a converter instance carries only its loop) and the final form of
    /// custom layouts' lengths.
    namespace SqlToCBulk
    {
        /// Appends the class text of a converter's functor.
        using NameOfFunctor = void (*)(std::string& io_name);

        /// The source path the refusals of a converter name: the header's place in the
        /// repository, written out so it does not change with the build folder.
        inline constexpr const char* HEADER_PATH = "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h";

        /// The site numbers the refusals carry as their line parameter: a block Convert
        /// cannot read, and a custom layout given to a converter without one. They stay the
        /// same from build to build, so that a reported text can be looked up.
        inline constexpr std::int32_t INVALID_BLOCK_SITE = 114;
        inline constexpr std::int32_t CONVERT_CUSTOM_SITE = 369;

        /// "Kelvo::Support::SqlToCBulkConverter<" functor ",0>::" operation.
        std::string InstanceName(NameOfFunctor in_nameOf, const char* in_operation);

        /// The layout is neither strided, cells nor custom: InvalidArgumentException
        /// (KV_ERR_INVALID_ARG, parameters the header path and the site).
        [[noreturn]] void ThrowInvalidLayout(NameOfFunctor in_nameOf);

        /// A strided block whose value stride is shorter than the values the functor reads
        /// (the rows would overlap, and the last one would be read beyond the block): the
        /// same refusal, before anything is written.
        [[noreturn]] void ThrowStrideBelowValueSize(NameOfFunctor in_nameOf, std::int32_t in_stride, std::uint32_t in_valueSize);

        /// A custom layout given to a converter that has none: InvalidOperationException
        /// (KV_ERR_INVALID_OPR, parameters "SqlToCBulkConverter::ConvertCustom", the header
        /// path and the site). Nothing is read or written.
        [[noreturn]] void ThrowConvertCustom(NameOfFunctor in_nameOf);

        /// Brings the first in_rowCount lengths a custom conversion left into their final
        /// form: BULK_NULL_LENGTH becomes SQL_NULL_DATA, every other negative value but
        /// SQL_NULL_DATA itself becomes SQL_NO_TOTAL (no marker of the driver reaches the
        /// application).
        void FinishCustomLengths(SQLLEN* in_lengths, std::int32_t in_lengthStride, std::uint32_t in_rowCount);

        /// The bytes a functor reads of one source value: the size of the holder's value for
        /// the fixed-size SQL types, 0 (no fixed size) for text, binary and the character
        /// re-encoders.
        template <typename F>
        inline constexpr std::uint32_t SOURCE_VALUE_SIZE = 0;

        template <TDWType S, TDWType C>
        inline constexpr std::uint32_t SOURCE_VALUE_SIZE<SqlToCFunctor<S, C>> = CToSqlCells::FixedTargetSize(S);

        /// Whether a functor converts an exact numeric source (it also reads the decimal128
        /// layout), and whether its target is SQL_C_NUMERIC.
        template <typename F>
        inline constexpr bool IS_EXACT_SOURCE = false;

        template <TDWType S, TDWType C>
        inline constexpr bool IS_EXACT_SOURCE<SqlToCFunctor<S, C>> = SqlToCCells::IsExactSql(S);

        /// Whether a functor converts a timestamp source (it also reads the timestamp text
        /// and time count layouts).
        template <typename F>
        inline constexpr bool IS_TIMESTAMP_SOURCE = false;

        template <TDWType S, TDWType C>
        inline constexpr bool IS_TIMESTAMP_SOURCE<SqlToCFunctor<S, C>> = (TDW_SQL_TYPE_TIMESTAMP == S);

        /// Whether a functor converts a date source (it also reads the day count layout).
        template <typename F>
        inline constexpr bool IS_DATE_SOURCE = false;

        template <TDWType S, TDWType C>
        inline constexpr bool IS_DATE_SOURCE<SqlToCFunctor<S, C>> = (TDW_SQL_TYPE_DATE == S);

        /// Whether a functor converts timestamps into SQL_C_TYPE_TIMESTAMP.
        template <typename F>
        inline constexpr bool IS_TIMESTAMP_COPY = false;

        template <TDWType S, TDWType C>
        inline constexpr bool IS_TIMESTAMP_COPY<SqlToCFunctor<S, C>> = (TDW_SQL_TYPE_TIMESTAMP == S) && (TDW_C_TYPE_TIMESTAMP == C);

        /// Whether a functor copies dates into SQL_DATE_STRUCT as they are.
        template <typename F>
        inline constexpr bool IS_DATE_COPY = false;

        template <TDWType S, TDWType C>
        inline constexpr bool IS_DATE_COPY<SqlToCFunctor<S, C>> = (TDW_SQL_TYPE_DATE == S) && (TDW_C_TYPE_DATE == C);

        /// Whether a functor converts text or bytes of varying length (it also reads the
        /// value offsets layout): the character-to-character functors and the typed ones of
        /// the character and binary SQL types.
        template <typename F>
        inline constexpr bool IS_BYTES_SOURCE = std::is_base_of_v<SqlCharToCFunctor, F>;

        template <TDWType S, TDWType C>
        inline constexpr bool IS_BYTES_SOURCE<SqlToCFunctor<S, C>> = ((TDW_SQL_CHAR <= S) &&
                                                                      (S <= TDW_SQL_WLONGVARCHAR)) ||
                                                                     ((TDW_SQL_BINARY <= S) &&
                                                                      (S <= TDW_SQL_LONGVARBINARY));

        /// Whether a functor writes the texts that fit whole itself, for a bulk loop
        /// (TryWriteWhole and GetCapacity).
        template <typename F>
        inline constexpr bool WRITES_WHOLE_TEXT = requires(
            const F& in_functor,
            const unsigned char* in_bytes,
            unsigned char* in_target,
            std::int32_t& io_length)
        {
            F::TryWriteWhole(in_bytes, io_length, in_target, io_length, io_length);
            in_functor.GetCapacity(io_length);
        };

        /// How ConvertRows reads a row's value: as the functor's source value, as a
        /// decimal128 (BULK_LAYOUT_DECIMAL128) or as a timestamp's fixed text
        /// (BULK_LAYOUT_TIMESTAMP_TEXT).
        enum class RowValue
        {
            Source,
            Decimal128,
            TimestampText
        };

        /// The bytes of a time count (BULK_LAYOUT_TIMESTAMP_COUNT).
        inline constexpr std::uint32_t TIME_COUNT_SIZE = 8;

        /// The bytes of a day count (BULK_LAYOUT_DATE_COUNT).
        inline constexpr std::uint32_t DAY_COUNT_SIZE = 4;

        /// The rows whose time or day counts are made into values before they are converted:
        /// few enough for the values to stay in the first-level cache.
        inline constexpr std::uint32_t TIME_COUNT_RUN = 64;

        template <typename F>
        inline constexpr bool IS_NUMERIC_TARGET = false;

        template <TDWType S, TDWType C>
        inline constexpr bool IS_NUMERIC_TARGET<SqlToCFunctor<S, C>> = (TDW_C_NUMERIC == C);

        /// The width of the value a functor copies unchanged (an integer into the C integer of
        /// its own type, a floating-point value into the C type of its own width, as
        /// SqlToCFunctor's identity copies), else 0.
        template <TDWType S, TDWType C>
        constexpr std::uint32_t IdentityCopyWidth() noexcept
        {
            if constexpr ((TDW_SQL_REAL == S) && (TDW_C_FLOAT == C))
            {
                return sizeof(float);
            }
            if constexpr (((TDW_SQL_DOUBLE == S) || (TDW_SQL_FLOAT == S)) && (TDW_C_DOUBLE == C))
            {
                return sizeof(double);
            }
            if constexpr (SqlToCCells::IsIntegerSql(S) && SqlToCCells::IsIntegerC(C))
            {
                using TSource = typename SqlToCCells::IntegerOf<S>::type;
                if constexpr (((TDW_C_TINYINT == C) && (sizeof(TSource) == 1)) || SqlToCCells::IsSameInteger<TSource, C>())
                {
                    return sizeof(TSource);
                }
            }
            return 0;
        }

        template <typename F>
        inline constexpr std::uint32_t IDENTITY_COPY_WIDTH = 0;

        template <TDWType S, TDWType C>
        inline constexpr std::uint32_t IDENTITY_COPY_WIDTH<SqlToCFunctor<S, C>> = IdentityCopyWidth<S, C>();

        /// Whether a functor's target is SQL_C_CHAR, or SQL_C_WCHAR.
        template <typename F>
        inline constexpr bool IS_CHAR_TARGET = false;

        template <TDWType S, TDWType C>
        inline constexpr bool IS_CHAR_TARGET<SqlToCFunctor<S, C>> = (TDW_C_CHAR == C);

        template <typename F>
        inline constexpr bool IS_WCHAR_TARGET = false;

        template <TDWType S, TDWType C>
        inline constexpr bool IS_WCHAR_TARGET<SqlToCFunctor<S, C>> = (TDW_C_WCHAR == C);

        /// The bytes of a decimal128 value.
        inline constexpr std::uint32_t DECIMAL128_SIZE = 16;

        /// A length or indicator slot of the application (an SQLLEN at any address).
        inline void StoreLength(unsigned char* in_slot, SQLLEN in_value) noexcept
        {
            std::memcpy(in_slot, &in_value, sizeof(in_value));
        }

        /// The NULL rows of a block among the in_count rows (at most 64) from in_first, bit k
        /// for row in_first + k: a word of its bitmap when it has one, else from its lengths.
        inline std::uint64_t BlockNullWord(const BulkSourceBlock& in_source, std::uint32_t in_first, std::uint32_t in_count) noexcept
        {
            const std::uint64_t rows = (in_count < 64) ? ((std::uint64_t{1} << in_count) - 1) : ~std::uint64_t{0};
            if (in_source.m_hasNullBitmap)
            {
                return in_source.m_nullBitmap.NullWord(in_first) & rows;
            }
            const std::ptrdiff_t stride = in_source.m_lengthStride;
            const auto* lengths = reinterpret_cast<const unsigned char*>(in_source.m_lengths) + static_cast<std::ptrdiff_t>(in_first) * stride;
            std::uint64_t nulls = 0;
            for (std::uint32_t k = 0; k < in_count; ++k)
            {
                std::int32_t length = 0;
                std::memcpy(&length, lengths + k * stride, sizeof(length));
                nulls |= static_cast<std::uint64_t>(BULK_NULL_LENGTH == length) << k;
            }
            return nulls;
        }

        /// Rows of a timestamp text block (BULK_LAYOUT_TIMESTAMP_TEXT) from in_row on, as
        /// long as each is NULL (its slot made SQL_NULL_DATA, its element untouched) or a
        /// text in_write takes: in_write(text, size, row) writes the row's element and gives
        /// the length for its slot, or a negative one, writing nothing, for a text it does
        /// not take. The first row that is neither is left as it is and returned (in_rowCount
        /// when none). Kept out of its caller's loop, which calls out for the other rows:
        /// this one's values stay in registers.
        template <typename TWrite>
        [[gnu::noinline]] std::uint32_t TimestampTextRun(const char* in_texts,
                                                         const std::int32_t* in_offsets,
                                                         const std::int32_t* in_sourceLengths,
                                                         std::uint32_t in_row,
                                                         std::uint32_t in_rowCount,
                                                         unsigned char* in_slots,
                                                         std::ptrdiff_t in_lengthStride,
                                                         TWrite in_write) noexcept
        {
            for (; in_row < in_rowCount; ++in_row)
            {
                const std::ptrdiff_t index = in_row;
                unsigned char* slot = in_slots + index * in_lengthStride;
                if (BULK_NULL_LENGTH == in_sourceLengths[index])
                {
                    StoreLength(slot, SQL_NULL_DATA);
                    continue;
                }
                const std::int32_t begin = in_offsets[index];
                const SQLLEN length = in_write(in_texts + begin, in_offsets[index + 1] - begin, index);
                if (length < 0)
                {
                    break;
                }
                StoreLength(slot, length);
            }
            return in_row;
        }

        /// The longest timestamp text whose value SQL_C_TYPE_TIMESTAMP takes as it stands
        /// under a source precision: one with no more fraction digits than the precision
        /// keeps (no cut, no warning). 0, which no text is, for a precision the conversion
        /// refuses.
        constexpr std::int32_t UncutTimestampTextSize(std::int16_t in_precision) noexcept
        {
            if ((in_precision < 0) || (in_precision > 9))
            {
                return 0;
            }
            return (0 == in_precision) ? 19 : 20 + in_precision;
        }

        /// The cut rows (and, of those written, the negative ones) of a word of decimal128
        /// rows converted into SQL_C_NUMERIC, bit k for row k of the word.
        struct NumericWord
        {
            std::uint64_t m_cut = 0;
            std::uint64_t m_negative = 0;
        };

        /// Rows in_row to in_count - 1 of a word of decimal128 values into SQL_C_NUMERIC, as
        /// long as each is NULL (bit set in in_nulls; its slot made SQL_NULL_DATA) or one the
        /// rescaler converts quietly (written, its slot the struct's length, a cut one set in
        /// io_word); the first row that is neither is left as it is and returned (in_count
        /// when none). Kept out of its caller's loop, which calls out for the other rows:
        /// this one's values stay in registers.
        [[gnu::noinline]] inline std::uint32_t ConvertQuietNumericRun(const Decimal128NumericRescaler& in_rescaler,
                                                                      const unsigned char* in_values,
                                                                      std::ptrdiff_t in_dataStride,
                                                                      unsigned char* in_target,
                                                                      std::ptrdiff_t in_targetStride,
                                                                      unsigned char* in_slots,
                                                                      std::ptrdiff_t in_lengthStride,
                                                                      std::uint64_t in_nulls,
                                                                      std::uint32_t in_row,
                                                                      std::uint32_t in_count,
                                                                      NumericWord& io_word) noexcept
        {
            // A copy of its own: the bytes stored into the application's structs could be
            // any object's, and would make every row read the rescaler's fields again.
            const Decimal128NumericRescaler rescaler = in_rescaler;
            std::uint64_t cut = io_word.m_cut;
            std::uint64_t negative = io_word.m_negative;
            const unsigned char* value = in_values + static_cast<std::ptrdiff_t>(in_row) * in_dataStride;
            unsigned char* element = (nullptr == in_target) ? nullptr : in_target + static_cast<std::ptrdiff_t>(in_row) * in_targetStride;
            const std::ptrdiff_t targetStride = (nullptr == in_target) ? 0 : in_targetStride;
            unsigned char* slot = in_slots + static_cast<std::ptrdiff_t>(in_row) * in_lengthStride;
            for (; in_row < in_count; ++in_row, value += in_dataStride, element += targetStride, slot += in_lengthStride)
            {
                if (0 != ((in_nulls >> in_row) & 1U))
                {
                    StoreLength(slot, SQL_NULL_DATA);
                    continue;
                }
                // The values were just received, most likely by another core: the ones a
                // word on are asked for now (a prefetch never faults).
                __builtin_prefetch(value + 64 * in_dataStride);
                bool isNegative = false;
                const Decimal128NumericRescaler::Outcome outcome = rescaler.ConvertQuietly(value, element, isNegative);
                if (Decimal128NumericRescaler::Outcome::NotQuiet == outcome)
                {
                    break;
                }
                const std::uint64_t bit = std::uint64_t{1} << in_row;
                cut |= (Decimal128NumericRescaler::Outcome::Cut == outcome) ? bit : 0;
                negative |= isNegative ? bit : 0;
                StoreLength(slot, NumericTypesConversion::SQL_NUMERIC_STRUCT_SIZE);
            }
            io_word.m_cut = cut;
            io_word.m_negative = negative;
            return in_row;
        }

        /// How far ahead of the text it writes a whole-text loop asks for the source's bytes:
        /// its rows are the first read of the texts since they arrived.
        inline constexpr std::ptrdiff_t TEXT_PREFETCH_DISTANCE = 1024;

        /// Rows in_row to in_count - 1 of a value offsets block (row k's text between
        /// in_offsets[k] and in_offsets[k + 1] of in_bytes), as long as each is NULL (bit k of
        /// in_nulls; its slot made SQL_NULL_DATA, its element untouched) or a text F writes
        /// whole into its element of in_capacity bytes (its slot the length F gives); the
        /// first row that is neither is left as it is and returned (in_count when none). Kept
        /// out of its caller's loop, as TimestampTextRun is; without NULLs in the rows
        /// (HAS_NULLS false) the bitmap is not looked at.
        template <typename F, bool HAS_NULLS>
        [[gnu::noinline]] std::uint32_t WriteWholeTextRun(const unsigned char* in_bytes,
                                                          const std::int32_t* in_offsets,
                                                          std::uint64_t in_nulls,
                                                          std::uint32_t in_row,
                                                          std::uint32_t in_count,
                                                          unsigned char* in_target,
                                                          std::ptrdiff_t in_targetStride,
                                                          unsigned char* in_slots,
                                                          std::ptrdiff_t in_lengthStride,
                                                          std::int32_t in_capacity) noexcept
        {
            for (; in_row < in_count; ++in_row)
            {
                const std::ptrdiff_t index = in_row;
                unsigned char* slot = in_slots + index * in_lengthStride;
                if (HAS_NULLS && (0 != ((in_nulls >> in_row) & 1U)))
                {
                    StoreLength(slot, SQL_NULL_DATA);
                    continue;
                }
                const std::int32_t begin = in_offsets[index];
                const std::int32_t length = in_offsets[index + 1] - begin;
                __builtin_prefetch(in_bytes + begin + TEXT_PREFETCH_DISTANCE);
                std::int32_t written = 0;
                if (!F::TryWriteWhole(in_bytes + begin, length, in_target + index * in_targetStride, in_capacity, written))
                {
                    break;
                }
                StoreLength(slot, written);
            }
            return in_row;
        }

        /// CopyPackedRuns with the NULL rows read from their bitmap 64 rows at a time, the
        /// lengths going straight into SQLLEN slots that lie side by side.
        inline void CopyPackedRunsByBits(std::uint32_t in_rowCount,
                                         std::uint32_t in_width,
                                         const unsigned char* in_data,
                                         const BulkNullBitmap& in_nulls,
                                         unsigned char* in_target,
                                         SQLLEN* out_lengths) noexcept
        {
            for (std::uint32_t first = 0; first < in_rowCount; first += 64)
            {
                const std::uint32_t count = std::min<std::uint32_t>(64, in_rowCount - first);
                const std::uint64_t rows = (count < 64) ? ((std::uint64_t{1} << count) - 1) : ~std::uint64_t{0};
                std::uint64_t nulls = in_nulls.NullWord(first) & rows;
                SQLLEN* lengths = out_lengths + first;
                FillBulkRows(lengths, count, static_cast<SQLLEN>(in_width));
                // Each run of values before a NULL in one copy, then the NULL's length.
                std::uint32_t start = 0;
                for (; 0 != nulls; nulls &= nulls - 1)
                {
                    const auto row = static_cast<std::uint32_t>(std::countr_zero(nulls));
                    if (row > start)
                    {
                        const std::size_t offset = (static_cast<std::size_t>(first) + start) * in_width;
                        std::memcpy(in_target + offset, in_data + offset, static_cast<std::size_t>(row - start) * in_width);
                    }
                    lengths[row] = SQL_NULL_DATA;
                    start = row + 1;
                }
                if (count > start)
                {
                    const std::size_t offset = (static_cast<std::size_t>(first) + start) * in_width;
                    std::memcpy(in_target + offset, in_data + offset, static_cast<std::size_t>(count - start) * in_width);
                }
            }
        }

        /// Copies the values of in_rowCount rows of in_width bytes that lie side by side,
        /// a run of rows that are not NULL at a time, and writes their lengths (in_width, or
        /// SQL_NULL_DATA for a NULL row, whose element is left as it is) into side-by-side
        /// SQLLEN slots. The source lengths are 32-bit, BULK_NULL_LENGTH for NULL.
        inline void CopyPackedRuns(std::uint32_t in_rowCount,
                                   std::uint32_t in_width,
                                   const unsigned char* in_data,
                                   const unsigned char* in_sourceLengths,
                                   unsigned char* in_target,
                                   unsigned char* in_slots) noexcept
        {
            const auto isNullAt = [in_sourceLengths](std::uint32_t in_row) {
                std::int32_t length = 0;
                std::memcpy(&length, in_sourceLengths + static_cast<std::size_t>(in_row) * sizeof(length), sizeof(length));
                return BULK_NULL_LENGTH == length;
            };
            // The lengths in one pass without branches, counting the NULLs.
            std::uint32_t nulls = 0;
            for (std::uint32_t row = 0; row < in_rowCount; ++row)
            {
                const bool isNull = isNullAt(row);
                nulls += isNull ? 1U : 0U;
                StoreLength(in_slots + static_cast<std::size_t>(row) * sizeof(SQLLEN), isNull ? SQLLEN{SQL_NULL_DATA} : SQLLEN{in_width});
            }
            std::uint32_t row = 0;
            while (row < in_rowCount)
            {
                const std::uint32_t first = row;
                if (0 == nulls)
                {
                    row = in_rowCount;
                }
                else
                {
                    while ((row < in_rowCount) && !isNullAt(row))
                    {
                        ++row;
                    }
                }
                if (row > first)
                {
                    const std::size_t offset = static_cast<std::size_t>(first) * in_width;
                    std::memcpy(in_target + offset, in_data + offset, static_cast<std::size_t>(row - first) * in_width);
                }
                if (row < in_rowCount)
                {
                    --nulls;
                    ++row;
                }
            }
        }
    }

    /// The bulk converter over one conversion functor F, held by value and made once by a
    /// builder; the second argument is always 0.
    ///
    /// For each row of a block: a NULL source (BULK_NULL_LENGTH) makes the row's length or
    /// indicator SQL_NULL_DATA without calling F and without touching its target element;
    /// otherwise F converts the value into the row's element, given the element length as
    /// its capacity in a 32-bit length word, and the length it leaves becomes the row's
    /// length (sign-extended into the SQLLEN slot), a negative one SQL_NO_TOTAL. The
    /// listener's row number advances by one after every row, so that what F posts is
    /// charged to its row. Rows are addressed with ptrdiff_t offsets and read and written
    /// through memcpy, so odd strides and unaligned slots are fine.
    ///
    /// A functor that throws ends the block: the rows before keep their results, the
    /// failing row's slot holds the length F had left when it threw (at first the element
    /// length), the row number names the failing row, and the exception passes unchanged.
    template <typename F, int N = 0>
    class SqlToCBulkConverter : public ISqlToCBulkConverter
    {
        static_assert(0 == N, "bulk converters have one form");

    public:
        template <typename... TArgs>
        explicit SqlToCBulkConverter(TArgs&&... in_args) : m_functor(std::forward<TArgs>(in_args)...)
        {
        }

        std::uint32_t Convert(
            const BulkSourceBlock& in_source,
            void* in_target,
            std::int32_t in_elementLength,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener) override
        {
            if (BULK_LAYOUT_STRIDED == in_source.m_layout)
            {
                return ConvertStrided(in_source, in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener);
            }
            if (BULK_LAYOUT_CELLS == in_source.m_layout)
            {
                return ConvertCells(in_source, in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener);
            }
            if (in_source.m_layout >= BULK_LAYOUT_CUSTOM_MIN)
            {
                if (SqlToCBulkConverter::ReadsLayout(in_source.m_layout))
                {
                    // Its own custom layouts end in ConvertRows or the identity copy, which
                    // leave every length in its final form already.
                    return SqlToCBulkConverter::ConvertCustom(
                        in_source, in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener);
                }
                const std::uint32_t handled =
                    ConvertCustom(in_source, in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener);
                SqlToCBulk::FinishCustomLengths(in_lengths, in_lengthStride, handled);
                return handled;
            }
            SqlToCBulk::ThrowInvalidLayout(&AppendFunctorName);
        }

        bool WritesFinalIndicators() const override
        {
            return true;
        }

        bool ReadsLayout(std::uint32_t in_layout) const override
        {
            return (SqlToCBulk::IS_EXACT_SOURCE<F> && (BULK_LAYOUT_DECIMAL128 == in_layout)) ||
                   ((SqlToCBulk::IDENTITY_COPY_WIDTH<F> > 0) && (BULK_LAYOUT_STRIDED_NULL_BITMAP == in_layout)) ||
                   (SqlToCBulk::IS_TIMESTAMP_SOURCE<F> &&
                    ((BULK_LAYOUT_TIMESTAMP_TEXT == in_layout) || (BULK_LAYOUT_TIMESTAMP_COUNT == in_layout))) ||
                   (SqlToCBulk::IS_BYTES_SOURCE<F> && (BULK_LAYOUT_VALUE_OFFSETS == in_layout)) ||
                   (SqlToCBulk::IS_DATE_SOURCE<F> && (BULK_LAYOUT_DATE_COUNT == in_layout));
        }

        /// The decimal128 layout for exact numeric sources, the timestamp text and time
        /// count layouts for timestamp sources and the NULL bitmap layout for identity
        /// copies, every length left in its final form; this template knows no other custom
        /// layout (a derived converter that does overrides it, and Convert hands it only
        /// those).
        std::uint32_t ConvertCustom(
            const BulkSourceBlock& in_source,
            void* in_target,
            std::int32_t in_elementLength,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener) override
        {
            if constexpr (SqlToCBulk::IDENTITY_COPY_WIDTH<F> > 0)
            {
                if (BULK_LAYOUT_STRIDED_NULL_BITMAP == in_source.m_layout)
                {
                    if (!in_source.m_hasNullBitmap)
                    {
                        SqlToCBulk::ThrowInvalidLayout(&AppendFunctorName);
                    }
                    CheckValueStride(in_source, SqlToCBulk::IDENTITY_COPY_WIDTH<F>);
                    return CopyIdentityRows(in_source, in_target, in_targetStride, in_lengths, in_lengthStride, in_listener);
                }
            }
            if constexpr (SqlToCBulk::IS_EXACT_SOURCE<F>)
            {
                if (BULK_LAYOUT_DECIMAL128 == in_source.m_layout)
                {
                    return ConvertStrided<SqlToCBulk::RowValue::Decimal128>(
                        in_source, in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener);
                }
            }
            if constexpr (SqlToCBulk::IS_TIMESTAMP_SOURCE<F>)
            {
                if (BULK_LAYOUT_TIMESTAMP_TEXT == in_source.m_layout)
                {
                    return ConvertTimestampTexts(in_source, in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener);
                }
                if (BULK_LAYOUT_TIMESTAMP_COUNT == in_source.m_layout)
                {
                    return ConvertTimeCounts(in_source, in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener);
                }
            }
            if constexpr (SqlToCBulk::IS_DATE_SOURCE<F>)
            {
                if (BULK_LAYOUT_DATE_COUNT == in_source.m_layout)
                {
                    CheckValueStride(in_source, SqlToCBulk::DAY_COUNT_SIZE);
                    if constexpr (SqlToCBulk::IS_DATE_COPY<F>)
                    {
                        return WriteDateCounts(in_source, in_target, in_targetStride, in_lengths, in_lengthStride, in_listener);
                    }
                    return ConvertCountRuns<std::int32_t, TDWDate>(
                        in_source, &DateFromDayCount, in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride,
                        in_listener);
                }
            }
            if constexpr (SqlToCBulk::IS_BYTES_SOURCE<F>)
            {
                if (BULK_LAYOUT_VALUE_OFFSETS == in_source.m_layout)
                {
                    return ConvertValueOffsets(
                        in_source, in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride,
                        in_listener);
                }
            }
            SqlToCBulk::ThrowConvertCustom(&AppendFunctorName);
        }

        const F& GetFunctor() const noexcept
        {
            return m_functor;
        }

    private:
        static void AppendFunctorName(std::string& io_name)
        {
            AppendSqlToCFunctorName<F>(io_name);
        }

        /// Refuses a block with rows whose value stride is shorter than the in_valueSize
        /// bytes each value takes.
        static void CheckValueStride(const BulkSourceBlock& in_source, std::uint32_t in_valueSize)
        {
            const std::int32_t dataStride = in_source.m_dataStride;
            const std::int64_t distance = (dataStride < 0) ? -static_cast<std::int64_t>(dataStride) : dataStride;
            if ((0 != in_source.m_rowCount) && (distance < in_valueSize))
            {
                SqlToCBulk::ThrowStrideBelowValueSize(&AppendFunctorName, dataStride, in_valueSize);
            }
        }

        /// The strided layout, or with VALUE the decimal128 layout (16-byte values).
        template <SqlToCBulk::RowValue VALUE = SqlToCBulk::RowValue::Source>
        std::uint32_t ConvertStrided(
            const BulkSourceBlock& in_source,
            void* in_target,
            std::int32_t in_elementLength,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener)
        {
            const std::int32_t dataStride = in_source.m_dataStride;
            constexpr std::uint32_t valueSize =
                (SqlToCBulk::RowValue::Decimal128 == VALUE) ? SqlToCBulk::DECIMAL128_SIZE : SqlToCBulk::SOURCE_VALUE_SIZE<F>;
            if constexpr (valueSize > 0)
            {
                CheckValueStride(in_source, valueSize);
            }
            const auto* data = static_cast<const unsigned char*>(in_source.m_data);
            const auto* lengths = reinterpret_cast<const unsigned char*>(in_source.m_lengths);
            const std::int32_t lengthStride = in_source.m_lengthStride;
            if constexpr ((SqlToCBulk::RowValue::Source == VALUE) && (SqlToCBulk::IDENTITY_COPY_WIDTH<F> > 0))
            {
                return CopyIdentityRows(in_source, in_target, in_targetStride, in_lengths, in_lengthStride, in_listener);
            }
            if constexpr ((SqlToCBulk::RowValue::Decimal128 == VALUE) && SqlToCBulk::IS_NUMERIC_TARGET<F>)
            {
                return ConvertDecimal128Numerics(in_source, in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener);
            }
            return ConvertRows<VALUE>(
                in_source.m_rowCount,
                [data, lengths, dataStride, lengthStride](std::ptrdiff_t in_index)
                {
                    std::int32_t length = 0;
                    std::memcpy(&length, lengths + in_index * lengthStride, sizeof(length));
                    return BulkSourceCell{data + in_index * dataStride, length};
                },
                in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener, in_source);
        }

        /// The day count layout into SQL_DATE_STRUCT: each date written where it goes as the
        /// copy of the staged road's value would write it, no call per row, in one pass over
        /// a run of 64 rows whose NULL rows come as one word of the block's bitmap or lengths
        /// (a NULL row's element is not written). Dates are looked up for the years 1900 to
        /// 2099, worked out for the others. A count of no date breaks the layout's promise:
        /// the block is refused at its run, before any row of the run is written, the runs
        /// before keeping their results.
        std::uint32_t WriteDateCounts(
            const BulkSourceBlock& in_source,
            void* in_target,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener)
        {
            const std::uint32_t rowCount = in_source.m_rowCount;
            const auto* data = static_cast<const unsigned char*>(in_source.m_data);
            auto* target = static_cast<unsigned char*>(in_target);
            auto* slots = reinterpret_cast<unsigned char*>(in_lengths);
            const std::ptrdiff_t targetStride = in_targetStride;
            const std::ptrdiff_t lengthStride = in_lengthStride;
            const CivilDateBlock* blocks = GetCivilDateBlocks();
            for (std::uint32_t first = 0; first < rowCount; first += SqlToCBulk::TIME_COUNT_RUN)
            {
                const std::uint32_t count = std::min(SqlToCBulk::TIME_COUNT_RUN, rowCount - first);
                const std::uint64_t nulls = SqlToCBulk::BlockNullWord(in_source, first, count);
                const unsigned char* counts = data + static_cast<std::size_t>(first) * SqlToCBulk::DAY_COUNT_SIZE;
                // Every count of the run at once, without branches; the NULL rows' only
                // looked at when one is out (theirs may hold anything).
                bool isOutOfRange = false;
                for (std::uint32_t i = 0; i < count; ++i)
                {
                    std::int32_t days = 0;
                    std::memcpy(&days, counts + static_cast<std::size_t>(i) * SqlToCBulk::DAY_COUNT_SIZE, sizeof(days));
                    isOutOfRange |= !IsCivilShortDay(days);
                }
                if (isOutOfRange)
                {
                    ThrowOnDayOutOfRange(counts, count, nulls);
                }
                unsigned char* runSlots = slots + static_cast<std::ptrdiff_t>(first) * lengthStride;
                if (nullptr == target)
                {
                    for (std::uint32_t i = 0; i < count; ++i)
                    {
                        const bool isNull = 0 != ((nulls >> i) & 1U);
                        SqlToCBulk::StoreLength(runSlots + static_cast<std::ptrdiff_t>(i) * lengthStride,
                                                isNull ? SQLLEN{SQL_NULL_DATA} : SQLLEN{sizeof(SQL_DATE_STRUCT)});
                    }
                    continue;
                }
                unsigned char* element = target + static_cast<std::ptrdiff_t>(first) * targetStride;
                for (std::uint32_t i = 0; i < count; ++i, element += targetStride)
                {
                    std::int32_t days = 0;
                    std::memcpy(&days, counts + static_cast<std::size_t>(i) * SqlToCBulk::DAY_COUNT_SIZE, sizeof(days));
                    const bool isNull = 0 != ((nulls >> i) & 1U);
                    SqlToCBulk::StoreLength(runSlots + static_cast<std::ptrdiff_t>(i) * lengthStride,
                                            isNull ? SQLLEN{SQL_NULL_DATA} : SQLLEN{sizeof(SQL_DATE_STRUCT)});
                    if (isNull)
                    {
                        continue;
                    }
                    // The struct's fields are the image's first six bytes.
                    static_assert((0 == offsetof(SQL_DATE_STRUCT, year)) && (2 == offsetof(SQL_DATE_STRUCT, month)) &&
                                  (4 == offsetof(SQL_DATE_STRUCT, day)) && (6 == sizeof(SQL_DATE_STRUCT)) &&
                                  (std::endian::native == std::endian::little));
                    std::uint64_t image = 0;
                    if (IsCivilTableDay(days))
                    {
                        image = CivilImageFromTableDays(blocks, days);
                    }
                    else
                    {
                        const CivilDate civil = CivilFromShortDays(days);
                        image = CivilImageOf(civil.m_year, civil.m_month, civil.m_day);
                    }
                    const auto yearAndMonth = static_cast<std::uint32_t>(image);
                    const auto day = static_cast<std::uint16_t>(image >> 32);
                    std::memcpy(element, &yearAndMonth, sizeof(yearAndMonth));
                    std::memcpy(element + 4, &day, sizeof(day));
                }
            }
            std::uint32_t* rowNumber = in_listener.GetRowNumberPtr();
            *rowNumber += rowCount;
            return rowCount;
        }

        /// Refuses a run of in_count day counts in which a row that is not NULL (bit clear in
        /// in_nulls) holds a count of no date; returns when none does.
        static void ThrowOnDayOutOfRange(const unsigned char* in_counts, std::uint32_t in_count, std::uint64_t in_nulls)
        {
            for (std::uint32_t i = 0; i < in_count; ++i)
            {
                std::int32_t days = 0;
                std::memcpy(&days, in_counts + static_cast<std::size_t>(i) * SqlToCBulk::DAY_COUNT_SIZE, sizeof(days));
                if (!IsCivilShortDay(days) && (0 == ((in_nulls >> i) & 1U)))
                {
                    SqlToCBulk::ThrowInvalidLayout(&AppendFunctorName);
                }
            }
        }

        /// ConvertStrided of decimal128 values into SQL_C_NUMERIC, 64 rows at a time: a row
        /// the rescaler converts quietly is written here and, when cut, set in a word of cut
        /// rows that is handed to the listener once for the 64 rows (PostRowWarnings). A row
        /// it does not goes through ConvertRow with the row number its own, after the cut
        /// rows before it were handed over, so that the posts keep the rows' order.
        std::uint32_t ConvertDecimal128Numerics(
            const BulkSourceBlock& in_source,
            void* in_target,
            std::int32_t in_elementLength,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener)
        {
            const std::uint32_t rowCount = in_source.m_rowCount;
            if (0 == rowCount)
            {
                return 0;
            }
            const Decimal128NumericRescaler& rescaler = NumericRescalerFor(in_source.m_decimalScale);
            const ConversionResult* const truncations[2] = {&rescaler.TruncationOf(false), &rescaler.TruncationOf(true)};
            const std::ptrdiff_t dataStride = in_source.m_dataStride;
            const std::ptrdiff_t targetStride = in_targetStride;
            const std::ptrdiff_t lengthStride = in_lengthStride;
            auto* target = static_cast<unsigned char*>(in_target);
            auto* slots = reinterpret_cast<unsigned char*>(in_lengths);
            std::uint32_t* rowNumber = in_listener.GetRowNumberPtr();
            const std::uint32_t start = *rowNumber;
            for (std::uint32_t first = 0; first < rowCount; first += 64)
            {
                const std::uint32_t count = std::min<std::uint32_t>(64, rowCount - first);
                const std::uint64_t nulls = SqlToCBulk::BlockNullWord(in_source, first, count);
                const unsigned char* values = static_cast<const unsigned char*>(in_source.m_data) + first * dataStride;
                unsigned char* elements = (nullptr == target) ? nullptr : target + first * targetStride;
                unsigned char* wordSlots = slots + first * lengthStride;
                SqlToCBulk::NumericWord word;
                for (std::uint32_t k = 0;; ++k)
                {
                    k = SqlToCBulk::ConvertQuietNumericRun(rescaler, values, dataStride, elements, targetStride, wordSlots, lengthStride, nulls, k, count, word);
                    if (k >= count)
                    {
                        break;
                    }
                    PostCutRows(in_listener, rowNumber, start + first, word, truncations);
                    word = SqlToCBulk::NumericWord();
                    *rowNumber = start + first + k;
                    const std::ptrdiff_t index = k;
                    ConvertRow<SqlToCBulk::RowValue::Decimal128>(values + index * dataStride, static_cast<std::int32_t>(SqlToCBulk::DECIMAL128_SIZE),
                                                                 (nullptr == elements) ? nullptr : elements + index * targetStride, in_elementLength,
                                                                 wordSlots + index * lengthStride, in_listener, in_source);
                }
                PostCutRows(in_listener, rowNumber, start + first, word, truncations);
            }
            *rowNumber = start + rowCount;
            return rowCount;
        }

        /// Hands the cut rows of a word (bit k: row in_firstRow + k) to the listener, the
        /// row number on the first of them while it takes them.
        static void PostCutRows(IBulkWarningListener& in_listener,
                                std::uint32_t* in_rowNumber,
                                std::uint32_t in_firstRow,
                                const SqlToCBulk::NumericWord& in_word,
                                const ConversionResult* const (&in_truncations)[2])
        {
            if (0 == in_word.m_cut)
            {
                return;
            }
            *in_rowNumber = in_firstRow + static_cast<std::uint32_t>(std::countr_zero(in_word.m_cut));
            in_listener.PostRowWarnings(in_firstRow, in_word.m_cut, in_word.m_negative & in_word.m_cut, *in_truncations[0], *in_truncations[1]);
        }

        /// The rescaler of decimal128 values of in_scale into the converter's SQL_C_NUMERIC
        /// target, worked out once per source scale (the target's is the converter's own).
        const Decimal128NumericRescaler& NumericRescalerFor(std::int16_t in_scale)
        {
            if (!m_numericRescaler.has_value() || (m_numericRescaler->GetSourceScale() != in_scale))
            {
                const SqlToCFunctorSettings& settings = m_functor.GetSettings();
                m_numericRescaler.emplace(in_scale, settings.m_targetPrecision, settings.m_targetScale);
            }
            return *m_numericRescaler;
        }

        /// ConvertRows for a functor that copies its value unchanged: the same values and
        /// lengths in one plain loop (no row posts anything, so the row number moves once).
        /// Without source lengths (the NULL bitmap layout) the bitmap marks the NULL rows.
        std::uint32_t CopyIdentityRows(
            const BulkSourceBlock& in_source,
            void* in_target,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener)
        {
            constexpr std::uint32_t width = SqlToCBulk::IDENTITY_COPY_WIDTH<F>;
            const std::uint32_t rowCount = in_source.m_rowCount;
            const auto* data = static_cast<const unsigned char*>(in_source.m_data);
            const auto* sourceLengths = reinterpret_cast<const unsigned char*>(in_source.m_lengths);
            auto* target = static_cast<unsigned char*>(in_target);
            auto* slots = reinterpret_cast<unsigned char*>(in_lengths);
            const bool isPacked = (nullptr != target) && (static_cast<std::int32_t>(width) == in_source.m_dataStride) &&
                                  (static_cast<std::int32_t>(width) == in_targetStride) && (static_cast<std::int32_t>(sizeof(SQLLEN)) == in_lengthStride);
            // Rows side by side in the source and the application's arrays: each run of
            // values between NULLs is one copy.
            if (isPacked && in_source.m_hasNullBitmap && (0 == reinterpret_cast<std::uintptr_t>(in_lengths) % alignof(SQLLEN)))
            {
                SqlToCBulk::CopyPackedRunsByBits(rowCount, width, data, in_source.m_nullBitmap, target, in_lengths);
            }
            else if (isPacked && (nullptr != sourceLengths) && (static_cast<std::int32_t>(sizeof(std::int32_t)) == in_source.m_lengthStride))
            {
                SqlToCBulk::CopyPackedRuns(rowCount, width, data, sourceLengths, target, slots);
            }
            else
            {
                for (std::uint32_t row = 0; row < rowCount; ++row)
                {
                    const std::ptrdiff_t index = row;
                    std::int32_t length = 0;
                    if (nullptr == sourceLengths)
                    {
                        length = in_source.m_nullBitmap(row) ? BULK_NULL_LENGTH : 0;
                    }
                    else
                    {
                        std::memcpy(&length, sourceLengths + index * in_source.m_lengthStride, sizeof(length));
                    }
                    if (BULK_NULL_LENGTH == length)
                    {
                        SqlToCBulk::StoreLength(slots + index * in_lengthStride, SQL_NULL_DATA);
                        continue;
                    }
                    if (nullptr != target)
                    {
                        std::memcpy(target + index * in_targetStride, data + index * in_source.m_dataStride, width);
                    }
                    SqlToCBulk::StoreLength(slots + index * in_lengthStride, SQLLEN{width});
                }
            }
            std::uint32_t* rowNumber = in_listener.GetRowNumberPtr();
            *rowNumber += rowCount;
            return rowCount;
        }

        /// The time count layout: the counts are made into the timestamp values the staged
        /// road would have held a run at a time, and the run converted as values are. (A
        /// value made just before its conversion would be read back while its fields are
        /// still being stored, which costs more than making it.) A count that makes no
        /// timestamp breaks the layout's promise: the block is refused at its run, the runs
        /// before keeping their results.
        std::uint32_t ConvertTimeCounts(
            const BulkSourceBlock& in_source,
            void* in_target,
            std::int32_t in_elementLength,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener)
        {
            CheckValueStride(in_source, SqlToCBulk::TIME_COUNT_SIZE);
            // Microseconds, the servers' unit, with the unit known when compiling.
            if (MicrosecondUnits::value == in_source.m_timeUnitsPerSecond)
            {
                return ConvertTimeCountRuns(
                    in_source, MicrosecondUnits(), in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener);
            }
            return ConvertTimeCountRuns(
                in_source, in_source.m_timeUnitsPerSecond, in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener);
        }

        template <typename TUnits>
        std::uint32_t ConvertTimeCountRuns(
            const BulkSourceBlock& in_source,
            TUnits in_units,
            void* in_target,
            std::int32_t in_elementLength,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener)
        {
            return ConvertCountRuns<std::int64_t, TDWTimestamp>(
                in_source,
                [in_units](std::int64_t in_count, TDWTimestamp& out_value) { return TimestampFromTimeCountIn(in_count, in_units, out_value); },
                in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener);
        }

        /// A layout of counts (time or day counts, of Count each): a run of rows at a time,
        /// each count made into the Value the staged road would have held by in_make (false
        /// for a count of no value, which breaks the layout's promise: the block is refused
        /// at its run, the runs before keeping their results), then the run converted as
        /// values are.
        template <typename Count, typename Value, typename Make>
        std::uint32_t ConvertCountRuns(
            const BulkSourceBlock& in_source,
            Make&& in_make,
            void* in_target,
            std::int32_t in_elementLength,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener)
        {
            const std::int32_t dataStride = in_source.m_dataStride;
            const auto* data = static_cast<const unsigned char*>(in_source.m_data);
            Value values[SqlToCBulk::TIME_COUNT_RUN];
            BulkSourceCell cells[SqlToCBulk::TIME_COUNT_RUN];
            auto* target = static_cast<unsigned char*>(in_target);
            auto* slots = reinterpret_cast<unsigned char*>(in_lengths);
            for (std::uint32_t first = 0; first < in_source.m_rowCount; first += SqlToCBulk::TIME_COUNT_RUN)
            {
                const std::uint32_t count = std::min(SqlToCBulk::TIME_COUNT_RUN, in_source.m_rowCount - first);
                // From the block's bitmap or lengths: a block taken with its bitmap alone has
                // no lengths.
                const std::uint64_t nulls = SqlToCBulk::BlockNullWord(in_source, first, count);
                for (std::uint32_t i = 0; i < count; ++i)
                {
                    const std::ptrdiff_t index = static_cast<std::ptrdiff_t>(first) + i;
                    cells[i] = BulkSourceCell{nullptr, BULK_NULL_LENGTH};
                    if (0 != ((nulls >> i) & 1U))
                    {
                        continue;
                    }
                    Count sourceCount = 0;
                    std::memcpy(&sourceCount, data + index * dataStride, sizeof(sourceCount));
                    if (!in_make(sourceCount, values[i]))
                    {
                        SqlToCBulk::ThrowInvalidLayout(&AppendFunctorName);
                    }
                    cells[i] = BulkSourceCell{&values[i], static_cast<std::int32_t>(sizeof(Value))};
                }
                const std::ptrdiff_t offset = first;
                ConvertRows(
                    count,
                    [&cells](std::ptrdiff_t in_index) { return cells[in_index]; },
                    (nullptr == target) ? nullptr : target + offset * in_targetStride, in_elementLength, in_targetStride,
                    reinterpret_cast<SQLLEN*>(slots + offset * in_lengthStride), in_lengthStride, in_listener, in_source);
            }
            return in_source.m_rowCount;
        }

        /// The value offsets layout: ConvertRows over each 64 rows, every row's value read
        /// between its two offsets and the NULL rows from one word of their bitmap.
        std::uint32_t ConvertValueOffsets(
            const BulkSourceBlock& in_source,
            void* in_target,
            std::int32_t in_elementLength,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener)
        {
            const std::uint32_t rowCount = in_source.m_rowCount;
            const std::int32_t* offsets = in_source.m_valueOffsets;
            const auto* bytes = static_cast<const unsigned char*>(in_source.m_data);
            if ((0 != rowCount) && ((nullptr == offsets) || (nullptr == bytes)))
            {
                SqlToCBulk::ThrowInvalidLayout(&AppendFunctorName);
            }
            auto* target = static_cast<unsigned char*>(in_target);
            auto* slots = reinterpret_cast<unsigned char*>(in_lengths);
            if constexpr (SqlToCBulk::WRITES_WHOLE_TEXT<F>)
            {
                if (nullptr != target)
                {
                    return WriteWholeTextRows(
                        in_source, target, in_elementLength, in_targetStride, slots, in_lengthStride, in_listener);
                }
            }
            for (std::uint32_t first = 0; first < rowCount; first += 64)
            {
                const std::uint32_t count = std::min<std::uint32_t>(64, rowCount - first);
                const std::uint64_t nulls = in_source.m_hasNullBitmap ? in_source.m_nullBitmap.NullWord(first) : 0;
                const std::int32_t* runOffsets = offsets + first;
                const std::ptrdiff_t offset = first;
                ConvertRows(
                    count,
                    [runOffsets, bytes, nulls](std::ptrdiff_t in_index)
                    {
                        const std::int32_t begin = runOffsets[in_index];
                        const bool isNull = 0 != ((nulls >> in_index) & 1U);
                        return BulkSourceCell{
                            bytes + begin, isNull ? BULK_NULL_LENGTH : runOffsets[in_index + 1] - begin};
                    },
                    (nullptr == target) ? nullptr : target + offset * in_targetStride, in_elementLength,
                    in_targetStride, reinterpret_cast<SQLLEN*>(slots + offset * in_lengthStride), in_lengthStride,
                    in_listener, in_source);
            }
            return rowCount;
        }

        /// ConvertValueOffsets into elements for a functor that writes whole texts itself
        /// (WRITES_WHOLE_TEXT): each text it takes is written here, the others (cut, with
        /// their warning, or re-encoded) go through ConvertRow with the row number on their
        /// row, as ConvertRows would have it.
        std::uint32_t WriteWholeTextRows(
            const BulkSourceBlock& in_source,
            unsigned char* in_target,
            std::int32_t in_elementLength,
            std::int32_t in_targetStride,
            unsigned char* in_slots,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener)
        {
            const std::uint32_t rowCount = in_source.m_rowCount;
            const std::int32_t* offsets = in_source.m_valueOffsets;
            const auto* bytes = static_cast<const unsigned char*>(in_source.m_data);
            const std::int32_t capacity = m_functor.GetCapacity(in_elementLength);
            std::uint32_t* rowNumber = in_listener.GetRowNumberPtr();
            const std::uint32_t start = *rowNumber;
            for (std::uint32_t first = 0; first < rowCount; first += 64)
            {
                const std::uint32_t count = std::min<std::uint32_t>(64, rowCount - first);
                const std::uint64_t rows = (count < 64) ? ((std::uint64_t{1} << count) - 1) : ~std::uint64_t{0};
                const std::uint64_t nulls = in_source.m_hasNullBitmap ? (in_source.m_nullBitmap.NullWord(first) & rows) : 0;
                const std::int32_t* runOffsets = offsets + first;
                unsigned char* runTarget = in_target + static_cast<std::ptrdiff_t>(first) * in_targetStride;
                unsigned char* runSlots = in_slots + static_cast<std::ptrdiff_t>(first) * in_lengthStride;
                for (std::uint32_t k = 0;; ++k)
                {
                    k = (0 == nulls) ? SqlToCBulk::WriteWholeTextRun<F, false>(bytes, runOffsets, nulls, k, count, runTarget, in_targetStride,
                                                                                  runSlots, in_lengthStride, capacity)
                                     : SqlToCBulk::WriteWholeTextRun<F, true>(bytes, runOffsets, nulls, k, count, runTarget, in_targetStride,
                                                                                 runSlots, in_lengthStride, capacity);
                    if (k >= count)
                    {
                        break;
                    }
                    const std::ptrdiff_t index = k;
                    const std::int32_t begin = runOffsets[index];
                    *rowNumber = start + first + k;
                    ConvertRow<SqlToCBulk::RowValue::Source>(bytes + begin, runOffsets[index + 1] - begin, runTarget + index * in_targetStride,
                                                             in_elementLength, runSlots + index * in_lengthStride, in_listener, in_source);
                }
            }
            *rowNumber = start + rowCount;
            return rowCount;
        }

        /// The timestamp text layout: each row's text read through the block's offsets. Into
        /// text, a text that already is what the formatting writes and fits is copied (or
        /// widened) here as it stands, without a call; every other row, and every row of
        /// another target, goes through ConvertRow as the staged road's values would.
        std::uint32_t ConvertTimestampTexts(
            const BulkSourceBlock& in_source,
            void* in_target,
            std::int32_t in_elementLength,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener)
        {
            const auto* texts = static_cast<const char*>(in_source.m_data);
            const std::int32_t* offsets = in_source.m_valueOffsets;
            const std::int32_t* sourceLengths = in_source.m_lengths;
            const std::uint32_t rowCount = in_source.m_rowCount;
            if ((0 != rowCount) && ((nullptr == texts) || (nullptr == offsets) || (nullptr == sourceLengths)))
            {
                SqlToCBulk::ThrowInvalidLayout(&AppendFunctorName);
            }
            const auto rowOf = [texts, offsets, sourceLengths](std::ptrdiff_t in_index) {
                if (BULK_NULL_LENGTH == sourceLengths[in_index])
                {
                    return BulkSourceCell{nullptr, BULK_NULL_LENGTH};
                }
                return BulkSourceCell{texts + offsets[in_index], offsets[in_index + 1] - offsets[in_index]};
            };
            if constexpr (SqlToCBulk::IS_CHAR_TARGET<F> || SqlToCBulk::IS_WCHAR_TARGET<F>)
            {
                const SqlToCFunctorSettings& settings = m_functor.GetSettings();
                const TimestampTextCopyRule rule(settings.m_sourcePrecision, settings.m_keepFractionZero);
                if constexpr (SqlToCBulk::IS_CHAR_TARGET<F>)
                {
                    return CopyTimestampTexts<1>(rowOf, rule, in_source, in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener);
                }
                else
                {
                    // Other encodings are widened by the general road, row by row.
                    switch (SqlDateTimeToCFunctor::GetWideCopyUnit(settings.m_targetEncoding))
                    {
                    case 2:
                        return CopyTimestampTexts<2>(rowOf, rule, in_source, in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener);
                    case 4:
                        return CopyTimestampTexts<4>(rowOf, rule, in_source, in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener);
                    default:
                        break;
                    }
                }
            }
            if constexpr (SqlToCBulk::IS_TIMESTAMP_COPY<F>)
            {
                if (nullptr != in_target)
                {
                    return WriteTimestampTexts(rowOf, in_source, in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener);
                }
            }
            return ConvertRows<SqlToCBulk::RowValue::TimestampText>(
                rowCount, rowOf, in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener, in_source);
        }

        /// ConvertRows for timestamp texts into text of UNIT-byte characters: runs of rows
        /// whose texts the rule says are as written, with room for them and their NUL, are
        /// copied (or widened into UNIT-byte code units) as they stand, with their NUL, the
        /// slot the length in bytes; every other row goes through ConvertRow
        /// (ConvertTimestampTextRuns).
        template <std::size_t UNIT, typename TRowOf>
        std::uint32_t CopyTimestampTexts(
            TRowOf in_rowOf,
            const TimestampTextCopyRule& in_rule,
            const BulkSourceBlock& in_source,
            void* in_target,
            std::int32_t in_elementLength,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener)
        {
            auto* target = static_cast<unsigned char*>(in_target);
            const std::ptrdiff_t targetStride = in_targetStride;
            // Texts of up to this many bytes fit an element with their NUL.
            const std::int64_t roomy = (nullptr == target) ? -1 : static_cast<std::int64_t>(in_elementLength) / static_cast<std::int64_t>(UNIT) - 1;
            const TimestampTextCopyRule rule = in_rule;
            return ConvertTimestampTextRuns(
                in_rowOf,
                [target, targetStride, roomy, rule](const char* in_text, std::int32_t in_size, std::ptrdiff_t in_index) {
                    if ((in_size > roomy) || !rule.IsAsWritten(in_text, static_cast<std::size_t>(in_size)))
                    {
                        return SQLLEN{-1};
                    }
                    unsigned char* element = target + in_index * targetStride;
                    if constexpr (1 == UNIT)
                    {
                        SqlDateTimeToCFunctor::CopyTimestampText(in_text, static_cast<std::size_t>(in_size), element);
                    }
                    else
                    {
                        SqlDateTimeToCFunctor::CopyWideTimestampText<UNIT>(in_text, static_cast<std::size_t>(in_size), element);
                    }
                    return static_cast<SQLLEN>(in_size) * static_cast<SQLLEN>(UNIT);
                },
                in_source, in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener);
        }

        /// ConvertRows for timestamp texts into SQL_TIMESTAMP_STRUCT elements: runs of rows
        /// whose fractions the precision keeps whole (UncutTimestampTextSize) have their
        /// fields read by position straight into their elements, the slot the struct's
        /// length; every other row (its fraction cut, with its warning) goes through
        /// ConvertRow (ConvertTimestampTextRuns).
        template <typename TRowOf>
        std::uint32_t WriteTimestampTexts(
            TRowOf in_rowOf,
            const BulkSourceBlock& in_source,
            void* in_target,
            std::int32_t in_elementLength,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener)
        {
            static_assert(sizeof(TDWTimestamp) == sizeof(SQL_TIMESTAMP_STRUCT), "the value is the struct, field for field");
            auto* target = static_cast<unsigned char*>(in_target);
            const std::ptrdiff_t targetStride = in_targetStride;
            const std::int32_t uncutSize = SqlToCBulk::UncutTimestampTextSize(m_functor.GetSettings().m_sourcePrecision);
            return ConvertTimestampTextRuns(
                in_rowOf,
                [target, targetStride, uncutSize](const char* in_text, std::int32_t in_size, std::ptrdiff_t in_index) {
                    if (in_size > uncutSize)
                    {
                        return SQLLEN{-1};
                    }
                    TDWTimestamp value;
                    value.ReadFixedFields(in_text, static_cast<std::size_t>(in_size));
                    std::memcpy(target + in_index * targetStride, &value, sizeof(value));
                    return static_cast<SQLLEN>(sizeof(SQL_TIMESTAMP_STRUCT));
                },
                in_source, in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener);
        }

        /// ConvertRows for timestamp texts by runs: SqlToCBulk::TimestampTextRun writes the
        /// rows in_write takes; a row it does not goes through ConvertRow with the row number
        /// its own. The row number moves as ConvertRows moves it (only rows that go through
        /// ConvertRow can post).
        template <typename TRowOf, typename TWrite>
        std::uint32_t ConvertTimestampTextRuns(
            TRowOf in_rowOf,
            TWrite in_write,
            const BulkSourceBlock& in_source,
            void* in_target,
            std::int32_t in_elementLength,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener)
        {
            std::uint32_t* rowNumber = in_listener.GetRowNumberPtr();
            const std::uint32_t first = *rowNumber;
            const std::uint32_t rowCount = in_source.m_rowCount;
            auto* target = static_cast<unsigned char*>(in_target);
            auto* slots = reinterpret_cast<unsigned char*>(in_lengths);
            for (std::uint32_t row = 0;; ++row)
            {
                row = SqlToCBulk::TimestampTextRun(static_cast<const char*>(in_source.m_data), in_source.m_valueOffsets, in_source.m_lengths, row,
                                                   rowCount, slots, in_lengthStride, in_write);
                if (row >= rowCount)
                {
                    break;
                }
                const std::ptrdiff_t index = row;
                const BulkSourceCell cell = in_rowOf(index);
                *rowNumber = first + row;
                ConvertRow<SqlToCBulk::RowValue::TimestampText>(cell.m_data, cell.m_length, (nullptr == target) ? nullptr : target + index * in_targetStride,
                                                                in_elementLength, slots + index * in_lengthStride, in_listener, in_source);
            }
            *rowNumber = first + rowCount;
            return rowCount;
        }

        std::uint32_t ConvertCells(
            const BulkSourceBlock& in_source,
            void* in_target,
            std::int32_t in_elementLength,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener)
        {
            const BulkSourceCell* cells = in_source.m_cells;
            return ConvertRows(
                in_source.m_rowCount,
                [cells](std::ptrdiff_t in_index) { return cells[in_index]; },
                in_target, in_elementLength, in_targetStride, in_lengths, in_lengthStride, in_listener, in_source);
        }

        /// The loop of every layout: by count, the row number advancing alongside.
        template <SqlToCBulk::RowValue VALUE = SqlToCBulk::RowValue::Source, typename TRowOf>
        std::uint32_t ConvertRows(
            std::uint32_t in_rowCount,
            TRowOf in_rowOf,
            void* in_target,
            std::int32_t in_elementLength,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener,
            const BulkSourceBlock& in_source)
        {
            std::uint32_t* rowNumber = in_listener.GetRowNumberPtr();
            // Kept in a register and stored after each row (what a row posts reads the stored
            // number); the count, not the number, ends the loop, so a number that wraps at
            // 2^32 skips no row.
            std::uint32_t current = *rowNumber;
            auto* target = static_cast<unsigned char*>(in_target);
            auto* slots = reinterpret_cast<unsigned char*>(in_lengths);
            for (std::uint32_t row = 0; row < in_rowCount; ++row)
            {
                const std::ptrdiff_t index = row;
                const BulkSourceCell cell = in_rowOf(index);
                ConvertRow<VALUE>(
                    cell.m_data,
                    cell.m_length,
                    (nullptr == target) ? nullptr : target + index * in_targetStride,
                    in_elementLength,
                    slots + index * in_lengthStride,
                    in_listener,
                    in_source);
                *rowNumber = ++current;
            }
            return in_rowCount;
        }

        template <SqlToCBulk::RowValue VALUE>
        void ConvertRow(
            const void* in_value,
            std::int32_t in_length,
            unsigned char* in_target,
            std::int32_t in_elementLength,
            unsigned char* in_slot,
            IBulkWarningListener& in_listener,
            const BulkSourceBlock& in_source)
        {
            if (BULK_NULL_LENGTH == in_length)
            {
                SqlToCBulk::StoreLength(in_slot, SQL_NULL_DATA);
                return;
            }
            // The functor reads the element length as its capacity and leaves the value's
            // length in its place (the floating-point targets leave it as it is).
            std::int32_t length = in_elementLength;
            try
            {
                if constexpr (SqlToCBulk::RowValue::Decimal128 == VALUE)
                {
                    ConvertDecimal128(in_value, in_source.m_decimalScale, in_target, length, in_listener);
                }
                else if constexpr (SqlToCBulk::RowValue::TimestampText == VALUE)
                {
                    ConvertTimestampText(static_cast<const char*>(in_value), in_length, in_target, length, in_listener);
                }

                else
                {
                    SqlToCSupport::CallFunctor(m_functor, in_value, in_length, in_target, length, in_listener);
                }
            }
            catch (...)
            {
                SqlToCBulk::StoreLength(in_slot, length);
                throw;
            }
            SqlToCBulk::StoreLength(in_slot, (length < 0) ? SQLLEN{SQL_NO_TOTAL} : SQLLEN{length});
        }

        /// One decimal128 value: into SQL_C_NUMERIC by sign and magnitude, into text by its
        /// digits, into any other C type through the exact numeric value the staged road
        /// would have held.
        void ConvertDecimal128(
            const void* in_value, std::int16_t in_scale, unsigned char* in_target, std::int32_t& io_length, IBulkWarningListener& in_listener)
        {
            if constexpr (SqlToCBulk::IS_NUMERIC_TARGET<F>)
            {
                io_length = NumericTypesConversion::SQL_NUMERIC_STRUCT_SIZE;
                NumericRescalerFor(in_scale).Convert(in_value, in_target, in_listener);
            }
            else if constexpr (SqlToCBulk::IS_CHAR_TARGET<F>)
            {
                const SqlToCFunctorSettings& settings = m_functor.GetSettings();
                NumericTypesConversion::ConvertDecimal128ToChar(
                    in_value, in_scale, in_target, io_length, in_listener, settings.m_keepLeadingZero, settings.m_truncateZero, true);
            }
            else if constexpr (SqlToCBulk::IS_WCHAR_TARGET<F>)
            {
                const SqlToCFunctorSettings& settings = m_functor.GetSettings();
                NumericTypesConversion::ConvertDecimal128ToWChar(in_value, in_scale, in_target, io_length, settings.m_targetEncoding,
                                                                 in_listener, settings.m_keepLeadingZero, settings.m_truncateZero, true);
            }
            else
            {
                TDWExactNumericType value;
                value.SetFromDecimal128(in_value, in_scale);
                SqlToCSupport::CallFunctor(m_functor, &value, static_cast<std::int32_t>(sizeof(value)), in_target, io_length, in_listener);
            }
        }

        /// One timestamp's fixed text: into text by the text itself where it already is
        /// what the formatting would write, into any other C type (and text that is not)
        /// through the timestamp value the staged road would have held.
        void ConvertTimestampText(
            const char* in_text, std::int32_t in_size, unsigned char* in_target, std::int32_t& io_length, IBulkWarningListener& in_listener)
        {
            const auto size = static_cast<std::size_t>(in_size);
            if constexpr (SqlToCBulk::IS_CHAR_TARGET<F>)
            {
                const SqlToCFunctorSettings& settings = m_functor.GetSettings();
                SqlDateTimeToCFunctor::TimestampTextToChar(
                    in_text, size, settings.m_sourcePrecision, settings.m_keepFractionZero, in_target, io_length, in_listener);
            }
            else if constexpr (SqlToCBulk::IS_WCHAR_TARGET<F>)
            {
                const SqlToCFunctorSettings& settings = m_functor.GetSettings();
                SqlDateTimeToCFunctor::TimestampTextToWChar(in_text, size, settings.m_sourcePrecision, settings.m_keepFractionZero,
                                                            settings.m_targetEncoding, in_target, io_length, in_listener);
            }
            else
            {
                TDWTimestamp value;
                value.ReadFixedFields(in_text, size);
                SqlToCSupport::CallFunctor(m_functor, &value, static_cast<std::int32_t>(sizeof(value)), in_target, io_length, in_listener);
            }
        }

        F m_functor;
        /// The decimal128 rescaling of an SQL_C_NUMERIC target, once a block asked for it.
        std::optional<Decimal128NumericRescaler> m_numericRescaler;
    };

    /// The bulk converter over F, for code that takes a converter template of one argument.
    template <typename F>
    using SqlToCBulkConverterOf = SqlToCBulkConverter<F, 0>;
}
