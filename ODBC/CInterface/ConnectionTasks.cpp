#include "ODBC/CInterface/ConnectionTasks.h"

#include <string>

#include "ODBC/Attributes/ConnectionAttributesInfo.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "Support/ErrorException.h"
#include "Support/LocalizableDiagnostic.h"
#include "Support/LocalizableString.h"
#include "Support/MessageComponents.h"

namespace Kelvo::ODBC
{
    namespace
    {
        /// True when the value of in_attribute is text, which the ANSI SQLSetConnectAttr
        /// widens first: a standard connection attribute or one of the driver's own of string
        /// kind. Every other attribute (statement attributes a connection sets for its
        /// statements, unknown ones) goes on unchanged to the one body both forms share, which
        /// accepts or refuses it the same for both.
        bool IsTextConnectionAttribute(ITaskConnection& in_connection, SQLINTEGER in_attribute)
        {
            if (ConnectionAttributesInfo::IsKnown(in_attribute))
            {
                return Support::ATTR_WSTRING == ConnectionAttributesInfo::GetAttributeType(in_attribute);
            }
            return in_connection.IsCustomAttribute(in_attribute) &&
                   (Support::ATTR_WSTRING == in_connection.GetCustomAttributeType(in_attribute));
        }
    }

    // SQLBrowseConnect ------------------------------------------------------------------

    template <int Form>
    SQLBrowseConnectTask<Form>::SQLBrowseConnectTask(ITaskConnection& in_connection, const Parameters& in_parameters)
        : ODBCTask<ITaskConnection, SQLBrowseConnectTask<Form>>(in_connection), m_parameters(in_parameters)
    {
        if constexpr (1 == Form)
        {
            m_strings.Own(m_parameters);
        }
    }

    template <int Form>
    SQLRETURN SQLBrowseConnectTask<Form>::DoSynchronously(ITaskConnection& in_connection, Parameters& in_parameters)
    {
        if constexpr (1 == Form)
        {
            return in_connection.SQLBrowseConnectW(
                in_parameters.m_inConnectionString, in_parameters.m_stringLength1, in_parameters.m_outConnectionString,
                in_parameters.m_bufferLength, in_parameters.m_stringLength2Ptr);
        }
        else
        {
            const AnsiInputText input(in_parameters.m_inConnectionString, in_parameters.m_stringLength1);
            AnsiOutputText output(in_parameters.m_outConnectionString, in_parameters.m_bufferLength, false);
            const SQLRETURN result = in_connection.SQLBrowseConnectW(
                input.GetText(), input.GetShortLength(), output.GetBuffer(), output.GetBufferLength(),
                in_parameters.m_stringLength2Ptr);
            return output.Deliver(
                result, IsSuccessResult(result) || (SQL_NEED_DATA == result), in_parameters.m_stringLength2Ptr,
                in_connection.GetDiagManager(), in_connection.GetAppCharEncoding());
        }
    }

    template <int Form>
    SQLRETURN SQLBrowseConnectTask<Form>::DeliverOutputs(Parameters& io_collecting, SQLRETURN in_result)
    {
        return m_strings.Deliver(io_collecting, in_result, this->m_handle->GetDiagManager());
    }

    template <int Form>
    SQLRETURN SQLBrowseConnectTask<Form>::RunOperation()
    {
        return DoSynchronously(*this->m_handle, m_parameters);
    }

    // SQLConnect ------------------------------------------------------------------------

    template <int Form>
    SQLConnectTask<Form>::SQLConnectTask(ITaskConnection& in_connection, const Parameters& in_parameters)
        : ODBCTask<ITaskConnection, SQLConnectTask<Form>>(in_connection), m_parameters(in_parameters)
    {
        if constexpr (1 == Form)
        {
            CopyWideInput(m_parameters.m_serverName, m_parameters.m_nameLength1, m_serverName);
            CopyWideInput(m_parameters.m_userName, m_parameters.m_nameLength2, m_userName);
            CopyWideInput(m_parameters.m_authentication, m_parameters.m_nameLength3, m_authentication);
        }
    }

    template <int Form>
    SQLRETURN SQLConnectTask<Form>::DoSynchronously(ITaskConnection& in_connection, Parameters& in_parameters)
    {
        if constexpr (1 == Form)
        {
            return in_connection.SQLConnectW(
                in_parameters.m_serverName, in_parameters.m_nameLength1, in_parameters.m_userName,
                in_parameters.m_nameLength2, in_parameters.m_authentication, in_parameters.m_nameLength3);
        }
        else
        {
            const AnsiInputText serverName(in_parameters.m_serverName, in_parameters.m_nameLength1);
            const AnsiInputText userName(in_parameters.m_userName, in_parameters.m_nameLength2);
            const AnsiInputText authentication(in_parameters.m_authentication, in_parameters.m_nameLength3);
            return in_connection.SQLConnectW(
                serverName.GetText(), serverName.GetShortLength(), userName.GetText(), userName.GetShortLength(),
                authentication.GetText(), authentication.GetShortLength());
        }
    }

    template <int Form>
    SQLRETURN SQLConnectTask<Form>::RunOperation()
    {
        return DoSynchronously(*this->m_handle, m_parameters);
    }

    // SQLDriverConnect ------------------------------------------------------------------

