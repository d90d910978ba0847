/*
 * Copies column values into a value holder one piece at a time and converts between bytes and
 * hexadecimal text. The public output methods check the offset, let a worker fill the holder and
 * return a length, and pass that length to IsCut, which compares it with what the holder got.
 * Binary and narrow values are copied as bytes; wide strings go through OutputConvertedStringData,
 * which copies, converts the whole value at once or streams a piece. No position is kept between
 * calls: a later piece is found again from its offset, by converting from the start of the value
 * if the encodings differ.
 */
#include "DSI/DSITypeUtilities.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "DSI/DSIException.h"
#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/NumericCast.h"
#include "Support/PlatformAbstraction/ICU/IWStringConverter.h"
#include "Support/PlatformAbstraction/ICU/IWideStreamConverter.h"
#include "Support/PlatformAbstraction/ICU/WideStreamConverterFactory.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/PlatformHooks.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "tools/PrintBuffer.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

#include <sqlext.h>

namespace Kelvo::DSI
{
    using Support::EncodingInfo;
    using Support::EncodingType;
    using Support::SqlData;

    // The header writes the value as a plain -4; the build stops if the ODBC constant differs.
    static_assert(SQL_NO_TOTAL == DSITypeUtilities::NO_TOTAL, "the length result of a cut piece is SQL_NO_TOTAL");

    namespace
    {
        // Gives 0 to 15, or -1 for a character that is no hexadecimal digit, so callers must test
        // the sign before using the result. For example 'B' gives 'B' - 'A' + 10 = 11.
        int HexDigitValue(char in_digit)
        {
            if (('0' <= in_digit) && (in_digit <= '9'))
            {
                return in_digit - '0';
            }
            if (('A' <= in_digit) && (in_digit <= 'F'))
            {
                return in_digit - 'A' + 10;
            }
            if (('a' <= in_digit) && (in_digit <= 'f'))
            {
                return in_digit - 'a' + 10;
            }
            return -1;
        }

