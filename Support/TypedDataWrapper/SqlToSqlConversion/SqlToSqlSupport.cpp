/*
 * Converts between numbers, text, bits and binary bytes for the SQL-to-SQL converters, working on
 * holders that the caller passes in. Text and approximate numbers bound for NUMERIC or DECIMAL
 * first become a TDWExactNumericType, then go through StoreFitted, which has FitExactToTarget
 * round and range-check the value before it is stored. Approximate values bound for text are
 * formatted by ApproxText and written by WriteWholeText, which hands wide targets to
 * ToUnicodeString. Writers of text ask for a size with SetLength and then read GetLength and
 * GetBuffer back, since the room obtained may be smaller than the room requested. A null Result
 * means there is nothing to report; a non-null one may be a warning that accompanies a written
 * value.
 */
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlSupport.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Support/EncodingInfo.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformHooks.h"
#include "Support/PlatformAbstraction/ICU/IWStringConverter.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CharToOtherTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/ConversionResultHolder.h"
#include "Support/TypedDataWrapper/ConversionFunctors/NumericTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TypeConverter.h"

namespace Kelvo::Support::SqlToSqlSupport
{
    namespace
    {
        /// The parse functions take 32-bit lengths; longer text is no number anyway.
        std::int32_t ClampLength(std::size_t in_length)
        {
            return (in_length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
                       ? std::numeric_limits<std::int32_t>::max()
                       : static_cast<std::int32_t>(in_length);
        }

        /// A holder's buffer length for a byte count, refusing what does not fit 32 bits.
        bool SizeTarget(SqlData& io_target, std::uint64_t in_bytes)
        {
            // SetLength takes 32 bits, so a bare cast would wrap: 4294967296 bytes would turn into
            // a request for 0. True says only that the request was made; callers still compare
            // GetLength with what they need.
            if (in_bytes > std::numeric_limits<std::uint32_t>::max())
            {
                return false;
            }
            io_target.SetLength(static_cast<std::uint32_t>(in_bytes));
            return true;
        }
    }

    // Changes io_value in place. With a null or fractional truncation result it holds the value to
    // store; with an out-of-range result it may be left half converted and must not be stored.
    Result FitExactToTarget(TDWExactNumericType& io_value, const SqlTypeMetadata& in_targetMeta)
    {
        const std::int16_t scale = in_targetMeta.GetScale();
        Result pending;
        if (io_value.GetScale() != scale)
        {
            // SetScale discards digits that rounding still needs, so the original is kept. For
            // 88.5 at scale 0, the .5 is gone after SetScale; restoring 88.5 and calling Round(0)
            // gives 89.
            const TDWExactNumericType unscaled = io_value;
            bool overflow = false;
            const bool dropped = io_value.SetScale(scale, overflow);
            if (overflow)
            {
                return OutOfRangeBySign(!io_value.IsPositive());
            }
            // With a negative target scale the value stays as SetScale left it, without rounding,
            // though the loss is still reported below.
            if (dropped && (scale >= 0))
            {
                // Fewer decimals round half away from zero, as the server's casts do
                // (88.5 becomes 89, 99999.99 at one decimal 100000.0): the precision is
                // checked on the rounded value.
                io_value = unscaled;
                io_value.Round(scale);
            }
            if (dropped)
            {
                // Held back rather than returned, because the range check below may replace it
                // with the more serious out-of-range result.
                pending = FractionDropped(!io_value.IsPositive());
            }
        }
        // Integer digits within precision minus scale, for NUMERIC and DECIMAL alike.
        const std::int32_t precision = io_value.GetPrecision();
        // For NUMERIC(6,1) five integer digits are allowed. 99999.99 has been rounded to 100000.0
        // by now, which is 7 digits at scale 1, so 6 integer digits, and is refused; checking
        // before rounding would have let it through.
        const std::int32_t integerDigits = (scale > 0) ? precision - scale : precision;
        const std::int32_t allowed = static_cast<std::int32_t>(in_targetMeta.GetPrecision()) - scale;
        // Zero is exempt from the digit count, so it fits even a type such as NUMERIC(3,3), where
        // no integer digits are allowed.
        if (!io_value.IsZero() && (integerDigits > allowed))
        {
            return OutOfRangeBySign(!io_value.IsPositive());
        }
        return pending;
    }

