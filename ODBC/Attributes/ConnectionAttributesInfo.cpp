/*
 * Classifies ODBC connection attribute numbers with one constant table that pairs a number with a
 * value kind and a DSI connection property. IsKnown, GetAttributeType and FindProperty go through
 * the same linear search of that table, while IsKept and IsReadOnly compare with fixed numbers and
 * never consult it. Moving an attribute to another class can therefore need an edit in both
 * places. Nothing here changes at run time, so the calls need no lock and no order.
 */
#include "ODBC/Attributes/ConnectionAttributesInfo.h"

#include <algorithm>
#include <array>
#include <sqlext.h>

#include "DSI/DSIConnProperties.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    namespace
    {
        /// No kind: SQL_ATTR_CREDENTIALS and SQL_ATTR_REFRESH_CONNECTION are set only as
        /// custom attributes of the data source.
        constexpr Support::AttributeType NO_KIND = static_cast<Support::AttributeType>(-1);

        // Kind and property are independent: a row may have one without the other, so neither
        // field alone tells whether a number is listed.
        struct ConnectionAttribute
        {
            SQLINTEGER m_number;
            Support::AttributeType m_kind;
            std::int32_t m_property; ///< DSI connection property, or -1
        };

        // The size must equal the number of rows. A larger one still compiles and adds zero-filled
        // rows, and 0 is SQL_ATTR_QUERY_TIMEOUT, a statement attribute that would then be found
        // here. The two SQL_ATTR_ENLIST rows have a kind but no property, so IsKnown accepts them
        // while IsKept and FindProperty both answer false.
        constexpr std::array<ConnectionAttribute, 21> CONNECTION_ATTRIBUTES = {{
            {SQL_ATTR_ACCESS_MODE, Support::ATTR_UINT32, DSI::DSI_CONN_ACCESS_MODE},
            {SQL_ATTR_AUTOCOMMIT, Support::ATTR_UINT32, DSI::DSI_CONN_AUTOCOMMIT},
            {SQL_ATTR_LOGIN_TIMEOUT, Support::ATTR_UINT32, DSI::DSI_CONN_LOGIN_TIMEOUT},
            {SQL_ATTR_TRANSLATE_LIB, Support::ATTR_WSTRING, DSI::DSI_CONN_TRANSLATE_LIB},
            {SQL_ATTR_TRANSLATE_OPTION, Support::ATTR_UINT32, DSI::DSI_CONN_TRANSLATE_OPTION},
            {SQL_ATTR_TXN_ISOLATION, Support::ATTR_UINT32, DSI::DSI_CONN_TRANSACTION_ISOLATION},
            {SQL_ATTR_CURRENT_CATALOG, Support::ATTR_WSTRING, DSI::DSI_CONN_CURRENT_CATALOG},
            {SQL_ATTR_QUIET_MODE, Support::ATTR_UINT_NATIVE, DSI::DSI_CONN_QUIET_MODE},
            {SQL_ATTR_PACKET_SIZE, Support::ATTR_UINT32, DSI::DSI_CONN_PACKET_SIZE},
            {SQL_ATTR_CONNECTION_TIMEOUT, Support::ATTR_UINT32, DSI::DSI_CONN_CONNECTION_TIMEOUT},
            {SQL_ATTR_ANSI_APP, Support::ATTR_INT32, DSI::DSI_CONN_ANSI_APP},
            {SQL_ATTR_RESET_CONNECTION, Support::ATTR_UINT32, -1},
            {SQL_ATTR_ASYNC_DBC_FUNCTIONS_ENABLE, Support::ATTR_UINT32, -1},
            {SQL_ATTR_ASYNC_ENABLE, Support::ATTR_UINT_NATIVE, -1},
            {SQL_ATTR_METADATA_ID, Support::ATTR_UINT32, -1},
            {SQL_ATTR_AUTO_IPD, Support::ATTR_UINT32, DSI::DSI_CONN_AUTO_IPD},
            {SQL_ATTR_CONNECTION_DEAD, Support::ATTR_UINT32, DSI::DSI_CONN_CONNECTION_DEAD},
            {SQL_ATTR_ENLIST_IN_DTC, Support::ATTR_UINT_NATIVE, -1},
            {SQL_ATTR_ENLIST_IN_XA, Support::ATTR_UINT_NATIVE, -1},
            {ConnectionAttributesInfo::ATTR_CREDENTIALS, NO_KIND, DSI::DSI_CONN_CONNECTION_STRING},
            {ConnectionAttributesInfo::ATTR_REFRESH_CONNECTION, NO_KIND, DSI::DSI_CONN_REFRESH_MODEL},
        }};

        // Null for an unlisted number; otherwise a pointer into the constant table, which stays
        // valid and is not to be freed.
        const ConnectionAttribute* FindConnectionAttribute(SQLINTEGER in_attribute)
        {
            const auto found = std::find_if(CONNECTION_ATTRIBUTES.begin(), CONNECTION_ATTRIBUTES.end(), [in_attribute](const ConnectionAttribute& in_entry) {
                return in_entry.m_number == in_attribute;
            });
            return (found == CONNECTION_ATTRIBUTES.end()) ? nullptr : &*found;
        }
    }

    bool ConnectionAttributesInfo::IsKnown(SQLINTEGER in_attribute)
    {
        const ConnectionAttribute* const entry = FindConnectionAttribute(in_attribute);
        // A row alone is not enough: 122 is listed with NO_KIND, so it is unknown here although
        // FindProperty returns its property.
        return (nullptr != entry) && (NO_KIND != entry->m_kind);
    }

    Support::AttributeType ConnectionAttributesInfo::GetAttributeType(SQLINTEGER in_attribute)
    {
        if (!IsKnown(in_attribute))
        {
            throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::UnknownAttribute));
        }
        // This second search cannot give null, because IsKnown has just found a row for the same
        // number.
        return FindConnectionAttribute(in_attribute)->m_kind;
    }

    // The four rows named here carry -1 as property, so no attribute is both kept and backed by a
    // DSI property.
    bool ConnectionAttributesInfo::IsKept(SQLINTEGER in_attribute)
    {
        return (SQL_ATTR_ASYNC_ENABLE == in_attribute) || (SQL_ATTR_RESET_CONNECTION == in_attribute) ||
               (SQL_ATTR_ASYNC_DBC_FUNCTIONS_ENABLE == in_attribute) || (SQL_ATTR_METADATA_ID == in_attribute);
    }

    bool ConnectionAttributesInfo::IsReadOnly(SQLINTEGER in_attribute)
    {
        return (SQL_ATTR_CONNECTION_DEAD == in_attribute) || (SQL_ATTR_AUTO_IPD == in_attribute);
    }

    bool ConnectionAttributesInfo::FindProperty(SQLINTEGER in_attribute, std::int32_t& out_property)
    {
        const ConnectionAttribute* const entry = FindConnectionAttribute(in_attribute);
        // Property 0 and above counts as valid. On false out_property is left untouched, so the
        // result must be tested before it is used.
        if ((nullptr == entry) || (entry->m_property < 0))
        {
            return false;
        }
        out_property = entry->m_property;
        return true;
    }
}
