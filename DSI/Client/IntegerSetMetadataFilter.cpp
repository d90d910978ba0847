/*
 * Tests an integer column against a set of accepted values. The constructor builds an INTEGER
 * holder through the connection's factories, and GetData exposes it, so it must hold the current
 * row's value before Match is called. The text form is built once from the same set and serves
 * only the log and GetFilterValue; matching uses the numbers.
 */
#include "DSI/Client/IntegerSetMetadataFilter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <sqlext.h>

#include "DSI/Client/DSIMetadataRestrictionGenerator.h"
#include "DSI/Client/MetadataFilterLog.h"
#include "DSI/IConnection.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::DSI
{
    namespace
    {
        // The set 3, 7, 12 becomes "3,7,12", and an empty set becomes an empty text. Order and
        // duplicates are kept.
        Support::kelvo_wstring MakeText(const std::vector<std::int32_t>& in_values)
        {
            std::string text;
            for (std::size_t i = 0; i < in_values.size(); ++i)
            {
                text += ((0 == i) ? "" : ",") + std::to_string(in_values[i]);
            }
            return Support::kelvo_wstring::CreateFromUTF8(text);
        }
    }

    IntegerSetMetadataFilter::IntegerSetMetadataFilter(
        IConnection* in_connection,
        std::int32_t in_columnTag,
        const std::vector<std::int32_t>& in_values) :
        DSIMetadataFilter(in_columnTag),
        m_connection(in_connection),
        m_values(in_values),
        m_text(MakeText(in_values))
    {
        // Checked before the first use of the pointer; the initialiser list above only stores it.
        KELVO_ASSERT(m_connection);
        // The metadata must exist first because the data holder is created from its raw pointer.
        // It is also declared before the holder in the class, so it is destroyed after it.
        m_metadata = m_connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(SQL_INTEGER, false);
        m_data = m_connection->GetSqlDataFactory()->CreateNewSqlData(m_metadata.get());
    }

    IntegerSetMetadataFilter::~IntegerSetMetadataFilter() = default;

    std::unique_ptr<DSIMetadataFilter> IntegerSetMetadataFilter::Clone() const
    {
        // The copy creates its own holder, so filling one filter's row value does not disturb the
        // other.
        return std::make_unique<IntegerSetMetadataFilter>(m_connection, GetColumnTag(), m_values);
    }

    bool IntegerSetMetadataFilter::Match()
    {
        // Tested before the NULL check, because an empty set must let NULL rows through as well.
        if (m_values.empty())
        {
            return true;
        }
        if (m_data->IsNull())
        {
            return false;
        }
        std::int32_t value = 0;
        // Copying the bytes reads the value without assuming that the untyped buffer is aligned
        // for an integer.
        std::memcpy(&value, m_data->GetBuffer(), sizeof(value));
        return m_values.end() != std::find(m_values.begin(), m_values.end(), value);
    }

    Support::SqlData* IntegerSetMetadataFilter::GetData()
    {
        return m_data.get();
    }

    void IntegerSetMetadataFilter::LogFilter(Support::ILogger* in_log)
    {
        // The log line carries the name IntegerListMetadataFilter, so search for that text. The
        // lambda delays the UTF-8 conversion until the message is wanted.
        MetadataFilterLog::LogFilterMessage(
            in_log, "IntegerListMetadataFilter", [this]() { return "Filter value is " + m_text.GetAsUTF8(); });
    }

    void IntegerSetMetadataFilter::Accept(DSIMetadataRestrictionGenerator* in_metadataRestrictionGenerator)
    {
        KELVO_ASSERT(in_metadataRestrictionGenerator);
        in_metadataRestrictionGenerator->Visit(this);
    }
}
