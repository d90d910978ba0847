#pragma once

#include <cstdint>

#include "Support/PlatformAbstraction/ICU/IODBCStringConverter.h"

namespace Kelvo::Support
{
    class IWStringConverter;

    /// The ODBC string converter: encodes into SQLWCHAR buffers with an ICU converter for
    /// the driver manager's encoding that the calling thread owns (one per thread and
    /// encoding, shared by every converter object of that encoding on the thread), so that
    /// threads never wait for each other's conversions, and decodes through the process's
    /// pooled string converter.
    ///
    /// Truncation cuts only between characters (never inside a surrogate pair or a
    /// multi-byte sequence) and leaves a NUL-terminated prefix. A converter left in an
    /// overflow or error state is marked dirty and reset before its next use.
    class ODBCStringConverter : public IODBCStringConverter
    {
    public:
        /// For the driver manager's encoding (kelvo_wstring::GetDriverManagerEncoding), read
        /// once now; decodes through the converter registered with PlatformHooks.
        ODBCStringConverter();

        /// For a given SQLWCHAR encoding; decodes through in_decoder, or through the
        /// converter registered with PlatformHooks when it is null. Fails with
        /// "ICUCreateUConverterErr" when the encoding's converter cannot be opened.
        explicit ODBCStringConverter(EncodingType in_encoding, IWStringConverter* in_decoder = nullptr);

        ~ODBCStringConverter() override;

        ODBCStringConverter(const ODBCStringConverter&) = delete;
        ODBCStringConverter& operator=(const ODBCStringConverter&) = delete;

        using IODBCStringConverter::ConvertSQLCHARCharsToWString;

        std::int32_t ConvertWStringToSQLWCHARString(
            const kelvo_wstring& in_string,
            void* out_buffer,
            std::int32_t in_bufferLength,
            bool in_lengthInBytes,
            bool* out_truncated) override;

        std::int32_t GetLengthAsSQLWCHARString(const kelvo_wstring& in_string, bool in_inBytes) override;

        void ConvertSQLWCHARCharsToWString(
            const void* in_buffer,
            std::int32_t in_length,
            bool in_lengthInBytes,
            kelvo_wstring& out_string,
            bool in_keepEmbeddedNul) override;

        void ConvertSQLCHARCharsToWString(
            const char* in_buffer,
            EncodingType in_encoding,
            std::int32_t in_length,
            bool in_ignored,
            kelvo_wstring& out_string) override;

        std::int64_t GetSQLCHARToSQLWCHARMaxBufferLength(
            const char* in_buffer,
            std::int32_t in_length,
            bool in_inBytes,
            bool in_addNul) override;

        /// The SQLWCHAR encoding this converter was made for.
        EncodingType GetEncoding() const
        {
            return m_encoding;
        }

    private:
        /// Encodes a non-NULL string into in_byteCount bytes (room for the NUL unit
        /// included, at least one code unit). Returns the bytes written before the NUL.
        std::int64_t Encode(
            const kelvo_wstring& in_string,
            char* out_buffer,
            std::int64_t in_byteCount,
            bool& out_truncated);

        IWStringConverter& GetDecoder() const;

        const EncodingType m_encoding;
        const std::int32_t m_codeUnitWidth;
        const std::int32_t m_maxCodeUnitsPerChar;
        const std::int32_t m_maxBytesPerChar;
        IWStringConverter* const m_decoder;
    };
}
