#include "ODBC/CInterface/StatementTasks.h"

#include "ODBC/Common/OutputLength.h"
#include "ODBC/Descriptor/DescriptorHelper.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"

namespace Kelvo::ODBC
{
    namespace
    {
        // The descriptor's text fields, and the ODBC 2 column name SQLColAttribute still
        // answers.
        bool IsStringColumnAttribute(SQLUSMALLINT in_fieldIdentifier)
        {
            return (SQL_COLUMN_NAME == in_fieldIdentifier) ||
                DescriptorHelper::IsStringField(static_cast<SQLSMALLINT>(in_fieldIdentifier));
        }
    }

    // SQLColAttribute -------------------------------------------------------------------

    template <int Form>
    SQLColAttributeTask<Form>::SQLColAttributeTask(ITaskStatement& in_statement, const Parameters& in_parameters)
        : ODBCTask<ITaskStatement, SQLColAttributeTask<Form>>(in_statement),
          m_parameters(in_parameters),
          m_isStringField(IsStringColumnAttribute(in_parameters.m_fieldIdentifier))
    {
        if constexpr (1 == Form)
        {
            if (!m_isStringField)
            {
                return;
            }
            // The buffer length of this function counts bytes.
            m_text.Redirect(m_parameters.m_characterAttributePtr, m_parameters.m_bufferLength, true);
            m_parameters.m_stringLengthPtr = &m_stringLength;
            m_parameters.m_numericAttributePtr = &m_numericAttribute;
        }
    }

    template <int Form>
    SQLRETURN SQLColAttributeTask<Form>::DoSynchronously(ITaskStatement& in_statement, Parameters& in_parameters)
    {
        if ((1 == Form) || !IsStringColumnAttribute(in_parameters.m_fieldIdentifier))
        {
            return in_statement.SQLColAttributeW(
                in_parameters.m_columnNumber, in_parameters.m_fieldIdentifier, in_parameters.m_characterAttributePtr,
                in_parameters.m_bufferLength, in_parameters.m_stringLengthPtr, in_parameters.m_numericAttributePtr);
        }
        AnsiOutputText output(
            static_cast<SQLCHAR*>(in_parameters.m_characterAttributePtr), in_parameters.m_bufferLength, true);
        const SQLRETURN result = in_statement.SQLColAttributeW(
            in_parameters.m_columnNumber, in_parameters.m_fieldIdentifier, output.GetBuffer(), output.GetBufferLength(),
            in_parameters.m_stringLengthPtr, in_parameters.m_numericAttributePtr);
        // The wide method reports bytes of SQLWCHAR; the ANSI caller counts characters.
        if (nullptr != in_parameters.m_stringLengthPtr)
        {
            *in_parameters.m_stringLengthPtr =
                CapOutputLengthInCharacters(*in_parameters.m_stringLengthPtr, GetDriverManagerCodeUnitSize());
        }
        return output.Deliver(
            result, IsSuccessResult(result), in_parameters.m_stringLengthPtr, in_statement.GetDiagManager(),
            in_statement.GetTaskConnection().GetAppCharEncoding());
    }

    template <int Form>
    SQLRETURN SQLColAttributeTask<Form>::DeliverOutputs(Parameters& io_collecting, SQLRETURN in_result)
    {
        if (!DeliversOutputs(in_result) || !m_isStringField)
        {
            return in_result;
        }
        WriteOutput(io_collecting.m_stringLengthPtr, m_stringLength);
        WriteOutput(io_collecting.m_numericAttributePtr, m_numericAttribute);
        return m_text.Deliver(
            in_result, m_stringLength, io_collecting.m_characterAttributePtr, io_collecting.m_bufferLength,
            this->m_handle->GetDiagManager());
    }

    template <int Form>
    SQLRETURN SQLColAttributeTask<Form>::RunOperation()
    {
        return DoSynchronously(*this->m_handle, m_parameters);
    }

    // SQLDescribeCol --------------------------------------------------------------------

    template <int Form>
    SQLDescribeColTask<Form>::SQLDescribeColTask(ITaskStatement& in_statement, const Parameters& in_parameters)
        : ODBCTask<ITaskStatement, SQLDescribeColTask<Form>>(in_statement), m_parameters(in_parameters)
    {
        if constexpr (1 == Form)
        {
            m_name.Redirect(m_parameters.m_columnName, m_parameters.m_bufferLength, false);
            m_parameters.m_nameLengthPtr = &m_nameLength;
            m_parameters.m_dataTypePtr = &m_dataType;
            m_parameters.m_columnSizePtr = &m_columnSize;
            m_parameters.m_decimalDigitsPtr = &m_decimalDigits;
            m_parameters.m_nullablePtr = &m_nullable;
        }
    }

