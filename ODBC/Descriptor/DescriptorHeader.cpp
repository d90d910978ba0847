/*
 * Reads and writes descriptor header fields by numeric identifier, turning ODBC's untyped pointers
 * into typed member access. Both methods switch on the identifier: GetField copies a member out
 * through WriteDescriptorValue, while SetField decodes scalars with ReadDescriptorValue and keeps
 * pointer arguments as they come. Neither asks whether the descriptor kind has the field, so that
 * decision belongs to the caller. A refused identifier or value ends in an exception with the
 * members unchanged.
 */
#include "ODBC/Descriptor/DescriptorHeader.h"

#include "ODBC/Common/DescriptorValues.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"

namespace Kelvo::ODBC
{
    void DescriptorHeader::GetField(SQLSMALLINT in_fieldIdent, SQLPOINTER out_value, SQLINTEGER* out_length) const
    {
        switch (in_fieldIdent)
        {
            case SQL_DESC_ALLOC_TYPE:
                return WriteDescriptorValue(m_allocType, out_value, out_length);
            case SQL_DESC_COUNT:
                return WriteDescriptorValue(m_count, out_value, out_length);
            case SQL_DESC_ARRAY_SIZE:
                return WriteDescriptorValue(m_arraySize, out_value, out_length);
            case SQL_DESC_ARRAY_STATUS_PTR:
                // The address itself is written, not the status values behind it, so the
                // application gets back the pointer it bound. The other pointer fields work the
                // same way.
                return WriteDescriptorValue(static_cast<SQLPOINTER>(m_arrayStatusPtr), out_value, out_length);
            case SQL_DESC_BIND_OFFSET_PTR:
                return WriteDescriptorValue(static_cast<SQLPOINTER>(m_bindOffsetPtr), out_value, out_length);
            case SQL_DESC_BIND_TYPE:
                // ODBC types this field SQLINTEGER, so applications pass 4 bytes.
                return WriteDescriptorValue(static_cast<SQLINTEGER>(m_bindType), out_value, out_length);
            case SQL_DESC_ROWS_PROCESSED_PTR:
                return WriteDescriptorValue(static_cast<SQLPOINTER>(m_rowsProcessedPtr), out_value, out_length);
            default:
                throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::InvalidDescFieldIdent));
        }
    }

    void DescriptorHeader::SetField(SQLSMALLINT in_fieldIdent, SQLPOINTER in_value)
    {
        switch (in_fieldIdent)
        {
            case SQL_DESC_ARRAY_SIZE:
                m_arraySize = ReadDescriptorValue<SQLULEN>(in_value);
                return;
            case SQL_DESC_BIND_TYPE:
                m_bindType = ReadDescriptorValue<SQLULEN>(in_value);
                return;
            case SQL_DESC_ARRAY_STATUS_PTR:
                // Here in_value is the new value and is not dereferenced, so null is stored like
                // any other address. The header does not own the memory.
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
                const SQLSMALLINT count = ReadDescriptorValue<SQLSMALLINT>(in_value);
                // Checked before the assignment, so a refused count such as -1 leaves the old one
                // in place, while 0 is accepted. Only the number changes here; the header has no
                // access to the record list, so fitting the list to the count is up to the caller.
                if (count < 0)
                {
                    throw Support::ErrorException(
                        Support::DIAG_INVALID_DSCPTR_INDEX, Support::SUPPORT_ERROR,
                        Support::kelvo_wstring(MessageKeys::IllegalArgument));
                }
                m_count = count;
                return;
            }
            case SQL_DESC_ALLOC_TYPE:
                throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::CannotSetDescAllocType));
            default:
                throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::InvalidDescFieldIdent));
        }
    }
}
