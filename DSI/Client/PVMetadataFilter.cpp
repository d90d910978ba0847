/*
 * Tests a text column against a LIKE pattern. The constructor encodes pattern and escape for the
 * column and has the default collation compile them into a matcher, which Match then applies to
 * the raw bytes of each row. The original texts are kept because cloning, logging and the pattern
 * queries work on them rather than on the matcher.
 */
#include "DSI/Client/PVMetadataFilter.h"

#include <vector>

#include "DSI/Client/DSIMetadataRestrictionGenerator.h"
#include "DSI/Client/MetadataFilterLog.h"
#include "DSI/DSIDefaultCollation.h"
#include "DSI/ICollation.h"
#include "DSI/ILikeMatcher.h"
#include "Support/Assertions.h"
#include "Support/PlatformHooks.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::DSI
{
    PVMetadataFilter::PVMetadataFilter(
        IConnection* in_connection,
        const kelvo_wstring& in_pattern,
        const kelvo_wstring& in_escape,
        std::int32_t in_columnTag,
        bool in_isWide) :
        StringMetadataFilter(in_connection, in_columnTag, in_isWide),
        m_filterValue(in_pattern),
        m_escape(in_escape)
    {
        // Runs in the body because it needs both stored texts and the encoding held by the base
        // class.
        CreateLikeMatcher();
        // Match relies on this rule: it calls the matcher without checking it whenever the pattern
        // is not NULL.
        KELVO_ASSERT_MSG(m_filterValue.IsNull() == !m_likeMatcher, "%s", "m_filterValue.IsNull() == m_likeMatcher.IsNull()");
    }

    PVMetadataFilter::~PVMetadataFilter() = default;

    void PVMetadataFilter::CreateLikeMatcher()
    {
        // A NULL pattern leaves the matcher empty, and Match then accepts the row before reaching
        // it.
        if (m_filterValue.IsNull())
        {
            return;
        }
        Support::IWStringConverter& converter = Support::PlatformHooks::GetWStringConverter();
        // Pattern and escape must be in the column's encoding because Match passes row bytes on
        // unconverted. The sizes given to the collation are therefore byte counts, not character
        // counts.
        const std::vector<std::uint8_t> pattern = ConvertToEncoding(m_filterValue, GetEncoding(), converter);
        const std::vector<std::uint8_t> escape = ConvertToEncoding(m_escape, GetEncoding(), converter);
        m_likeMatcher = DSIDefaultCollation::Get()->CreateLikeMatcher(
            pattern.data(),
            static_cast<std::uint32_t>(pattern.size()),
            escape.data(),
            static_cast<std::uint32_t>(escape.size()),
            GetEncoding());
    }

    std::unique_ptr<DSIMetadataFilter> PVMetadataFilter::Clone() const
    {
        // The copy compiles its own matcher from the original texts; the matcher has a single
        // owner and is not shared.
        return std::make_unique<PVMetadataFilter>(GetConnection(), m_filterValue, m_escape, GetColumnTag(), IsWide());
    }

    bool PVMetadataFilter::Match()
    {
        if (m_filterValue.IsNull())
        {
            return true;
        }
        const Support::SqlData* const data = GetData();
        return !data->IsNull() && m_likeMatcher->IsMatch(data->GetBuffer(), data->GetLength());
    }

    void PVMetadataFilter::LogFilter(Support::ILogger* in_log)
    {
        MetadataFilterLog::LogFilterString(in_log, "PVMetadataFilter", m_filterValue);
    }

    void PVMetadataFilter::Accept(DSIMetadataRestrictionGenerator* in_metadataRestrictionGenerator)
    {
        KELVO_ASSERT(in_metadataRestrictionGenerator);
        in_metadataRestrictionGenerator->Visit(this);
    }

    // Escapes are still in the returned text, so a reader must interpret them itself.
    kelvo_wstring PVMetadataFilter::GetFilterValue() const
    {
        return m_filterValue;
    }

    bool PVMetadataFilter::ContainsPatternCharacters() const
    {
        if (m_filterValue.IsNull())
        {
            return false;
        }
        // True does not prove that a wildcard is active: with a backslash as escape, A\_B counts
        // although its underscore is literal. An empty escape is skipped so that a search for
        // empty text cannot decide the result.
        return (m_filterValue.Find(kelvo_wstring(u"%"), 0) >= 0) || (m_filterValue.Find(kelvo_wstring(u"_"), 0) >= 0) ||
               (!m_escape.IsNull() && (m_escape.GetLength() > 0) && (m_filterValue.Find(m_escape, 0) >= 0));
    }
}
