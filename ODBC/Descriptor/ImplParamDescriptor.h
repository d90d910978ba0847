#pragma once

#include <memory>
#include <vector>

#include "ODBC/Descriptor/Descriptor.h"
#include "ODBC/Descriptor/ImplParamDescriptorRecord.h"

namespace Kelvo::ODBC
{
    /// The implementation parameter descriptor: the SQL-side description of each parameter
    /// marker. Record 0 does not exist (there is no bookmark parameter).
    class ImplParamDescriptor : public Descriptor
    {
    public:
        ImplParamDescriptor(
            Support::SharedPtr<DSI::DSIMessageSource> in_messageSource,
            Support::ILogger* in_log,
            Support::CriticalSection& in_lock,
            IConnectionContext& in_connection);

        ~ImplParamDescriptor() override;

        void GetField(
            DiagManager* in_diagnostics,
            SQLUSMALLINT in_recNumber,
            SQLSMALLINT in_fieldIdent,
            SQLPOINTER out_value,
            SQLINTEGER in_bufferLength,
            SQLINTEGER* out_length,
            bool in_lengthsInChars) override;
        void SetField(SQLUSMALLINT in_recNumber, SQLSMALLINT in_fieldIdent, SQLPOINTER in_value, SQLINTEGER in_bufferLength)
            override;
        bool HasRecord(SQLUSMALLINT in_recNumber) override;
        void DropRecord(SQLUSMALLINT in_recNumber) override;
        void SetDescField(
            SQLUSMALLINT in_recNumber,
            SQLSMALLINT in_fieldIdent,
            SQLPOINTER in_value,
            SQLINTEGER in_bufferLength) override;
        void CopyDesc(Descriptor& in_source) override;
        void GetRecord(
            DiagManager* in_diagnostics,
            SQLUSMALLINT in_recNumber,
            SQLWCHAR* out_name,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_nameLength,
            SQLSMALLINT* out_type,
            SQLSMALLINT* out_subType,
            SQLLEN* out_length,
            SQLSMALLINT* out_precision,
            SQLSMALLINT* out_scale,
            SQLSMALLINT* out_nullable) override;
        void SetRecord(
            SQLUSMALLINT in_recNumber,
            SQLSMALLINT in_type,
            SQLSMALLINT in_subType,
            SQLLEN in_length,
            SQLSMALLINT in_precision,
            SQLSMALLINT in_scale,
            SQLPOINTER in_data,
            SQLLEN* in_stringLength,
            SQLLEN* in_indicator) override;
        void RejectReadOnlyField(SQLSMALLINT in_fieldIdent) override;
        bool IsHeaderField(SQLSMALLINT in_fieldIdent) const override;

        /// The record, the default record for an unbound number within the list;
        /// NoDataException "InvalidDescIndex" (SQL_NO_DATA) beyond it.
        ImplParamDescriptorRecord& GetRecordOrDefault(SQLUSMALLINT in_recNumber);

        /// The record, created (and SQL_DESC_COUNT raised to its number) when missing.
        ImplParamDescriptorRecord& GetOrCreateRecord(SQLUSMALLINT in_recNumber);

        /// Every record goes; what a new prepare starts from.
        void ClearRecords();

        /// 07002 "DescRecNotSeq" unless SQL_DESC_COUNT reaches in_count and records 1 to
        /// in_count exist; then each must be consistent.
        void CheckBoundRecords(SQLUSMALLINT in_count);

    private:
        void RefuseParamBookmarkRecord(SQLUSMALLINT in_recNumber) const;

        // Records are held by pointer: sources handed out over a record stay valid while
        // the list grows.
        std::vector<std::unique_ptr<ImplParamDescriptorRecord>> m_records;
        ImplParamDescriptorRecord m_defaultRecord;
        DSI::IConnection& m_dsiConnection;
    };
}
