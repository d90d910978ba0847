#include "ODBC/Descriptor/AutoPopulateParamSource.h"

#include <limits>

#include "ODBC/MessageKeys.h"
#include "Support/AttributeData.h"
#include "Support/EncodingInfo.h"
#include "Support/Exceptions/CallbackException.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ODBC
{
    using Support::BadStateException;
    using Support::CallbackException;
    using Support::kelvo_wstring;

    namespace
    {
        [[noreturn]] void ThrowCannotQueryDuringPopulate()
        {
            KELVO_THROW(BadStateException(Support::ODBC_ERROR, kelvo_wstring(MessageKeys::CannotQueryParmSrcDuringPopulate)));
        }

        /// Runs a record change; a failure reaches the data source as CallbackException
        /// with the failure's message, row and column.
        template <typename F>
        void RunAsCallback(F&& in_change)
        {
            try
            {
                in_change();
            }
            catch (const Support::ErrorException& e)
            {
                throw CallbackException(e.GetLocalizableDiagnostic(), e.GetRowNumber(), e.GetColumnNumber());
            }
        }
    }

    AutoPopulateParamSource::AutoPopulateParamSource(ImplParamDescriptorRecord& in_record) : ImplParamSource(in_record, false)
    {
        in_record.SetModified(false);
    }

    template <typename T>
    void AutoPopulateParamSource::WriteRecordField(SQLSMALLINT in_fieldIdent, T in_value)
    {
        RunAsCallback([&]() { GetRecord().SetField(in_fieldIdent, &in_value, 0); });
    }

    Support::AttributeData* AutoPopulateParamSource::GetCustomField(std::int32_t)
    {
        ThrowCannotQueryDuringPopulate();
    }

    void AutoPopulateParamSource::SetCaseSensitive(bool in_isCaseSensitive)
    {
        WriteRecordField<SQLINTEGER>(SQL_DESC_CASE_SENSITIVE, in_isCaseSensitive ? SQL_TRUE : SQL_FALSE);
    }

    void AutoPopulateParamSource::SetIntervalPrecision(std::int32_t in_precision)
    {
        GetRecord().GetMetadata().SetIntervalPrecision(in_precision);
    }

    void AutoPopulateParamSource::SetLength(std::uint64_t in_length)
    {
        constexpr std::uint64_t largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        Support::SqlTypeMetadata& metadata = GetRecord().GetMetadata();
        metadata.SetLength(static_cast<std::int64_t>((in_length > largest) ? largest : in_length));
        if (metadata.IsBinaryType() && (0 == metadata.GetBinaryOctetLengthMode()))
        {
            metadata.SetOctetLength(static_cast<std::int64_t>((in_length > largest) ? largest : in_length));
        }
        else if (metadata.IsAnyCharacterType() && (0 == metadata.GetCharOctetLengthMode()))
        {
            const std::uint64_t unit = Support::EncodingInfo::GetNumBytesInCodeUnit(metadata.GetEncoding());
            const std::uint64_t octets = (in_length > largest / unit) ? largest : in_length * unit;
            metadata.SetOctetLength(static_cast<std::int64_t>(octets));
        }
    }

    void AutoPopulateParamSource::SetName(const kelvo_wstring& in_name)
    {
        GetRecord().SetName(in_name);
    }

    void AutoPopulateParamSource::SetParameterType(DSI::ParameterType in_type)
    {
        SQLSMALLINT stored = 0;
        switch (in_type)
        {
            case DSI::PARAMETER_TYPE_INPUT:
                stored = SQL_PARAM_INPUT;
                break;
            case DSI::PARAMETER_TYPE_INPUT_OUTPUT:
                stored = SQL_PARAM_INPUT_OUTPUT;
                break;
            case DSI::PARAMETER_TYPE_OUTPUT:
            case DSI::PARAMETER_TYPE_RETURN_VALUE:
                stored = SQL_PARAM_OUTPUT;
                break;
            default:
                KELVO_THROW(CallbackException(Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidParameterType)));
        }
        WriteRecordField<SQLSMALLINT>(SQL_DESC_PARAMETER_TYPE, stored);
    }

    void AutoPopulateParamSource::SetPrecision(std::int16_t in_precision)
    {
        GetRecord().GetMetadata().SetPrecision(in_precision);
    }

    void AutoPopulateParamSource::SetScale(std::int16_t in_scale)
    {
        GetRecord().GetMetadata().SetScale(in_scale);
    }

    void AutoPopulateParamSource::SetEncoding(Support::EncodingType in_encoding)
    {
        GetRecord().GetMetadata().SetEncoding(in_encoding);
    }

    void AutoPopulateParamSource::SetNullable(DSI::Nullability in_nullable)
    {
        SQLSMALLINT stored = SQL_NULLABLE_UNKNOWN;
        if (DSI::NULLABILITY_NO_NULLS == in_nullable)
        {
            stored = SQL_NO_NULLS;
        }
        else if (DSI::NULLABILITY_NULLABLE == in_nullable)
        {
            stored = SQL_NULLABLE;
        }
        WriteRecordField<SQLSMALLINT>(SQL_DESC_NULLABLE, stored);
    }

    void AutoPopulateParamSource::SetSQLType(std::int16_t in_sqlType)
    {
        WriteRecordField<SQLSMALLINT>(SQL_DESC_CONCISE_TYPE, in_sqlType);
    }

    void AutoPopulateParamSource::SetUnnamed(bool in_isUnnamed)
    {
        WriteRecordField<SQLSMALLINT>(SQL_DESC_UNNAMED, in_isUnnamed ? SQL_UNNAMED : SQL_NAMED);
    }

    void AutoPopulateParamSource::SetMetadata(std::unique_ptr<Support::SqlTypeMetadata> in_metadata)
    {
        RunAsCallback([&]() { GetRecord().SetMetadata(std::move(in_metadata)); });
    }

    void AutoPopulateParamSource::SetUnsigned(bool in_isUnsigned)
    {
        WriteRecordField<SQLSMALLINT>(SQL_DESC_UNSIGNED, in_isUnsigned ? SQL_TRUE : SQL_FALSE);
    }

    void AutoPopulateParamSource::SetCustomField(std::int32_t in_fieldId, std::unique_ptr<Support::AttributeData> in_value)
    {
        RunAsCallback([&]() {
            GetRecord().GetMetadata().SetField(in_fieldId, in_value.get());
            // The metadata keeps the value once it accepted it.
            in_value.release();
            GetRecord().SetModified(true);
        });
    }

    Support::SqlData* AutoPopulateParamSource::GetSqlDataForOutput()
    {
        ThrowCannotQueryDuringPopulate();
    }

    bool AutoPopulateParamSource::IsPushedValue()
    {
        KELVO_THROW(BadStateException(Support::ODBC_ERROR, kelvo_wstring(MessageKeys::PushValueStatusUnknown)));
    }

    bool AutoPopulateParamSource::IsNull()
    {
        ThrowCannotQueryDuringPopulate();
    }

    bool AutoPopulateParamSource::IsInputDefaultValue()
    {
        ThrowCannotQueryDuringPopulate();
    }

    const void* AutoPopulateParamSource::GetInputData(std::uint32_t&)
    {
        ThrowCannotQueryDuringPopulate();
    }

    Support::SqlData* AutoPopulateParamSource::GetInputSqlData()
    {
        ThrowCannotQueryDuringPopulate();
    }
}