    template <int Form>
    SQLDriverConnectTask<Form>::SQLDriverConnectTask(ITaskConnection& in_connection, const Parameters& in_parameters)
        : ODBCTask<ITaskConnection, SQLDriverConnectTask<Form>>(in_connection), m_parameters(in_parameters)
    {
        if constexpr (1 == Form)
        {
            m_strings.Own(m_parameters);
        }
    }

    template <int Form>
    SQLRETURN SQLDriverConnectTask<Form>::DoSynchronously(ITaskConnection& in_connection, Parameters& in_parameters)
    {
        if constexpr (1 == Form)
        {
            return in_connection.SQLDriverConnectW(
                in_parameters.m_windowHandle, in_parameters.m_inConnectionString, in_parameters.m_stringLength1,
                in_parameters.m_outConnectionString, in_parameters.m_bufferLength, in_parameters.m_stringLength2Ptr,
                in_parameters.m_driverCompletion);
        }
        else
        {
            const AnsiInputText input(in_parameters.m_inConnectionString, in_parameters.m_stringLength1);
            AnsiOutputText output(in_parameters.m_outConnectionString, in_parameters.m_bufferLength, false);
            const SQLRETURN result = in_connection.SQLDriverConnectW(
                in_parameters.m_windowHandle, input.GetText(), input.GetShortLength(), output.GetBuffer(),
                output.GetBufferLength(), in_parameters.m_stringLength2Ptr, in_parameters.m_driverCompletion);
            return output.Deliver(
                result, IsSuccessResult(result), in_parameters.m_stringLength2Ptr, in_connection.GetDiagManager(),
                in_connection.GetAppCharEncoding());
        }
    }

    template <int Form>
    SQLRETURN SQLDriverConnectTask<Form>::DeliverOutputs(Parameters& io_collecting, SQLRETURN in_result)
    {
        return m_strings.Deliver(io_collecting, in_result, this->m_handle->GetDiagManager());
    }

    template <int Form>
    SQLRETURN SQLDriverConnectTask<Form>::RunOperation()
    {
        return DoSynchronously(*this->m_handle, m_parameters);
    }

    // SQLDisconnect and SQLEndTran ------------------------------------------------------

    SQLDisconnectTask::SQLDisconnectTask(ITaskConnection& in_connection, const Parameters& in_parameters)
        : ODBCTask<ITaskConnection, SQLDisconnectTask>(in_connection), m_parameters(in_parameters)
    {
    }

    SQLRETURN SQLDisconnectTask::DoSynchronously(ITaskConnection& in_connection, Parameters& /* in_parameters */)
    {
        return in_connection.SQLDisconnect();
    }

    SQLRETURN SQLDisconnectTask::RunOperation()
    {
        return DoSynchronously(*m_handle, m_parameters);
    }

    SQLEndTranTask::SQLEndTranTask(ITaskConnection& in_connection, const Parameters& in_parameters)
        : ODBCTask<ITaskConnection, SQLEndTranTask>(in_connection), m_parameters(in_parameters)
    {
    }

    SQLRETURN SQLEndTranTask::DoSynchronously(ITaskConnection& in_connection, Parameters& in_parameters)
    {
        return in_connection.SQLEndTran(SQL_HANDLE_DBC, in_parameters.m_completionType, nullptr);
    }

    SQLRETURN SQLEndTranTask::RunOperation()
    {
        return DoSynchronously(*m_handle, m_parameters);
    }

    // SQLSetConnectAttr -----------------------------------------------------------------

    template <int Form>
    SQLSetConnectAttrTask<Form>::SQLSetConnectAttrTask(ITaskConnection& in_connection, const Parameters& in_parameters)
        : ODBCTask<ITaskConnection, SQLSetConnectAttrTask<Form>>(in_connection), m_parameters(in_parameters)
    {
    }

    template <int Form>
    SQLRETURN SQLSetConnectAttrTask<Form>::DoSynchronously(ITaskConnection& in_connection, Parameters& in_parameters)
    {
        if constexpr (0 == Form)
        {
            if ((nullptr != in_parameters.m_valuePtr) && IsTextConnectionAttribute(in_connection, in_parameters.m_attribute))
            {
                const AnsiInputText value(static_cast<const SQLCHAR*>(in_parameters.m_valuePtr), in_parameters.m_stringLength);
                return in_connection.SQLSetConnectAttr(
                    in_parameters.m_attribute, value.GetText(), value.GetLength() * GetDriverManagerCodeUnitSize());
            }
        }
        return in_connection.SQLSetConnectAttr(
            in_parameters.m_attribute, in_parameters.m_valuePtr, in_parameters.m_stringLength);
    }

    template <int Form>
    SQLRETURN SQLSetConnectAttrTask<Form>::RunOperation()
    {
        return DoSynchronously(*this->m_handle, m_parameters);
    }

    template class SQLBrowseConnectTask<0>;
    template class SQLBrowseConnectTask<1>;
    template class SQLConnectTask<0>;
    template class SQLConnectTask<1>;
    template class SQLDriverConnectTask<0>;
    template class SQLDriverConnectTask<1>;
    template class SQLSetConnectAttrTask<0>;
    template class SQLSetConnectAttrTask<1>;
}
