#pragma once

#include <sql.h>

#include "Support/ErrorException.h"

namespace Kelvo::DSI
{
    class IConnection;
}

namespace Kelvo::Support
{
    class SqlCDataTypeUtilities;
    class SqlDataTypeUtilities;
    class TypeConversionInfo;
    class TypeMetadata;
}

namespace Kelvo::ODBC
{
    /// A concise type a record cannot take: HY021 with the setter's message key.
    class InvalidTypeException : public Support::ErrorException
    {
    public:
        explicit InvalidTypeException(const Support::kelvo_wstring& in_messageKey);
        ~InvalidTypeException() override;
    };

    /// An application record refusing a C type.
    class InvalidCTypeException : public InvalidTypeException
    {
    public:
        using InvalidTypeException::InvalidTypeException;
        ~InvalidCTypeException() override;
    };

    /// An implementation parameter record refusing an SQL type.
    class InvalidSQLTypeException : public InvalidTypeException
    {
    public:
        using InvalidTypeException::InvalidTypeException;
        ~InvalidSQLTypeException() override;
    };

    /// The base of application and parameter records: the verbose type and the subcode,
    /// the rules that keep them in step with the concise type, and the consistency check
    /// ODBC asks for when a data pointer is set.
    class DescriptorRecord
    {
    public:
        DescriptorRecord(DSI::IConnection& in_connection, SQLSMALLINT in_verboseType, SQLSMALLINT in_subcode);
        virtual ~DescriptorRecord();

        /// A supported C type (application records) or SQL type (parameter records).
        virtual bool IsSupportedType(SQLSMALLINT in_type) const = 0;

        /// Installs a concise type; true when it differs from the previous one.
        virtual bool SetConciseType(SQLSMALLINT in_conciseType) = 0;

        /// A write of SQL_DESC_TYPE: SQL_DATETIME and SQL_INTERVAL take the concise type
        /// from the current subcode. True when the concise type changed.
        bool SetType(SQLSMALLINT in_verboseType, SQLSMALLINT in_previousConciseType);

        void SetConciseTypeFields(SQLSMALLINT in_conciseType);

        bool IsAcceptableConciseType(SQLSMALLINT in_type) const;

        /// HY021 or HY104 when the fields disagree; remembered once it passes.
        void CheckConsistency(SQLSMALLINT in_conciseType, const Support::TypeMetadata& in_metadata);

        void ResetConsistency()
        {
            m_isConsistent = false;
        }

        bool IsConsistent() const
        {
            return m_isConsistent;
        }

        SQLSMALLINT GetVerboseType() const
        {
            return m_verboseType;
        }

        SQLSMALLINT GetSubcode() const
        {
            return m_subcode;
        }

        void SetSubcode(SQLSMALLINT in_subcode)
        {
            m_subcode = in_subcode;
        }

        /// The DSI connection whose type services the record uses.
        DSI::IConnection& GetDSIConnection() const
        {
            return m_connection;
        }

    protected:
        DescriptorRecord(const DescriptorRecord&) = default;
        DescriptorRecord& operator=(const DescriptorRecord&) = delete;

        DSI::IConnection& m_connection;
        Support::SqlDataTypeUtilities* m_sqlTypeUtilities;
        Support::SqlCDataTypeUtilities* m_cTypeUtilities;
        Support::TypeConversionInfo* m_typeConversionInfo;

    private:
        SQLSMALLINT m_verboseType;
        SQLSMALLINT m_subcode;
        bool m_isConsistent = false;
    };
}
