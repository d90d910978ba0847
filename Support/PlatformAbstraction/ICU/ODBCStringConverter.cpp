#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"

#include <cstring>
#include <deque>

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"
#include "Support/NumericCast.h"
#include "Support/PlatformAbstraction/ICU/ConverterErrors.h"
#include "Support/PlatformAbstraction/ICU/IWStringConverter.h"
#include "Support/PlatformHooks.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        [[noreturn]] void ThrowInvalidLength()
        {
            KELVO_THROW(ErrorException(DIAG_INVALID_STR_OR_BUFFER_LENGTH, ODBC_ERROR, kelvo_wstring("InvalidStrOrBuffLen")));
        }

        /// A converter of the calling thread for one encoding. A conversion that overflowed
        /// or failed leaves it dirty: it is reset before its next use.
        struct ThreadConverter
        {
            EncodingType m_encoding;
            UConverter* m_converter;
            bool m_isDirty;
        };

        /// The converters the thread opened, closed when it ends.
        class ThreadConverters
        {
        public:
            ThreadConverters() = default;
            ThreadConverters(const ThreadConverters&) = delete;
            ThreadConverters& operator=(const ThreadConverters&) = delete;

            ~ThreadConverters()
            {
                for (const ThreadConverter& entry : m_entries)
                {
                    ucnv_close(entry.m_converter);
                }
            }

            /// The thread's converter for in_encoding, opened on first use (throws as
            /// OpenConverter does) and reset when an earlier call left it dirty.
            ThreadConverter& Get(EncodingType in_encoding)
            {
                for (ThreadConverter& entry : m_entries)
                {
                    if (entry.m_encoding == in_encoding)
                    {
                        if (entry.m_isDirty)
                        {
                            ucnv_reset(entry.m_converter);
                            entry.m_isDirty = false;
                        }
                        return entry;
                    }
                }
                UConverter* const converter = OpenConverter(in_encoding);
                try
                {
                    m_entries.push_back({in_encoding, converter, false});
                }
                catch (...)
                {
                    ucnv_close(converter);
                    throw;
                }
                return m_entries.back();
            }

        private:
            // A handful of encodings at most, searched in order; a deque, so that the entry a
            // caller holds stays where it is when another encoding is added.
            std::deque<ThreadConverter> m_entries;
        };

        ThreadConverter& GetThreadConverter(EncodingType in_encoding)
        {
            thread_local ThreadConverters t_converters;
            return t_converters.Get(in_encoding);
        }
    }

    ODBCStringConverter::ODBCStringConverter() : ODBCStringConverter(kelvo_wstring::GetDriverManagerEncoding())
    {
    }

    ODBCStringConverter::ODBCStringConverter(EncodingType in_encoding, IWStringConverter* in_decoder) :
        m_encoding(in_encoding),
        m_codeUnitWidth(EncodingInfo::GetNumBytesInCodeUnit(in_encoding)),
        m_maxCodeUnitsPerChar(EncodingInfo::GetMaxCodeUnitsPerCharacter(in_encoding)),
        m_maxBytesPerChar(m_codeUnitWidth * m_maxCodeUnitsPerChar),
        m_decoder(in_decoder)
    {
        // An encoding without a converter fails here, as before any conversion.
        GetThreadConverter(in_encoding);
    }

    ODBCStringConverter::~ODBCStringConverter() = default;

    IWStringConverter& ODBCStringConverter::GetDecoder() const
    {
        return (nullptr != m_decoder) ? *m_decoder : PlatformHooks::GetWStringConverter();
    }

    std::int32_t ODBCStringConverter::ConvertWStringToSQLWCHARString(
        const kelvo_wstring& in_string,
        void* out_buffer,
        std::int32_t in_bufferLength,
        bool in_lengthInBytes,
        bool* out_truncated)
    {
        bool truncated = true;
        std::int64_t written = 0;

        // The room in bytes, the NUL unit included.
        std::int64_t byteCount = 0;
        if (KELVO_NTS == in_bufferLength)
        {
            // The text already in the buffer tells its size; that length is in bytes.
            byteCount = EncodingInfo::GetNullTerminatedStringLength(out_buffer, m_encoding);
        }
        else if (in_bufferLength < 0)
        {
            ThrowConverterError("ICUBadInputLength");
        }
        else
        {
            byteCount = in_lengthInBytes ? in_bufferLength : static_cast<std::int64_t>(in_bufferLength) * m_codeUnitWidth;
        }

        // No text needs more than this; a huge buffer is not scanned in vain.
        const std::int64_t mostNeeded = static_cast<std::int64_t>(m_maxBytesPerChar) * (static_cast<std::int64_t>(in_string.GetLength()) + 1);
        if (byteCount >= mostNeeded)
        {
            byteCount = mostNeeded;
        }

        if ((0 != in_bufferLength) && (byteCount >= m_codeUnitWidth))
        {
            char* const output = static_cast<char*>(out_buffer);
            if (in_string.IsNull())
            {
                truncated = false;
            }
            else
            {
                written = Encode(in_string, output, byteCount, truncated);
            }
            std::memset(output + written, 0, static_cast<std::size_t>(m_codeUnitWidth));
        }

        if (nullptr != out_truncated)
        {
            *out_truncated = truncated;
        }
        return static_cast<std::int32_t>(in_lengthInBytes ? written : written / m_codeUnitWidth);
    }

    std::int64_t ODBCStringConverter::Encode(
        const kelvo_wstring& in_string,
        char* out_buffer,
        std::int64_t in_byteCount,
        bool& out_truncated)
    {
        const char16_t* source = in_string.GetConstBuffer();
        const char16_t* const sourceEnd = source + in_string.GetLength();
        char* target = out_buffer;
        // Text ends here: the NUL unit goes behind it.
        char* const limit = out_buffer + (in_byteCount - m_codeUnitWidth);

        ThreadConverter& thread = GetThreadConverter(m_encoding);
        UConverter* const converter = thread.m_converter;

        // Bulk conversion up to one character before the end. The whole string is given at
        // once and flushed, so that an unpaired surrogate at its end becomes a substitution
        // character instead of staying in the converter for the next string.
        if (in_byteCount > (m_maxBytesPerChar + m_codeUnitWidth))
        {
            char* const bulkLimit = limit - m_maxBytesPerChar;
            UErrorCode status = U_ZERO_ERROR;
            ucnv_fromUnicode(converter, &target, bulkLimit, &source, sourceEnd, nullptr, true, &status);
            if (U_ZERO_ERROR == status)
            {
                out_truncated = false;
                return target - out_buffer;
            }
            if (U_BUFFER_OVERFLOW_ERROR != status)
            {
                thread.m_isDirty = true;
                ThrowICUConvError(status);
            }

            // The rest of the character that did not fit the bulk limit.
            status = U_ZERO_ERROR;
            ucnv_fromUnicode(converter, &target, limit, &source, source, nullptr, source == sourceEnd, &status);
            if (U_ZERO_ERROR != status)
            {
                thread.m_isDirty = true;
                ThrowICUConvError(status);
            }
        }

        // The end, one UTF-16 unit at a time, so that a character that does not fit can be
        // taken back whole. A high surrogate alone writes nothing: its pair is written (or
        // taken back) with the low surrogate.
        out_truncated = false;
        while (source < sourceEnd)
        {
            char* const callStart = target;
            const char16_t* const unitLimit = source + 1;
            UErrorCode status = U_ZERO_ERROR;
            ucnv_fromUnicode(converter, &target, limit, &source, unitLimit, nullptr, unitLimit == sourceEnd, &status);
            if (U_BUFFER_OVERFLOW_ERROR == status)
            {
                std::memset(callStart, 0, static_cast<std::size_t>(limit - callStart));
                target = callStart;
                out_truncated = true;
                break;
            }
            if (U_ZERO_ERROR != status)
            {
                thread.m_isDirty = true;
                ThrowICUConvError(status);
            }
            if ((target == limit) && (source < sourceEnd))
            {
                out_truncated = true;
                break;
            }
        }

        if (out_truncated)
        {
            // Part of a character (or a pending high surrogate) stays in the converter.
            thread.m_isDirty = true;
        }
        return target - out_buffer;
    }

    std::int32_t ODBCStringConverter::GetLengthAsSQLWCHARString(const kelvo_wstring& in_string, bool in_inBytes)
    {
        if (in_string.IsNull())
        {
            return 0;
        }

        std::int32_t length = 0;
        {
            ThreadConverter& thread = GetThreadConverter(m_encoding);
            UErrorCode status = U_ZERO_ERROR;
            length = in_string.GetICUString()->extract(static_cast<char*>(nullptr), 0, thread.m_converter, status);
            if ((U_BUFFER_OVERFLOW_ERROR == status) || (U_STRING_NOT_TERMINATED_WARNING == status))
            {
                thread.m_isDirty = true;
            }
            else if (U_ZERO_ERROR != status)
            {
                thread.m_isDirty = true;
                ThrowICUConvError(status);
            }
        }

        if (0 != (length % m_codeUnitWidth))
        {
            ThrowConverterError("StrByteAlignErr");
        }
        return in_inBytes ? length : (length / m_codeUnitWidth);
    }

    void ODBCStringConverter::ConvertSQLWCHARCharsToWString(
        const void* in_buffer,
        std::int32_t in_length,
        bool in_lengthInBytes,
        kelvo_wstring& out_string,
        bool in_keepEmbeddedNul)
    {
        if ((nullptr == in_buffer) || (0 == in_length))
        {
            // NULL for a null buffer, the empty string for a length of 0.
            GetDecoder().ConvertToWString(in_buffer, 0, m_encoding, out_string);
            return;
        }

        std::int64_t byteLength = 0;
        if (KELVO_NTS == in_length)
        {
            byteLength = EncodingInfo::GetNullTerminatedStringLength(in_buffer, m_encoding);
        }
        else
        {
            if (in_length < 0)
            {
                ThrowInvalidLength();
            }
            byteLength = in_lengthInBytes ? in_length : static_cast<std::int64_t>(in_length) * m_codeUnitWidth;
            if (0 != (byteLength % m_codeUnitWidth))
            {
                ThrowConverterError("StrByteAlignErr");
            }
            if (!in_keepEmbeddedNul)
            {
                const auto* bytes = static_cast<const unsigned char*>(in_buffer);
                for (std::int64_t unit = 0; unit < byteLength; unit += m_codeUnitWidth)
                {
                    bool allZero = true;
                    for (std::int32_t b = 0; b < m_codeUnitWidth; ++b)
                    {
                        allZero = allZero && (0 == bytes[unit + b]);
                    }
                    if (allZero)
                    {
                        byteLength = unit;
                        break;
                    }
                }
            }
        }

        GetDecoder().ConvertToWString(in_buffer, KELVO_NUMERIC_CAST(std::int32_t, byteLength), m_encoding, out_string);
    }

    void ODBCStringConverter::ConvertSQLCHARCharsToWString(
        const char* in_buffer,
        EncodingType in_encoding,
        std::int32_t in_length,
        bool /* in_ignored */,
        kelvo_wstring& out_string)
    {
        if (nullptr == in_buffer)
        {
            GetDecoder().ConvertToWString(nullptr, 0, in_encoding, out_string);
            return;
        }
        std::int32_t length = in_length;
        if (KELVO_NTS == in_length)
        {
            length = KELVO_NUMERIC_CAST(std::int32_t, std::strlen(in_buffer));
        }
        else if (in_length < 0)
        {
            ThrowInvalidLength();
        }
        GetDecoder().ConvertToWString(in_buffer, length, in_encoding, out_string);
    }

    std::int64_t ODBCStringConverter::GetSQLCHARToSQLWCHARMaxBufferLength(
        const char* in_buffer,
        std::int32_t in_length,
        bool in_inBytes,
        bool in_addNul)
    {
        if (nullptr == in_buffer)
        {
            ThrowConverterError("InvalidNullParam");
        }
        std::int64_t count = in_length;
        if (KELVO_NTS == in_length)
        {
            count = static_cast<std::int64_t>(std::strlen(in_buffer));
        }
        else if (in_length < 0)
        {
            ThrowInvalidLength();
        }
        if (in_addNul)
        {
            ++count;
        }
        return count * (in_inBytes ? m_maxBytesPerChar : m_maxCodeUnitsPerChar);
    }
}
