/*
 * Answers questions about one parameter from its IPD record, either the caller's or a private
 * copy, through a pointer fixed at construction. Type properties come straight from the record's
 * metadata. Direction, nullability, case sensitivity and the unnamed flag go through the record's
 * field read instead and are checked before they are handed on, with failures leaving as
 * CallbackException. No getter takes a lock or changes the record.
 */
#include "ODBC/Descriptor/ImplParamSource.h"

#include <stdexcept>

#include "ODBC/MessageKeys.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/CallbackException.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ODBC
{
    using Support::CallbackException;
    using Support::kelvo_wstring;

    namespace
    {
        // Being noreturn, this lets the default branch in GetParameterType end the function
        // without a return value.
        [[noreturn]] void ThrowImplParamSourceCallback(const char16_t* in_key)
        {
            KELVO_THROW(CallbackException(Support::ODBC_ERROR, kelvo_wstring(in_key)));
        }
    }

    // The initialisers depend on the members' declaration order: the copy must exist before
    // m_record can point at it, and the modified flag is read through m_record before the body may
    // clear it.
    ImplParamSource::ImplParamSource(ImplParamDescriptorRecord& in_record, bool in_copy)
        : m_ownedRecord(in_copy ? std::make_unique<ImplParamDescriptorRecord>(in_record) : nullptr),
          m_record(in_copy ? m_ownedRecord.get() : &in_record),
          m_isMetadataSetByApplication(m_record->IsModified())
    {
        // Only the copy's flag is touched; the caller's record keeps its own, and
        // m_isMetadataSetByApplication already holds the earlier value.
        if (in_copy && (SQL_PARAM_INPUT_OUTPUT != m_ownedRecord->GetParameterType()))
        {
            m_ownedRecord->SetModified(false);
        }
    }

    // The new source borrows the same record, which must outlive both, and takes over the stored
    // flag instead of reading the record again.
    ImplParamSource::ImplParamSource(const ImplParamSource& in_other)
        : DSI::IParameterSource(),
          m_record(in_other.m_record),
          m_isMetadataSetByApplication(in_other.m_isMetadataSetByApplication)
    {
        // A shared pointer into another source's copy would dangle once that source is destroyed.
        // Throwing here ends construction, so the pointer taken above is never used.
        if (in_other.OwnsRecordCopy())
        {
            throw std::runtime_error(
                "Kelvo::ODBC::ImplParamSource::ImplParamSource(const ImplParamSource&): Cannot copy an ImplParamSource with a "
                "cloned IPD record.");
        }
    }

    ImplParamSource::~ImplParamSource() = default;

    // T must be the type the record stores for the field, because GetField receives only its
    // address and size.
    template <typename T>
    T ImplParamSource::ReadRecordField(SQLSMALLINT in_fieldIdent)
    {
        T value = 0;
        try
        {
            SQLINTEGER length = 0;
            m_record->GetField(nullptr, in_fieldIdent, &value, sizeof(T), &length, false);
        }
        catch (const Support::ErrorException& e)
        {
            // Row and column travel with the message; exceptions of other types pass through
            // unchanged.
            throw CallbackException(e.GetLocalizableDiagnostic(), e.GetRowNumber(), e.GetColumnNumber());
        }
        return value;
    }

    std::int32_t ImplParamSource::GetIntervalPrecision()
    {
        return m_record->GetMetadata().GetIntervalPrecision();
    }

    std::uint64_t ImplParamSource::GetLength()
    {
        return static_cast<std::uint64_t>(m_record->GetMetadata().GetLength());
    }

    // The reference points into the record, so a later SetName on that record shows through it.
    const kelvo_wstring& ImplParamSource::GetName()
    {
        return m_record->GetName();
    }

    std::int32_t ImplParamSource::GetNumPrecRadix()
    {
        return m_record->GetMetadata().GetNumPrecRadix();
    }

    std::int64_t ImplParamSource::GetOctetLength()
    {
        return m_record->GetMetadata().GetOctetLength();
    }

    // Translates the ODBC codes 1, 2 and 4 by name; a stored 3, for example, reaches the default
    // branch and throws.
    DSI::ParameterType ImplParamSource::GetParameterType()
    {
        switch (ReadRecordField<SQLSMALLINT>(SQL_DESC_PARAMETER_TYPE))
        {
            case SQL_PARAM_INPUT:
                return DSI::PARAMETER_TYPE_INPUT;
            case SQL_PARAM_INPUT_OUTPUT:
                return DSI::PARAMETER_TYPE_INPUT_OUTPUT;
            case SQL_PARAM_OUTPUT:
                return DSI::PARAMETER_TYPE_OUTPUT;
            default:
                ThrowImplParamSourceCallback(MessageKeys::InvalidParameterType);
        }
    }

    std::int16_t ImplParamSource::GetPrecision()
    {
        return m_record->GetMetadata().GetPrecision();
    }

    std::int16_t ImplParamSource::GetScale()
    {
        return m_record->GetMetadata().GetScale();
    }

    Support::EncodingType ImplParamSource::GetEncoding()
    {
        return m_record->GetMetadata().GetEncoding();
    }

    std::int16_t ImplParamSource::GetSQLType()
    {
        return m_record->GetMetadata().GetSqlType();
    }

    std::int16_t ImplParamSource::GetCustomTypeCode()
    {
        return m_record->GetMetadata().GetDataSourceType();
    }

    DSI::Nullability ImplParamSource::IsNullable()
    {
        const SQLSMALLINT nullable = ReadRecordField<SQLSMALLINT>(SQL_DESC_NULLABLE);
        if ((SQL_NO_NULLS != nullable) && (SQL_NULLABLE != nullable) && (SQL_NULLABLE_UNKNOWN != nullable))
        {
            ThrowImplParamSourceCallback(MessageKeys::DescFieldNotRecg);
        }
        // The cast keeps the number, so DSI::Nullability has to use the ODBC values 0, 1 and 2.
        return static_cast<DSI::Nullability>(nullable);
    }

    bool ImplParamSource::IsUnsigned()
    {
        return m_record->GetMetadata().IsUnsigned();
    }

    std::uint16_t ImplParamSource::GetParameterNumber()
    {
        return m_record->GetRecordNumber();
    }

    bool ImplParamSource::IsCaseSensitive()
    {
        // Read as SQLINTEGER because the record keeps this flag in that width, unlike the
        // SQLSMALLINT fields.
        const SQLINTEGER value = ReadRecordField<SQLINTEGER>(SQL_DESC_CASE_SENSITIVE);
        if ((SQL_FALSE != value) && (SQL_TRUE != value))
        {
            ThrowImplParamSourceCallback(MessageKeys::DescFieldNotRecg);
        }
        return SQL_TRUE == value;
    }

    bool ImplParamSource::IsUnnamed()
    {
        const SQLSMALLINT value = ReadRecordField<SQLSMALLINT>(SQL_DESC_UNNAMED);
        if ((SQL_NAMED != value) && (SQL_UNNAMED != value))
        {
            ThrowImplParamSourceCallback(MessageKeys::DescFieldNotRecg);
        }
        return SQL_UNNAMED == value;
    }

    Support::SqlTypeMetadata* ImplParamSource::GetMetadata()
    {
        // The record still owns the object. Its SetMetadata replaces it, after which this pointer
        // must be fetched again.
        return &m_record->GetMetadata();
    }

    Support::AttributeData* ImplParamSource::GetCustomField(std::int32_t in_fieldId)
    {
        return m_record->GetMetadata().GetField(in_fieldId);
    }

    bool ImplParamSource::IsMetadataSetByApplication()
    {
        // The value from construction; later SetModified calls on the record do not alter it.
        return m_isMetadataSetByApplication;
    }
}
