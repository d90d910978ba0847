#pragma once

#include <sql.h>
#include <sqlext.h>

#include <memory>

#include "ODBC/Descriptor/DescriptorRecord.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::ODBC
{
    class DiagManager;

    /// One parameter marker as the driver describes it: the SQL type and its metadata,
    /// the direction, the name and the nullability.
    class ImplParamDescriptorRecord : public DescriptorRecord
    {
    public:
        ImplParamDescriptorRecord(DSI::IConnection& in_connection, SQLUSMALLINT in_recNumber);

        /// A copy with its own clone of the metadata.
        ImplParamDescriptorRecord(const ImplParamDescriptorRecord& in_other);
        ImplParamDescriptorRecord& operator=(const ImplParamDescriptorRecord&) = delete;

        ~ImplParamDescriptorRecord() override;

        bool IsSupportedType(SQLSMALLINT in_type) const override;
        bool SetConciseType(SQLSMALLINT in_conciseType) override;

        /// True for the fields a parameter record answers on read.
        static bool IsRecordField(SQLSMALLINT in_fieldIdent);

        /// Numbers at their ODBC width; text through the string extraction, lengths in
        /// characters when asked (truncation warnings to in_diagnostics).
        void GetField(
            DiagManager* in_diagnostics,
            SQLSMALLINT in_fieldIdent,
            SQLPOINTER out_value,
            SQLINTEGER in_bufferLength,
            SQLINTEGER* out_length,
            bool in_lengthsInChars) const;

        /// Every write but SQL_DESC_DATA_PTR marks the record modified and inconsistent;
        /// SQL_DESC_DATA_PTR only runs the consistency check.
        void SetField(SQLSMALLINT in_fieldIdent, SQLPOINTER in_value, SQLINTEGER in_bufferLength);

        Support::SqlTypeMetadata& GetMetadata() const
        {
            return *m_metadata;
        }

        /// Replaces the metadata (not null) and takes the verbose type and subcode from it.
        void SetMetadata(std::unique_ptr<Support::SqlTypeMetadata> in_metadata);

        /// 1, 2 or 4.
        SQLSMALLINT GetParameterType() const;

        void SetName(const Support::kelvo_wstring& in_name)
        {
            m_name = in_name;
        }

        const Support::kelvo_wstring& GetName() const
        {
            return m_name;
        }

        SQLUSMALLINT GetRecordNumber() const
        {
            return m_recNumber;
        }

        bool IsModified() const
        {
            return m_isModified;
        }

        void SetModified(bool in_isModified)
        {
            m_isModified = in_isModified;
        }

        /// The application described this parameter (SQLBindParameter, SQLSetDescField,
        /// SQLSetDescRec, SQLCopyDesc): a new prepare keeps the record as it is.
        bool IsBoundByApplication() const
        {
            return m_isBoundByApplication;
        }

        void SetBoundByApplication()
        {
            m_isBoundByApplication = true;
        }

        /// The ODBC version of the DSI environment when the record was made.
        std::int32_t GetODBCVersion() const
        {
            return m_odbcVersion;
        }

    private:
        std::unique_ptr<Support::SqlTypeMetadata> m_metadata;
        SQLSMALLINT m_parameterType = SQL_PARAM_INPUT;
        SQLSMALLINT m_nullable = SQL_NULLABLE;
        SQLINTEGER m_caseSensitive = SQL_TRUE;
        Support::kelvo_wstring m_name;
        SQLSMALLINT m_unnamed = SQL_UNNAMED;
        SQLUSMALLINT m_recNumber;
        bool m_isModified = true;
        bool m_isBoundByApplication = false;
        std::int32_t m_odbcVersion;
    };
}
