/*
 * Converts between UTF-16 strings and encoded bytes, in the cheapest way that fits. UTF-16LE is
 * copied directly, other encodings are offered to TryFastDecode or TryFastEncode, and what these
 * decline goes through an ICU converter held by a BorrowedConverter for the length of the call.
 * The converter is reset after a status other than plain success, because it returns to its owner
 * afterwards. The two ASCII helpers work without ICU, by placing or picking one byte per code
 * unit.
 */
#include "Support/PlatformAbstraction/ICU/AbstractICUStringConverter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/NumericCast.h"
#include "Support/PlatformAbstraction/ICU/ConverterErrors.h"
#include "Support/kelvo_wstring.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        /// The byte of a code unit that carries an ASCII character: the first, except for
        /// the big-endian UTF-16 and UTF-32 forms, where it is the last.
        std::int32_t CharacterByteOffset(EncodingType in_encoding, std::int32_t in_unitWidth)
        {
            // A four-byte big-endian unit gives offset 3, a two-byte one offset 1.
            return ((ENC_UTF16_BE == in_encoding) || (ENC_UTF32_BE == in_encoding)) ? (in_unitWidth - 1) : 0;
        }

        /// Makes the string empty (not NULL): the shared empty text, nothing allocated.
        void MakeEmpty(kelvo_wstring& io_string)
        {
            io_string = kelvo_wstring::GetEmptyString();
        }
    }

    std::int32_t AbstractICUStringConverter::UTF16ByteLength(std::int32_t in_unitCount)
    {
        // Multiplied in 64 bits, so that 1073741824 units reach the checked cast as 2147483648
        // instead of overflowing before it.
        return KELVO_NUMERIC_CAST(std::int32_t, 2 * static_cast<std::int64_t>(in_unitCount));
    }

    // BorrowedConverter ------------------------------------------------------------------

    AbstractICUStringConverter::BorrowedConverter::BorrowedConverter(
        AbstractICUStringConverter& in_owner,
        EncodingType in_encoding) :
        m_owner(in_owner),
        m_encoding(in_encoding),
        m_converter(in_owner.TakeConverter(in_encoding))
    {
    }

    // Runs on exceptions as well, so a conversion that throws still returns its converter to the
    // owner.
    AbstractICUStringConverter::BorrowedConverter::~BorrowedConverter()
    {
        m_owner.GiveBackConverter(m_encoding, m_converter);
    }

    // AbstractICUStringConverter ---------------------------------------------------------

    bool AbstractICUStringConverter::TryFastDecode(const void*, std::int32_t, EncodingType, kelvo_wstring&)
    {
        // False means not handled and sends ConvertToWString on to ICU. An implementation that
        // returns true must have filled the string, as nothing is done to it afterwards.
        return false;
    }

    bool AbstractICUStringConverter::TryFastEncode(
        const char16_t*,
        std::int32_t,
        void*,
        std::int32_t,
        EncodingType,
        std::int32_t&,
        bool&)
    {
        // False sends ConvertFromWString on to ICU. An implementation that returns true must have
        // set the full encoded length and the truncation flag, and on truncation must have filled
        // the buffer to its last byte, because the caller computes the written count from the
        // length and the buffer size.
        return false;
    }

    void AbstractICUStringConverter::ConvertToWString(
        const void* in_buffer,
        std::int32_t in_byteLength,
        EncodingType in_encoding,
        kelvo_wstring& out_string)
    {
        // Handled before the length is looked at, so KELVO_NTS never leads to a scan of a null
        // buffer.
        if (nullptr == in_buffer)
        {
            out_string.AdoptICUString(nullptr);
            return;
        }
        // Replaces the marker by the measured byte count; the assertion and everything below need
        // a real length.
        if (KELVO_NTS == in_byteLength)
        {
            in_byteLength = GetNullTerminatedStringLength(in_buffer, in_encoding);
        }
        KELVO_ASSERT(in_byteLength >= 0);
        if (0 == in_byteLength)
        {
            MakeEmpty(out_string);
            return;
        }

        if (ENC_UTF16_LE == in_encoding)
        {
            // The code units of this machine are UTF-16LE: copy them (an odd last byte is
            // dropped; the units are not validated).
            char16_t* units = out_string.GetWritableBuffer(in_byteLength);
            std::memcpy(units, in_buffer, static_cast<std::size_t>(in_byteLength));
            out_string.ReleaseWritableBuffer(in_byteLength);
            return;
        }

        if (TryFastDecode(in_buffer, in_byteLength, in_encoding, out_string))
        {
            return;
        }

        // Borrowed only after the shortcuts have declined; its destructor returns it on every way
        // out.
        BorrowedConverter converter(*this, in_encoding);
        UErrorCode status = U_ZERO_ERROR;
        const U_ICU_NAMESPACE::UnicodeString decoded(static_cast<const char*>(in_buffer), in_byteLength, converter.Get(), status);
        // Stricter than U_FAILURE: a warning counts as an error here too.
        if (U_ZERO_ERROR != status)
        {
            ucnv_reset(converter.Get());
            ThrowICUConvError(status);
        }
        if (decoded.isBogus())
        {
            // ICU could not allocate the text.
            ucnv_reset(converter.Get());
            KELVO_THROW(std::bad_alloc());
        }
        // Into a text the string can share with its copies.
        out_string = kelvo_wstring(decoded.getBuffer(), decoded.length());
    }

    std::int32_t AbstractICUStringConverter::GetUpperBoundLengthAsEncoding(
        const char16_t* in_units,
        std::int32_t in_unitCount,
        EncodingType in_target)
    {
        if (nullptr == in_units)
        {
            return 0;
        }
        // Borrows no converter here, unlike GetLengthAsEncoding, which runs the whole conversion
        // to measure it.
        return GetEncodedLengthBound(in_units, in_unitCount, in_target);
    }

    std::int32_t AbstractICUStringConverter::GetUpperBoundLengthAsEncoding(
        const kelvo_wstring& in_string,
        EncodingType in_target)
    {
        return GetUpperBoundLengthAsEncoding(in_string.GetConstBuffer(), in_string.GetLength(), in_target);
    }

    std::int32_t AbstractICUStringConverter::GetLengthAsEncoding(
        const char16_t* in_units,
        std::int32_t in_unitCount,
        EncodingType in_target)
    {
        if (nullptr == in_units)
        {
            return 0;
        }
        // Needs no conversion: 5 units are 10 bytes.
        if (ENC_UTF16_LE == in_target)
        {
            return UTF16ByteLength(in_unitCount);
        }
        BorrowedConverter converter(*this, in_target);
        UErrorCode status = U_ZERO_ERROR;
        // With no buffer and capacity 0, ICU only counts and returns the length the text would
        // need.
        const std::int32_t length = ucnv_fromUChars(converter.Get(), nullptr, 0, in_units, in_unitCount, &status);
        // An empty text ends with a warning instead of an overflow; U_FAILURE is false for it, so
        // its length 0 is returned normally.
        if (U_ZERO_ERROR != status)
        {
            ucnv_reset(converter.Get());
            // Measuring always overflows the empty buffer.
            if (U_FAILURE(status) && (U_BUFFER_OVERFLOW_ERROR != status))
            {
                ThrowICUConvError(status);
            }
        }
        return length;
    }

    std::int32_t AbstractICUStringConverter::GetLengthAsEncoding(const kelvo_wstring& in_string, EncodingType in_target)
    {
        return GetLengthAsEncoding(in_string.GetConstBuffer(), in_string.GetLength(), in_target);
    }

    // Returns the bytes written, while out_neededLength receives the length of the whole encoded
    // text; they differ when the buffer is too small. Both out pointers may be null. A null source
    // writes nothing and reports 0 and not truncated.
    std::int32_t AbstractICUStringConverter::ConvertFromWString(
        const char16_t* in_units,
        std::int32_t in_unitCount,
        void* out_buffer,
        std::int32_t in_bufferLength,
        EncodingType in_target,
        bool* out_truncated,
        std::int32_t* out_neededLength)
    {
        KELVO_ASSERT(in_bufferLength >= 0);
        KELVO_ASSERT(out_buffer);
        const std::int32_t sourceBytes = UTF16ByteLength(in_unitCount);
        bool truncated = false;
        // The length of the whole encoded text.
        std::int32_t result = 0;
        // Stays -1 unless the UTF-16LE copy sets it; that branch alone can leave a byte of the
        // buffer unused and so needs its own count.
        std::int32_t written = -1;

        if (nullptr == in_units)
        {
            // NULL converts to nothing.
        }
        else if (ENC_UTF16_LE == in_target)
        {
            // A plain copy; a surrogate pair may be cut, no terminator is written.
            const std::int32_t count = std::min(in_bufferLength, sourceBytes) & ~1;
            std::memcpy(out_buffer, in_units, static_cast<std::size_t>(count));
            truncated = count < sourceBytes;
            result = sourceBytes;
            written = count;
        }
        else if (!TryFastEncode(in_units, in_unitCount, out_buffer, in_bufferLength, in_target, result, truncated))
        {
            BorrowedConverter converter(*this, in_target);
            UErrorCode status = U_ZERO_ERROR;
            result = ucnv_fromUChars(
                converter.Get(), static_cast<char*>(out_buffer), in_bufferLength, in_units, in_unitCount, &status);
            // The outcomes depend on the room left. "abc" as UTF-8 fits 4 bytes with a terminator
            // that is not counted, fits 3 bytes exactly with only a warning, and overflows 2
            // bytes.
            switch (status)
            {
                case U_ZERO_ERROR:
                    break;
                case U_STRING_NOT_TERMINATED_WARNING:
                    ucnv_reset(converter.Get());
                    break;
                // The result is still the full length, so "abcde" as UTF-8 into 3 bytes reports 5
                // needed and returns 3.
                case U_BUFFER_OVERFLOW_ERROR:
                    ucnv_reset(converter.Get());
                    truncated = true;
                    break;
                default:
                    ucnv_reset(converter.Get());
                    ThrowICUConvError(status);
            }
        }

        if (nullptr != out_truncated)
        {
            *out_truncated = truncated;
        }
        if (nullptr != out_neededLength)
        {
            *out_neededLength = result;
        }
        // ICU fills the buffer to its last byte before it reports an overflow.
        return (written >= 0) ? written : std::min(result, in_bufferLength);
    }

    std::int32_t AbstractICUStringConverter::ConvertFromWString(
        const kelvo_wstring& in_string,
        void* out_buffer,
        std::int32_t in_bufferLength,
        EncodingType in_target,
        bool* out_truncated,
        std::int32_t* out_neededLength)
    {
        return ConvertFromWString(in_string.GetConstBuffer(), in_string.GetLength(), out_buffer, in_bufferLength,
                                  in_target, out_truncated, out_neededLength);
    }

    std::int32_t AbstractICUStringConverter::GetNullTerminatedStringLength(const void* in_buffer, EncodingType in_encoding)
    {
        return EncodingInfo::GetNullTerminatedStringLength(in_buffer, in_encoding);
    }

    bool AbstractICUStringConverter::ConvertFromASCIIString(
        const char* in_ascii,
        std::int32_t in_length,
        void* out_target,
        std::int32_t in_targetLength,
        EncodingType in_targetEncoding,
        bool in_addNul)
    {
        // A negative length counts as nothing to do: true, with the target untouched.
        if (in_length < 0)
        {
            return true;
        }
        const std::int32_t width = EncodingInfo::GetNumBytesInCodeUnit(in_targetEncoding);
        // Computed in 64 bits so that a long text cannot wrap round and seem to fit. Three
        // characters in two-byte units with a terminator need 3 * 2 + 2 = 8 bytes.
        const std::int64_t needed = static_cast<std::int64_t>(in_length) * width + (in_addNul ? width : 0);
        auto* target = static_cast<unsigned char*>(out_target);
        if (in_targetLength < needed)
        {
            if (in_targetLength > 0)
            {
                // A target that is too small is zeroed whole, so it holds no stale bytes and no
                // partial text.
                std::memset(target, 0, static_cast<std::size_t>(in_targetLength));
            }
            return false;
        }
        // Zeroing first supplies the other bytes of each unit and the terminator; the loop then
        // sets one byte per character. "AB" becomes 41 00 42 00 in UTF-16LE and 00 41 00 42 in
        // UTF-16BE.
        std::memset(target, 0, static_cast<std::size_t>(needed));
        const std::int32_t offset = CharacterByteOffset(in_targetEncoding, width);
        for (std::int32_t i = 0; i < in_length; ++i)
        {
            target[static_cast<std::size_t>(i) * width + offset] = static_cast<unsigned char>(in_ascii[i]);
        }
        return true;
    }

    bool AbstractICUStringConverter::ConvertToASCIIString(
        const void* in_source,
        std::int32_t in_byteLength,
        EncodingType in_sourceEncoding,
        char* out_target,
        std::int32_t in_targetLength)
    {
        if (in_byteLength < 0)
        {
            return true;
        }
        const std::int32_t width = EncodingInfo::GetNumBytesInCodeUnit(in_sourceEncoding);
        // Rounds down: 5 bytes of two-byte units are 2 units, and the last byte is ignored.
        const std::int32_t units = in_byteLength / width;
        // Room for the terminator is required as well. On this return the target is untouched,
        // whereas the false at the end comes with a filled target.
        if (in_targetLength < static_cast<std::int64_t>(units) + 1)
        {
            return false;
        }
        const std::int32_t offset = CharacterByteOffset(in_sourceEncoding, width);
        const auto* source = static_cast<const unsigned char*>(in_source);
        bool allSingleBytes = true;
        for (std::int32_t i = 0; i < units; ++i)
        {
            const unsigned char* unit = source + static_cast<std::size_t>(i) * width;
            out_target[i] = static_cast<char>(unit[offset]);
            for (std::int32_t b = 0; b < width; ++b)
            {
                // Another byte that is not zero means the value does not fit one byte. UTF-16LE 41
                // 01 still stores 41 but makes the result false, and the loop goes on so that the
                // target is completely filled. One-byte units have no other byte to test.
                if ((b != offset) && (0 != unit[b]))
                {
                    allSingleBytes = false;
                }
            }
        }
        out_target[units] = '\0';
        return allSingleBytes;
    }
}
