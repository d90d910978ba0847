#include "ODBC/Connection/ConnectionCalls.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "ODBC/Attributes/ConnectionAttributesInfo.h"
#include "ODBC/Common/ODBCUtilities.h"
#include "ODBC/Common/OutputLength.h"
#include "ODBC/Task/CallGuards.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/Driver/Driver.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"

namespace Kelvo::ODBC
{
    using Support::kelvo_wstring;

    namespace
    {
        /// Room for the longest text a 16-bit length can report.
        constexpr std::int32_t CONNECTION_CALLS_MAX_TEXT_UNITS = 32768;

        /// A text argument in the wide form: the application's own buffer for the wide
        /// exports, a converted copy for the ANSI ones.
        class WideArgument
        {
        public:
            WideArgument(ApiForm in_form, SQLPOINTER in_text, std::int32_t in_length)
            {
                if ((ApiForm::API_WIDE == in_form) || (nullptr == in_text))
                {
                    m_text = static_cast<SQLWCHAR*>(in_text);
                    m_length = in_length;
                    return;
                }
                kelvo_wstring text;
                Support::ODBCStringConverter& converter = ODBCUtilities::GetODBCStringConverter();
                converter.ConvertSQLCHARCharsToWString(
                    static_cast<const char*>(in_text), kelvo_wstring::GetAppCharEncoding(), in_length, false, text);
                const std::int32_t units = converter.GetLengthAsSQLWCHARString(text, false);
                m_copy.resize(static_cast<std::size_t>(units) + 1, 0);
                bool truncated = false;
                converter.ConvertWStringToSQLWCHARString(text, m_copy.data(), units + 1, false, &truncated);
                m_text = m_copy.data();
                m_length = units;
            }

            SQLWCHAR* Text() const
            {
                return m_text;
            }

            template <typename T>
            T Length() const
            {
                return static_cast<T>(m_length);
            }

        private:
            std::vector<SQLWCHAR> m_copy;
            SQLWCHAR* m_text = nullptr;
            std::int32_t m_length = 0;
        };

        /// Copies a wide result (in_units code units) into an ANSI buffer; the full ANSI
        /// length goes to *out_length (TextOutputLength: what was copied when it does not
        /// fit). True when it was cut.
        template <typename T>
        bool CopyAsAnsi(const SQLWCHAR* in_text, std::int32_t in_units, SQLPOINTER out_buffer, T in_bufferLength, T* out_length)
        {
            kelvo_wstring text;
            ODBCUtilities::GetODBCStringConverter().ConvertSQLWCHARCharsToWString(in_text, in_units, false, text, false);
            const kelvo_string encoded = text.GetAsAnsiString();
            const std::int64_t full = static_cast<std::int64_t>(encoded.size());
            if ((nullptr == out_buffer) || (in_bufferLength <= 0))
            {
                if (nullptr != out_length)
                {
                    *out_length = CapOutputLength<T>(full);
                }
                return full > 0;
            }
            // Cut between characters, never inside one.
            std::int64_t kept = std::min<std::int64_t>(full, static_cast<std::int64_t>(in_bufferLength) - 1);
            while ((kept > 0) && (kept < full) && (0x80 == (static_cast<unsigned char>(encoded[static_cast<std::size_t>(kept)]) & 0xC0)))
            {
                --kept;
            }
            char* const buffer = static_cast<char*>(out_buffer);
            std::copy_n(encoded.data(), kept, buffer);
            buffer[kept] = '\0';
            if (nullptr != out_length)
            {
                *out_length = TextOutputLength<T>(full, kept);
            }
            return kept < full;
        }

        /// The ANSI form of a function with a text result: the wide function into a scratch
        /// buffer, then the copy; a cut the wide call did not see posts 01004.
        template <typename T, typename TCall>
        SQLRETURN WithAnsiResult(Connection& in_connection, SQLPOINTER out_text, T in_bufferLength, T* out_length, std::int32_t in_units, TCall&& in_call)
        {
            std::vector<SQLWCHAR> scratch(static_cast<std::size_t>(std::max<std::int32_t>(in_units, 1)) + 1, 0);
            T wideLength = 0;
            SQLRETURN result = in_call(scratch.data(), static_cast<T>(scratch.size()), &wideLength);
            if (!SQL_SUCCEEDED(result) && (SQL_NEED_DATA != result))
            {
                return result;
            }
            const std::int32_t stored = std::min<std::int32_t>(static_cast<std::int32_t>(wideLength), static_cast<std::int32_t>(scratch.size()) - 1);
            const bool wideCut = static_cast<std::int32_t>(wideLength) > stored;
            const bool cut = CopyAsAnsi<T>(scratch.data(), stored, out_text, in_bufferLength, out_length);
            if (wideCut && (nullptr != out_length))
            {
                *out_length = wideLength;
            }
            if (cut && !wideCut && (nullptr != out_text))
            {
                in_connection.PostTruncationWarning();
                if (SQL_SUCCESS == result)
                {
                    result = SQL_SUCCESS_WITH_INFO;
                }
            }
            return result;
        }

        bool IsStringAttribute(SQLINTEGER in_attribute)
        {
            return ConnectionAttributesInfo::IsKnown(in_attribute) &&
                   (Support::ATTR_WSTRING == ConnectionAttributesInfo::GetAttributeType(in_attribute));
        }
    }

