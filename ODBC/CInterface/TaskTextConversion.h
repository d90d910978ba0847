#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "DSI/Client/DSIMetadataTableId.h"
#include "ODBC/CInterface/CInterfaceUtilities.h"
#include "Support/EncodingType.h"
#include "Support/Variant.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::ODBC
{
    class DiagManager;
    class ITaskStatement;

    /// The text type of a task kind's form: SQLCHAR in the application's ANSI encoding for
    /// form 0, SQLWCHAR in the driver manager's encoding for form 1.
    template <int Form>
    using TaskTextT = std::conditional_t<1 == Form, SQLWCHAR, SQLCHAR>;

    /// Bytes of one code unit of the driver manager's encoding.
    std::int32_t GetDriverManagerCodeUnitSize();

    /// Sets an owned buffer to exactly in_byteCount bytes, zero-filled, reallocating only
    /// when its size differs.
    void ResizeOwnedBuffer(OwnedSQLWCHARArray& io_buffer, std::int64_t in_byteCount);

    /// The SQLWCHAR form of an application's ANSI input text, for a wide handle method. A
    /// null text stays null with its length as given; a conversion that cannot complete
    /// throws HY000 "InputStringToUnicodeConvErr"; a negative length other than SQL_NTS is
    /// HY090 "InvalidStrOrBuffLen".
    class AnsiInputText
    {
    public:
        AnsiInputText(const SQLCHAR* in_text, SQLINTEGER in_length);

        AnsiInputText(const AnsiInputText&) = delete;
        AnsiInputText& operator=(const AnsiInputText&) = delete;

        SQLWCHAR* GetText() const
        {
            return reinterpret_cast<SQLWCHAR*>(m_buffer.get());
        }

        /// In code units (the given length for a null text).
        SQLINTEGER GetLength() const
        {
            return m_length;
        }

        /// GetLength narrowed to a 16-bit length argument (range-tested).
        SQLSMALLINT GetShortLength() const;

    private:
        std::unique_ptr<std::uint8_t[]> m_buffer;
        SQLINTEGER m_length;
    };

    /// An SQLWCHAR buffer standing in for an application's ANSI output buffer during a wide
    /// handle method, and the copy of its text back in the application's encoding. Lengths
    /// of the wide buffer are in code units, or in bytes with in_lengthInBytes.
    class AnsiOutputText
    {
    public:
        AnsiOutputText(SQLCHAR* in_applicationBuffer, SQLSMALLINT in_bufferLength, bool in_lengthInBytes);

        AnsiOutputText(const AnsiOutputText&) = delete;
        AnsiOutputText& operator=(const AnsiOutputText&) = delete;

        /// The buffer the wide method writes into: null for a null application buffer.
        SQLWCHAR* GetBuffer() const
        {
            return reinterpret_cast<SQLWCHAR*>(m_buffer.get());
        }

        /// Its length for the wide method: the application's own for a null buffer.
        SQLSMALLINT GetBufferLength() const
        {
            return m_wideLength;
        }

        /// After the wide method: when in_deliver, copies the text into the application's
        /// buffer, cut between characters; io_length (may be null; in characters, also in
        /// the byte forms) becomes the larger of what the wide method wrote and the ANSI
        /// length; a cut text posts 01004 "StrRightTruncWarn" on in_diagnostics, unless the
        /// wide method cut it and posted that already, and SQL_SUCCESS becomes
        /// SQL_SUCCESS_WITH_INFO.
        SQLRETURN Deliver(
            SQLRETURN in_result,
            bool in_deliver,
            SQLSMALLINT* io_length,
            DiagManager& in_diagnostics,
            Support::EncodingType in_connectionEncoding);

    private:
        /// Bytes of the wide text before its terminator.
        std::int64_t WideTextBytes() const;

        SQLCHAR* const m_applicationBuffer;
        const SQLSMALLINT m_applicationLength;
        const bool m_lengthInBytes;
        std::unique_ptr<std::uint8_t[]> m_buffer;
        SQLSMALLINT m_wideLength;
    };

    /// The task's own buffer for a wide text output of an asynchronous run, and the copy
    /// into the collecting call's buffer. Lengths are in code units, or bytes with
    /// in_lengthInBytes.
    class OwnedTextOutput
    {
    public:
        /// When the application gave a buffer of a positive length, an owned buffer of the
        /// same size takes its place in io_pointer.
        template <typename TPointer>
        void Redirect(TPointer& io_pointer, SQLSMALLINT in_bufferLength, bool in_lengthInBytes)
        {
            m_lengthInBytes = in_lengthInBytes;
            m_bufferLength = in_bufferLength;
            if ((nullptr == io_pointer) || (in_bufferLength <= 0))
            {
                return;
            }
            const std::int64_t unit = in_lengthInBytes ? 1 : GetDriverManagerCodeUnitSize();
            ResizeOwnedBuffer(m_buffer, unit * in_bufferLength);
            m_owned = true;
            io_pointer = reinterpret_cast<TPointer>(m_buffer.m_array.get());
        }

        /// Copies the text the method reported (in_reportedLength, never more than the owned
        /// buffer holds) with a terminator into the collecting call's buffer. A text cut for
        /// a smaller buffer than the run had posts 01004 and makes SQL_SUCCESS
        /// SQL_SUCCESS_WITH_INFO; with the same size the method already reported the cut.
        SQLRETURN Deliver(
            SQLRETURN in_result,
            SQLINTEGER in_reportedLength,
            SQLPOINTER out_buffer,
            SQLSMALLINT in_bufferLength,
            DiagManager& in_diagnostics) const;

    private:
        OwnedSQLWCHARArray m_buffer;
        SQLSMALLINT m_bufferLength = 0;
        bool m_lengthInBytes = false;
        bool m_owned = false;
    };

    /// True when a collecting call receives the outputs of a finished task: SQL_SUCCESS,
    /// SQL_SUCCESS_WITH_INFO and SQL_NEED_DATA.
    inline bool DeliversOutputs(SQLRETURN in_result)
    {
        return (SQL_SUCCESS == in_result) || (SQL_SUCCESS_WITH_INFO == in_result) || (SQL_NEED_DATA == in_result);
    }

    /// Writes a value through an output pointer when it is not null.
    template <typename T>
    void WriteOutput(T* out_target, T in_value)
    {
        if (nullptr != out_target)
        {
            *out_target = in_value;
        }
    }

    /// For an asynchronous wide run: copies an input text into the task's own buffer and
    /// points the argument at it, with its length in code units from then on (a null text
    /// becomes an empty one).
    template <typename TText, typename TLength>
    void CopyWideInput(TText*& io_text, TLength& io_length, OwnedSQLWCHARArray& io_owned)
    {
        const SQLINTEGER length = CInterfaceUtilities::CopySQLWCHARBufferFromDriverManager(
            reinterpret_cast<const SQLWCHAR*>(io_text), io_length, io_owned);
        io_text = reinterpret_cast<TText*>(io_owned.m_array.get());
        io_length = static_cast<TLength>(length);
    }

    /// True for SQL_SUCCESS and SQL_SUCCESS_WITH_INFO.
    inline bool IsSuccessResult(SQLRETURN in_result)
    {
        return (SQL_SUCCESS == in_result) || (SQL_SUCCESS_WITH_INFO == in_result);
    }

    /// Posts 01004 "StrRightTruncWarn" and turns SQL_SUCCESS into SQL_SUCCESS_WITH_INFO.
    SQLRETURN PostTruncationWarning(DiagManager& in_diagnostics, SQLRETURN in_result);

    /// A catalog-function name argument with its length, as the application passed it.
    struct CatalogNameArgument
    {
        const void* m_text;
        SQLSMALLINT m_length;
    };

    /// One catalog name as a wide string: a null text gives a NULL string, length 0 an
    /// empty one, SQL_NTS reads to the terminator; any other negative length is HY090
    /// "InvalidStrOrBuffLen". Wide text (in_wide) is taken whole unless in_stopAtNul; ANSI
    /// text is read in the connection's application encoding.
    Support::kelvo_wstring ConvertCatalogName(
        const CatalogNameArgument& in_name,
        bool in_wide,
        bool in_stopAtNul,
        Support::EncodingType in_encoding);

    /// The catalog argument of a catalog function: a name as it is; a NULL one becomes the
    /// statement's filter for a NULL catalog when the connection supports catalogs and
    /// SQL_ATTR_METADATA_ID is off, else stays NULL.
    void AddCatalogArgument(
        DSI::DSIMetadataTableId in_catalogFunction,
        ITaskStatement& in_statement,
        const Support::kelvo_wstring& in_catalogName,
        bool in_catalogsOnlyWithCurrent,
        std::vector<Support::Variant>& io_arguments);
}
