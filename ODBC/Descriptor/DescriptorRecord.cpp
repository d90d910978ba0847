/*
 * Keeps a record's verbose type and subcode in step with its concise type, and checks that the
 * three agree. A write of the verbose type goes through SetType, which works out the concise type
 * and passes it to the derived class's SetConciseType; SetConciseTypeFields does the reverse and
 * splits a concise type into the two stored fields. CheckConsistency examines the result together
 * with the type metadata and remembers success until ResetConsistency is called. The type services
 * come from the connection.
 */
#include "ODBC/Descriptor/DescriptorRecord.h"

#include <sqlext.h>

#include "DSI/IConnection.h"
#include "ODBC/Descriptor/DescriptorHelper.h"
#include "ODBC/MessageKeys.h"
#include "Support/Exceptions/BadTypeMetadataException.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/SqlCDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"
#include "Support/TypedDataWrapper/TypeMetadata.h"

namespace Kelvo::ODBC
{
    namespace
    {
        [[noreturn]] void ThrowInconsistentRecord(const char16_t* in_key)
        {
            throw Support::ErrorException(
                Support::DIAG_INCONSISTENT_DSCPTR_INFO, Support::ODBC_ERROR, Support::kelvo_wstring(in_key));
        }
    }

    InvalidTypeException::InvalidTypeException(const Support::kelvo_wstring& in_messageKey)
        : ErrorException(Support::DIAG_INCONSISTENT_DSCPTR_INFO, Support::ODBC_ERROR, in_messageKey)
    {
    }

    InvalidTypeException::~InvalidTypeException() = default;
    InvalidCTypeException::~InvalidCTypeException() = default;
    InvalidSQLTypeException::~InvalidSQLTypeException() = default;

    // The utilities are borrowed from the connection as raw pointers and not deleted here, so the
    // connection has to outlive the record. The starting type and subcode are stored unchecked,
    // and the record counts as inconsistent until CheckConsistency passes.
    DescriptorRecord::DescriptorRecord(DSI::IConnection& in_connection, SQLSMALLINT in_verboseType, SQLSMALLINT in_subcode)
        : m_connection(in_connection),
          m_sqlTypeUtilities(in_connection.GetSqlDataTypeUtilities()),
          m_cTypeUtilities(in_connection.GetSqlCDataTypeUtilities()),
          m_typeConversionInfo(in_connection.GetTypeConversionInfo()),
          m_verboseType(in_verboseType),
          m_subcode(in_subcode)
    {
    }

    DescriptorRecord::~DescriptorRecord() = default;

    // For date-time and interval types the subcode must already be set, because it selects the
    // concise type: SQL_DATETIME with subcode 3 becomes 93, SQL_TYPE_TIMESTAMP. For other types
    // the verbose and concise codes are the same number.
    bool DescriptorRecord::SetType(SQLSMALLINT in_verboseType, SQLSMALLINT in_previousConciseType)
    {
        SQLSMALLINT conciseType = in_verboseType;
        if (SQL_DATETIME == in_verboseType)
        {
            // The helper below would refuse the subcode as well, but with a different message key;
            // testing first reports InvalidDatetimeCodeIdent. The interval branch does the same.
            if (!DescriptorHelper::IsValidDatetimeSubcode(m_subcode))
            {
                ThrowInconsistentRecord(MessageKeys::InvalidDatetimeCodeIdent);
            }
            conciseType = DescriptorHelper::GetConciseTypeFromDatetimeSubcode(m_subcode);
        }
        else if (SQL_INTERVAL == in_verboseType)
        {
            if (!DescriptorHelper::IsValidIntervalSubcode(m_subcode))
            {
                ThrowInconsistentRecord(MessageKeys::InvalidIntervalCode);
            }
            conciseType = DescriptorHelper::GetConciseTypeFromIntervalSubcode(m_subcode);
        }
        else if (!IsSupportedType(in_verboseType))
        {
            ThrowInconsistentRecord(MessageKeys::IllegalDescType);
        }
        // Reached only after the checks above, which change nothing, so a type refused there
        // leaves the record as it was. The result compares against the caller's previous type, not
        // SetConciseType's own return value.
        SetConciseType(conciseType);
        return conciseType != in_previousConciseType;
    }

