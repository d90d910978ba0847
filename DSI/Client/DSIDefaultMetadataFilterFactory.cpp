/*
 * Turns each filter request into a new filter object bound to one connection. The Create methods
 * share a pattern: they drop the arguments their filter class does not take, put m_connection
 * first and return the result as a unique_ptr, so the caller owns it. No value is checked or
 * changed here, and no state is kept between calls.
 */
#include "DSI/Client/DSIDefaultMetadataFilterFactory.h"

#include "DSI/Client/IDMetadataFilter.h"
#include "DSI/Client/IntegerSetMetadataFilter.h"
#include "DSI/Client/OAMetadataFilter.h"
#include "DSI/Client/PVMetadataFilter.h"
#include "DSI/Client/SmallIntMetadataFilter.h"
#include "DSI/Client/VLMetadataFilter.h"
#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    DSIDefaultMetadataFilterFactory::DSIDefaultMetadataFilterFactory(IConnection* in_connection) :
        m_connection(in_connection)
    {
        // The Create methods pass m_connection on without a check, so a null pointer has to be
        // caught here.
        KELVO_ASSERT(m_connection);
    }

    DSIDefaultMetadataFilterFactory::~DSIDefaultMetadataFilterFactory() = default;

    // The value is the sole string that OAMetadataFilter is given.
    std::unique_ptr<DSIMetadataFilter> DSIDefaultMetadataFilterFactory::CreateOAFilter(
        const kelvo_wstring& in_value,
        const kelvo_wstring& /* in_escape */,
        const kelvo_wstring& /* in_identifierQuote */,
        std::int32_t /* in_tableId */,
        std::int32_t in_columnTag,
        bool in_isWide)
    {
        return std::make_unique<OAMetadataFilter>(m_connection, in_value, in_columnTag, in_isWide);
    }

    // Value, escape and quote share one type, so a mix-up would compile: this filter takes the
    // escape as its second string.
    std::unique_ptr<DSIMetadataFilter> DSIDefaultMetadataFilterFactory::CreatePVFilter(
        const kelvo_wstring& in_value,
        const kelvo_wstring& in_escape,
        const kelvo_wstring& /* in_identifierQuote */,
        std::int32_t /* in_tableId */,
        std::int32_t in_columnTag,
        bool in_isWide)
    {
        return std::make_unique<PVMetadataFilter>(m_connection, in_value, in_escape, in_columnTag, in_isWide);
    }

    // Here the second string is the quote, not the escape.
    std::unique_ptr<DSIMetadataFilter> DSIDefaultMetadataFilterFactory::CreateIDFilter(
        const kelvo_wstring& in_value,
        const kelvo_wstring& /* in_escape */,
        const kelvo_wstring& in_identifierQuote,
        std::int32_t /* in_tableId */,
        std::int32_t in_columnTag,
        bool in_isWide)
    {
        return std::make_unique<IDMetadataFilter>(m_connection, in_value, in_identifierQuote, in_columnTag, in_isWide);
    }

    // Same argument list as in CreateIDFilter; the filter class is the difference.
    std::unique_ptr<DSIMetadataFilter> DSIDefaultMetadataFilterFactory::CreateVLFilter(
        const kelvo_wstring& in_value,
        const kelvo_wstring& /* in_escape */,
        const kelvo_wstring& in_identifierQuote,
        std::int32_t /* in_tableId */,
        std::int32_t in_columnTag,
        bool in_isWide)
    {
        return std::make_unique<VLMetadataFilter>(m_connection, in_value, in_identifierQuote, in_columnTag, in_isWide);
    }

    // The tag goes before the value; both are integers, so a swapped pair could compile unnoticed.
    std::unique_ptr<DSIMetadataFilter> DSIDefaultMetadataFilterFactory::CreateSmallIntFilter(
        std::int32_t /* in_tableId */,
        std::int32_t in_columnTag,
        std::int16_t in_value)
    {
        return std::make_unique<SmallIntMetadataFilter>(m_connection, in_columnTag, in_value);
    }

    // The set is passed on as it comes, even if it is empty or holds duplicates.
    std::unique_ptr<DSIMetadataFilter> DSIDefaultMetadataFilterFactory::CreateIntegerSetFilter(
        std::int32_t /* in_tableId */,
        std::int32_t in_columnTag,
        const std::vector<std::int32_t>& in_values)
    {
        return std::make_unique<IntegerSetMetadataFilter>(m_connection, in_columnTag, in_values);
    }
}
