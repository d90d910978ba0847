#pragma once

#include <sql.h>
#include <sqlext.h>

namespace Kelvo::ODBC
{
    /// The header fields of a descriptor. Which of them a descriptor kind has is the
    /// kind's choice (its IsHeaderField); the header itself knows all of them.
    class DescriptorHeader
    {
    public:
        explicit DescriptorHeader(SQLSMALLINT in_allocType) : m_allocType(in_allocType)
        {
        }

        /// Writes the field at its ODBC width: 2 bytes for SQL_DESC_ALLOC_TYPE and
        /// SQL_DESC_COUNT, 4 for SQL_DESC_BIND_TYPE (an SQLINTEGER), 8 for the array size
        /// and the pointers. Null pointers are skipped. HY000 "InvalidDescFieldIdent" for
        /// any other field.
        void GetField(SQLSMALLINT in_fieldIdent, SQLPOINTER out_value, SQLINTEGER* out_length) const;

        /// Takes the typed value in_value points at (the pointer itself for pointer fields).
        /// A negative SQL_DESC_COUNT is 07009 "IllegalArgument"; SQL_DESC_ALLOC_TYPE is
        /// HY000 "CannotSetDescAllocType".
        void SetField(SQLSMALLINT in_fieldIdent, SQLPOINTER in_value);

        SQLSMALLINT GetAllocType() const
        {
            return m_allocType;
        }

        SQLUSMALLINT* GetArrayStatusPtr() const
        {
            return m_arrayStatusPtr;
        }

        SQLSMALLINT GetCount() const
        {
            return m_count;
        }

        void SetCount(SQLSMALLINT in_count)
        {
            m_count = in_count;
        }

        SQLULEN GetArraySize() const
        {
            return m_arraySize;
        }

        SQLLEN* GetBindOffsetPtr() const
        {
            return m_bindOffsetPtr;
        }

        SQLULEN GetBindType() const
        {
            return m_bindType;
        }

        SQLULEN* GetRowsProcessedPtr() const
        {
            return m_rowsProcessedPtr;
        }

    private:
        SQLSMALLINT m_allocType;
        SQLUSMALLINT* m_arrayStatusPtr = nullptr;
        SQLSMALLINT m_count = 0;
        SQLULEN m_arraySize = 1;
        SQLLEN* m_bindOffsetPtr = nullptr;
        SQLULEN m_bindType = SQL_BIND_BY_COLUMN;
        SQLULEN* m_rowsProcessedPtr = nullptr;
    };
}
