/*
 * Holds the SQL-side description of one parameter, most of it in a metadata object and the rest,
 * such as name, direction and nullability, in plain members. GetField and SetField translate
 * between ODBC field identifiers and these two stores, each reading or writing a value in the
 * width its field has. A successful write marks the record as modified and resets its consistency
 * state, so that a later CheckConsistency judges the new values. Choosing a concise type applies
 * that type's defaults to the metadata, so it has to come before the length, precision and scale
 * that refine it.
 */
#include "ODBC/Descriptor/ImplParamDescriptorRecord.h"

#include "DSI/DSIEnvironment.h"
#include "DSI/IConnection.h"
#include "DSI/IEnvironment.h"
#include "ODBC/ODBCDiagnostics/KelvoWStringHelper.h"
#include "ODBC/Common/ODBCUtilities.h"
#include "ODBC/Descriptor/DescriptorHelper.h"
#include "ODBC/Common/DescriptorValues.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/Assertions.h"
#include "Support/AttributeData.h"
#include "Support/EncodingType.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"

namespace Kelvo::ODBC
{
    namespace
    {
        // Both the environment and the property may be missing; either way the record behaves as
        // for ODBC 3.
        std::int32_t ReadParamRecordEnvironmentVersion(DSI::IConnection& in_connection)
        {
            DSI::IEnvironment* const environment = in_connection.GetParentEnvironment();
            const Support::SharedAttributeData version =
                (nullptr == environment) ? nullptr : environment->GetProperty(DSI::DSI_ENV_ODBC_VERSION);
            return (nullptr == version) ? SQL_OV_ODBC3 : version->GetInt32Value();
        }

