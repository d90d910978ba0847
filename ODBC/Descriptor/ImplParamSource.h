#pragma once

#include <memory>

#include "DSI/IParameterSource.h"
#include "ODBC/Descriptor/ImplParamDescriptorRecord.h"

// The description setters each kind of parameter source answers for itself, declared once.
#define KELVO_PARAMETER_SOURCE_SETTERS                                                                         \
    void SetCaseSensitive(bool in_isCaseSensitive) override;                                                   \
    void SetIntervalPrecision(std::int32_t in_precision) override;                                             \
    void SetLength(std::uint64_t in_length) override;                                                          \
    void SetName(const Support::kelvo_wstring& in_name) override;                                              \
    void SetParameterType(DSI::ParameterType in_type) override;                                                \
    void SetPrecision(std::int16_t in_precision) override;                                                     \
    void SetScale(std::int16_t in_scale) override;                                                             \
    void SetEncoding(Support::EncodingType in_encoding) override;                                              \
    void SetNullable(DSI::Nullability in_nullable) override;                                                   \
    void SetSQLType(std::int16_t in_sqlType) override;                                                         \
    void SetUnnamed(bool in_isUnnamed) override;                                                               \
    void SetMetadata(std::unique_ptr<Support::SqlTypeMetadata> in_metadata) override;                          \
    void SetUnsigned(bool in_isUnsigned) override;                                                             \
    void SetCustomField(std::int32_t in_fieldId, std::unique_ptr<Support::AttributeData> in_value) override

namespace Kelvo::ODBC
{
    /// A parameter seen through its IPD record: the record itself, or a copy the source
    /// owns, so that an execution keeps the description it started with while the
    /// application changes the descriptor. Answers the description half of the data
    /// source's parameter-source interface; the kinds of source decide what the setters and
    /// the value operations do.
    class ImplParamSource : public DSI::IParameterSource
    {
    public:
        /// With in_copy the source works on its own copy of the record; the copy's modified
        /// flag is then cleared unless the parameter is input/output.
        ImplParamSource(ImplParamDescriptorRecord& in_record, bool in_copy);

        /// Shares the record; a source with its own record copy cannot be copied
        /// (std::runtime_error).
        ImplParamSource(const ImplParamSource& in_other);
        ImplParamSource& operator=(const ImplParamSource&) = delete;

        ~ImplParamSource() override;

        /// The record worked on (the copy when there is one).
        ImplParamDescriptorRecord& GetRecord()
        {
            return *m_record;
        }

        bool OwnsRecordCopy() const
        {
            return nullptr != m_ownedRecord;
        }

        std::int32_t GetIntervalPrecision() override;
        std::uint64_t GetLength() override;
        const Support::kelvo_wstring& GetName() override;
        std::int32_t GetNumPrecRadix() override;
        std::int64_t GetOctetLength() override;
        /// CallbackException "InvalidParameterType" for a stored direction other than 1, 2, 4.
        DSI::ParameterType GetParameterType() override;
        std::int16_t GetPrecision() override;
        std::int16_t GetScale() override;
        Support::EncodingType GetEncoding() override;
        std::int16_t GetSQLType() override;
        std::int16_t GetCustomTypeCode() override;
        /// CallbackException "DescFieldNotRecg" for a stored value other than 0, 1, 2.
        DSI::Nullability IsNullable() override;
        bool IsUnsigned() override;
        std::uint16_t GetParameterNumber() override;
        /// CallbackException "DescFieldNotRecg" for a stored value other than 0, 1.
        bool IsCaseSensitive() override;
        /// CallbackException "DescFieldNotRecg" for a stored value other than 0, 1.
        bool IsUnnamed() override;
        Support::SqlTypeMetadata* GetMetadata() override;
        Support::AttributeData* GetCustomField(std::int32_t in_fieldId) override;
        bool IsMetadataSetByApplication() override;

    protected:
        /// A small field of the record read as the type it is stored in; a failure of the
        /// record is passed on as CallbackException with its message, row and column.
        template <typename T>
        T ReadRecordField(SQLSMALLINT in_fieldIdent);

    private:
        std::unique_ptr<ImplParamDescriptorRecord> m_ownedRecord;
        ImplParamDescriptorRecord* m_record;
        bool m_isMetadataSetByApplication;
    };
}