    // Takes the value by copy because fitting alters it; the caller's value keeps its digits and
    // scale.
    Result StoreFitted(TDWExactNumericType in_value, SqlData& io_target)
    {
        Result result = FitExactToTarget(in_value, *io_target.GetMetadata());
        // Fractional truncation is only a warning, so the rounded value is still stored. Out of
        // range skips the store and leaves the target untouched.
        if (!result || (CONV_NUMERIC_OUT_OF_RANGE != result->GetConversionState()))
        {
            Store(io_target, in_value);
        }
        return result;
    }

    namespace
    {
        template <typename T>
        Result ApproxIntoNumeric(T in_value, SqlData& io_target)
        {
            // NaN and infinity are turned away before a decimal is built from the value. NaN goes
            // first with no direction given: it has no meaningful sign, and a comparison with 0
            // would be false and suggest "above".
            if (std::isnan(in_value))
            {
                return OutOfRange(KIND_NOT_GIVEN);
            }
            if (std::isinf(in_value))
            {
                return OutOfRangeBySign(in_value < 0);
            }
            return StoreFitted(TDWExactNumericType(in_value), io_target);
        }
    }

    Result ApproxNumToNumeric(float in_value, SqlData& io_target)
    {
        return ApproxIntoNumeric(in_value, io_target);
    }

    Result ApproxNumToNumeric(double in_value, SqlData& io_target)
    {
        return ApproxIntoNumeric(in_value, io_target);
    }

    std::uint32_t CodeUnitSize(EncodingType in_encoding)
    {
        return EncodingInfo::GetNumBytesInCodeUnit(in_encoding);
    }

    // Returns true on failure, the opposite of SourceAscii. The text is converted whole or not at
    // all when room is short.
    bool ToUnicodeString(const char* in_source, std::size_t in_count, SqlData& io_target, bool in_nulTerminate)
    {
        const EncodingType encoding = io_target.GetMetadata()->GetEncoding();
        const std::uint64_t unit = CodeUnitSize(encoding);
        // Computed in 64 bits so that neither the terminator nor the unit size can wrap the count.
        // The converter below takes a signed 32-bit byte count, hence the tighter limit in the
        // next test.
        const std::uint64_t bytes = (static_cast<std::uint64_t>(in_count) + (in_nulTerminate ? 1 : 0)) * unit;
        if ((bytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) || !SizeTarget(io_target, bytes))
        {
            return true;
        }
        // A null buffer is acceptable only when zero bytes are wanted, that is, for empty text
        // without a terminator.
        if (io_target.GetLength() < bytes || (nullptr == io_target.GetBuffer() && 0 != bytes))
        {
            return true;
        }
        const bool converted = PlatformHooks::GetWStringConverter().ConvertFromASCIIString(
            in_source, static_cast<std::int32_t>(in_count), io_target.GetBuffer(),
            static_cast<std::int32_t>(bytes), encoding, in_nulTerminate);
        // The terminator needs room but is not part of the length: 5 characters in 2-byte units
        // with a terminator are sized as 12 bytes and reported as 10.
        io_target.SetLength(static_cast<std::uint32_t>(in_count * unit));
        return !converted;
    }

    Result WriteWholeText(const char* in_text, std::size_t in_count, SqlData& io_target, bool in_wide)
    {
        if (in_wide)
        {
            return ToUnicodeString(in_text, in_count, io_target, false) ? OutOfRange(KIND_NOT_GIVEN) : nullptr;
        }
        if (!SizeTarget(io_target, in_count) || (io_target.GetLength() < in_count) ||
            ((0 != in_count) && (nullptr == io_target.GetBuffer())))
        {
            return OutOfRange(KIND_NOT_GIVEN);
        }
        // Empty text may come with a null buffer, and memcpy must not be given a null pointer even
        // for zero bytes.
        if (0 != in_count)
        {
            std::memcpy(io_target.GetBuffer(), in_text, in_count);
        }
        return nullptr;
    }

