/*
 * Turns exact numerics, held as TDWExactNumericType or as raw decimal128 bytes, into narrow and
 * wide text, bits, integers, floats, SQL_NUMERIC_STRUCT and single-field intervals, and reads
 * SQL_NUMERIC_STRUCT parameters back. Text goes through two stages: a layout records digits,
 * exponent and widths, then one shared writer decides whether the buffer takes the whole text, a
 * cut one or none. A zero has no layout and travels as a null pointer plus its exponent. Outcomes
 * reach the caller as posts to the IConversionListener, and the functions that return bool also
 * tell whether the conversion went through.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/NumericTypesConversion.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

#include <sqltypes.h>

#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SingleFieldIntervalStruct.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"

namespace Kelvo::Support
{
    using namespace SqlToCSupport;

    // Copies into the caller's buffer move sizeof(SQL_NUMERIC_STRUCT) bytes, and
    // ConvertDecimal128ToSqlNumeric builds the struct directly in that buffer. A padded layout
    // would therefore write beyond the 19 bytes the caller counts on.
    static_assert(sizeof(SQL_NUMERIC_STRUCT) == NumericTypesConversion::SQL_NUMERIC_STRUCT_SIZE, "SQL_NUMERIC_STRUCT is 19 bytes");

    namespace
    {
        /// Narrow scratch of the wide text on the stack up to this many characters.
        constexpr std::int64_t EXACT_TEXT_STACK_CHARS = 1024;

        /// Largest value a leading interval field holds.
        constexpr std::uint32_t EXACT_INTERVAL_FIELD_LIMIT = 999999999;

        /// The shape of a non-zero value's text.
        struct ExactTextLayout
        {
            // Digits only, with no sign, point or padding zeros; WriteExactText adds those from
            // the other fields, so one layout serves whole and cut texts alike.
            char m_digits[LargeInteger::MAX_DIGITS + 2];  ///< the magnitude's digits
            std::int64_t m_digitCount;
            // The value is digits times 10 to this power: digits 12345 with exponent -2 are
            // 123.45, digits 12 with exponent 3 are 12000. Throughout the text code the scale is
            // this number negated.
            std::int64_t m_exponent;
            bool m_isNegative;
            bool m_keepLeadingZero;
            // Smaller than m_length whenever there is a fraction, because fraction digits may be
            // cut with a warning while integer digits may not.
            std::int64_t m_integerWidth;  ///< characters that must fit for the value to show
            std::int64_t m_length;        ///< characters of the whole text
        };

        /// The widths of a layout whose digits, exponent and sign are set.
        void FinishExactTextLayout(bool in_keepLeadingZero, ExactTextLayout& out_layout)
        {
            out_layout.m_keepLeadingZero = in_keepLeadingZero;
            const std::int64_t digits = out_layout.m_digitCount;
            const std::int64_t scale = -out_layout.m_exponent;
            const std::int64_t sign = out_layout.m_isNegative ? 1 : 0;
            // The digit positions the value spans, counting zeros the digits do not hold: 12 with
            // exponent 3 spans 5, and 5 with exponent -3 (0.005) spans 3 although it has one
            // digit. When this equals a positive scale the value is below one, and the width stays
            // at 1 for a lone "0".
            const std::int64_t precision = (scale <= 0) ? (digits - scale) : std::max(digits, scale);
            std::int64_t width = 1;
            if (scale <= 0)
            {
                width = precision;
            }
            else if (scale < precision)
            {
                width = precision - scale;
            }
            // The sign counts only when there are integer digits: -123.45 needs 4 characters, but
            // -0.05 needs just 1, since NarrowExactText may show it as a bare "0" without the
            // minus.
            out_layout.m_integerWidth = width + ((out_layout.m_isNegative && (precision > scale)) ? 1 : 0);
            if (scale <= 0)
            {
                // Subtracting the scale, which is zero or negative here, adds the trailing zeros:
                // 12 with exponent 3 gives 0 + 2 + 3 = 5 for "12000".
                out_layout.m_length = sign + digits - scale;
            }
            else if (digits > scale)
            {
                // The extra character is the decimal point: -123.45 takes 1 + 5 + 1 = 7.
                out_layout.m_length = sign + digits + 1;
            }
            else
            {
                // Below one the fraction takes the full scale, padding zeros included: digits 5 at
                // scale 3 take 5 characters as "0.005" and 4 as ".005".
                out_layout.m_length = sign + (in_keepLeadingZero ? 1 : 0) + 1 + scale;
            }
        }

        // Must get a non-zero value: the writer treats zero as having no layout, with its own
        // rules for the text. LayOutIfNonZero makes that check before it calls here.
        void LayOutExactText(const TDWExactNumericType& in_value, bool in_keepLeadingZero, ExactTextLayout& out_layout)
        {
            out_layout.m_digitCount = static_cast<std::int64_t>(
                in_value.GetMagnitude().ToString(out_layout.m_digits, sizeof(out_layout.m_digits), 0));
            out_layout.m_exponent = in_value.GetExponent();
            out_layout.m_isNegative = !in_value.IsPositive();
            FinishExactTextLayout(in_keepLeadingZero, out_layout);
        }

        /// The layout of a non-zero decimal128 magnitude of in_scale: its digits written by
        /// 128-bit division, 19 at a time, with no value object.
        void LayOutDecimal128Text(unsigned __int128 in_magnitude, bool in_isNegative, std::int16_t in_scale, bool in_keepLeadingZero,
                                  ExactTextLayout& out_layout)
        {
            constexpr std::uint64_t CHUNK = 10000000000000000000ULL;  // 10^19
            // The largest 128-bit magnitude has 39 digits, so the loop stores at most two chunks
            // of 19 digits and leaves a single digit in rest. The third slot stays spare.
            std::uint64_t chunks[3];
            int chunkCount = 0;
            unsigned __int128 rest = in_magnitude;
            while (rest >= CHUNK)
            {
                chunks[chunkCount++] = static_cast<std::uint64_t>(rest % CHUNK);
                rest /= CHUNK;
            }
            // The leading chunk without leading zeros, the others with all 19 digits.
            char* position = out_layout.m_digits;
            // The loop above ends with rest below 10^19, so at most 19 characters are written and
            // the limit of 20 is never reached. That lets the end pointer be used without looking
            // at the error code.
            position = std::to_chars(position, position + 20, static_cast<std::uint64_t>(rest)).ptr;
            // Chunks were stored lowest first, so they are taken from the back to write the
            // highest first. For 10^19 + 5 the leading chunk writes "1" and the stored 5 writes
            // eighteen zeros and a "5"; without the fixed 19 digits the text would shrink to "15".
            while (chunkCount > 0)
            {
                std::uint64_t chunk = chunks[--chunkCount];
                for (int i = 18; i >= 0; --i)
                {
                    position[i] = static_cast<char>('0' + chunk % 10);
                    chunk /= 10;
                }
                position += 19;
            }
            *position = '\0';
            out_layout.m_digitCount = position - out_layout.m_digits;
            out_layout.m_exponent = -static_cast<std::int64_t>(in_scale);
            out_layout.m_isNegative = in_isNegative;
            FinishExactTextLayout(in_keepLeadingZero, out_layout);
        }

        /// Writes the first in_count characters of the text.
        void WriteExactText(const ExactTextLayout& in_layout, char* out_text, std::int64_t in_count)
        {
            // Counts down across all pieces, so a cut can fall anywhere, even between padding
            // zeros. Callers pass at most m_length, and no NUL is added here: NarrowExactText does
            // that, knowing where the text ended.
            std::int64_t left = in_count;
            char* position = out_text;
            const auto put = [&](const char* in_chars, std::int64_t in_length) {
                // Once the allowance is used up, n is 0 and the later pieces write nothing, so the
                // branches below can list the pieces of the full text without checking for room.
                const std::int64_t n = std::min(left, in_length);
                if (n > 0)
                {
                    std::memcpy(position, in_chars, static_cast<std::size_t>(n));
                    position += n;
                    left -= n;
                }
            };
            const auto zeros = [&](std::int64_t in_length) {
                const std::int64_t n = std::min(left, in_length);
                if (n > 0)
                {
                    std::memset(position, '0', static_cast<std::size_t>(n));
                    position += n;
                    left -= n;
                }
            };
            const std::int64_t digits = in_layout.m_digitCount;
            const std::int64_t scale = -in_layout.m_exponent;
            if (in_layout.m_isNegative)
            {
                put("-", 1);
            }
            if (scale <= 0)
            {
                put(in_layout.m_digits, digits);
                zeros(-scale);
            }
            else if (digits > scale)
            {
                // The point falls after the first digits - scale digits. For -123.45 the pieces
                // are "-", "123", "." and "45", and a count of 6 stops at "-123.4".
                put(in_layout.m_digits, digits - scale);
                put(".", 1);
                put(in_layout.m_digits + (digits - scale), scale);
            }
            else
            {
                if (in_layout.m_keepLeadingZero)
                {
                    put("0", 1);
                }
                put(".", 1);
                // Fills the places between the point and the first digit: digits 5 at scale 3 get
                // two zeros, giving ".005". When the digit count equals the scale, as in 0.50,
                // nothing is filled in.
                zeros(scale - digits);
                put(in_layout.m_digits, digits);
            }
        }

        /// The narrow text body: writes at most in_capacity bytes (text and NUL) into the
        /// target; out_written gets the characters written, out_length the whole text's.
        bool NarrowExactText(
            std::int64_t in_exponent,
            const ExactTextLayout* in_layout,
            char* in_target,
            std::int64_t in_capacity,
            IConversionListener& in_listener,
            bool in_keepLeadingZero,
            bool in_truncateZero,
            bool in_terminate,
            std::int64_t& out_written,
            std::int64_t& out_length)
        {
            // False comes back only when not even the integer part fits, and then the target is
            // untouched. A cut fraction still returns true, with a warning, and out_length keeps
            // the uncut length so that the caller can report how much room the text needs.
            const std::int64_t terminator = in_terminate ? 1 : 0;
            out_written = 0;
            // No layout means zero. Its text depends on the exponent and the two zero options:
            // scale 2 gives "0.00", or ".00" without the leading zero, or just "0" when zeros are
            // to be truncated.
            if (nullptr == in_layout)
            {
                const std::int64_t scale = -in_exponent;
                const bool plain = (scale <= 0) || in_truncateZero;
                out_length = plain ? 1 : ((in_keepLeadingZero ? 1 : 0) + 1 + scale);
                if (1 + terminator > in_capacity)
                {
                    in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
                    return false;
                }
                // Measuring call: out_length is set but nothing is written and no truncation is
                // posted. The range check comes first, so a buffer too small even for "0" is
                // refused here as well.
                if (nullptr == in_target)
                {
                    return true;
                }
                // At least 1 because of the check above, so one character can be written without a
                // further test.
                std::int64_t room = in_capacity - terminator;
                char* position = in_target;
                bool truncated = false;
                if (plain)
                {
                    *position++ = '0';
                }
                else
                {
                    // With room for one character a "0" is written even if the leading zero is not
                    // wanted, because a lone "." would not be a number. At scale 2 that case gives
                    // "0", and the room left over is 0, so it counts as truncated.
                    if (in_keepLeadingZero || (1 == room))
                    {
                        *position++ = '0';
                        --room;
                        truncated = !in_keepLeadingZero;
                    }
                    if (room > 0)
                    {
                        *position++ = '.';
                        --room;
                        // Room for three characters at scale 2 with a leading zero leaves one for
                        // the fraction: the text becomes "0.0" and a truncation is posted, since 1
                        // is less than 2.
                        const std::int64_t zeros = std::min(room, scale);
                        std::memset(position, '0', static_cast<std::size_t>(zeros));
                        position += zeros;
                        truncated = truncated || (zeros < scale);
                    }
                    else
                    {
                        truncated = true;
                    }
                }
                if (in_terminate)
                {
                    *position = '\0';
                }
                out_written = position - in_target;
                if (truncated)
                {
                    in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
                }
                return true;
            }

            const ExactTextLayout& layout = *in_layout;
            out_length = layout.m_length;
            // Losing an integer digit would show a different number, so it is an error, not a cut:
            // 123.45 with a terminator needs at least 4 bytes, and at 3 nothing is written.
            if (layout.m_integerWidth + terminator > in_capacity)
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
                return false;
            }
            // Must stay ahead of the truncation posts below. ExactTextToWChar calls once without a
            // target to measure and again to write, and would otherwise post the same truncation
            // twice.
            if (nullptr == in_target)
            {
                return true;
            }
            // True when no digit stands before the point: 0.05 has one digit at scale 2. Such a
            // value needs the room tested next, for "0", the point, one fraction digit, a possible
            // sign and the terminator. With less, a plain "0" is written: 0.05 in 3 bytes with a
            // terminator becomes "0".
            const bool belowOne = (-layout.m_exponent) >= layout.m_digitCount;
            if (belowOne && (in_capacity < 3 + terminator + (layout.m_isNegative ? 1 : 0)))
            {
                in_target[0] = '0';
                if (in_terminate)
                {
                    in_target[1] = '\0';
                }
                out_written = 1;
                in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
                return true;
            }
            // The terminator is part of the test, so a text that fills the buffer exactly but
            // leaves no byte for the NUL goes to the cutting branch. An integer never gets there,
            // because its length equals the integer width already checked above.
            if (layout.m_length + terminator <= in_capacity)
            {
                WriteExactText(layout, in_target, layout.m_length);
                out_written = layout.m_length;
            }
            else
            {
                std::int64_t room = in_capacity - terminator;
                // For 123.45 in 5 bytes with a terminator the room is 4, one more than the integer
                // width of 3, so "123" is kept and not "123.". With 6 bytes the room is 5 and the
                // text is "123.4".
                if (room == layout.m_integerWidth + 1)
                {
                    // The kept text would end in the decimal point.
                    room = layout.m_integerWidth;
                }
                WriteExactText(layout, in_target, room);
                out_written = room;
                in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
            }
            // Placed after out_written, not at the end of the buffer, since the kept text may be
            // one character shorter than the room.
            if (in_terminate)
            {
                in_target[out_written] = '\0';
            }
            return true;
        }

        // A dropped fraction is not reported here, in contrast to ToInteger; only a value outside
        // the range of T posts a warning and returns false. Callers should use out_value only
        // after a true result.
        template <typename T>
        bool ConvertExactInteger(const TDWExactNumericType& in_value, IConversionListener& in_listener, T& out_value)
        {
            bool overflow = false;
            out_value = NumericTypesConversion::GetInteger<T>(in_value, overflow);
            if (overflow)
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(RangeKind(!in_value.IsPositive())));
                return false;
            }
            return true;
        }
    }

    template <typename T>
    T NumericTypesConversion::GetInteger(const TDWExactNumericType& in_value, bool& out_overflow)
    {
        // The type is chosen at compile time, so each instantiation holds a single getter call. A
        // type outside the eight handled here reaches the static_assert in the last branch and
        // fails to compile.
        if constexpr (std::is_same_v<T, std::int8_t>)
        {
            return in_value.GetInt8(out_overflow);
        }
        else if constexpr (std::is_same_v<T, std::uint8_t>)
        {
            return in_value.GetUInt8(out_overflow);
        }
        else if constexpr (std::is_same_v<T, std::int16_t>)
        {
            return in_value.GetInt16(out_overflow);
        }
        else if constexpr (std::is_same_v<T, std::uint16_t>)
        {
            return in_value.GetUInt16(out_overflow);
        }
        else if constexpr (std::is_same_v<T, std::int32_t>)
        {
            return in_value.GetInt32(out_overflow);
        }
        else if constexpr (std::is_same_v<T, std::uint32_t>)
        {
            return in_value.GetUInt32(out_overflow);
        }
        else if constexpr (std::is_same_v<T, std::int64_t>)
        {
            return in_value.GetInt64(out_overflow);
        }
        else
        {
            static_assert(std::is_same_v<T, std::uint64_t>);
            return in_value.GetUInt64(out_overflow);
        }
    }

    // The template body is in a source file, so other source files can link only against the
    // instantiations listed here. A further type needs both a branch above and a line here.
    template std::int8_t NumericTypesConversion::GetInteger<std::int8_t>(const TDWExactNumericType&, bool&);
    template std::uint8_t NumericTypesConversion::GetInteger<std::uint8_t>(const TDWExactNumericType&, bool&);
    template std::int16_t NumericTypesConversion::GetInteger<std::int16_t>(const TDWExactNumericType&, bool&);
    template std::uint16_t NumericTypesConversion::GetInteger<std::uint16_t>(const TDWExactNumericType&, bool&);
    template std::int32_t NumericTypesConversion::GetInteger<std::int32_t>(const TDWExactNumericType&, bool&);
    template std::uint32_t NumericTypesConversion::GetInteger<std::uint32_t>(const TDWExactNumericType&, bool&);
    template std::int64_t NumericTypesConversion::GetInteger<std::int64_t>(const TDWExactNumericType&, bool&);
    template std::uint64_t NumericTypesConversion::GetInteger<std::uint64_t>(const TDWExactNumericType&, bool&);

    namespace
    {
        /// Narrow text of a value whose layout is in_layout (null for zero, of exponent
        /// in_exponent): ConvertExactNumericToChar's contract.
        bool ExactTextToChar(
            std::int64_t in_exponent,
            const ExactTextLayout* in_layout,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener,
            bool in_keepLeadingZero,
            bool in_truncateZero,
            bool in_terminate)
        {
            const std::int64_t capacity = ConversionUtilities::NormalizeTargetLength(io_targetLength);
            std::int64_t written = 0;
            std::int64_t length = 0;
            if (!NarrowExactText(
                    in_exponent,
                    in_layout,
                    static_cast<char*>(in_target),
                    capacity,
                    in_listener,
                    in_keepLeadingZero,
                    in_truncateZero,
                    in_terminate,
                    written,
                    length))
            {
                // io_targetLength keeps the caller's value on this path, because no text was
                // produced whose length could be reported.
                return false;
            }
            // Reports the whole text, not the part written: 123.45 cut to "123" still reports 6,
            // which lets an application see how large a buffer it needs.
            io_targetLength = ReportedLength(length);
            return true;
        }

        /// The same text in a wide encoding: ConvertExactNumericToWChar's contract.
        void ExactTextToWChar(
            std::int64_t in_exponent,
            const ExactTextLayout* in_layout,
            void* in_target,
            std::int32_t& io_targetLength,
            EncodingType in_encoding,
            IConversionListener& in_listener,
            bool in_keepLeadingZero,
            bool in_truncateZero,
            bool in_terminate)
        {
            const std::int32_t capacity = ConversionUtilities::NormalizeTargetLength(io_targetLength);
            const std::int64_t unit = EncodingInfo::GetNumBytesInCodeUnit(in_encoding);
            // The capacity is in bytes and the layout counts characters, so a partial code unit at
            // the end is dropped: 7 bytes in a two-byte encoding hold 3 characters, terminator
            // included.
            const std::int64_t characters = capacity / unit;

            // The narrow scratch holds no more than the buffer's characters, nor more than the
            // text (found by a first pass without a target). The text is still laid out for the
            // buffer's whole capacity in characters: which form a value takes (a value below one
            // cut to "0" when its digits cannot show) depends on that capacity, never on the
            // scratch, and no form writes more than the text and its terminator.
            std::int64_t written = 0;
            std::int64_t length = 0;
            // Posts out of range itself if the integer part does not fit, so the return below
            // needs no post of its own. Otherwise it only yields the length, from which the
            // scratch is sized.
            if (!NarrowExactText(in_exponent, in_layout, nullptr, characters, in_listener, in_keepLeadingZero, in_truncateZero,
                                 in_terminate, written, length))
            {
                return;
            }
            if (nullptr == in_target)
            {
                io_targetLength = ReportedLength(length * unit);
                return;
            }
            // The extra one is for the NUL, which NarrowExactText writes into the scratch when
            // in_terminate is set. Without this bound a large target buffer would ask for an
            // equally large scratch, however short the text.
            const std::int64_t scratchSize = std::min(characters, length + 1);
            char stackScratch[EXACT_TEXT_STACK_CHARS];
            std::unique_ptr<char[]> heapScratch;
            char* scratch = stackScratch;
            // Heap memory is needed only for very long texts, such as a value with a large
            // positive exponent, into a buffer that can take more than 1024 characters.
            // heapScratch owns it until the function ends, while scratch merely points to it.
            if (scratchSize > EXACT_TEXT_STACK_CHARS)
            {
                heapScratch = std::make_unique<char[]>(static_cast<std::size_t>(scratchSize));
                scratch = heapScratch.get();
            }
            NarrowExactText(in_exponent, in_layout, scratch, characters, in_listener, in_keepLeadingZero, in_truncateZero,
                            in_terminate, written, length);
            // In bytes again, as the wide conversion measures the real target. It is a separate
            // variable so that whatever the call leaves in it does not replace the length reported
            // below.
            std::int32_t wideLength = capacity;
            if (ConversionUtilities::ConvertIntegerTextToWChar(
                    scratch, static_cast<std::int32_t>(written), in_target, wideLength, in_encoding, in_terminate))
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            }
            io_targetLength = ReportedLength(length * unit);
        }

        /// The layout of a non-zero value; null (nothing laid out) for zero.
        const ExactTextLayout* LayOutIfNonZero(const TDWExactNumericType& in_value, bool in_keepLeadingZero, ExactTextLayout& out_layout)
        {
            // Zero leaves out_layout uninitialised, so the returned pointer, and not the layout
            // object, has to be used afterwards. For other values that pointer refers to the
            // caller's own object, which must outlive the text call.
            if (in_value.IsZero())
            {
                return nullptr;
            }
            LayOutExactText(in_value, in_keepLeadingZero, out_layout);
            return &out_layout;
        }

        // Counterpart for raw decimal128 bytes. The scale comes from outside because the magnitude
        // alone does not say where the point stands; a zero magnitude counts as zero whatever sign
        // was read.
        const ExactTextLayout* LayOutIfNonZero(const void* in_bytes, std::int16_t in_scale, bool in_keepLeadingZero, ExactTextLayout& out_layout)
        {
            bool isNegative = false;
            const unsigned __int128 magnitude = TDWExactNumericType::Decimal128Magnitude(in_bytes, isNegative);
            if (0 == magnitude)
            {
                return nullptr;
            }
            LayOutDecimal128Text(magnitude, isNegative, in_scale, in_keepLeadingZero, out_layout);
            return &out_layout;
        }
    }

    bool NumericTypesConversion::ConvertExactNumericToChar(
        const TDWExactNumericType& in_value,
        std::int32_t,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener,
        bool in_keepLeadingZero,
        bool in_truncateZero,
        bool in_terminate)
    {
        // The unnamed integer parameter is ignored: all widths come from the value itself. The
        // layout lives on this stack frame and is filled while the arguments are evaluated, before
        // or after GetExponent, which does not matter because neither depends on the other.
        ExactTextLayout layout;
        return ExactTextToChar(in_value.GetExponent(), LayOutIfNonZero(in_value, in_keepLeadingZero, layout), in_target, io_targetLength,
                               in_listener, in_keepLeadingZero, in_truncateZero, in_terminate);
    }

    void NumericTypesConversion::ConvertExactNumericToWChar(
        const TDWExactNumericType& in_value,
        std::int32_t,
        void* in_target,
        std::int32_t& io_targetLength,
        EncodingType in_encoding,
        IConversionListener& in_listener,
        bool in_keepLeadingZero,
        bool in_truncateZero,
        bool in_terminate)
    {
        ExactTextLayout layout;
        ExactTextToWChar(in_value.GetExponent(), LayOutIfNonZero(in_value, in_keepLeadingZero, layout), in_target, io_targetLength,
                         in_encoding, in_listener, in_keepLeadingZero, in_truncateZero, in_terminate);
    }

    // Same result rules as ConvertExactNumericToChar, but the digits come straight from the
    // 128-bit magnitude. The scale is negated to become an exponent, so scale 2 is passed on as
    // -2, for zero as well.
    bool NumericTypesConversion::ConvertDecimal128ToChar(
        const void* in_bytes,
        std::int16_t in_scale,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener,
        bool in_keepLeadingZero,
        bool in_truncateZero,
        bool in_terminate)
    {
        ExactTextLayout layout;
        return ExactTextToChar(-static_cast<std::int64_t>(in_scale), LayOutIfNonZero(in_bytes, in_scale, in_keepLeadingZero, layout),
                               in_target, io_targetLength, in_listener, in_keepLeadingZero, in_truncateZero, in_terminate);
    }

    void NumericTypesConversion::ConvertDecimal128ToWChar(
        const void* in_bytes,
        std::int16_t in_scale,
        void* in_target,
        std::int32_t& io_targetLength,
        EncodingType in_encoding,
        IConversionListener& in_listener,
        bool in_keepLeadingZero,
        bool in_truncateZero,
        bool in_terminate)
    {
        ExactTextLayout layout;
        ExactTextToWChar(-static_cast<std::int64_t>(in_scale), LayOutIfNonZero(in_bytes, in_scale, in_keepLeadingZero, layout), in_target,
                         io_targetLength, in_encoding, in_listener, in_keepLeadingZero, in_truncateZero, in_terminate);
    }

    void NumericTypesConversion::ConvertExactNumericToBit(
        const TDWExactNumericType& in_value,
        void* in_target,
        IConversionListener& in_listener)
    {
        // Comes before the integer part is looked at, so that a value such as -0.5 is refused as
        // below range and not stored as 0 with a truncation.
        if (!in_value.IsPositive())
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BELOW));
            return;
        }
        bool overflow = false;
        const std::uint64_t integerPart = in_value.GetUInt64(overflow);
        // Only 0 and 1 pass. 2 is above range and nothing is stored, while 1.5 has integer part 1,
        // is stored as 1 and then posts fractional truncation kind 1; 0.5 stores 0 and posts kind
        // 0.
        if (overflow || (integerPart > 1))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_ABOVE));
            return;
        }
        Store<std::uint8_t>(in_target, static_cast<std::uint8_t>(integerPart));
        if (in_value.HasFractionalPart())
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION((0 == integerPart) ? 0 : 1));
        }
    }

    namespace
    {
        /// The outcome of a SQL_NUMERIC_STRUCT conversion: out of range, or the struct
        /// stored (when there is a target) and a cut fraction warned about.
        /// in_target null: the struct is already where it belongs, or there is no target.
        void StoreSqlNumeric(const SQL_NUMERIC_STRUCT& in_numeric, bool in_overflow, bool in_truncated, bool in_isNegative,
                             void* in_target, IConversionListener& in_listener)
        {
            // Out of range ends the call before any copy and before the truncation check, so one
            // value never posts both.
            if (in_overflow)
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(RangeKind(in_isNegative)));
                return;
            }
            // The decimal128 path hands in a struct that already is the target. The address
            // comparison skips that copy, as memcpy must not be used on overlapping memory.
            if ((nullptr != in_target) && (&in_numeric != in_target))
            {
                std::memcpy(in_target, &in_numeric, sizeof(in_numeric));
            }
            if (in_truncated)
            {
                in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(in_isNegative)));
            }
        }
    }

    void NumericTypesConversion::ConvertExactNumericToSqlNumeric(
        const TDWExactNumericType& in_value,
        void* in_target,
        std::int16_t in_precision,
        std::int16_t in_scale,
        IConversionListener& in_listener)
    {
        SQL_NUMERIC_STRUCT numeric;
        // Gives all bytes of the struct a defined value before the conversion fills it, because
        // the whole struct is later copied to the application.
        std::memset(&numeric, 0, sizeof(numeric));
        bool overflow = false;
        bool truncated = false;
        in_value.ToSqlNumericStruct(numeric, in_precision, in_scale, overflow, truncated);
        const bool isNegative = !in_value.IsPositive();
        StoreSqlNumeric(numeric, overflow, truncated, isNegative, in_target, in_listener);
    }

    void NumericTypesConversion::ConvertDecimal128ToSqlNumeric(
        const void* in_bytes,
        std::int16_t in_sourceScale,
        void* in_target,
        std::int16_t in_precision,
        std::int16_t in_scale,
        IConversionListener& in_listener)
    {
        bool isNegative = false;
        const unsigned __int128 magnitude = TDWExactNumericType::Decimal128Magnitude(in_bytes, isNegative);
        // Made straight in the target (all its bytes, and only when it fits): a struct made
        // aside would be read back while its fields are still being stored.
        SQL_NUMERIC_STRUCT scratch;
        std::memset(&scratch, 0, sizeof(scratch));
        // Without a target the work is still done, in the zeroed scratch, so that range and
        // truncation posts are the same as with one. Binding to the caller's memory is possible at
        // any address, since the struct consists of single-byte members only.
        SQL_NUMERIC_STRUCT& numeric = (nullptr != in_target) ? *static_cast<SQL_NUMERIC_STRUCT*>(in_target) : scratch;
        bool overflow = false;
        bool truncated = false;
        // A false result means the 128-bit conversion does not handle this case. The value is then
        // rebuilt as a TDWExactNumericType and converted the general way, which does its own
        // posting, so the call must return without reaching StoreSqlNumeric.
        if (!TDWExactNumericType::ToSqlNumericStructFrom128(
                magnitude, !isNegative, -static_cast<std::int32_t>(in_sourceScale), numeric, in_precision, in_scale, overflow, truncated))
        {
            TDWExactNumericType value;
            value.SetFromDecimal128(in_bytes, in_sourceScale);
            ConvertExactNumericToSqlNumeric(value, in_target, in_precision, in_scale, in_listener);
            return;
        }
        StoreSqlNumeric(numeric, overflow, truncated, isNegative, in_target, in_listener);
    }

    // Works out once what depends only on the scales and the precision, so that converting many
    // values of a column needs no more than a limit check and one multiplication or division each.
    // The road chosen here also decides how ConvertLoud reads a value given back to it.
    Decimal128NumericRescaler::Decimal128NumericRescaler(std::int16_t in_sourceScale, std::int16_t in_precision, std::int16_t in_scale) :
        m_sourceScale(in_sourceScale), m_precision(in_precision), m_scale(in_scale)
    {
        // The clamps and the 64-bit cases of TDWExactNumericType::ToSqlNumericStructFrom128.
        const int precision = std::clamp<int>(in_precision, 0, 127);
        const int scale = std::clamp<int>(in_scale, -128, 127);
        // Index 0 is for positive values and 1 for negative ones. Addresses are kept, not copies,
        // so the results must outlive this object.
        m_truncations[0] = &ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(false));
        m_truncations[1] = &ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(true));
        m_structPrecision = static_cast<SQLCHAR>(precision);
        m_structScale = static_cast<SQLSCHAR>(scale);
        // The power of ten between the two scales: from source scale 2 to target scale 5 it is 3
        // and magnitudes are multiplied by 1000; from 4 to 2 it is -2 and they are divided by 100.
        const int power = scale - in_sourceScale;
        // Below 1 digit or the scale, every value is out of range: the general road says so.
        // A cut by 10^20 or more leaves 0 of every 64-bit magnitude; a widening by more than
        // 10^19 fits no 64-bit result.
        if ((scale < 0) || (precision < 1) || (precision < scale) || (19 < power))
        {
            return;
        }
        // 10^19 is the largest power of ten that fits 64 unsigned bits, which is why the table
        // ends at index 19 and why a larger power was turned away above.
        std::uint64_t powers[20] = {1};
        for (int i = 1; i < 20; ++i)
        {
            powers[i] = powers[i - 1] * 10;
        }
        if (power < -19)
        {
            m_road = Road::CutAll;
        }
        else if (power < 0)
        {
            m_road = Road::Cut;
            // The exponent is between 1 and 19 here, since 0 belongs to the widening road and
            // larger cuts were taken by the branch before.
            m_divider = Pow10Divider(-power);
        }
        else
        {
            m_road = Road::Widen;
            // For equal scales the power is 0 and the multiplier 1, so an unchanged scale needs no
            // road of its own and the largest multiplicand is the whole 64-bit range.
            m_multiplier = powers[power];
            // The largest magnitude whose product still fits 64 bits: for a multiplier of 1000 it
            // is 18446744073709551. Larger ones would wrap round and could pass the precision
            // check with a wrong value.
            m_largestToMultiply = UINT64_MAX / m_multiplier;
        }
        // A 64-bit magnitude has at most 20 digits, which a precision of 20 or more holds.
        m_largest = (precision < 20) ? powers[precision] - 1 : UINT64_MAX;
    }

    void Decimal128NumericRescaler::ConvertLoud(const void* in_bytes, void* in_target, IConversionListener& in_listener) const
    {
        // Call this only for values the quick conversion did not accept. On a road other than
        // General, a 64-bit magnitude that could be multiplied is reported as out of range without
        // being checked against m_largest again, so a value that fits would be refused too.
        if (Road::General != m_road)
        {
            bool isNegative = false;
            const unsigned __int128 magnitude = TDWExactNumericType::Decimal128Magnitude(in_bytes, isNegative);
            // A 64-bit magnitude the quiet road gave back is out of range unless it is one
            // too wide to multiply in 64 bits.
            if ((0 == (magnitude >> 64)) && ((Road::Widen != m_road) || (static_cast<std::uint64_t>(magnitude) <= m_largestToMultiply)))
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(RangeKind(isNegative)));
                return;
            }
        }
        // Reached by the General road, by magnitudes beyond 64 bits and by those too large to
        // multiply. The last two may still fit: 10^17 times 1000 overflows 64 bits, yet its 21
        // digits fit a precision of 38.
        NumericTypesConversion::ConvertDecimal128ToSqlNumeric(in_bytes, m_sourceScale, in_target, m_precision, m_scale, in_listener);
    }

    // This and the five functions after it hand the integer back by reference and write no target
    // buffer or length. Out of range gives a post and false; a lost fraction passes without a
    // post, so a caller that cares has to check it separately.
    bool NumericTypesConversion::ConvertExactNumericToInt8(const TDWExactNumericType& in_value, IConversionListener& in_listener, std::int8_t& out_value)
    {
        return ConvertExactInteger(in_value, in_listener, out_value);
    }

    bool NumericTypesConversion::ConvertExactNumericToUInt8(const TDWExactNumericType& in_value, IConversionListener& in_listener, std::uint8_t& out_value)
    {
        return ConvertExactInteger(in_value, in_listener, out_value);
    }

    bool NumericTypesConversion::ConvertExactNumericToInt16(const TDWExactNumericType& in_value, IConversionListener& in_listener, std::int16_t& out_value)
    {
        return ConvertExactInteger(in_value, in_listener, out_value);
    }

    bool NumericTypesConversion::ConvertExactNumericToUInt16(const TDWExactNumericType& in_value, IConversionListener& in_listener, std::uint16_t& out_value)
    {
        return ConvertExactInteger(in_value, in_listener, out_value);
    }

    bool NumericTypesConversion::ConvertExactNumericToInt64(const TDWExactNumericType& in_value, IConversionListener& in_listener, std::int64_t& out_value)
    {
        return ConvertExactInteger(in_value, in_listener, out_value);
    }

    bool NumericTypesConversion::ConvertExactNumericToUInt64(const TDWExactNumericType& in_value, IConversionListener& in_listener, std::uint64_t& out_value)
    {
        return ConvertExactInteger(in_value, in_listener, out_value);
    }

    template <typename T>
    void NumericTypesConversion::ToInteger(
        const TDWExactNumericType& in_value,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        io_targetLength = static_cast<std::int32_t>(sizeof(T));
        bool overflow = false;
        const T value = NumericTypesConversion::GetInteger<T>(in_value, overflow);
        // Stored before overflow is looked at, so the target receives what GetInteger returned
        // even for a value out of range; the post is what marks it as unusable.
        Store<T>(in_target, value);
        const bool isNegative = !in_value.IsPositive();
        if (overflow)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(RangeKind(isNegative)));
            return;
        }
        // Checked only when the integer part fitted, so a value posts either out of range or
        // truncation. For example, 12.7 as an 8-bit integer stores 12 and posts truncation, while
        // 300.5 posts only out of range.
        if (in_value.HasFractionalPart())
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(isNegative)));
        }
    }

    // As with GetInteger, callers in other source files depend on this list for the types they
    // use.
    template void NumericTypesConversion::ToInteger<std::int8_t>(const TDWExactNumericType&, void*, std::int32_t&, IConversionListener&);
    template void NumericTypesConversion::ToInteger<std::uint8_t>(const TDWExactNumericType&, void*, std::int32_t&, IConversionListener&);
    template void NumericTypesConversion::ToInteger<std::int16_t>(const TDWExactNumericType&, void*, std::int32_t&, IConversionListener&);
    template void NumericTypesConversion::ToInteger<std::uint16_t>(const TDWExactNumericType&, void*, std::int32_t&, IConversionListener&);
    template void NumericTypesConversion::ToInteger<std::int32_t>(const TDWExactNumericType&, void*, std::int32_t&, IConversionListener&);
    template void NumericTypesConversion::ToInteger<std::uint32_t>(const TDWExactNumericType&, void*, std::int32_t&, IConversionListener&);
    template void NumericTypesConversion::ToInteger<std::int64_t>(const TDWExactNumericType&, void*, std::int32_t&, IConversionListener&);
    template void NumericTypesConversion::ToInteger<std::uint64_t>(const TDWExactNumericType&, void*, std::int32_t&, IConversionListener&);

    void NumericTypesConversion::ToFloat(
        const TDWExactNumericType& in_value,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        io_targetLength = static_cast<std::int32_t>(sizeof(float));
        bool overflow = false;
        Store<float>(in_target, in_value.GetSingle(overflow));
        if (overflow)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(RangeKind(!in_value.IsPositive())));
        }
    }

    void NumericTypesConversion::ToDouble(
        const TDWExactNumericType& in_value,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        io_targetLength = static_cast<std::int32_t>(sizeof(double));
        bool overflow = false;
        Store<double>(in_target, in_value.GetDouble(overflow));
        if (overflow)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(RangeKind(!in_value.IsPositive())));
        }
    }

    void NumericTypesConversion::ToInterval(
        const TDWExactNumericType& in_value,
        std::int32_t in_code,
        std::int32_t in_leadingPrecision,
        std::int16_t in_secondsPrecision,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        // Set ahead of all checks, because every path below writes a complete structure, the
        // failing ones included.
        io_targetLength = SingleFieldIntervalStruct::SIZE;
        const bool isNegative = !in_value.IsPositive();
        bool overflow = false;
        const std::int32_t value = in_value.GetInt32(overflow);
        // Negating in unsigned arithmetic gives the right magnitude even for the smallest 32-bit
        // value, -2147483648, whose signed negation would overflow. The limit check below then
        // rejects it.
        const std::uint32_t magnitude =
            (value < 0) ? (0u - static_cast<std::uint32_t>(value)) : static_cast<std::uint32_t>(value);
        // Two separate limits: nine digits for any field, and the column's leading precision. 1234
        // with a leading precision of 3 has four digits and is refused although it is far below
        // the first limit.
        if (overflow || (magnitude > EXACT_INTERVAL_FIELD_LIMIT) ||
            (NumberConverter::CountDigitsUInt32(magnitude) > in_leadingPrecision))
        {
            // Leaves a defined structure with a zero field and code 0, so the application does not
            // read old buffer contents after the error.
            SingleFieldIntervalStruct::Write(in_target, 0, isNegative, 0, 0);
            in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(RangeKind(isNegative)));
            return;
        }
        // Only seconds carry a fraction. For the other units the integer part is written and a
        // remaining fraction is cut with a warning: 12.7 days become 12.
        if (SingleFieldIntervalStruct::GetIntervalCode(TDW_C_INTERVAL_SECOND) != in_code)
        {
            SingleFieldIntervalStruct::Write(in_target, in_code, isNegative, magnitude, 0);
            if (in_value.HasFractionalPart())
            {
                in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(isNegative)));
            }
            return;
        }
        // Nine digits are the most a fraction can be asked for. With another precision the whole
        // seconds are still written, with a zero fraction, before the error is posted.
        if ((in_secondsPrecision < 0) || (in_secondsPrecision > 9))
        {
            SingleFieldIntervalStruct::Write(in_target, in_code, isNegative, magnitude, 0);
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_FRACTIONAL_PRECISION());
            return;
        }
        std::uint32_t fraction = 0;
        bool truncated = false;
        // A scale of zero or less means an integer, so fraction and truncated keep their initial
        // values.
        if (in_value.GetScale() > 0)
        {
            bool fractionOverflow = false;
            fraction = in_value.GetFraction(in_secondsPrecision, truncated, fractionOverflow);
            // The whole seconds are kept and only the fraction is replaced with 0 when it is
            // flagged as overflowing.
            if (fractionOverflow)
            {
                fraction = 0;
            }
        }
        SingleFieldIntervalStruct::Write(in_target, in_code, isNegative, magnitude, fraction);
        if (truncated)
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(1));
        }
    }

    // Returns true on failure, the opposite of the ConvertExactNumericTo functions that return
    // bool. The target must have room for a whole TDWExactNumericType, as the value object itself
    // is stored there.
    bool NumericTypesConversion::ConvertCNumericToExactNumeric(
        const void* in_source,
        std::int16_t in_sourceScale,
        std::int16_t in_targetScale,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        io_targetLength = static_cast<std::int32_t>(sizeof(TDWExactNumericType));
        TDWExactNumericType value(Load<SQL_NUMERIC_STRUCT>(in_source), in_sourceScale);
        // With equal scales nothing can be dropped, so the value is stored as it was read and no
        // post is possible.
        if (value.GetScale() == in_targetScale)
        {
            Store<TDWExactNumericType>(in_target, value);
            return false;
        }
        // Taken before SetScale changes the value, so that the post reflects the sign of what the
        // application passed and not of what is left after rescaling.
        const std::int32_t kind = RangeKind(!value.IsPositive());
        bool overflow = false;
        // Dropping digits is an error for a parameter: the column would hold another value.
        const bool dropped = value.SetScale(in_targetScale, overflow);
        // The rescaled value is stored even when the call goes on to fail: 1.25 for a column of
        // scale 1 drops a digit, so the caller has to go by the result and not by the target.
        Store<TDWExactNumericType>(in_target, value);
        if (dropped || overflow)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(kind));
            return true;
        }
        return false;
    }

    void NumericTypesConversion::ConvertCNumericToSecondInterval(
        const void* in_source,
        std::int16_t in_sourceScale,
        std::int32_t in_leadingPrecision,
        std::int16_t in_fractionPrecision,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        io_targetLength = static_cast<std::int32_t>(sizeof(TDWSecondInterval));
        TDWExactNumericType value(Load<SQL_NUMERIC_STRUCT>(in_source), in_sourceScale);
        const bool isNegative = !value.IsPositive();
        // Works on the magnitude and puts the sign back at the end, since the interval keeps it as
        // a flag beside unsigned fields. After this the seconds are not negative, so the casts to
        // unsigned keep their value.
        if (isNegative)
        {
            value.Negate();
        }
        bool overflow = false;
        const std::int32_t seconds = value.GetInt32(overflow);
        // Same two limits as in ToInterval, but a refused value leaves the target unwritten here,
        // although the length has already been set.
        if (overflow || (static_cast<std::uint32_t>(seconds) > EXACT_INTERVAL_FIELD_LIMIT) ||
            (NumberConverter::CountDigitsUInt32(static_cast<std::uint32_t>(seconds)) > in_leadingPrecision))
        {
            in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(KIND_ABOVE));
            return;
        }
        std::uint32_t fraction = 0;
        bool truncated = false;
        if (value.GetScale() > 0)
        {
            bool fractionOverflow = false;
            fraction = value.GetFraction(in_fractionPrecision, truncated, fractionOverflow);
        }
        TDWSecondInterval interval;
        interval.Second = static_cast<std::uint32_t>(seconds);
        interval.Fraction = fraction;
        // A zero interval must not be negative. -0.004 at a fraction precision of 2 leaves 0
        // seconds and fraction 0, so the flag is cleared; -0.5 at precision 1 keeps it because of
        // its fraction.
        interval.IsNegative = isNegative && ((0 != seconds) || (0U != fraction));
        Store<TDWSecondInterval>(in_target, interval);
        // The interval is stored first, so a cut fraction is only a warning about a value already
        // in place.
        if (truncated)
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(1));
        }
    }
}