    Connection* ConnectionCalls::Find(SQLHDBC in_handle)
    {
        Driver* const driver = DriverSingleton::GetInstanceUnlocked();
        if (nullptr == driver)
        {
            return nullptr;
        }
        IEnvironmentConnection* const found = driver->GetConnection<IEnvironmentConnection>(in_handle);
        return dynamic_cast<Connection*>(found);
    }

#define KELVO_FIND_CONNECTION(in_handle, in_function)                       \
    Connection* const connection = Find(in_handle);                         \
    if (nullptr == connection)                                              \
    {                                                                       \
        LogInvalidHandle(SQL_HANDLE_DBC, in_function);                      \
        return SQL_INVALID_HANDLE;                                          \
    }

    SQLRETURN ConnectionCalls::CancelHandle(SQLHDBC in_connection)
    {
        KELVO_FIND_CONNECTION(in_connection, "SQLCancelHandle");
        return connection->SQLCancelHandle();
    }

    SQLRETURN ConnectionCalls::GetConnectAttr(
        ApiForm in_form,
        SQLHDBC in_connection,
        SQLINTEGER in_attribute,
        SQLPOINTER out_value,
        SQLINTEGER in_bufferLength,
        SQLINTEGER* out_length)
    {
        KELVO_FIND_CONNECTION(in_connection, "SQLGetConnectAttr");
        if ((ApiForm::API_WIDE == in_form) || !IsStringAttribute(in_attribute))
        {
            return connection->SQLGetConnectAttr(in_attribute, out_value, in_bufferLength, out_length);
        }
        std::vector<SQLWCHAR> scratch(CONNECTION_CALLS_MAX_TEXT_UNITS, 0);
        SQLINTEGER bytes = 0;
        const SQLRETURN result = connection->SQLGetConnectAttr(
            in_attribute, scratch.data(), static_cast<SQLINTEGER>(scratch.size() * sizeof(SQLWCHAR)), &bytes);
        if (!SQL_SUCCEEDED(result))
        {
            return result;
        }
        const std::int32_t units = std::min<std::int32_t>(bytes / static_cast<SQLINTEGER>(sizeof(SQLWCHAR)), CONNECTION_CALLS_MAX_TEXT_UNITS - 1);
        if (CopyAsAnsi<SQLINTEGER>(scratch.data(), units, out_value, in_bufferLength, out_length) && (nullptr != out_value))
        {
            connection->PostTruncationWarning();
            return SQL_SUCCESS_WITH_INFO;
        }
        return result;
    }

    SQLRETURN ConnectionCalls::GetFunctions(SQLHDBC in_connection, SQLUSMALLINT in_functionId, SQLUSMALLINT* out_supported)
    {
        KELVO_FIND_CONNECTION(in_connection, "SQLGetFunctions");
        return connection->SQLGetFunctions(in_functionId, out_supported);
    }

    SQLRETURN ConnectionCalls::GetInfo(
        ApiForm in_form,
        SQLHDBC in_connection,
        SQLUSMALLINT in_infoType,
        SQLPOINTER out_value,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_length)
    {
        KELVO_FIND_CONNECTION(in_connection, "SQLGetInfo");
        bool isString = false;
        try
        {
            isString = (Support::ATTR_WSTRING == ODBCUtilities::GetInfoSqlType(in_infoType));
        }
        catch (const Support::ErrorException&)
        {
            isString = false;
        }
        if ((ApiForm::API_WIDE == in_form) || !isString)
        {
            return connection->SQLGetInfoW(in_infoType, out_value, in_bufferLength, out_length);
        }
        std::vector<SQLWCHAR> scratch(CONNECTION_CALLS_MAX_TEXT_UNITS / 2, 0);
        SQLSMALLINT bytes = 0;
        const SQLRETURN result = connection->SQLGetInfoW(
            in_infoType, scratch.data(), static_cast<SQLSMALLINT>(scratch.size() * sizeof(SQLWCHAR) - sizeof(SQLWCHAR)), &bytes);
        if (!SQL_SUCCEEDED(result))
        {
            return result;
        }
        const std::int32_t units = std::min<std::int32_t>(bytes / static_cast<SQLSMALLINT>(sizeof(SQLWCHAR)), static_cast<std::int32_t>(scratch.size()) - 1);
        if (CopyAsAnsi<SQLSMALLINT>(scratch.data(), units, out_value, in_bufferLength, out_length) && (nullptr != out_value))
        {
            connection->PostTruncationWarning();
            return SQL_SUCCESS_WITH_INFO;
        }
        return result;
    }

    SQLRETURN ConnectionCalls::NativeSql(
        ApiForm in_form,
        SQLHDBC in_connection,
        SQLPOINTER in_text,
        SQLINTEGER in_length,
        SQLPOINTER out_text,
        SQLINTEGER in_bufferLength,
        SQLINTEGER* out_length)
    {
        KELVO_FIND_CONNECTION(in_connection, "SQLNativeSql");
        const WideArgument text(in_form, in_text, in_length);
        if (ApiForm::API_WIDE == in_form)
        {
            return connection->SQLNativeSqlW(text.Text(), text.Length<SQLINTEGER>(), static_cast<SQLWCHAR*>(out_text), in_bufferLength, out_length);
        }
        // The scratch buffer holds the whole translation (its length is asked first).
        SQLINTEGER needed = 0;
        const SQLRETURN probe = connection->SQLNativeSqlW(text.Text(), text.Length<SQLINTEGER>(), nullptr, 0, &needed);
        if (!SQL_SUCCEEDED(probe))
        {
            return probe;
        }
        return WithAnsiResult<SQLINTEGER>(*connection, out_text, in_bufferLength, out_length, needed, [&](SQLWCHAR* io_buffer, SQLINTEGER in_units, SQLINTEGER* io_length) {
            return connection->SQLNativeSqlW(text.Text(), text.Length<SQLINTEGER>(), io_buffer, in_units, io_length);
        });
    }

#undef KELVO_FIND_CONNECTION
}
