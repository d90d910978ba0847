/*
 * Sorts ODBC statement attribute numbers into classes and checks the values offered for some of
 * them. One table gives the value kind, and separate number lists give the classes, each queried
 * by its own method through a shared search. Four of the lists (kept, inherited, descriptor
 * header, descriptor handle) divide the table's attributes among them without overlap, while the
 * read-only and nearest-value lists cut across these. All data is constant, so the methods depend
 * on no earlier call.
 */
#include "ODBC/Attributes/StatementAttributesInfo.h"

#include <algorithm>
#include <array>
#include <sqlext.h>

#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    namespace
    {
        struct StatementAttribute
        {
            SQLINTEGER m_number;
            Support::AttributeType m_kind;
        };

        // A new attribute needs a row here, a larger array size and an entry in one of the four
        // dividing lists: 10 kept, 5 inherited, 12 header and 4 handle numbers make up the 31
        // rows. Without the list entry it would be known but belong to no class.
        constexpr std::array<StatementAttribute, 31> STATEMENT_ATTRIBUTES = {{
            {SQL_ATTR_QUERY_TIMEOUT, Support::ATTR_UINT_NATIVE},
            {SQL_ATTR_MAX_ROWS, Support::ATTR_UINT_NATIVE},
            {SQL_ATTR_NOSCAN, Support::ATTR_UINT_NATIVE},
            {SQL_ATTR_MAX_LENGTH, Support::ATTR_UINT_NATIVE},
            {SQL_ATTR_ASYNC_ENABLE, Support::ATTR_UINT_NATIVE},
            {SQL_ATTR_ROW_BIND_TYPE, Support::ATTR_UINT_NATIVE},
            {SQL_ATTR_CURSOR_TYPE, Support::ATTR_UINT_NATIVE},
            {SQL_ATTR_CONCURRENCY, Support::ATTR_UINT_NATIVE},
            {SQL_ROWSET_SIZE, Support::ATTR_UINT_NATIVE},
            {SQL_ATTR_RETRIEVE_DATA, Support::ATTR_UINT_NATIVE},
            {SQL_ATTR_USE_BOOKMARKS, Support::ATTR_UINT_NATIVE},
            {SQL_ATTR_ROW_NUMBER, Support::ATTR_UINT_NATIVE},
            {SQL_ATTR_ENABLE_AUTO_IPD, Support::ATTR_UINT_NATIVE},
            {SQL_ATTR_PARAM_BIND_OFFSET_PTR, Support::ATTR_POINTER},
            {SQL_ATTR_PARAM_BIND_TYPE, Support::ATTR_UINT_NATIVE},
            {SQL_ATTR_PARAM_OPERATION_PTR, Support::ATTR_POINTER},
            {SQL_ATTR_PARAM_STATUS_PTR, Support::ATTR_POINTER},
            {SQL_ATTR_PARAMS_PROCESSED_PTR, Support::ATTR_POINTER},
            {SQL_ATTR_PARAMSET_SIZE, Support::ATTR_UINT_NATIVE},
            {SQL_ATTR_ROW_BIND_OFFSET_PTR, Support::ATTR_POINTER},
            {SQL_ATTR_ROW_OPERATION_PTR, Support::ATTR_POINTER},
            {SQL_ATTR_ROW_STATUS_PTR, Support::ATTR_POINTER},
            {SQL_ATTR_ROWS_FETCHED_PTR, Support::ATTR_POINTER},
            {SQL_ATTR_ROW_ARRAY_SIZE, Support::ATTR_UINT_NATIVE},
            {SQL_ATTR_CURSOR_SCROLLABLE, Support::ATTR_UINT_NATIVE},
            {SQL_ATTR_CURSOR_SENSITIVITY, Support::ATTR_UINT_NATIVE},
            {SQL_ATTR_APP_ROW_DESC, Support::ATTR_POINTER},
            {SQL_ATTR_APP_PARAM_DESC, Support::ATTR_POINTER},
            {SQL_ATTR_IMP_ROW_DESC, Support::ATTR_POINTER},
            {SQL_ATTR_IMP_PARAM_DESC, Support::ATTR_POINTER},
            {SQL_ATTR_METADATA_ID, Support::ATTR_UINT_NATIVE},
        }};

        // The length is a template parameter so that one search serves lists of different sizes. A
        // number that is in no list simply gives false; nothing here checks that it is a known
        // attribute.
        template <std::size_t N>
        bool Contains(const std::array<SQLINTEGER, N>& in_list, SQLINTEGER in_attribute)
        {
            return std::find(in_list.begin(), in_list.end(), in_attribute) != in_list.end();
        }

        // As with the table, each list's size must match its entries: a spare element would be 0,
        // which is SQL_ATTR_QUERY_TIMEOUT, and would put that attribute into the class.
        constexpr std::array<SQLINTEGER, 10> KEPT = {
            SQL_ATTR_CURSOR_SENSITIVITY, SQL_ATTR_CURSOR_SCROLLABLE, SQL_ATTR_ASYNC_ENABLE, SQL_ATTR_CURSOR_TYPE,
            SQL_ATTR_CONCURRENCY, SQL_ROWSET_SIZE, SQL_ATTR_USE_BOOKMARKS, SQL_ATTR_ROW_NUMBER,
            SQL_ATTR_ENABLE_AUTO_IPD, SQL_ATTR_METADATA_ID};
        constexpr std::array<SQLINTEGER, 5> INHERITED = {
            SQL_ATTR_QUERY_TIMEOUT, SQL_ATTR_MAX_ROWS, SQL_ATTR_MAX_LENGTH, SQL_ATTR_RETRIEVE_DATA, SQL_ATTR_NOSCAN};
        // Read-only attributes also belong to a dividing class: SQL_ATTR_ROW_NUMBER is kept, the
        // two implementation descriptors are handles. A caller that sets values has to ask
        // IsReadOnly as well as the class.
        constexpr std::array<SQLINTEGER, 3> READ_ONLY = {SQL_ATTR_ROW_NUMBER, SQL_ATTR_IMP_ROW_DESC, SQL_ATTR_IMP_PARAM_DESC};
        constexpr std::array<SQLINTEGER, 12> DESCRIPTOR_HEADER = {
            SQL_ATTR_ROW_BIND_TYPE, SQL_ATTR_PARAM_BIND_OFFSET_PTR, SQL_ATTR_PARAM_BIND_TYPE,
            SQL_ATTR_PARAM_OPERATION_PTR, SQL_ATTR_PARAM_STATUS_PTR, SQL_ATTR_PARAMS_PROCESSED_PTR,
            SQL_ATTR_PARAMSET_SIZE, SQL_ATTR_ROW_BIND_OFFSET_PTR, SQL_ATTR_ROW_OPERATION_PTR,
            SQL_ATTR_ROW_STATUS_PTR, SQL_ATTR_ROWS_FETCHED_PTR, SQL_ATTR_ROW_ARRAY_SIZE};
        constexpr std::array<SQLINTEGER, 4> DESCRIPTOR_HANDLE = {
            SQL_ATTR_APP_ROW_DESC, SQL_ATTR_APP_PARAM_DESC, SQL_ATTR_IMP_ROW_DESC, SQL_ATTR_IMP_PARAM_DESC};
        // Spans three classes: all five inherited attributes, the kept cursor type and
        // concurrency, and SQL_ATTR_ROW_ARRAY_SIZE from the descriptor header.
        constexpr std::array<SQLINTEGER, 8> NEAREST_VALUE = {
            SQL_ATTR_QUERY_TIMEOUT, SQL_ATTR_MAX_ROWS, SQL_ATTR_MAX_LENGTH, SQL_ATTR_CURSOR_TYPE,
            SQL_ATTR_CONCURRENCY, SQL_ATTR_RETRIEVE_DATA, SQL_ATTR_ROW_ARRAY_SIZE, SQL_ATTR_NOSCAN};

        // Compares numbers instead of indexing by them, since they are sparse and may be negative:
        // SQL_ATTR_CURSOR_SCROLLABLE is -1 and the descriptor handles start at 10010. Returns null
        // when nothing matches.
        const StatementAttribute* FindStatementAttribute(SQLINTEGER in_attribute)
        {
            const auto found = std::find_if(STATEMENT_ATTRIBUTES.begin(), STATEMENT_ATTRIBUTES.end(), [in_attribute](const StatementAttribute& in_entry) {
                return in_entry.m_number == in_attribute;
            });
            return (found == STATEMENT_ATTRIBUTES.end()) ? nullptr : &*found;
        }
    }

    bool StatementAttributesInfo::IsKnown(SQLINTEGER in_attribute)
    {
        // Every row has a real kind, so being listed is enough, unlike in the connection table.
        return nullptr != FindStatementAttribute(in_attribute);
    }

    Support::AttributeType StatementAttributesInfo::GetAttributeType(SQLINTEGER in_attribute)
    {
        const StatementAttribute* const entry = FindStatementAttribute(in_attribute);
        if (nullptr == entry)
        {
            throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::UnknownAttribute));
        }
        return entry->m_kind;
    }

    bool StatementAttributesInfo::IsKept(SQLINTEGER in_attribute)
    {
        return Contains(KEPT, in_attribute);
    }

    bool StatementAttributesInfo::IsInherited(SQLINTEGER in_attribute)
    {
        return Contains(INHERITED, in_attribute);
    }

    bool StatementAttributesInfo::IsReadOnly(SQLINTEGER in_attribute)
    {
        return Contains(READ_ONLY, in_attribute);
    }

    bool StatementAttributesInfo::IsDescriptorHeader(SQLINTEGER in_attribute)
    {
        return Contains(DESCRIPTOR_HEADER, in_attribute);
    }

    bool StatementAttributesInfo::IsDescriptorHandle(SQLINTEGER in_attribute)
    {
        return Contains(DESCRIPTOR_HANDLE, in_attribute);
    }

    bool StatementAttributesInfo::IsNearestValue(SQLINTEGER in_attribute)
    {
        return Contains(NEAREST_VALUE, in_attribute);
    }

    // Only reports the answer: it neither throws nor replaces the value, so the caller decides
    // between refusing it and, where IsNearestValue holds, substituting another.
    bool StatementAttributesInfo::IsSupportedValue(SQLINTEGER in_attribute, const Support::AttributeData& in_value)
    {
        // The kind is tested before the value is read as a native unsigned number. Values of other
        // kinds, such as pointers, are accepted without a check.
        if (Support::ATTR_UINT_NATIVE != in_value.GetAttributeType())
        {
            return true;
        }
        const std::uintptr_t value = in_value.GetUIntNativeValue();
        switch (in_attribute)
        {
            case SQL_ATTR_ASYNC_ENABLE:
            case SQL_ATTR_ENABLE_AUTO_IPD:
            case SQL_ATTR_METADATA_ID:
            case SQL_ATTR_NOSCAN:
            case SQL_ATTR_RETRIEVE_DATA:
                // The value is unsigned, so a -1 passed by an application arrives as a huge number
                // and is refused along with 2 and above.
                return value <= 1;
            case SQL_ATTR_CURSOR_TYPE:
                // One setting is accepted for each cursor attribute from here on. For example,
                // SQL_CURSOR_STATIC (3) gives false, and so does SQL_UNSPECIFIED (0) as the
                // sensitivity, because SQL_INSENSITIVE is 1.
                return SQL_CURSOR_FORWARD_ONLY == value;
            case SQL_ATTR_CONCURRENCY:
                return SQL_CONCUR_READ_ONLY == value;
            case SQL_ATTR_USE_BOOKMARKS:
                return SQL_UB_OFF == value;
            case SQL_ATTR_CURSOR_SCROLLABLE:
                return SQL_NONSCROLLABLE == value;
            case SQL_ATTR_CURSOR_SENSITIVITY:
                return SQL_INSENSITIVE == value;
            // Attributes without a fixed set of values, such as the query timeout, row limit and
            // rowset size, pass with any number. Unknown attributes also end here and give true,
            // so this method does not stand in for IsKnown.
            default:
                return true;
        }
    }
}
