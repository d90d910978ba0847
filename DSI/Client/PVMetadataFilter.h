#pragma once

#include <cstdint>
#include <memory>

#include "DSI/Client/StringMetadataFilter.h"

namespace Kelvo::DSI
{
    class ILikeMatcher;

    /// A pattern value: the column must match the LIKE pattern ("%", "_" and the escape
    /// text) under the default collation. A NULL pattern passes every row.
    class PVMetadataFilter : public StringMetadataFilter
    {
    public:
        /// Builds the matcher once; an escape not followed by itself, "%" or "_" fails as the
        /// collation's LIKE matcher defines, and no filter is made.
        PVMetadataFilter(
            IConnection* in_connection,
            const kelvo_wstring& in_pattern,
            const kelvo_wstring& in_escape,
            std::int32_t in_columnTag,
            bool in_isWide);

        ~PVMetadataFilter() override;

        std::unique_ptr<DSIMetadataFilter> Clone() const override;

        /// The pattern is NULL, or the row is not NULL and its bytes match.
        bool Match() override;

        /// "Filter string (in UTF-8) is %s", the pattern or "<NULL>".
        void LogFilter(Support::ILogger* in_log) override;

        void Accept(DSIMetadataRestrictionGenerator* in_metadataRestrictionGenerator) override;

        /// The pattern.
        virtual kelvo_wstring GetFilterValue() const;

        /// True when the pattern is not NULL and holds "%", "_" or the escape text.
        virtual bool ContainsPatternCharacters() const;

    private:
        /// The pattern and escape in the column encoding, compiled by the default collation.
        void CreateLikeMatcher();

        const kelvo_wstring m_filterValue;
        const kelvo_wstring m_escape;
        std::unique_ptr<ILikeMatcher> m_likeMatcher;
    };
}