    // Writes no terminator and does no bounds check, so out_text must hold the longest form, 24
    // characters, as in "-2.2250738585072014E-308". The digits and exponent are taken from
    // std::to_chars and laid out again by hand.
    std::size_t ApproxText(double in_value, bool in_isSingle, char* out_text, std::size_t& out_mustFit)
    {
        if (std::isnan(in_value) || std::isinf(in_value))
        {
            const char* word = std::isnan(in_value) ? "NaN" : ((in_value > 0) ? "Infinity" : "-Infinity");
            const std::size_t length = std::strlen(word);
            std::memcpy(out_text, word, length);
            // The words must fit whole; cutting "Infinity" would leave text that is no value.
            out_mustFit = length;
            return length;
        }
        // The shortest digits that read back as the same value, in the server's form: plain
        // decimals from 10^-3 up to 10^7, a mantissa and an exponent ("1.0E10") outside, and
        // always a digit after the point ("3.0", "-0.0").
        char scientific[40];
        // A single value is narrowed back to float first, so the digits are the shortest for a
        // float: 0.1f gives "0.1", where its widened double would give "0.10000000149011612".
        const std::to_chars_result written =
            in_isSingle ? std::to_chars(scientific, scientific + sizeof(scientific), static_cast<float>(in_value), std::chars_format::scientific)
                        : std::to_chars(scientific, scientific + sizeof(scientific), in_value, std::chars_format::scientific);
        const char* const mark = std::find(scientific, written.ptr, 'e');
        int exponent = 0;
        // std::from_chars accepts a minus sign but not a plus, so the plus in "1e+10" is stepped
        // over.
        std::from_chars(mark + 1 + (('+' == mark[1]) ? 1 : 0), written.ptr, exponent);
        std::string digits;
        // The sign is read from the text because -0.0 compares equal to zero; this is what keeps
        // "-0.0" distinct from "0.0".
        const bool negative = ('-' == scientific[0]);
        for (const char* c = scientific + (negative ? 1 : 0); c < mark; ++c)
        {
            if ('.' != *c)
            {
                digits += *c;
            }
        }
        const double magnitude = std::fabs(in_value);
        std::string text = negative ? "-" : "";
        // Zero is tested on its own, since it lies below 10^-3 and would otherwise be written with
        // an exponent.
        if ((0.0 == magnitude) || ((magnitude >= 1e-3) && (magnitude < 1e7)))
        {
            if (0.0 == magnitude)
            {
                text += "0.0";
            }
            else if (exponent < 0)
            {
                // For 0.00125 the digits are "125" and the exponent is -3, so two zeros are put
                // after the point.
                text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
            }
            else
            {
                // The exponent plus one is the number of digits before the point. 1500 has digits
                // "15" and whole 4, so it is padded to "1500.0"; 123.45 has digits "12345" and
                // whole 3, so it is split into "123.45".
                const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
                if (digits.size() <= whole)
                {
                    text += digits + std::string(whole - digits.size(), '0') + ".0";
                }
                else
                {
                    text += digits.substr(0, whole) + "." + digits.substr(whole);
                }
            }
            // Everything before the point must fit, sign included: 4 characters for "-123.45".
            out_mustFit = text.find('.');
        }
        else
        {
            if (1 == digits.size())
            {
                // A second digit is written anyway, so it is the one nearest the value
                // (the least subnormal is "4.9E-324", not "5.0E-324").
                const std::to_chars_result two =
                    in_isSingle ? std::to_chars(scientific, scientific + sizeof(scientific), static_cast<float>(in_value),
                                                std::chars_format::scientific, 1)
                                : std::to_chars(scientific, scientific + sizeof(scientific), in_value, std::chars_format::scientific, 1);
                const char* const twoMark = std::find(scientific, two.ptr, 'e');
                // The exponent is read again because this text was rounded separately, and its
                // digits and exponent belong together.
                std::from_chars(twoMark + 1 + (('+' == twoMark[1]) ? 1 : 0), two.ptr, exponent);
                const char* const first = scientific + (negative ? 1 : 0);
                // Index 1 is the point, so the two digits are at 0 and 2: the smallest float,
                // "1e-45" at first, becomes "1.4e-45" and yields "14".
                digits = std::string(1, first[0]) + first[2];
            }
            // Going through std::to_string drops the plus sign and zero padding of std::to_chars,
            // so "e+07" becomes "E7".
            text += digits.substr(0, 1) + "." + digits.substr(1) + "E" + std::to_string(exponent);
            // A cut mantissa would change the value's magnitude: the whole text must fit.
            out_mustFit = text.size();
        }
        std::memcpy(out_text, text.data(), text.size());
        return text.size();
    }