    // Sets both fields together so that they cannot drift apart: 93 stores SQL_DATETIME and 3,
    // while SQL_INTEGER stores itself and 0. Nothing is validated here.
    void DescriptorRecord::SetConciseTypeFields(SQLSMALLINT in_conciseType)
    {
        m_verboseType = DescriptorHelper::GetVerboseType(in_conciseType);
        m_subcode = DescriptorHelper::GetDatetimeIntervalCode(in_conciseType);
    }

    bool DescriptorRecord::IsAcceptableConciseType(SQLSMALLINT in_type) const
    {
        return IsSupportedType(in_type) || m_sqlTypeUtilities->IsDatetimeType(in_type) ||
            m_sqlTypeUtilities->IsIntervalType(in_type) || m_cTypeUtilities->IsSupportedCustomCType(in_type) ||
            m_sqlTypeUtilities->IsSupportedCustomSqlType(in_type);
    }

    void DescriptorRecord::CheckConsistency(SQLSMALLINT in_conciseType, const Support::TypeMetadata& in_metadata)
    {
        // A pass is remembered, and neither SetSubcode nor SetConciseTypeFields clears it. After a
        // change to a field, ResetConsistency must be called or the checks below are skipped.
        if (m_isConsistent)
        {
            return;
        }
        if (!IsSupportedType(m_verboseType) && !m_cTypeUtilities->IsSupportedCustomCType(m_verboseType) &&
            !m_sqlTypeUtilities->IsSupportedCustomSqlType(m_verboseType))
        {
            // SQL_DATETIME and SQL_INTERVAL are family codes, so one the record does not list as
            // supported is still accepted when the concise type belongs to that family: 9 with 91
            // passes, 10 with 91 does not.
            const bool isDatetime = (SQL_DATETIME == m_verboseType) && m_sqlTypeUtilities->IsDatetimeType(in_conciseType);
            const bool isInterval = (SQL_INTERVAL == m_verboseType) && m_sqlTypeUtilities->IsIntervalType(in_conciseType);
            if (!isDatetime && !isInterval)
            {
                ThrowInconsistentRecord(MessageKeys::IllegalDescType);
            }
        }
        if (!IsAcceptableConciseType(in_conciseType))
        {
            ThrowInconsistentRecord(MessageKeys::IllegalDescConciseType);
        }
        if ((SQL_DATETIME == m_verboseType) && !DescriptorHelper::IsValidDatetimeSubcode(m_subcode))
        {
            ThrowInconsistentRecord(MessageKeys::InvalidDatetimeCodeIdent);
        }
        if ((SQL_INTERVAL == m_verboseType) && !DescriptorHelper::IsValidIntervalSubcode(m_subcode))
        {
            ThrowInconsistentRecord(MessageKeys::InvalidIntervalCode);
        }
        // Metadata errors are rethrown with an ODBC diagnostic but keep their own message.
        // Precision and scale problems get a state of their own; other bad metadata is reported as
        // an inconsistent descriptor.
        try
        {
            in_metadata.CheckValidity();
        }
        catch (const Support::BadPrecisionException& e)
        {
            throw Support::ErrorException(Support::DIAG_INVALID_PRECISION_OR_SCALE, e.GetLocalizableDiagnostic());
        }
        catch (const Support::BadScaleException& e)
        {
            throw Support::ErrorException(Support::DIAG_INVALID_PRECISION_OR_SCALE, e.GetLocalizableDiagnostic());
        }
        catch (const Support::BadTypeMetadataException& e)
        {
            throw Support::ErrorException(Support::DIAG_INCONSISTENT_DSCPTR_INFO, e.GetLocalizableDiagnostic());
        }
        // Set only once every check has passed, so a failed record is examined again on the next
        // call.
        m_isConsistent = true;
    }
}
