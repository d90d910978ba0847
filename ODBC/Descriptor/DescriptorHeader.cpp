#include "ODBC/Descriptor/DescriptorHeader.h"

#include <cstring>

#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"

namespace Kelvo::ODBC
{
    namespace
    {
        template <typename T>
        void WriteHeaderValue(T in_value, SQLPOINTER out_value, SQLINTEGER* out_length)
        {
            if (nullptr != out_value)
            {
                std::memcpy(out_value, &in_value, sizeof(T));
            }
            if (nullptr != out_length)
            {
                *out_length = static_cast<SQLINTEGER>(sizeof(T));
            }
        }

        template <typename T>
        T ReadHeaderValue(SQLPOINTER in_value)
        {
            T value;
            std::memcpy(&value, in_value, sizeof(T));
            return value;
        }
    }

    void DescriptorHeader::GetField(SQLSMALLINT in_fieldIdent, SQLPOINTER out_value, SQLINTEGER* out_length) const
    {
        switch (in_fieldIdent)
        {
            case SQL_DESC_ALLOC_TYPE:
                return WriteHeaderValue(m_allocType, out_value, out_length);
            case SQL_DESC_COUNT:
                return WriteHeaderValue(m_count, out_value, out_length);
            case SQL_DESC_ARRAY_SIZE:
                return WriteHeaderValue(m_arraySize, out_value, out_length);
            case SQL_DESC_ARRAY_STATUS_PTR:
                return WriteHeaderValue(static_cast<SQLPOINTER>(m_arrayStatusPtr), out_value, out_length);
            case SQL_DESC_BIND_OFFSET_PTR:
                return WriteHeaderValue(static_cast<SQLPOINTER>(m_bindOffsetPtr), out_value, out_length);
            case SQL_DESC_BIND_TYPE:
                // ODBC types this field SQLINTEGER, so applications pass 4 bytes.
                return WriteHeaderValue(static_cast<SQLINTEGER>(m_bindType), out_value, out_length);
            case SQL_DESC_ROWS_PROCESSED_PTR:
                return WriteHeaderValue(static_cast<SQLPOINTER>(m_rowsProcessedPtr), out_value, out_length);
            default:
                throw ODBCInternalException(Support::kelvo_wstring(u"InvalidDescFieldIdent"));
        }
    }

    void DescriptorHeader::SetField(SQLSMALLINT in_fieldIdent, SQLPOINTER in_value)
    {
        switch (in_fieldIdent)
        {
            case SQL_DESC_ARRAY_SIZE:
                m_arraySize = ReadHeaderValue<SQLULEN>(in_value);
                return;
            case SQL_DESC_BIND_TYPE:
                m_bindType = ReadHeaderValue<SQLULEN>(in_value);
                return;
            case SQL_DESC_ARRAY_STATUS_PTR:
                m_arrayStatusPtr = static_cast<SQLUSMALLINT*>(in_value);
                return;
            case SQL_DESC_BIND_OFFSET_PTR:
                m_bindOffsetPtr = static_cast<SQLLEN*>(in_value);
                return;
            case SQL_DESC_ROWS_PROCESSED_PTR:
                m_rowsProcessedPtr = static_cast<SQLULEN*>(in_value);
                return;
            case SQL_DESC_COUNT:
            {
                const SQLSMALLINT count = ReadHeaderValue<SQLSMALLINT>(in_value);
                if (count < 0)
                {
                    throw Support::ErrorException(
                        Support::DIAG_INVALID_DSCPTR_INDEX, Support::SUPPORT_ERROR,
                        Support::kelvo_wstring(u"IllegalArgument"));
                }
                m_count = count;
                return;
            }
            case SQL_DESC_ALLOC_TYPE:
                throw ODBCInternalException(Support::kelvo_wstring(u"CannotSetDescAllocType"));
            default:
                throw ODBCInternalException(Support::kelvo_wstring(u"InvalidDescFieldIdent"));
        }
    }
}