    Result ApproxToText(double in_value, bool in_isSingle, SqlData& io_target, bool in_wide)
    {
        char text[64];
        std::size_t mustFit = 0;
        const std::size_t length = ApproxText(in_value, in_isSingle, text, mustFit);
        const std::uint32_t unit = in_wide ? CodeUnitSize(io_target.GetMetadata()->GetEncoding()) : 1;
        io_target.SetLength(static_cast<std::uint32_t>(length * unit));
        // Room is counted in characters, not bytes, so that it compares directly with the lengths
        // from ApproxText.
        const std::size_t room = (nullptr == io_target.GetBuffer()) ? 0 : io_target.GetLength() / unit;
        // For "123.45" three characters must fit: room for 2 is out of range, while room for 4
        // writes "123." with fractional truncation.
        if (room < mustFit)
        {
            return OutOfRange(KIND_NOT_GIVEN);
        }
        Result result;
        std::size_t count = length;
        if (room < length)
        {
            count = room;
            result = FractionDropped(in_value < 0.0);
        }
        // Sizes the target again, now to the cut length. A non-null result here means nothing
        // usable was written, so it overrides the pending truncation warning.
        if (WriteWholeText(text, count, io_target, in_wide))
        {
            return OutOfRange(KIND_NOT_GIVEN);
        }
        return result;
    }

    Result StringToBit(const char* in_text, std::size_t in_length, std::uint8_t& out_value)
    {
        // The server's words for a boolean, blanks around them aside, in any case; other
        // text is read as a number.
        std::size_t first = 0;
        std::size_t end = in_length;
        while ((first < end) && IsBlank(in_text[first]))
        {
            ++first;
        }
        while ((end > first) && IsBlank(in_text[end - 1]))
        {
            --end;
        }
        static constexpr std::pair<const char*, std::uint8_t> WORDS[] = {
            {"true", 1}, {"t", 1}, {"yes", 1}, {"y", 1}, {"false", 0}, {"f", 0}, {"no", 0}, {"n", 0}};
        // The trimmed text has to match a word over its whole length. Blank or empty text matches
        // none and falls through to the number parser.
        for (const auto& [word, value] : WORDS)
        {
            if (EqualsNoCase(in_text + first, end - first, word, std::strlen(word)))
            {
                out_value = value;
                return nullptr;
            }
        }
        ConversionResultHolder holder;
        // The parser is given the original text with its blanks, not the trimmed range.
        CharToOtherTypesConversion::ConvertToBit(in_text, ClampLength(in_length), out_value, holder);
        return holder.TakeResult();
    }

    // out_value is untyped, so in_isDouble must agree with what it points to: a double when true,
    // a float when false.
    Result StringToApproxNum(const char* in_text, std::size_t in_length, bool in_isDouble, void* out_value)
    {
        ConversionResultHolder holder;
        CharToOtherTypesConversion::ConvertToApproxNumeric(in_text, ClampLength(in_length), out_value, holder, in_isDouble);
        return holder.TakeResult();
    }

    Result TextToExact(const char* in_text, std::size_t in_length, SqlData& io_target)
    {
        ConversionResultHolder holder;
        TDWExactNumericType value;
        if (!CharToOtherTypesConversion::ConvertToExactNumeric(in_text, ClampLength(in_length), value, holder))
        {
            Result posted = holder.TakeResult();
            // A parser that fails without posting a result must still yield one, because a null
            // Result would read as success.
            return posted ? std::move(posted) : ConversionResult::MAKE_NEW_INVALID_CHAR_VAL_FOR_CAST();
        }
        return StoreFitted(value, io_target);
    }

    // Ownership differs by source. Narrow text is borrowed from the source's buffer, so in_source
    // must outlive out_text; narrowed wide text lives in out_holder, which the caller must keep.
    // Use out_length rather than expecting a terminator.
    bool SourceAscii(const SqlData& in_source, bool in_wide, std::unique_ptr<char[]>& out_holder, const char*& out_text, std::size_t& out_length)
    {
        if (!in_wide)
        {
            out_text = static_cast<const char*>(in_source.GetBuffer());
            out_length = (nullptr == out_text) ? 0 : in_source.GetLength();
            if (nullptr == out_text)
            {
                // Callers get a pointer they can read from even when the source has no buffer.
                out_text = "";
            }
            return true;
        }
        const EncodingType encoding = in_source.GetMetadata()->GetEncoding();
        // Empty text has to be settled here, since a zero size from the re-encoding below is taken
        // as failure.
        if (0 == in_source.GetLength())
        {
            out_text = "";
            out_length = 0;
            return true;
        }
        ConversionUtilities::EncodedBuffer ascii = ConversionUtilities::AllocateEncodedBuffer(
            in_source.GetBuffer(), ClampLength(in_source.GetLength()), encoding);
        if (0 == ascii.m_size)
        {
            return false;
        }
        // An ASCII character takes one code unit, so 10 bytes in 2-byte units make 5 characters.
        out_length = in_source.GetLength() / CodeUnitSize(encoding);
        out_holder = std::move(ascii.m_buffer);
        out_text = out_holder.get();
        return true;
    }

