/*
 * Matches a text column against a list of alternatives taken from one comma-separated argument.
 * ParseFilter runs once at construction and leaves either a list of values or one of two special
 * states: an empty list that lets every row pass, or the match-nothing flag that lets none pass.
 * Match reads only that parsed state and the row's holder, while the original text is kept for
 * GetFilterValue and for clones.
 */
#include "DSI/Client/VLMetadataFilter.h"

#include "DSI/Client/DSIMetadataRestrictionGenerator.h"
#include "DSI/Client/MetadataFilterLog.h"
#include "DSI/DSIException.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    namespace
    {
        /// The text between the first two occurrences of the quote; false when the quote
        /// does not occur twice.
        bool StripQuotes(kelvo_wstring& io_value, const kelvo_wstring& in_quote)
        {
            // For 'TABLE' with the single quote, the opening quote is at 0, start is 1 and the
            // closing quote is at 6, so 5 characters from 1 remain. Text outside the pair is
            // dropped, and the value is untouched when false is returned.
            const std::int32_t openQuotePos = io_value.Find(in_quote, 0);
            if (openQuotePos < 0)
            {
                return false;
            }
            const std::int32_t start = openQuotePos + in_quote.GetLength();
            const std::int32_t closeQuotePos = io_value.Find(in_quote, start);
            if (closeQuotePos < 0)
            {
                return false;
            }
            KELVO_ASSERT(closeQuotePos > openQuotePos);
            io_value = io_value.Substr(start, closeQuotePos - start);
            return true;
        }
    }

    VLMetadataFilter::VLMetadataFilter(
        IConnection* in_connection,
        const kelvo_wstring& in_value,
        const kelvo_wstring& in_identifierQuote,
        std::int32_t in_columnTag,
        bool in_isWide) :
        StringMetadataFilter(in_connection, in_columnTag, in_isWide),
        m_filterValue(in_value)
    {
        ParseFilter(m_filterValue, in_identifierQuote, m_filterValues, m_matchNothing);
    }

    // Used by Clone. The identifier quote is not kept after parsing, so a copy takes the parsed
    // list instead of parsing the text again; the Parsed tag selects this overload.
    VLMetadataFilter::VLMetadataFilter(
        Parsed,
        IConnection* in_connection,
        const kelvo_wstring& in_value,
        const std::vector<kelvo_wstring>& in_values,
        bool in_matchNothing,
        std::int32_t in_columnTag,
        bool in_isWide) :
        StringMetadataFilter(in_connection, in_columnTag, in_isWide),
        m_filterValue(in_value),
        m_filterValues(in_values),
        m_matchNothing(in_matchNothing)
    {
    }

    VLMetadataFilter::~VLMetadataFilter() = default;

    void VLMetadataFilter::ParseFilter(
        const kelvo_wstring& in_value,
        const kelvo_wstring& in_identifierQuote,
        std::vector<kelvo_wstring>& out_values,
        bool& out_matchNothing)
    {
        out_values.clear();
        out_matchNothing = false;
        if (in_value.IsNull() || (kelvo_wstring(u"%") == in_value))
        {
            return;
        }

        kelvo_wstring text(in_value);
        text.Trim();
        if (0 == text.GetLength())
        {
            // The list is empty here just as it is for "%", so only the flag tells the two cases
            // apart.
            out_matchNothing = true;
            return;
        }
        const kelvo_wstring comma(u",");
        // Without this, "TABLE," would yield an extra empty value. Only one comma goes: "A,,"
        // becomes "A," and still ends in an empty token.
        if (text.EndsWith(comma))
        {
            text.Remove(text.GetLength() - 1, 1);
        }

        std::vector<kelvo_wstring> values;
        std::int32_t position = 0;
        // GetNextToken moves the position forward and sets it to -1 after the last token, so the
        // loop body runs at least once.
        while (-1 != position)
        {
            values.push_back(text.GetNextToken(position, comma));
        }

        const kelvo_wstring singleQuote(u"'");
        const bool hasIdentifierQuote = !in_identifierQuote.IsNull() && (in_identifierQuote.GetLength() > 0);
        for (kelvo_wstring& value : values)
        {
            if (value.IsNull())
            {
                KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::InvalidFilterVal)));
            }
            // The single quote is tried only when the identifier quote is absent or does not
            // enclose anything, so at most one kind of quote is stripped from a value.
            if (!(hasIdentifierQuote && StripQuotes(value, in_identifierQuote)))
            {
                StripQuotes(value, singleQuote);
            }
            // Trimming after the quotes are gone also removes blanks inside them, so ' VIEW ' and
            // VIEW give the same value.
            value.Trim();
        }
        // The list is handed over only when every value is done; if one throws, out_values stays
        // empty.
        out_values.swap(values);
    }

    std::unique_ptr<DSIMetadataFilter> VLMetadataFilter::Clone() const
    {
        return std::unique_ptr<DSIMetadataFilter>(new VLMetadataFilter(
            Parsed(), GetConnection(), m_filterValue, m_filterValues, m_matchNothing, GetColumnTag(), IsWide()));
    }

    bool VLMetadataFilter::Match()
    {
        // Must come before the empty-list test, because a blank argument also leaves the list
        // empty and would otherwise pass every row.
        if (m_matchNothing)
        {
            return false;
        }
        if (m_filterValues.empty())
        {
            return true;
        }
        if (GetData()->IsNull())
        {
            return false;
        }
        // Decoded once for the whole list, and only after the null test, since the holder may
        // still have an earlier row's bytes.
        const kelvo_wstring data = DecodeData();
        for (const kelvo_wstring& value : m_filterValues)
        {
            if (data.CaseInsensitiveEquals(value))
            {
                return true;
            }
        }
        return false;
    }

    void VLMetadataFilter::LogFilter(Support::ILogger* in_log)
    {
        MetadataFilterLog::LogFilterMessage(in_log, "VLMetadataFilter", [this]() {
            Support::kelvo_string joined;
            for (std::size_t i = 0; i < m_filterValues.size(); ++i)
            {
                joined += ((0 == i) ? "" : ", ") + m_filterValues[i].GetAsUTF8();
            }
            return "Filter strings are (in UTF-8): " + joined;
        });
    }

    void VLMetadataFilter::Accept(DSIMetadataRestrictionGenerator* in_metadataRestrictionGenerator)
    {
        KELVO_ASSERT(in_metadataRestrictionGenerator);
        in_metadataRestrictionGenerator->Visit(this);
    }

    kelvo_wstring VLMetadataFilter::GetFilterValue() const
    {
        return m_filterValue;
    }
}