    template <int Form>
    SQLRETURN SQLDescribeColTask<Form>::DoSynchronously(ITaskStatement& in_statement, Parameters& in_parameters)
    {
        if constexpr (1 == Form)
        {
            return in_statement.SQLDescribeColW(
                in_parameters.m_columnNumber, in_parameters.m_columnName, in_parameters.m_bufferLength,
                in_parameters.m_nameLengthPtr, in_parameters.m_dataTypePtr, in_parameters.m_columnSizePtr,
                in_parameters.m_decimalDigitsPtr, in_parameters.m_nullablePtr);
        }
        else
        {
            AnsiOutputText output(in_parameters.m_columnName, in_parameters.m_bufferLength, false);
            const SQLRETURN result = in_statement.SQLDescribeColW(
                in_parameters.m_columnNumber, output.GetBuffer(), output.GetBufferLength(), in_parameters.m_nameLengthPtr,
                in_parameters.m_dataTypePtr, in_parameters.m_columnSizePtr, in_parameters.m_decimalDigitsPtr,
                in_parameters.m_nullablePtr);
            return output.Deliver(
                result, IsSuccessResult(result), in_parameters.m_nameLengthPtr, in_statement.GetDiagManager(),
                in_statement.GetTaskConnection().GetAppCharEncoding());
        }
    }

    template <int Form>
    SQLRETURN SQLDescribeColTask<Form>::DeliverOutputs(Parameters& io_collecting, SQLRETURN in_result)
    {
        if (!DeliversOutputs(in_result))
        {
            return in_result;
        }
        WriteOutput(io_collecting.m_nameLengthPtr, m_nameLength);
        WriteOutput(io_collecting.m_dataTypePtr, m_dataType);
        WriteOutput(io_collecting.m_columnSizePtr, m_columnSize);
        WriteOutput(io_collecting.m_decimalDigitsPtr, m_decimalDigits);
        WriteOutput(io_collecting.m_nullablePtr, m_nullable);
        return m_name.Deliver(
            in_result, m_nameLength, io_collecting.m_columnName, io_collecting.m_bufferLength,
            this->m_handle->GetDiagManager());
    }

    template <int Form>
    SQLRETURN SQLDescribeColTask<Form>::RunOperation()
    {
        return DoSynchronously(*this->m_handle, m_parameters);
    }

    // SQLExecDirect and SQLPrepare ------------------------------------------------------

    template <int Form, bool Prepare>
    StatementTextTask<Form, Prepare>::StatementTextTask(ITaskStatement& in_statement, const Parameters& in_parameters)
        : ODBCTask<ITaskStatement, StatementTextTask<Form, Prepare>>(in_statement), m_parameters(in_parameters)
    {
        if constexpr (1 == Form)
        {
            // The copy holds what the synchronous call reads: the text up to its first NUL
            // within its length, that NUL kept (and the length then SQL_NTS) so the run reads
            // the same text and accepts or refuses the same length. A length that call refuses
            // (HY090), and a null text, stay as given: nothing is read before the run.
            const SQLINTEGER length = m_parameters.m_textLength;
            if ((nullptr != m_parameters.m_statementText) && ((SQL_NTS == length) || (0 <= length)))
            {
                const SQLINTEGER units = CInterfaceUtilities::MeasureStatementText(m_parameters.m_statementText, length);
                const bool endsAtNul = (SQL_NTS == length) || (units < length);
                SQLINTEGER copied = endsAtNul ? (units + 1) : units;
                CopyWideInput(m_parameters.m_statementText, copied, m_text);
                m_parameters.m_textLength = endsAtNul ? SQL_NTS : copied;
            }
        }
    }

    namespace
    {
        SQLRETURN RunStatementText(ITaskStatement& in_statement, bool in_prepare, SQLWCHAR* in_text, SQLINTEGER in_length)
        {
            if (in_prepare)
            {
                return in_statement.SQLPrepareW(in_text, in_length);
            }
            return in_statement.GetTaskConnection().SQLExecDirectW(in_statement, in_text, in_length);
        }
    }

    template <int Form, bool Prepare>
    SQLRETURN StatementTextTask<Form, Prepare>::DoSynchronously(ITaskStatement& in_statement, Parameters& in_parameters)
    {
        if constexpr (1 == Form)
        {
            return RunStatementText(in_statement, Prepare, in_parameters.m_statementText, in_parameters.m_textLength);
        }
        else
        {
            const AnsiInputText text(in_parameters.m_statementText, in_parameters.m_textLength);
            return RunStatementText(in_statement, Prepare, text.GetText(), text.GetLength());
        }
    }

    template <int Form, bool Prepare>
    SQLRETURN StatementTextTask<Form, Prepare>::RunOperation()
    {
        return DoSynchronously(*this->m_handle, m_parameters);
    }

    template class SQLColAttributeTask<0>;
    template class SQLColAttributeTask<1>;
    template class SQLDescribeColTask<0>;
    template class SQLDescribeColTask<1>;
    template class StatementTextTask<0, false>;
    template class StatementTextTask<1, false>;
    template class StatementTextTask<0, true>;
    template class StatementTextTask<1, true>;
}
