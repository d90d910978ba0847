#pragma once

#include "ODBC/Descriptor/Descriptor.h"

namespace Kelvo::DSI
{
    class IColumn;
    class IColumns;
}

namespace Kelvo::ODBC
{
    /// What the row descriptor asks of its statement.
    class IRowDescriptorStatement
    {
    public:
        virtual ~IRowDescriptorStatement() = default;

        /// The statement attribute SQL_ATTR_USE_BOOKMARKS is on.
        virtual bool UsesBookmarks() = 0;
    };

    /// The implementation row descriptor: the columns of the statement's current result.
    /// It keeps no records; every field is computed from the column and its metadata when
    /// read, so it always follows the current result. Applications may set only its two
    /// header pointers.
    class ImplRowDescriptor : public Descriptor
    {
    public:
        /// in_statement may be null (no bookmarks).
        ImplRowDescriptor(
            Support::SharedPtr<DSI::DSIMessageSource> in_messageSource,
            Support::ILogger* in_log,
            Support::CriticalSection& in_lock,
            IConnectionContext& in_connection,
            IRowDescriptorStatement* in_statement);

        ~ImplRowDescriptor() override;

        KELVO_DESCRIPTOR_RECORD_OPERATIONS;

        /// Installs the current result's columns (not owned; may be null for a result
        /// without columns).
        void SetResultMetadata(DSI::IColumns* in_columns);

        /// Forgets the columns, as a closed cursor does.
        void ClearResultMetadata();

        /// Column n (1-based); NoDataException "DescRecNotFound" outside 1 to the count.
        DSI::IColumn& GetColumn(SQLUSMALLINT in_recNumber);

        /// One field of a column, as SQLColAttribute and the descriptor calls read it.
        void GetRecordField(
            DiagManager* in_diagnostics,
            DSI::IColumn& in_column,
            SQLSMALLINT in_fieldIdent,
            SQLPOINTER out_value,
            SQLINTEGER in_bufferLength,
            SQLINTEGER* out_length,
            bool in_lengthsInChars);

        /// True for the fields a column answers.
        static bool IsRecordField(SQLSMALLINT in_fieldIdent);

    private:
        void RequireResultMetadata() const;
        SQLLEN GetOctetLength(const DSI::IColumn& in_column);

        IRowDescriptorStatement* m_statement;
        DSI::IColumns* m_columns = nullptr;
        bool m_hasResultMetadata = false;
    };
}
