#pragma once

#include <memory>
#include <string>

#include "DSI/Client/DSIMetadataFilter.h"

namespace Kelvo::DSI
{
    class PVMetadataFilter;
}

namespace Kelvo::Tolva
{
    /// A catalog pattern argument matched without regard to letter case, for
    /// CaseInsensitiveMetadataFilter: the row's value and the pattern are both lower-cased
    /// (US English, whatever the process locale) before the LIKE test. It reads the row's
    /// value through the holder of the pattern filter it replaces.
    class TolvaCaseInsensitiveLikeFilter : public DSI::DSIMetadataFilter
    {
    public:
        /// Takes over the filter; the escape may be empty (none).
        TolvaCaseInsensitiveLikeFilter(std::unique_ptr<DSI::PVMetadataFilter> in_filter, const std::string& in_escapeChar);

        ~TolvaCaseInsensitiveLikeFilter() override;

        /// A NULL pattern passes every row; a NULL value none.
        bool Match() override;

        Support::SqlData* GetData() override;

        void LogFilter(Support::ILogger* in_log) override;

        void Accept(DSI::DSIMetadataRestrictionGenerator* in_metadataRestrictionGenerator) override;

    private:
        std::unique_ptr<DSI::PVMetadataFilter> m_filter;
        /// The lower-cased pattern in UTF-8; empty with m_isNullPattern.
        std::string m_pattern;
        bool m_isNullPattern;
        std::string m_escapeChar;
    };
}
