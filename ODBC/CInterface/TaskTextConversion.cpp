#include "ODBC/CInterface/TaskTextConversion.h"

#include <algorithm>
#include <cstring>

#include "ODBC/Common/OutputLength.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/Task/ITaskHandles.h"
#include "Support/EncodingInfo.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"
#include "Support/NumericCast.h"
#include "Support/SQLState.h"
#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"

namespace Kelvo::ODBC
{
    using Support::kelvo_wstring;

    namespace
    {
        [[noreturn]] void ThrowInvalidTaskTextLength()
        {
            throw Support::ErrorException(
                Support::DIAG_INVALID_STR_OR_BUFFER_LENGTH, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidStrOrBuffLen));
        }
    }

    std::int32_t GetDriverManagerCodeUnitSize()
    {
        return Support::EncodingInfo::GetNumBytesInCodeUnit(kelvo_wstring::GetDriverManagerEncoding());
    }

    void ResizeOwnedBuffer(OwnedSQLWCHARArray& io_buffer, std::int64_t in_byteCount)
    {
        // The range-tested cast comes before the buffer is touched, and both the allocation and
        // m_length use its result.
        const std::int32_t bytes = Support::NumericCast<std::int32_t>(in_byteCount, __func__, __FILE__, __LINE__);
        // The test is for an equal size, not a sufficient one, because OwnedTextOutput::Deliver
        // takes m_length as the exact extent of the buffer.
        if (!io_buffer.m_array || (io_buffer.m_length != bytes))
        {
            io_buffer.m_array.reset(new std::uint8_t[static_cast<std::size_t>(bytes)]);
            io_buffer.m_length = bytes;
        }
        // A reused array still holds the previous text, and a new one is uninitialised, so both
        // are cleared here.
        std::memset(io_buffer.m_array.get(), 0, static_cast<std::size_t>(bytes));
    }

    AnsiInputText::AnsiInputText(const SQLCHAR* in_text, SQLINTEGER in_length) : m_length(in_length)
    {
        // Tested before the length, so a null text with length -5 does not throw; GetLength then
        // hands on the -5.
        if (nullptr == in_text)
        {
            return;
        }
        if ((in_length < 0) && (SQL_NTS != in_length))
        {
            ThrowInvalidTaskTextLength();
        }
        // Decoded first, so that the buffer has the units the text needs and a terminator: the
        // bound of every byte a whole character left a statement's text twice its size for
        // as long as it ran. No unit of the decoded text takes more than one of the driver
        // manager's.
        const kelvo_wstring decoded(reinterpret_cast<const char*>(in_text), in_length);
        // Five decoded units give a capacity of 6, which is 12 bytes when a driver manager unit
        // has two bytes.
        const std::int64_t units = static_cast<std::int64_t>(decoded.GetLength()) + 1;
        const std::int32_t capacity = Support::NumericCast<std::int32_t>(units, __func__, __FILE__, __LINE__);
        m_buffer.reset(new std::uint8_t[static_cast<std::size_t>(units) * GetDriverManagerCodeUnitSize()]());
        bool truncated = false;
        // Replaces the given length, so SQL_NTS does not remain as the length of a converted text.
        m_length = CInterfaceUtilities::GetODBCStringConverter().ConvertWStringToSQLWCHARString(
            decoded, GetText(), capacity, false, &truncated);
        if (truncated)
        {
            throw Support::ErrorException(
                Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InputStringToUnicodeConvErr));
        }
    }

    // A null text's original length passes through here too. The largest value that fits is 32767.
    SQLSMALLINT AnsiInputText::GetShortLength() const
    {
        return Support::NumericCast<SQLSMALLINT>(m_length, __func__, __FILE__, __LINE__);
    }

    AnsiOutputText::AnsiOutputText(SQLCHAR* in_applicationBuffer, SQLSMALLINT in_bufferLength, bool in_lengthInBytes)
        : m_applicationBuffer(in_applicationBuffer),
          m_applicationLength(in_bufferLength),
          m_lengthInBytes(in_lengthInBytes),
          m_wideLength(in_bufferLength)
    {
        // Leaves before the sign test, so a null buffer keeps even a negative length for the wide
        // method to see.
        if (nullptr == in_applicationBuffer)
        {
            return;
        }
        if (in_bufferLength < 0)
        {
            ThrowInvalidTaskTextLength();
        }
        const std::int64_t size = CInterfaceUtilities::GetODBCStringConverter().GetSQLCHARToSQLWCHARMaxBufferLength(
            reinterpret_cast<const char*>(in_applicationBuffer), in_bufferLength, in_lengthInBytes, false);
        m_wideLength = Support::NumericCast<SQLSMALLINT>(size, __func__, __FILE__, __LINE__);
        // In the byte form size is already bytes. Otherwise it counts units: 10 units of two bytes
        // need 20 bytes, plus the 4 added below.
        const std::int64_t bytes = in_lengthInBytes ? size : size * GetDriverManagerCodeUnitSize();
        // Room for a terminator even when the method writes none.
        m_buffer.reset(new std::uint8_t[static_cast<std::size_t>(bytes) + sizeof(std::uint32_t)]());
    }

    SQLRETURN AnsiOutputText::Deliver(
        SQLRETURN in_result,
        bool in_deliver,
        SQLSMALLINT* io_length,
        DiagManager& in_diagnostics,
        Support::EncodingType in_connectionEncoding)
    {
        if (!in_deliver || (nullptr == m_applicationBuffer))
        {
            return in_result;
        }
        // One cut gives one warning: a text the wide method cut, and reported as cut
        // itself, is not reported again.
        // io_length counts characters (the byte forms' callers convert it first);
        // m_wideLength counts characters, or bytes in the byte forms.
        const std::int64_t codeUnit = GetDriverManagerCodeUnitSize();
        const std::int64_t wideBytes = m_lengthInBytes ? m_wideLength : m_wideLength * codeUnit;
        // True when text and terminator reach the end of the buffer. With 20 bytes and two-byte
        // units, 9 characters fill it (18 + 2) and 8 do not (16 + 2).
        const bool filled = (WideTextBytes() + codeUnit >= wideBytes);
        // Read before this method can post a warning of its own, so it reflects only what was
        // there already.
        const bool warned = in_diagnostics.HasSQLState(Support::SQLState(Support::DIAG_STR_RIGHT_TRUNC_WARNING));
        // A text too long for its length to be told is reported as what the wide method
        // wrote (TextOutputLength): it filled the buffer, and the method posted the cut.
        const bool writtenOnly = (nullptr != io_length) && (*io_length * codeUnit < wideBytes) && filled && warned;
        // For a 10-character buffer a reported length of 10 already means a cut, since the
        // terminator needs a place. Without a usable length, a full buffer is the only sign.
        const bool wideCut = ((nullptr != io_length) && !writtenOnly) ? (*io_length * codeUnit >= wideBytes) : filled;
        // An earlier warning alone is not enough: if the wide text was whole, a cut made by the
        // narrowing below still gets its own warning.
        const bool reported = wideCut && warned;
        SQLSMALLINT converted = 0;
        bool truncated = false;
        CopySQLWCHARAsAnsi(
            GetBuffer(), SQL_NTS, reinterpret_cast<char*>(m_applicationBuffer), m_applicationLength, &converted,
            false, in_connectionEncoding, &truncated);
        if (writtenOnly)
        {
            // Then the application is told what it was given.
            const std::size_t given = std::strlen(reinterpret_cast<char*>(m_applicationBuffer));
            *io_length = CapOutputLength(static_cast<std::int64_t>(given));
        }
        else if (nullptr != io_length)
        {
            *io_length = std::max(*io_length, converted);
        }
        return (truncated && !reported) ? PostTruncationWarning(in_diagnostics, in_result) : in_result;
    }

    // Compares whole units, because one zero byte can belong to a character. The loop has no bound
    // of its own: it relies on the zeroed bytes the constructor adds past the wide length, and on
    // Deliver having excluded a null buffer.
    std::int64_t AnsiOutputText::WideTextBytes() const
    {
        const std::int64_t unit = GetDriverManagerCodeUnitSize();
        const std::uint8_t* const bytes = m_buffer.get();
        std::int64_t length = 0;
        for (;; length += unit)
        {
            bool zero = true;
            for (std::int64_t i = 0; i < unit; ++i)
            {
                zero = zero && (0 == bytes[length + i]);
            }
            if (zero)
            {
                return length;
            }
        }
    }

    SQLRETURN OwnedTextOutput::Deliver(
        SQLRETURN in_result,
        SQLINTEGER in_reportedLength,
        SQLPOINTER out_buffer,
        SQLSMALLINT in_bufferLength,
        DiagManager& in_diagnostics) const
    {
        if (!m_owned)
        {
            return in_result;
        }
        // Never past the owned buffer: a text the method cut there ends before its
        // terminator.
        const std::int64_t unit = GetDriverManagerCodeUnitSize();
        // Sets one unit aside for the terminator and rounds down to whole units: 21 bytes with
        // two-byte units hold 18 bytes of text.
        const std::int64_t heldBytes = ((m_buffer.m_length - unit) / unit) * unit;
        const std::int64_t held = m_lengthInBytes ? heldBytes : heldBytes / unit;
        // A reported length of 50 from a 10-unit buffer becomes 9, and a negative one becomes 0.
        // The inner max keeps the upper bound from falling below the lower, which std::clamp
        // requires.
        const SQLINTEGER length =
            static_cast<SQLINTEGER>(std::clamp<std::int64_t>(in_reportedLength, 0, std::max<std::int64_t>(held, 0)));
        bool truncated = false;
        CopySQLWCHARBufferToApplication(
            m_buffer, length, out_buffer, in_bufferLength, m_lengthInBytes, &truncated, true);
        if (truncated && (nullptr != out_buffer) && (in_bufferLength < m_bufferLength))
        {
            return PostTruncationWarning(in_diagnostics, in_result);
        }
        return in_result;
    }

    SQLRETURN PostTruncationWarning(DiagManager& in_diagnostics, SQLRETURN in_result)
    {
        in_diagnostics.PostWarning(
            Support::DIAG_STR_RIGHT_TRUNC_WARNING, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::StrRightTruncWarn), -1, -1);
        // Other results, such as SQL_NEED_DATA, pass through unchanged so that the warning does
        // not hide them.
        return (SQL_SUCCESS == in_result) ? SQL_SUCCESS_WITH_INFO : in_result;
    }

    kelvo_wstring ConvertCatalogName(
        const CatalogNameArgument& in_name,
        bool in_wide,
        bool in_stopAtNul,
        Support::EncodingType in_encoding)
    {
        if (nullptr == in_name.m_text)
        {
            return kelvo_wstring();
        }
        if ((in_name.m_length < 0) && (SQL_NTS != in_name.m_length))
        {
            ThrowInvalidTaskTextLength();
        }
        kelvo_wstring name;
        Support::ODBCStringConverter& converter = CInterfaceUtilities::GetODBCStringConverter();
        if (in_wide)
        {
            // The last flag is the inverse of in_stopAtNul, which has no effect on the ANSI
            // branch.
            converter.ConvertSQLWCHARCharsToWString(in_name.m_text, in_name.m_length, false, name, !in_stopAtNul);
        }
        else
        {
            converter.ConvertSQLCHARCharsToWString(
                static_cast<const char*>(in_name.m_text), in_encoding, in_name.m_length, false, name);
        }
        return name;
    }

    // Each path appends exactly one argument, so the positions of those added afterwards do not
    // depend on the catalog.
    void AddCatalogArgument(
        DSI::DSIMetadataTableId in_catalogFunction,
        ITaskStatement& in_statement,
        const kelvo_wstring& in_catalogName,
        bool in_catalogsOnlyWithCurrent,
        std::vector<Support::Variant>& io_arguments)
    {
        // Tests for NULL, not for emptiness: a zero-length name is passed on as the application
        // gave it.
        if (!in_catalogName.IsNull())
        {
            io_arguments.emplace_back(in_catalogName);
            return;
        }
        if (in_statement.GetTaskConnection().HasCatalogSupport() && !in_statement.IsMetadataId())
        {
            io_arguments.emplace_back(in_statement.GetFilterForNullCatalog(in_catalogFunction, in_catalogsOnlyWithCurrent));
            return;
        }
        io_arguments.emplace_back(kelvo_wstring());
    }
}
