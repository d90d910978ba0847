#pragma once

#include <cstdint>

#include "Support/EncodingType.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    /// Moves text between kelvo_wstring and the character buffers of the ODBC API under
    /// ODBC's length rules. SQLCHAR buffers hold narrow text (lengths in bytes); SQLWCHAR
    /// buffers hold text in the driver manager's encoding (lengths in its code units unless
    /// a call says bytes). KELVO_NTS marks NUL-terminated input; every output ends with one
    /// NUL code unit when it is written at all; truncation is reported, never thrown.
    class IODBCStringConverter
    {
    public:
        virtual ~IODBCStringConverter() = default;

        /// Encodes in_string into the SQLWCHAR buffer, leaving room for the NUL unit.
        /// in_bufferLength counts code units, or bytes when in_lengthInBytes. Returns the
        /// length written (same unit), the NUL excluded; *out_truncated tells whether the
        /// whole text fitted. No partial character is ever left in the buffer.
        virtual std::int32_t ConvertWStringToSQLWCHARString(
            const kelvo_wstring& in_string,
            void* out_buffer,
            std::int32_t in_bufferLength,
            bool in_lengthInBytes,
            bool* out_truncated) = 0;

        /// The length of the text as SQLWCHAR data (bytes when in_inBytes, else code units),
        /// the NUL excluded; 0 for NULL.
        virtual std::int32_t GetLengthAsSQLWCHARString(const kelvo_wstring& in_string, bool in_inBytes) = 0;

        /// Decodes an SQLWCHAR buffer of in_length code units (bytes when in_lengthInBytes)
        /// or KELVO_NTS. A null buffer gives NULL. Without in_keepEmbeddedNul the text ends at
        /// the first NUL unit.
        virtual void ConvertSQLWCHARCharsToWString(
            const void* in_buffer,
            std::int32_t in_length,
            bool in_lengthInBytes,
            kelvo_wstring& out_string,
            bool in_keepEmbeddedNul) = 0;

        /// Decodes an SQLCHAR buffer in the application ANSI encoding. The bool is accepted
        /// for the callers' sake and has no effect.
        virtual void ConvertSQLCHARCharsToWString(
            const char* in_buffer,
            std::int32_t in_length,
            bool in_ignored,
            kelvo_wstring& out_string)
        {
            ConvertSQLCHARCharsToWString(
                in_buffer, kelvo_wstring::GetAppCharEncoding(), in_length, in_ignored, out_string);
        }

        /// Decodes in_length bytes (or KELVO_NTS) of the given encoding. The bool has no
        /// effect.
        virtual void ConvertSQLCHARCharsToWString(
            const char* in_buffer,
            EncodingType in_encoding,
            std::int32_t in_length,
            bool in_ignored,
            kelvo_wstring& out_string) = 0;

        /// The most SQLWCHAR room that in_length bytes (or KELVO_NTS) of narrow text can
        /// need, plus one character when in_addNul: in bytes when in_inBytes, else in code
        /// units.
        virtual std::int64_t GetSQLCHARToSQLWCHARMaxBufferLength(
            const char* in_buffer,
            std::int32_t in_length,
            bool in_inBytes,
            bool in_addNul) = 0;
    };
}