        [[noreturn]] void ThrowParamRecordReadOnly()
        {
            throw Support::ErrorException(
                Support::DIAG_INVALID_DSCPTR_FIELD_IDENT, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::ReadOnlyDescField));
        }
    }

    // A new record has an unknown SQL type until a type is set or metadata is supplied. Number 0
    // is used for the descriptor's shared default record, which describes no real parameter.
    ImplParamDescriptorRecord::ImplParamDescriptorRecord(DSI::IConnection& in_connection, SQLUSMALLINT in_recNumber)
        : DescriptorRecord(in_connection, SQL_C_DEFAULT, 0),
          m_metadata(in_connection.GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(SQL_UNKNOWN_TYPE)),
          m_recNumber(in_recNumber),
          m_odbcVersion(ReadParamRecordEnvironmentVersion(in_connection))
    {
    }

    // The metadata is cloned, so later changes to one record do not reach the other. The modified
    // and bound marks are carried over as well. Members are listed by hand: a new one must be
    // added here, or copies will silently start with its default.
    ImplParamDescriptorRecord::ImplParamDescriptorRecord(const ImplParamDescriptorRecord& in_other)
        : DescriptorRecord(in_other),
          m_metadata(in_other.m_metadata->Clone()),
          m_parameterType(in_other.m_parameterType),
          m_nullable(in_other.m_nullable),
          m_caseSensitive(in_other.m_caseSensitive),
          m_name(in_other.m_name),
          m_unnamed(in_other.m_unnamed),
          m_recNumber(in_other.m_recNumber),
          m_isModified(in_other.m_isModified),
          m_isBoundByApplication(in_other.m_isBoundByApplication),
          m_odbcVersion(in_other.m_odbcVersion)
    {
    }

    ImplParamDescriptorRecord::~ImplParamDescriptorRecord() = default;

    bool ImplParamDescriptorRecord::IsSupportedType(SQLSMALLINT in_type) const
    {
        return m_typeConversionInfo->IsSupportedSQLType(in_type);
    }

    bool ImplParamDescriptorRecord::SetConciseType(SQLSMALLINT in_conciseType)
    {
        // Checked before anything changes, so a refused type leaves the record as it was.
        if (!IsAcceptableConciseType(in_conciseType))
        {
            throw InvalidSQLTypeException(Support::kelvo_wstring(MessageKeys::IllegalDescConciseType));
        }
        // Read before the defaults are applied, because they overwrite it. The result tells
        // whether the type changed, but the defaults are applied even when it did not: setting the
        // same type again discards a precision or scale set earlier.
        const SQLSMALLINT previous = m_metadata->GetSqlType();
        m_metadata->GetFactory()->SetTypeDefaults(in_conciseType, *m_metadata);
        SetConciseTypeFields(in_conciseType);
        return previous != in_conciseType;
    }

    bool ImplParamDescriptorRecord::IsRecordField(SQLSMALLINT in_fieldIdent)
    {
        // The descriptor uses this list as its gate before calling GetField and SetField. An
        // identifier added here also needs a case in GetField, or reading it ends in the internal
        // exception there. SQL_DESC_DATA_PTR is left out on purpose of reading; the descriptor
        // lets its write through separately.
        switch (in_fieldIdent)
        {
            case SQL_DESC_CONCISE_TYPE:
            case SQL_DESC_UNSIGNED:
            case SQL_DESC_FIXED_PREC_SCALE:
            case SQL_DESC_CASE_SENSITIVE:
            case SQL_DESC_TYPE_NAME:
            case SQL_DESC_DATETIME_INTERVAL_PRECISION:
            case SQL_DESC_LOCAL_TYPE_NAME:
            case SQL_DESC_NUM_PREC_RADIX:
            case SQL_DESC_PARAMETER_TYPE:
            case SQL_DESC_TYPE:
            case SQL_DESC_LENGTH:
            case SQL_DESC_PRECISION:
            case SQL_DESC_SCALE:
            case SQL_DESC_DATETIME_INTERVAL_CODE:
            case SQL_DESC_NULLABLE:
            case SQL_DESC_NAME:
            case SQL_DESC_UNNAMED:
            case SQL_DESC_OCTET_LENGTH:
            case DESC_FIELD_ENCODING:
            case DESC_FIELD_TYPE_METADATA:
                return true;
            default:
                return false;
        }
    }

    void ImplParamDescriptorRecord::GetField(
        DiagManager* in_diagnostics,
        SQLSMALLINT in_fieldIdent,
        SQLPOINTER out_value,
        SQLINTEGER in_bufferLength,
        SQLINTEGER* out_length,
        bool in_lengthsInChars) const
    {
        const Support::SqlTypeMetadata& metadata = *m_metadata;
        switch (in_fieldIdent)
        {
            case SQL_DESC_CONCISE_TYPE:
                return WriteDescriptorValue<SQLSMALLINT>(metadata.GetSqlType(), out_value, out_length);
            case SQL_DESC_TYPE:
                return WriteDescriptorValue<SQLSMALLINT>(GetVerboseType(), out_value, out_length);
            case SQL_DESC_DATETIME_INTERVAL_CODE:
                return WriteDescriptorValue<SQLSMALLINT>(GetSubcode(), out_value, out_length);
            case SQL_DESC_DATETIME_INTERVAL_PRECISION:
                return WriteDescriptorValue<SQLINTEGER>(metadata.GetIntervalPrecision(), out_value, out_length);
            case SQL_DESC_PRECISION:
                return WriteDescriptorValue<SQLSMALLINT>(metadata.GetPrecision(), out_value, out_length);
            case SQL_DESC_SCALE:
                return WriteDescriptorValue<SQLSMALLINT>(metadata.GetScale(), out_value, out_length);
            case SQL_DESC_LENGTH:
            {
                SQLULEN length = 0;
                // Unknown sizes are reported as 0. Character and binary types give their length,
                // while other types give their column size, so a numeric type is described by its
                // digits and not by its bytes.
                if (metadata.AreSizesKnown())
                {
                    length = static_cast<SQLULEN>(
                        metadata.IsCharacterOrBinaryType() ? metadata.GetLength() : metadata.GetColumnSize());
                }
                return WriteDescriptorValue<SQLULEN>(length, out_value, out_length);
            }
            // Here unknown sizes are reported as SQL_NO_TOTAL, not as 0 as for SQL_DESC_LENGTH, so
            // a caller cannot take them for an empty value.
            case SQL_DESC_OCTET_LENGTH:
                return WriteDescriptorValue<SQLLEN>(
                    metadata.AreSizesKnown() ? static_cast<SQLLEN>(metadata.GetOctetLength()) : SQL_NO_TOTAL, out_value,
                    out_length);
            case SQL_DESC_UNSIGNED:
                return WriteDescriptorValue<SQLSMALLINT>(metadata.IsUnsigned() ? SQL_TRUE : SQL_FALSE, out_value, out_length);
            case SQL_DESC_FIXED_PREC_SCALE:
                return WriteDescriptorValue<SQLSMALLINT>(
                    metadata.IsFixedPrecisionScale() ? SQL_TRUE : SQL_FALSE, out_value, out_length);
            case SQL_DESC_CASE_SENSITIVE:
                return WriteDescriptorValue<SQLINTEGER>(m_caseSensitive, out_value, out_length);
            case SQL_DESC_NUM_PREC_RADIX:
                return WriteDescriptorValue<SQLINTEGER>(metadata.GetNumPrecRadix(), out_value, out_length);
            case SQL_DESC_PARAMETER_TYPE:
                return WriteDescriptorValue<SQLSMALLINT>(m_parameterType, out_value, out_length);
            case SQL_DESC_NULLABLE:
                return WriteDescriptorValue<SQLSMALLINT>(m_nullable, out_value, out_length);
            case SQL_DESC_UNNAMED:
                return WriteDescriptorValue<SQLSMALLINT>(m_unnamed, out_value, out_length);
            case DESC_FIELD_ENCODING:
                return WriteDescriptorValue<SQLINTEGER>(metadata.GetEncoding(), out_value, out_length);
            case DESC_FIELD_TYPE_METADATA:
                return WriteDescriptorValue<SQLSMALLINT>(metadata.GetCustomTypeFlag(), out_value, out_length);
            case SQL_DESC_TYPE_NAME:
            case SQL_DESC_LOCAL_TYPE_NAME:
            case SQL_DESC_NAME:
            {
                // The three text fields share one path, which picks the string and copies it into
                // the caller's buffer. in_lengthsInChars decides whether the lengths are counted
                // in characters or in bytes.
                const Support::kelvo_wstring& text = (SQL_DESC_NAME == in_fieldIdent) ? m_name
                    : (SQL_DESC_TYPE_NAME == in_fieldIdent)                          ? metadata.GetTypeName()
                                                                                     : metadata.GetLocalTypeName();
                KelvoWStringHelper::DoExtract<SQLINTEGER>(
                    text, in_lengthsInChars, out_value, in_bufferLength, out_length, in_diagnostics, nullptr);
                return;
            }
            default:
                // The descriptor filters identifiers before it calls, so arriving here is treated
                // as an internal error and not as an application mistake.
                KELVO_LOG_TRACE(nullptr, "Kelvo::ODBC", "ImplParamDescriptorRecord", "in_fieldIdent=%d", static_cast<int>(in_fieldIdent));
                throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::InvalidDescFieldIdent));
        }
    }

    void ImplParamDescriptorRecord::SetField(SQLSMALLINT in_fieldIdent, SQLPOINTER in_value, SQLINTEGER in_bufferLength)
    {
        Support::SqlTypeMetadata& metadata = *m_metadata;
        switch (in_fieldIdent)
        {
            case SQL_DESC_DATA_PTR:
                // The IPD keeps no buffer; the write asks only whether the fields agree.
                CheckConsistency(metadata.GetSqlType(), metadata);
                // Returns instead of breaking, so a mere check neither marks the record as
                // modified nor resets the consistency state.
                return;
            case SQL_DESC_CONCISE_TYPE:
                SetConciseType(ReadDescriptorValue<SQLSMALLINT>(in_value));
                break;
            case SQL_DESC_TYPE:
            {
                const SQLSMALLINT type = ReadDescriptorValue<SQLSMALLINT>(in_value);
                // A code that is acceptable as a concise type is handled as one, defaults
                // included. Any other code goes to SetType together with the present concise type,
                // and the metadata defaults are not applied here.
                if (IsAcceptableConciseType(type))
                {
                    SetConciseType(type);
                }
                else
                {
                    SetType(type, metadata.GetSqlType());
                }
                break;
            }
            case SQL_DESC_DATETIME_INTERVAL_CODE:
                SetSubcode(ReadDescriptorValue<SQLSMALLINT>(in_value));
                break;
            case SQL_DESC_DATETIME_INTERVAL_PRECISION:
                metadata.SetIntervalPrecision(ReadDescriptorValue<SQLINTEGER>(in_value));
                break;
            case SQL_DESC_PRECISION:
                metadata.SetPrecision(ReadDescriptorValue<SQLSMALLINT>(in_value));
                break;
            case SQL_DESC_SCALE:
                metadata.SetScale(ReadDescriptorValue<SQLSMALLINT>(in_value));
                break;
            case SQL_DESC_LENGTH:
                // The field is unsigned and the metadata keeps a signed 64-bit length, hence the
                // cast.
                metadata.SetLength(static_cast<std::int64_t>(ReadDescriptorValue<SQLULEN>(in_value)));
                break;
            case SQL_DESC_OCTET_LENGTH:
                metadata.SetOctetLength(ReadDescriptorValue<SQLLEN>(in_value));
                // The application's octet length now stands instead of the derived one.
                metadata.SetCharOctetLengthMode(0);
                metadata.SetBinaryOctetLengthMode(0);
                break;
            case SQL_DESC_UNSIGNED:
                // Only SQL_TRUE makes the type unsigned; any other number, even a nonzero one,
                // makes it signed.
                metadata.SetUnsigned(SQL_TRUE == ReadDescriptorValue<SQLSMALLINT>(in_value));
                break;
            case SQL_DESC_CASE_SENSITIVE:
                m_caseSensitive = ReadDescriptorValue<SQLINTEGER>(in_value);
                break;
            case SQL_DESC_NULLABLE:
                m_nullable = ReadDescriptorValue<SQLSMALLINT>(in_value);
                break;
            case SQL_DESC_UNNAMED:
                m_unnamed = ReadDescriptorValue<SQLSMALLINT>(in_value);
                break;
            case SQL_DESC_PARAMETER_TYPE:
            {
                const SQLSMALLINT type = ReadDescriptorValue<SQLSMALLINT>(in_value);
                // Tested before the assignment, so a refused direction leaves the old one in
                // place. Values outside these three, such as the streamed output types of ODBC
                // 3.8, are refused, and GetParameterType asserts the same set.
                if ((SQL_PARAM_INPUT != type) && (SQL_PARAM_INPUT_OUTPUT != type) && (SQL_PARAM_OUTPUT != type))
                {
                    KELVO_LOG_TRACE(nullptr, "Kelvo::ODBC", "ImplParamDescriptorRecord", "InvalidParameterType: %d", static_cast<int>(type));
                    throw Support::ErrorException(
                        Support::DIAG_INVALID_PARAM_TYPE, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::InvalidParameterType));
                }
                m_parameterType = type;
                break;
            }
            case SQL_DESC_NAME:
            {
                Support::kelvo_wstring name;
                // The ODBC marker for a null-terminated string is translated to the library's own;
                // other lengths are passed on unchanged.
                ODBCUtilities::GetODBCStringConverter().ConvertSQLWCHARCharsToWString(
                    in_value, (SQL_NTS == in_bufferLength) ? Support::KELVO_NTS : in_bufferLength, true, name, false);
                m_name = name;
                // Setting a name is what makes the parameter named, since SetDescField refuses an
                // application that writes SQL_NAMED directly.
                m_unnamed = SQL_NAMED;
                break;
            }
            case SQL_DESC_FIXED_PREC_SCALE:
            case SQL_DESC_NUM_PREC_RADIX:
            case SQL_DESC_TYPE_NAME:
            case SQL_DESC_LOCAL_TYPE_NAME:
                // These fields are answered from the metadata and cannot be set on their own. The
                // helper does not return, so control does not fall into the default case.
                ThrowParamRecordReadOnly();
            default:
                KELVO_LOG_TRACE(nullptr, "Kelvo::ODBC", "ImplParamDescriptorRecord", "in_fieldIdent=%d", static_cast<int>(in_fieldIdent));
                throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::InvalidDescFieldIdent));
        }
        // Reached by the cases that break after storing a value; a thrown exception skips it. The
        // mark is what makes UpdateParameters consult the executor before an execution, and the
        // reset keeps an earlier check from standing for changed fields.
        m_isModified = true;
        ResetConsistency();
    }

    void ImplParamDescriptorRecord::SetMetadata(std::unique_ptr<Support::SqlTypeMetadata> in_metadata)
    {
        // The record takes ownership and its other methods dereference the metadata without a
        // test, so null must be ruled out here.
        KELVO_ASSERT_MSG(nullptr != in_metadata, "!in_metadata.IsNull()");
        m_metadata = std::move(in_metadata);
        // The type fields held beside the metadata must follow the new type, or SQL_DESC_TYPE and
        // the interval code would still describe the old one. The type is taken as given, without
        // the acceptance test of SetConciseType. References to the former metadata end with the
        // assignment above.
        SetConciseTypeFields(m_metadata->GetSqlType());
        m_isModified = true;
        ResetConsistency();
    }

    SQLSMALLINT ImplParamDescriptorRecord::GetParameterType() const
    {
        // Callers branch on the direction, so a value outside the three known ones is stopped
        // here; SetField admits no other.
        KELVO_ASSERT_MSG(
            (SQL_PARAM_INPUT == m_parameterType) || (SQL_PARAM_INPUT_OUTPUT == m_parameterType) ||
                (SQL_PARAM_OUTPUT == m_parameterType),
            "Invalid parameter type %d", static_cast<int>(m_parameterType));
        return m_parameterType;
    }
}
