/*
 * Tests a metadata column against one identifier, ignoring case. The public constructor normalises
 * the argument and delegates to the private one, which only stores it, so everything afterwards
 * works on the normalised text. The base class supplies the row's data holder and its decoding,
 * which Match reads for the current row. Accept passes the filter to a restriction generator
 * through double dispatch.
 */
#include "DSI/Client/IDMetadataFilter.h"

#include "DSI/Client/DSIMetadataRestrictionGenerator.h"
#include "DSI/Client/MetadataFilterLog.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::DSI
{
    IDMetadataFilter::IDMetadataFilter(
        IConnection* in_connection,
        const kelvo_wstring& in_value,
        const kelvo_wstring& in_identifierQuote,
        std::int32_t in_columnTag,
        bool in_isWide) :
        IDMetadataFilter(Normalized(), in_connection, Normalize(in_value, in_identifierQuote), in_columnTag, in_isWide)
    {
    }

    IDMetadataFilter::IDMetadataFilter(
        Normalized,
        IConnection* in_connection,
        const kelvo_wstring& in_normalizedValue,
        std::int32_t in_columnTag,
        bool in_isWide) :
        StringMetadataFilter(in_connection, in_columnTag, in_isWide),
        m_filterValue(in_normalizedValue)
    {
    }

    IDMetadataFilter::~IDMetadataFilter() = default;

    kelvo_wstring IDMetadataFilter::Normalize(const kelvo_wstring& in_value, const kelvo_wstring& in_identifierQuote)
    {
        if (in_value.IsNull())
        {
            return in_value;
        }
        if (!in_identifierQuote.IsNull() && (in_identifierQuote.GetLength() > 0))
        {
            // With a double quote as the identifier quote, "My Col" gives open 0, start 1 and
            // close 7, so six characters are returned: My Col. Blanks between the quotes are kept.
            const std::int32_t open = in_value.Find(in_identifierQuote, 0);
            if (open >= 0)
            {
                const std::int32_t start = open + in_identifierQuote.GetLength();
                const std::int32_t close = in_value.Find(in_identifierQuote, start);
                // An opening quote without a second one falls through to the trimming below, and
                // the quote stays in the value.
                if (close >= 0)
                {
                    return in_value.Substr(start, close - start);
                }
            }
        }
        kelvo_wstring trimmed(in_value);
        trimmed.TrimRight();
        return trimmed;
    }

    std::unique_ptr<DSIMetadataFilter> IDMetadataFilter::Clone() const
    {
        // Goes through the private constructor because normalising twice can change the value: a
        // quoted "AB " is stored as AB plus a blank, which a second pass would trim.
        // std::make_unique cannot reach a private constructor, hence the plain new.
        return std::unique_ptr<DSIMetadataFilter>(
            new IDMetadataFilter(Normalized(), GetConnection(), m_filterValue, GetColumnTag(), IsWide()));
    }

    bool IDMetadataFilter::Match()
    {
        if (m_filterValue.IsNull())
        {
            return true;
        }
        // The NULL test comes first, so a NULL row is never decoded.
        return !GetData()->IsNull() && DecodeData().CaseInsensitiveEquals(m_filterValue);
    }

    void IDMetadataFilter::LogFilter(Support::ILogger* in_log)
    {
        MetadataFilterLog::LogFilterString(in_log, "IDMetadataFilter", m_filterValue);
    }

    void IDMetadataFilter::Accept(DSIMetadataRestrictionGenerator* in_metadataRestrictionGenerator)
    {
        KELVO_ASSERT(in_metadataRestrictionGenerator);
        in_metadataRestrictionGenerator->Visit(this);
    }

    kelvo_wstring IDMetadataFilter::GetFilterValue() const
    {
        return m_filterValue;
    }
}
