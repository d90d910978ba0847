#include "ODBC/Descriptor/AppDescriptorRecord.h"

#include "DSI/DSIConnProperties.h"
#include "DSI/IConnection.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/DescriptorHelper.h"
#include "ODBC/Common/DescriptorValues.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/AttributeData.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCDataPool.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::ODBC
{
    namespace
    {
        // Applies a value and tells whether it differed.
        template <typename T, typename TSetter>
        bool ReplaceAppRecordValue(T in_old, T in_new, TSetter&& in_setter)
        {
            in_setter(in_new);
            return in_old != in_new;
        }
    }

    namespace
    {
        /// A holder of the connection's pool rebound to SQL_C_DEFAULT, or a new one.
        std::unique_ptr<Support::SqlCData> TakeAppRecordCData(DSI::IConnection& in_connection)
        {
            Support::SqlCDataPool* const pool = in_connection.GetSqlCDataPool();
            if (nullptr != pool)
            {
                return pool->Get(SQL_C_DEFAULT);
            }
            return std::make_unique<Support::SqlCData>(in_connection.GetSqlCTypeMetadataFactory(), SQL_C_DEFAULT);
        }
    }

    AppDescriptorRecord::AppDescriptorRecord(DSI::IConnection& in_connection, AppDescriptor* in_owner, SQLUSMALLINT in_recNumber)
        : DescriptorRecord(in_connection, SQL_C_DEFAULT, 0),
          m_cData(TakeAppRecordCData(in_connection)),
          m_owner(in_owner),
          m_recNumber(in_recNumber)
    {
    }

    AppDescriptorRecord::~AppDescriptorRecord()
    {
        // The holder goes back to the connection's pool for the next record.
        Support::SqlCDataPool* const pool = m_connection.GetSqlCDataPool();
        if (nullptr != pool)
        {
            pool->Release(std::move(m_cData));
        }
    }

    bool AppDescriptorRecord::IsSupportedType(SQLSMALLINT in_type) const
    {
        return m_typeConversionInfo->IsSupportedCType(in_type);
    }

    bool AppDescriptorRecord::SetConciseType(SQLSMALLINT in_conciseType)
    {
        if (!IsAcceptableConciseType(in_conciseType))
        {
            throw InvalidCTypeException(Support::kelvo_wstring(MessageKeys::IllegalDescConciseType));
        }
        const SQLSMALLINT previous = GetConciseType();
        m_cData->SetCType(in_conciseType);
        SetConciseTypeFields(in_conciseType);
        return previous != in_conciseType;
    }

    bool AppDescriptorRecord::IsRecordField(SQLSMALLINT in_fieldIdent)
    {
        switch (in_fieldIdent)
        {
            case SQL_DESC_CONCISE_TYPE:
            case SQL_DESC_DATETIME_INTERVAL_PRECISION:
            case SQL_DESC_NUM_PREC_RADIX:
            case SQL_DESC_TYPE:
            case SQL_DESC_LENGTH:
            case SQL_DESC_OCTET_LENGTH_PTR:
            case SQL_DESC_PRECISION:
            case SQL_DESC_SCALE:
            case SQL_DESC_DATETIME_INTERVAL_CODE:
            case SQL_DESC_INDICATOR_PTR:
            case SQL_DESC_DATA_PTR:
            case SQL_DESC_OCTET_LENGTH:
            case DESC_FIELD_ENCODING:
                return true;
            default:
                return false;
        }
    }

    Support::SqlCTypeMetadata& AppDescriptorRecord::GetCTypeMetadata() const
    {
        return *m_cData->GetMetadata();
    }

    SQLSMALLINT AppDescriptorRecord::GetConciseType() const
    {
        return GetCTypeMetadata().GetCType();
    }

    SQLPOINTER AppDescriptorRecord::GetDataPtr() const
    {
        return m_cData->GetDataPointer();
    }

    void AppDescriptorRecord::GetField(SQLSMALLINT in_fieldIdent, SQLPOINTER out_value, SQLINTEGER* out_length) const
    {
        const Support::SqlCTypeMetadata& metadata = GetCTypeMetadata();
        switch (in_fieldIdent)
        {
            case SQL_DESC_CONCISE_TYPE:
                return WriteDescriptorValue<SQLSMALLINT>(metadata.GetCType(), out_value, out_length);
            case SQL_DESC_TYPE:
                return WriteDescriptorValue<SQLSMALLINT>(GetVerboseType(), out_value, out_length);
            case SQL_DESC_DATETIME_INTERVAL_CODE:
                return WriteDescriptorValue<SQLSMALLINT>(GetSubcode(), out_value, out_length);
            case SQL_DESC_DATETIME_INTERVAL_PRECISION:
                return WriteDescriptorValue<SQLINTEGER>(metadata.GetIntervalPrecision(), out_value, out_length);
            case SQL_DESC_NUM_PREC_RADIX:
                return WriteDescriptorValue<SQLINTEGER>(metadata.GetNumPrecRadix(), out_value, out_length);
            case SQL_DESC_LENGTH:
                return WriteDescriptorValue<SQLULEN>(static_cast<SQLULEN>(metadata.GetLength()), out_value, out_length);
            case SQL_DESC_PRECISION:
                return WriteDescriptorValue<SQLSMALLINT>(metadata.GetPrecision(), out_value, out_length);
            case SQL_DESC_SCALE:
                return WriteDescriptorValue<SQLSMALLINT>(metadata.GetScale(), out_value, out_length);
            case SQL_DESC_OCTET_LENGTH:
                return WriteDescriptorValue<SQLLEN>(metadata.GetOctetLength(), out_value, out_length);
            case SQL_DESC_OCTET_LENGTH_PTR:
                return WriteDescriptorValue<SQLPOINTER>(m_octetLengthPtr, out_value, out_length);
            case SQL_DESC_INDICATOR_PTR:
                return WriteDescriptorValue<SQLPOINTER>(m_indicatorPtr, out_value, out_length);
            case SQL_DESC_DATA_PTR:
                return WriteDescriptorValue<SQLPOINTER>(GetDataPtr(), out_value, out_length);
            case DESC_FIELD_ENCODING:
                return WriteDescriptorValue<SQLINTEGER>(metadata.GetEncoding(), out_value, out_length);
            default:
                KELVO_LOG_TRACE(nullptr, "Kelvo::ODBC", "AppDescriptorRecord", "in_fieldIdent=%d", static_cast<int>(in_fieldIdent));
                throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::InvalidDescFieldIdent));
        }
    }

    void AppDescriptorRecord::SetField(SQLSMALLINT in_fieldIdent, SQLPOINTER in_value)
    {
        KELVO_ASSERT_MSG(nullptr != m_owner, "SetField called on default record.");
        switch (in_fieldIdent)
        {
            case SQL_DESC_DATA_PTR:
                // A buffer is bound only to a record whose fields agree.
                CheckConsistency(GetConciseType(), GetCTypeMetadata());
                m_cData->SetDataPointer(in_value);
                return;
            case SQL_DESC_INDICATOR_PTR:
                m_indicatorPtr = static_cast<SQLLEN*>(in_value);
                return;
            case SQL_DESC_OCTET_LENGTH_PTR:
                m_octetLengthPtr = static_cast<SQLLEN*>(in_value);
                return;
            default:
                break;
        }

        Support::SqlCTypeMetadata& metadata = GetCTypeMetadata();
        bool changed = false;
        switch (in_fieldIdent)
        {
            case SQL_DESC_CONCISE_TYPE:
                changed = SetConciseType(ReadDescriptorValue<SQLSMALLINT>(in_value));
                break;
            case SQL_DESC_TYPE:
                changed = SetType(ReadDescriptorValue<SQLSMALLINT>(in_value), GetConciseType());
                break;
            case SQL_DESC_DATETIME_INTERVAL_CODE:
                changed = ReplaceAppRecordValue(
                    GetSubcode(), ReadDescriptorValue<SQLSMALLINT>(in_value), [&](SQLSMALLINT v) { SetSubcode(v); });
                break;
            case SQL_DESC_DATETIME_INTERVAL_PRECISION:
                changed = ReplaceAppRecordValue(
                    metadata.GetIntervalPrecision(), ReadDescriptorValue<SQLINTEGER>(in_value),
                    [&](SQLINTEGER v) { metadata.SetIntervalPrecision(v); });
                break;
            case SQL_DESC_NUM_PREC_RADIX:
            {
                const SQLINTEGER radix = ReadDescriptorValue<SQLINTEGER>(in_value);
                if ((0 != radix) && (2 != radix) && (10 != radix))
                {
                    throw Support::ErrorException(
                        Support::DIAG_INVALID_ATTR_VAL, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::InvalidNumPrecRadix));
                }
                changed = ReplaceAppRecordValue(
                    metadata.GetNumPrecRadix(), radix, [&](SQLINTEGER v) { metadata.SetNumPrecRadix(v); });
                break;
            }
            case SQL_DESC_LENGTH:
                changed = ReplaceAppRecordValue(
                    metadata.GetLength(), static_cast<std::int64_t>(ReadDescriptorValue<SQLULEN>(in_value)),
                    [&](std::int64_t v) { metadata.SetLength(v); });
                break;
            case SQL_DESC_PRECISION:
                changed = ReplaceAppRecordValue(
                    metadata.GetPrecision(), ReadDescriptorValue<SQLSMALLINT>(in_value),
                    [&](SQLSMALLINT v) { metadata.SetPrecision(v); });
                break;
            case SQL_DESC_SCALE:
                changed = ReplaceAppRecordValue(
                    metadata.GetScale(), ReadDescriptorValue<SQLSMALLINT>(in_value),
                    [&](SQLSMALLINT v) { metadata.SetScale(v); });
                break;
            case SQL_DESC_OCTET_LENGTH:
                changed = ReplaceAppRecordValue(
                    metadata.GetBufferLength(), static_cast<std::int64_t>(ReadDescriptorValue<SQLLEN>(in_value)),
                    [&](std::int64_t v) { metadata.SetBufferLength(v); });
                break;
            case DESC_FIELD_ENCODING:
            {
                const SQLINTEGER encoding = ReadDescriptorValue<SQLINTEGER>(in_value);
                if ((encoding < 0) || (encoding > Support::ENC_MAX))
                {
                    throw Support::ErrorException(
                        Support::DIAG_INVALID_ATTR_VAL, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::InvalidEncodingType));
                }
                changed = ReplaceAppRecordValue(
                    static_cast<SQLINTEGER>(metadata.GetEncoding()), encoding,
                    [&](SQLINTEGER v) { metadata.SetEncoding(static_cast<Support::EncodingType>(v)); });
                break;
            }
            default:
                KELVO_LOG_TRACE(nullptr, "Kelvo::ODBC", "AppDescriptorRecord", "in_fieldIdent=%d", static_cast<int>(in_fieldIdent));
                throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::InvalidDescFieldIdent));
        }
        // The buffer was bound for the old description: the application binds it again.
        m_cData->ClearDataPointer();
        if (changed)
        {
            OnValueChanged();
        }
    }

    void AppDescriptorRecord::OnValueChanged()
    {
        ResetConsistency();
        m_owner->OnRecordChanged(m_recNumber);
    }

    void AppDescriptorRecord::SetOffset(SQLULEN in_row)
    {
        KELVO_ASSERT_MSG(in_row > 0, "in_row > 0");
        const auto rowIndex = static_cast<std::ptrdiff_t>(in_row - 1);
        const std::ptrdiff_t bindOffset = m_owner->GetCurrentBindOffset();
        const auto bindType = static_cast<std::ptrdiff_t>(m_owner->GetHeader().GetBindType());
        const Support::SqlCTypeMetadata& metadata = GetCTypeMetadata();
        if (SQL_BIND_BY_COLUMN != bindType)
        {
            m_indicatorStride = bindType;
            m_dataStride = bindType;
        }
        else
        {
            // Each row's length or indicator is one SQLLEN, 8 bytes on this platform.
            m_indicatorStride = static_cast<std::ptrdiff_t>(sizeof(SQLLEN));
            m_dataStride = metadata.IsFixedLength() ? metadata.GetElementSize()
                                                    : static_cast<std::ptrdiff_t>(metadata.GetOctetLength());
        }
        m_bindOffset = bindOffset;
        m_indicatorOffset = bindOffset + m_indicatorStride * rowIndex;
        m_cData->SetBindOffset(bindOffset + m_dataStride * rowIndex);
    }

    SQLPOINTER AppDescriptorRecord::GetDataPtrAtOffset() const
    {
        return m_cData->GetBufferAtOffset();
    }

    SQLLEN* AppDescriptorRecord::GetIndicatorPtrAtOffset() const
    {
        return (nullptr == m_indicatorPtr)
            ? nullptr
            : reinterpret_cast<SQLLEN*>(reinterpret_cast<unsigned char*>(m_indicatorPtr) + m_indicatorOffset);
    }

    SQLLEN* AppDescriptorRecord::GetOctetLengthPtrAtOffset() const
    {
        return (nullptr == m_octetLengthPtr)
            ? nullptr
            : reinterpret_cast<SQLLEN*>(reinterpret_cast<unsigned char*>(m_octetLengthPtr) + m_indicatorOffset);
    }

    bool AppDescriptorRecord::NeedsDataAtExecution() const
    {
        const SQLLEN* const length = GetOctetLengthPtrAtOffset();
        if (nullptr == length)
        {
            return false;
        }
        const SQLLEN* const indicator = GetIndicatorPtrAtOffset();
        if ((nullptr != indicator) && (SQL_NULL_DATA == *indicator))
        {
            return false;
        }
        return (SQL_DATA_AT_EXEC == *length) || (*length <= SQL_LEN_DATA_AT_EXEC_OFFSET);
    }

    void AppDescriptorRecord::ResolveDefaultEncoding(const Support::SqlTypeMetadata& in_parameterMetadata)
    {
        if (SQL_C_DEFAULT != GetConciseType())
        {
            return;
        }
        const Support::TDWType defaultCType = Support::TypeConversionInfo::GetCDefaultType(
            m_typeConversionInfo->GetTDWTypeForSqlType(in_parameterMetadata.GetSqlType()));
        if (Support::TDW_C_WCHAR == defaultCType)
        {
            GetCTypeMetadata().SetEncoding(Support::kelvo_wstring::GetDriverManagerEncoding());
        }
        else if (Support::TDW_C_CHAR == defaultCType)
        {
            const Support::SharedAttributeData encoding = m_connection.GetProperty(DSI::DSI_CONN_APP_CHAR_ENCODING);
            if (nullptr != encoding)
            {
                GetCTypeMetadata().SetEncoding(static_cast<Support::EncodingType>(encoding->GetInt16Value()));
            }
        }
    }
}