    Result ExactToText(const TDWExactNumericType& in_value, SqlData& io_target, bool in_wide, bool in_keepLeadingZero, bool in_truncateZero)
    {
        const std::uint32_t unit = in_wide ? CodeUnitSize(io_target.GetMetadata()->GetEncoding()) : 1;
        // The size is an upper estimate made before formatting; the real length is set at the end.
        const std::uint64_t wanted = (static_cast<std::uint64_t>(in_value.GetCharArraySize(in_keepLeadingZero)) + 2) * unit;
        if (!SizeTarget(io_target, wanted))
        {
            return OutOfRange(KIND_NOT_GIVEN);
        }
        ConversionResultHolder holder;
        // Passed in as the bytes available and changed by the conversion to the length of the
        // text.
        std::int32_t written = ClampLength(io_target.GetLength());
        if (in_wide)
        {
            NumericTypesConversion::ConvertExactNumericToWChar(in_value, sizeof(TDWExactNumericType), io_target.GetBuffer(),
                written, io_target.GetMetadata()->GetEncoding(), holder, in_keepLeadingZero, in_truncateZero, false);
        }
        else
        {
            NumericTypesConversion::ConvertExactNumericToChar(in_value, sizeof(TDWExactNumericType), io_target.GetBuffer(),
                written, holder, in_keepLeadingZero, in_truncateZero, false);
        }
        Result result = holder.TakeResult();
        // The reported length is the whole text's; what stays is what was written.
        const std::uint32_t kept = (written < 0) ? 0u : static_cast<std::uint32_t>(written);
        // Limits the length to the room that exists: a text of 8 bytes in a 5-byte target is
        // reported as 5, and a negative count as 0.
        io_target.SetLength(std::min(kept, io_target.GetLength()));
        return result;
    }

    Result BinaryToText(const SqlData& in_source, SqlData& io_target, bool in_wide)
    {
        const std::uint32_t unit = in_wide ? CodeUnitSize(io_target.GetMetadata()->GetEncoding()) : 1;
        const std::uint64_t sourceBytes = in_source.GetLength();
        // Two digits stand for one byte, so 3 source bytes need 6 characters, or 12 bytes in
        // 2-byte units.
        std::uint64_t characters = 2 * sourceBytes;
        const std::uint64_t wanted = characters * unit;
        // A text no holder length can express (wide text also passes a 32-bit signed count
        // to the re-encoder) is refused whole rather than sized with a wrapped length.
        const std::uint64_t limit = in_wide ? static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                                            : std::numeric_limits<std::uint32_t>::max();
        if (wanted > limit)
        {
            return ConversionResult::MAKE_STRING_RIGHT_TRUNCATION_ERROR().Clone();
        }
        Result result;
        io_target.SetLength(static_cast<std::uint32_t>(wanted));
        const std::uint64_t room = (nullptr == io_target.GetBuffer()) ? 0 : io_target.GetLength() / unit;
        if (room < characters)
        {
            // The text is cut to whole bytes' digits within the room, one unit left spare.
            characters = (room == 0) ? 0 : ((room - 1) & ~std::uint64_t{1});
            result = ConversionResult::MAKE_NEW_STRING_RIGHT_TRUNCATION();
        }
        // Derived from the cut count, so the hex conversion reads only the source bytes whose
        // digits are kept.
        const std::uint32_t bytes = static_cast<std::uint32_t>(characters / 2);
        const auto* source = static_cast<const std::uint8_t*>(in_source.GetBuffer());
        if (!in_wide)
        {
            // Lowers the length from the size requested to the digits actually written.
            io_target.SetLength(static_cast<std::uint32_t>(characters));
            if (0 != bytes)
            {
                TypeConverter::ConvertBinaryToHex(source, bytes, static_cast<char*>(io_target.GetBuffer()));
            }
            return result;
        }
        // Wide targets take a detour through a narrow buffer, because the hex conversion writes
        // single-byte characters that must then be re-encoded.
        std::string hex(characters, '\0');
        if (0 != bytes)
        {
            TypeConverter::ConvertBinaryToHex(source, bytes, hex.data());
        }
        // Resizes the target to the possibly cut text. A failure here replaces a pending
        // truncation warning.
        if (ToUnicodeString(hex.data(), hex.size(), io_target, false))
        {
            return OutOfRange(KIND_NOT_GIVEN);
        }
        return result;
    }
}
