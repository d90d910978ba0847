/*
 * Holds a parameter's value in a SqlData created from the metadata of the record the source works
 * on, and freezes that record's description for as long as the value exists. Each setter ends in
 * one shared throwing helper, so the type the value was created for cannot be changed through this
 * source. Reading goes the other way: IsNull and ReadValueBytes ask the value holder directly and
 * never consult the record.
 */
#include "ODBC/Descriptor/DataParamSource.h"

#include "DSI/IConnection.h"
#include "ODBC/MessageKeys.h"
#include "Support/AttributeData.h"
#include "Support/Exceptions/CallbackException.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ODBC
{
    namespace
    {
        [[noreturn]] void ThrowCannotSetDuringPushData()
        {
            KELVO_THROW(Support::BadStateException(Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::CannotSetParmSrcAttrDuringPushData)));
        }
    }

    // The base is constructed first, so GetRecord() already answers with the copy when in_copy is
    // true. Only the connection, and through it the factory, is taken from in_record itself.
    DataParamSource::DataParamSource(ImplParamDescriptorRecord& in_record, bool in_copy)
        : ImplParamSource(in_record, in_copy),
          // Made for the record worked on: a copy's metadata lives as long as the source.
          m_parameterData(in_record.GetDSIConnection().GetSqlDataFactory()->CreateNewSqlData(&GetRecord().GetMetadata()))
    {
    }

    // Defined here because the header only forward-declares SqlData, and the unique_ptr needs the
    // complete type to delete it.
    DataParamSource::~DataParamSource() = default;

    void DataParamSource::SetCaseSensitive(bool)
    {
        ThrowCannotSetDuringPushData();
    }

    void DataParamSource::SetIntervalPrecision(std::int32_t)
    {
        ThrowCannotSetDuringPushData();
    }

    void DataParamSource::SetLength(std::uint64_t)
    {
        ThrowCannotSetDuringPushData();
    }

    void DataParamSource::SetName(const Support::kelvo_wstring&)
    {
        ThrowCannotSetDuringPushData();
    }

    void DataParamSource::SetParameterType(DSI::ParameterType)
    {
        ThrowCannotSetDuringPushData();
    }

    void DataParamSource::SetPrecision(std::int16_t)
    {
        ThrowCannotSetDuringPushData();
    }

    void DataParamSource::SetScale(std::int16_t)
    {
        ThrowCannotSetDuringPushData();
    }

    void DataParamSource::SetEncoding(Support::EncodingType)
    {
        ThrowCannotSetDuringPushData();
    }

    void DataParamSource::SetNullable(DSI::Nullability)
    {
        ThrowCannotSetDuringPushData();
    }

    void DataParamSource::SetSQLType(std::int16_t)
    {
        ThrowCannotSetDuringPushData();
    }

    void DataParamSource::SetUnnamed(bool)
    {
        ThrowCannotSetDuringPushData();
    }

    // The argument is taken by value, so the metadata handed in is destroyed as the exception
    // leaves. A caller does not get it back.
    void DataParamSource::SetMetadata(std::unique_ptr<Support::SqlTypeMetadata>)
    {
        ThrowCannotSetDuringPushData();
    }

    void DataParamSource::SetUnsigned(bool)
    {
        ThrowCannotSetDuringPushData();
    }

    void DataParamSource::SetCustomField(std::int32_t, std::unique_ptr<Support::AttributeData>)
    {
        ThrowCannotSetDuringPushData();
    }

    bool DataParamSource::IsNull()
    {
        return m_parameterData->IsNull();
    }

    // The bytes are not copied here: the pointer is the one the value holder returns. After a null
    // return out_length still has its earlier content, so test for NULL before using it.
    const void* DataParamSource::ReadValueBytes(std::uint32_t& out_length)
    {
        if (m_parameterData->IsNull())
        {
            return nullptr;
        }
        out_length = m_parameterData->GetLength();
        return m_parameterData->GetBuffer();
    }
}
