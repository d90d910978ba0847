/*
 * Tests a catalog row's text value against a LIKE pattern with letter case ignored. The
 * constructor lower-cases the pattern once, and Match puts each row's value through the same
 * helper, so both sides meet as lower-case UTF-8. Reading the value, logging and restriction
 * generation are left to the wrapped filter.
 */
#include "DataEngine/TolvaCaseInsensitiveLikeFilter.h"

#include "DSI/Client/MatchLikePattern.h"
#include "DSI/Client/PVMetadataFilter.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace
    {
        std::string CaseInsensitiveLikeLower(kelvo_wstring in_text)
        {
            in_text.ToLower(Support::CASE_LOCALE_US);
            return in_text.GetAsUTF8();
        }
    }

    // The base class reads the column tag before in_filter is moved from, so in_filter must not be
    // null. From then on only m_filter may be used, and it must stay declared ahead of
    // m_isNullPattern, whose initialiser reads it.
    TolvaCaseInsensitiveLikeFilter::TolvaCaseInsensitiveLikeFilter(std::unique_ptr<DSI::PVMetadataFilter> in_filter,
                                                                   const std::string& in_escapeChar)
        : DSIMetadataFilter(in_filter->GetColumnTag()),
          m_filter(std::move(in_filter)),
          m_isNullPattern(m_filter->GetFilterValue().IsNull()),
          m_escapeChar(in_escapeChar)
    {
        if (!m_isNullPattern)
        {
            m_pattern = CaseInsensitiveLikeLower(m_filter->GetFilterValue());
        }
    }

    TolvaCaseInsensitiveLikeFilter::~TolvaCaseInsensitiveLikeFilter() = default;

    bool TolvaCaseInsensitiveLikeFilter::Match()
    {
        if (m_isNullPattern)
        {
            return true;
        }
        const Support::SqlData* const data = m_filter->GetData();
        if (data->IsNull())
        {
            return false;
        }
        const auto* const bytes = static_cast<const char*>(data->GetBuffer());
        // Only UTF-16LE is read as wide text; any other encoding is taken as UTF-8. The length is
        // in bytes, so a 10-byte UTF-16 value gives 10 / 2 = 5 units.
        const bool isUtf16 = (Support::ENC_UTF16_LE == data->GetMetadata()->GetEncoding());
        const kelvo_wstring value =
            isUtf16 ? kelvo_wstring(reinterpret_cast<const char16_t*>(bytes), static_cast<std::int32_t>(data->GetLength() / 2))
                    : kelvo_wstring::CreateFromUTF8(std::string(bytes, data->GetLength()));
        return DSI::MatchLikePattern(CaseInsensitiveLikeLower(value).c_str(), m_pattern.c_str(),
                                     m_escapeChar.empty() ? nullptr : m_escapeChar.c_str());
    }

    Support::SqlData* TolvaCaseInsensitiveLikeFilter::GetData()
    {
        return m_filter->GetData();
    }

    void TolvaCaseInsensitiveLikeFilter::LogFilter(Support::ILogger* in_log)
    {
        m_filter->LogFilter(in_log);
    }

    void TolvaCaseInsensitiveLikeFilter::Accept(DSI::DSIMetadataRestrictionGenerator* in_metadataRestrictionGenerator)
    {
        m_filter->Accept(in_metadataRestrictionGenerator);
    }
}