        [[noreturn]] void ThrowInvalidHexCharacter(char in_character)
        {
            // The length of 1 is needed because the address is that of a single char with no NUL
            // after it.
            const kelvo_wstring character(&in_character, 1);
            KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR,
                                     kelvo_wstring(Support::MessageKeys::DSIHexToBinaryConversionInvalidCharacterError), {character}));
        }

        void AssertOwnedBuffer(const SqlData& out_data)
        {
            KELVO_ASSERT_MSG(Support::TDW_BUFFER_OWNED == out_data.GetMetadata()->GetBufferOwnership(), "%s",
                             "out_data.GetMetadata()->GetBufferOwnership() == TDW_BUFFER_OWNED");
        }

        // Rejects negative sizes other than RETRIEVE_ALL_DATA. The workers rely on this when they
        // cast the size to an unsigned type, where a stray negative would become a huge limit.
        void AssertMaxSize(std::int32_t in_maxSize)
        {
            KELVO_ASSERT_MSG((DSITypeUtilities::RETRIEVE_ALL_DATA == in_maxSize) || (in_maxSize >= 0), "%s",
                             "(RETRIEVE_ALL_DATA == in_maxSize) || (in_maxSize >= 0)");
        }

        // The bytes of a value from an offset, at most a maximum, without conversion.
        std::int64_t OutputBinary(const void* in_value, std::uint64_t in_length, SqlData& out_data,
                                  std::uint64_t in_offset, std::int32_t in_maxSize)
        {
            AssertOwnedBuffer(out_data);
            // A null value returns before the offset is compared with the length, so the offset
            // does not matter here.
            if (nullptr == in_value)
            {
                out_data.SetNull(true);
                return 0;
            }
            out_data.SetNull(false);
            AssertMaxSize(in_maxSize);
            // Keeps the subtraction below from wrapping. An offset equal to the length is allowed
            // and yields an empty piece.
            KELVO_ASSERT_MSG(in_offset <= in_length, "%s", "in_offset <= in_value.size()");

            // The result is what remained before this piece, not what was copied. With 10 bytes,
            // offset 4 and maximum 3, it copies 3 and returns 6, which IsCut reads as cut; at
            // offset 7 it copies 3 and returns 3, which is the end.
            const std::uint64_t remaining = in_length - in_offset;
            const std::uint64_t count =
                ((DSITypeUtilities::RETRIEVE_ALL_DATA == in_maxSize) || (remaining <= static_cast<std::uint64_t>(in_maxSize)))
                    ? remaining
                    : static_cast<std::uint64_t>(in_maxSize);
            const std::uint32_t length = KELVO_NUMERIC_CAST(std::uint32_t, count);
            // The length is set before the buffer is fetched, so the pointer belongs to the holder
            // as sized for this piece.
            out_data.SetLength(length);
            kelvo_memcpy(out_data.GetBuffer(), length, static_cast<const char*>(in_value) + in_offset, length);
            return static_cast<std::int64_t>(remaining);
        }
    }

    void DSITypeUtilities::BinaryToHexString(const std::uint8_t* in_buffer, std::uint32_t in_length, char* out_buffer)
    {
        KELVO_ASSERT(in_buffer);
        KELVO_ASSERT(out_buffer);
        static constexpr char DIGITS[] = "0123456789ABCDEF";
        for (std::uint32_t i = 0; i < in_length; ++i)
        {
            // The byte 0x3F gives index 3 and then index 15, so "3F".
            out_buffer[2 * i] = DIGITS[in_buffer[i] >> 4];
            out_buffer[2 * i + 1] = DIGITS[in_buffer[i] & 0x0F];
        }
    }

    void DSITypeUtilities::HexStringToBinary(const char* in_hexString, std::size_t in_length, std::uint8_t* out_buffer)
    {
        KELVO_ASSERT(in_hexString);
        KELVO_ASSERT(out_buffer);
        // The loop reads pairs, so an odd length would make the last step read one character past
        // the text.
        KELVO_ASSERT_MSG(0 == (in_length % 2), "odd number of bytes: %zu", in_length);
        for (std::size_t i = 0; i < in_length; i += 2)
        {
            const int high = HexDigitValue(in_hexString[i]);
            // The first character of a pair is judged before the second is looked at, so the
            // exception names the leftmost bad one.
            if (high < 0)
            {
                ThrowInvalidHexCharacter(in_hexString[i]);
            }
            const int low = HexDigitValue(in_hexString[i + 1]);
            if (low < 0)
            {
                ThrowInvalidHexCharacter(in_hexString[i + 1]);
            }
            // "3f" gives 3 * 16 + 15 = 63, stored at half the text index.
            out_buffer[i / 2] = static_cast<std::uint8_t>(high * 16 + low);
        }
    }

    bool DSITypeUtilities::OutputVarBinaryData(
        const void* in_value,
        std::uint32_t in_length,
        SqlData* in_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        KELVO_ASSERT(in_data);
        // The checked cast comes first, so a negative offset is refused even when the value is
        // null.
        const std::uint64_t offset = KELVO_NUMERIC_CAST(std::uint64_t, in_offset);
        return IsCut(OutputBinary(in_value, in_length, *in_data, offset, in_maxSize), *in_data);
    }

    bool DSITypeUtilities::OutputVarCharStringData(
        const kelvo_string& in_value,
        SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        KELVO_ASSERT(io_data);
        const std::uint64_t offset = KELVO_NUMERIC_CAST(std::uint64_t, in_offset);
        return IsCut(OutputBinary(in_value.data(), in_value.size(), *io_data, offset, in_maxSize), *io_data);
    }

    bool DSITypeUtilities::OutputWVarCharStringData(
        const kelvo_wstring& in_value,
        SqlData* in_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        KELVO_ASSERT(in_data);
        const std::uint64_t offset = KELVO_NUMERIC_CAST(std::uint64_t, in_offset);
        // Maps a NULL string to a null pointer, which the worker turns into a NULL holder; an
        // empty string that is not NULL must stay distinct from it.
        const void* const value = in_value.IsNull() ? nullptr : static_cast<const void*>(in_value.GetConstBuffer());
        const std::uint32_t length = in_value.IsNull() ? 0 : static_cast<std::uint32_t>(in_value.GetLengthInBytes());
        // The wide string holds UTF-16 code units in the machine's byte order.
        const EncodingType encoding = (std::endian::native == std::endian::little) ? Support::ENC_UTF16_LE : Support::ENC_UTF16_BE;
        return IsCut(OutputConvertedStringData(value, length, encoding, *in_data, offset, in_maxSize), *in_data);
    }

    // Chooses between three ways: a plain copy when the encodings match, a conversion straight
    // into the holder when the whole value surely fits, and streaming for the rest. The maximum,
    // the ownership and the character type of the holder are checked before the null test, so they
    // apply to null values too.
    std::int64_t DSITypeUtilities::OutputConvertedStringData(
        const void* in_value,
        std::uint32_t in_length,
        EncodingType in_sourceEnc,
        SqlData& out_data,
        std::uint64_t in_offset,
        std::int32_t in_maxSize)
    {
        AssertMaxSize(in_maxSize);
        AssertOwnedBuffer(out_data);
        KELVO_ASSERT_MSG(out_data.GetMetadata()->IsAnyCharacterType(), "%s", "out_data.GetMetadata()->IsAnyCharacterType()");
        if (nullptr == in_value)
        {
            out_data.SetNull(true);
            return 0;
        }
        out_data.SetNull(false);
        const EncodingType targetEnc = out_data.GetMetadata()->GetEncoding();

        if (in_sourceEnc == targetEnc)
        {
            // With equal encodings the offset counts bytes of the source itself and can be
            // compared with its length directly.
            KELVO_ASSERT_MSG(in_offset <= in_length, "%s", "static_cast<kelvo_uint64>(in_offset) <= in_value.size()");
            const std::uint64_t remaining = in_length - in_offset;
            const char* const source = static_cast<const char*>(in_value) + in_offset;
            if ((RETRIEVE_ALL_DATA == in_maxSize) || (remaining <= static_cast<std::uint64_t>(in_maxSize)))
            {
                const std::uint32_t length = static_cast<std::uint32_t>(remaining);
                out_data.SetLength(length);
                kelvo_memcpy(out_data.GetBuffer(), length, source, length);
                return out_data.GetLength();
            }
            // Cut on a code-unit boundary of the value: a piece that starts inside a code unit
            // (the previous piece was cut by the caller's own maximum) first completes it.
            const std::uint64_t codeUnit = EncodingInfo::GetNumBytesInCodeUnit(targetEnc);
            // The bytes needed to finish a code unit the previous piece left open. With 2-byte
            // units and offset 3 this is 1.
            const std::uint64_t leadIn = (0 == (in_offset % codeUnit)) ? 0 : codeUnit - (in_offset % codeUnit);
            std::uint64_t count = static_cast<std::uint64_t>(in_maxSize);
            // If the maximum does not reach past the lead-in, it is used unchanged and the next
            // piece carries on inside the same unit.
            if (count > leadIn)
            {
                // Drops the bytes of an unfinished last unit. With 2-byte units, offset 3 and
                // maximum 6, (6 - 1) % 2 = 1 is taken off, so 5 bytes go out and the next offset,
                // 8, is aligned.
                count -= (count - leadIn) % codeUnit;
            }
            const std::uint32_t length = KELVO_NUMERIC_CAST(std::uint32_t, static_cast<std::int32_t>(count));
            out_data.SetLength(length);
            kelvo_memcpy(out_data.GetBuffer(), length, source, length);
            // Returns what remained rather than the piece length: 20 bytes left and a maximum of 8
            // give 20 against a holder of 8, which IsCut sees as cut.
            return static_cast<std::int64_t>(remaining);
        }

        if ((0 == in_length) && (0 == in_offset))
        {
            // An empty text is a value of no bytes in every encoding: a holder of length 0
            // has no buffer to convert into.
            out_data.SetLength(0);
            return 0;
        }
        const std::uint32_t lengthUpperBound =
            KELVO_NUMERIC_CAST(std::uint32_t, EncodingInfo::GetMaxBytesAfterConversion(in_length, in_sourceEnc, targetEnc));
        // The bound may exceed the real converted length, so a value that would just fit can still
        // take the streaming path. The cast of the maximum is reached only when it is not -1.
        if ((0 == in_offset) && ((RETRIEVE_ALL_DATA == in_maxSize) || (lengthUpperBound <= static_cast<std::uint32_t>(in_maxSize))))
        {
            out_data.SetLength(lengthUpperBound);
            const std::uint32_t written = ConvertWholeValue(in_value, in_length, in_sourceEnc, out_data.GetBuffer(),
                                                            lengthUpperBound, targetEnc);
            // The holder was sized for the bound and now shrinks to the bytes really written; the
            // delivery relies on those bytes staying in place.
            out_data.SetLength(written);
            return out_data.GetLength();
        }
        return StreamConvertedPiece(in_value, in_length, in_sourceEnc, out_data, in_offset, in_maxSize, lengthUpperBound);
    }

    std::uint32_t DSITypeUtilities::ConvertWholeValue(
        const void* in_value,
        std::uint32_t in_length,
        EncodingType in_sourceEnc,
        void* io_target,
        std::uint32_t in_targetSize,
        EncodingType in_targetEnc)
    {
        KELVO_ASSERT_MSG(nullptr != in_value, "%s", "in_value.data()");
        KELVO_ASSERT_MSG(nullptr != io_target, "%s", "io_targetData.data()");
        // Equal encodings are copied by the caller and do not get here.
        KELVO_ASSERT(in_sourceEnc != in_targetEnc);

        // The text as UTF-16 code units: used in place when it is UTF-16 of this machine and
        // suitably aligned, else decoded.
        const bool nativeUtf16 = (Support::ENC_UTF16_LE == in_sourceEnc) && (std::endian::native == std::endian::little);
        // Reading char16_t through a misaligned pointer is undefined behaviour, so such a value is
        // decoded into an own string first.
        const bool aligned = 0 == (reinterpret_cast<std::uintptr_t>(in_value) % alignof(char16_t));
        kelvo_wstring decoded;
        const char16_t* units = static_cast<const char16_t*>(in_value);
        // Two bytes per UTF-16 unit; replaced below if the text has to be decoded.
        std::int32_t unitCount = static_cast<std::int32_t>(in_length / 2);
        if (!(nativeUtf16 && aligned))
        {
            // Declared outside this block because units points into it until the conversion is
            // done.
            decoded = kelvo_wstring(in_value, KELVO_NUMERIC_CAST(std::int32_t, in_length), in_sourceEnc);
            units = decoded.GetConstBuffer();
            unitCount = decoded.GetLength();
        }

        bool conversionTruncated = false;
        const std::int32_t written = Support::PlatformHooks::GetWStringConverter().ConvertFromWString(
            units, unitCount, io_target, KELVO_NUMERIC_CAST(std::int32_t, in_targetSize), in_targetEnc,
            &conversionTruncated);
        // The target was sized with the upper bound, so running out of room means that the bound
        // was wrong.
        KELVO_ASSERT(!conversionTruncated);
        return KELVO_NUMERIC_CAST(std::uint32_t, written);
    }

    // Converts from the start of the value, throws away the output before the offset and delivers
    // what follows. The cost of a piece thus grows with its offset. The work buffer is filled
    // first and the holder receives only text bytes, without the closing NUL.
    std::int64_t DSITypeUtilities::StreamConvertedPiece(
        const void* in_value,
        std::uint32_t in_length,
        EncodingType in_sourceEnc,
        SqlData& out_data,
        std::uint64_t in_offset,
        std::int32_t in_maxSize,
        std::uint32_t in_lengthUpperBound)
    {
        const EncodingType targetEnc = out_data.GetMetadata()->GetEncoding();
        const std::uint64_t lengthUpperBound = in_lengthUpperBound;
        // Guards the subtraction for wanted against wrapping.
        KELVO_ASSERT(in_offset <= lengthUpperBound);

        // Every step writes whole code points only and a NUL code unit after them.
        const std::unique_ptr<Support::IWideStreamConverter> converter =
            Support::Platform::GetStreamConverterFactory().CreateStreamConverter(in_sourceEnc, targetEnc, true);
        converter->SetSourceBuffer(in_value, KELVO_NUMERIC_CAST(std::int32_t, in_length));

        // The bound less the offset covers the whole rest, so with RETRIEVE_ALL_DATA nothing is
        // cut.
        std::uint64_t wanted = lengthUpperBound - in_offset;
        if (RETRIEVE_ALL_DATA != in_maxSize)
        {
            wanted = std::min<std::uint64_t>(wanted, static_cast<std::uint64_t>(in_maxSize));
        }
        const std::uint64_t codeUnit = EncodingInfo::GetNumBytesInCodeUnit(targetEnc);
        // Skipping a long prefix goes in large steps.
        const std::uint64_t workSize = (0 == in_offset) ? codeUnit + wanted : std::max<std::uint64_t>(32768, codeUnit + wanted);
        std::vector<char> work(workSize);

        // Counts the bytes at the front of work that already belong to this piece because a code
        // point reached across the offset.
        std::uint64_t head = 0;
        if (0 < in_offset)
        {
            const std::uint64_t maxOutputCodePointSize = EncodingInfo::GetMaxBytesPerCharacter(targetEnc);
            std::uint64_t produced = 0;
            // Stops exactly at the offset, or earlier if the text runs out, which the assertion
            // after the loop reports.
            while (converter->HasDataToConvert() && (produced < in_offset))
            {
                const std::uint64_t toSkip = in_offset - produced;
                // The room is capped at the bytes still to skip plus the NUL, so a step cannot
                // produce output beyond the offset.
                converter->SetTargetBuffer(work.data(), static_cast<std::int32_t>(std::min(workSize, toSkip + codeUnit)));
                const std::int32_t converted = converter->Convert(true);
                if (converted > 0)
                {
                    produced += static_cast<std::uint64_t>(converted);
                    continue;
                }
                // The next code point is longer than what is left to skip: convert it aside
                // and keep the part of it (and what followed) beyond the offset.
                KELVO_ASSERT(toSkip < maxOutputCodePointSize);
                std::vector<char> scratch(codeUnit + maxOutputCodePointSize);
                converter->SetTargetBuffer(scratch.data(), static_cast<std::int32_t>(scratch.size()));
                const std::int32_t straddling = converter->Convert(true);
                const std::uint64_t converted64 = (straddling > 0) ? static_cast<std::uint64_t>(straddling) : 0;
                KELVO_ASSERT_MSG((converted64 >= toSkip) && (converted64 <= maxOutputCodePointSize), "%s",
                                 "(converted >= toSkip) && (converted <= maxOutputCodePointSize)");
                // With 1 byte left to skip and a three-byte UTF-8 character converted alone, head
                // is 3 - 1 = 2, and its last two bytes open the piece.
                head = converted64 - toSkip;
                std::memcpy(work.data(), scratch.data() + toSkip, head);
                produced = in_offset;
                // The leftover alone exceeds the piece, so only its first wanted bytes go out. The
                // converter has already moved past them and may be empty, hence NO_TOTAL is
                // returned directly instead of asking it.
                if (head > wanted)
                {
                    const std::uint32_t length = static_cast<std::uint32_t>(wanted);
                    out_data.SetLength(length);
                    kelvo_memcpy(out_data.GetBuffer(), length, work.data(), length);
                    return NO_TOTAL;
                }
                break;
            }
            KELVO_ASSERT_MSG(produced == in_offset,
                             "in_offset(== %llu) was greater than the total converted length of the value(== %llu)",
                             static_cast<unsigned long long>(in_offset), static_cast<unsigned long long>(produced));
        }

        std::uint64_t total = head;
        if (converter->HasDataToConvert() && (head < wanted))
        {
            // The room ends at codeUnit + wanted in work. With 1-byte units, head 2 and wanted 10
            // it is 9: 8 bytes of text and the NUL. The subtraction may wrap, but the unsigned sum
            // is right because head is below wanted.
            converter->SetTargetBuffer(work.data() + head, static_cast<std::int32_t>(codeUnit - head + wanted));
            const std::int32_t converted = converter->Convert(true);
            // No output means that the next code point did not fit; the piece then holds just the
            // head, or nothing.
            total += (converted > 0) ? static_cast<std::uint64_t>(converted) : 0;
        }
        const std::uint32_t length = KELVO_NUMERIC_CAST(std::uint32_t, KELVO_NUMERIC_CAST(std::int32_t, total));
        out_data.SetLength(length);
        kelvo_memcpy(out_data.GetBuffer(), length, work.data(), length);
        // The converter decides whether the value is finished, since the bound may exceed the real
        // length. A maximum of 0 with text left therefore gives an empty piece and NO_TOTAL.
        return converter->HasDataToConvert() ? NO_TOTAL : static_cast<std::int64_t>(out_data.GetLength());
    }

    bool DSITypeUtilities::IsCut(std::int64_t in_result, const SqlData& in_data)
    {
        // Tested first, as a NULL holder has nothing more to deliver whatever its length says.
        if (in_data.IsNull())
        {
            return false;
        }
        // NO_TOTAL needs its own test: it is negative and would never exceed the length.
        return (NO_TOTAL == in_result) || (in_result > static_cast<std::int64_t>(in_data.GetLength()));
    }
}
