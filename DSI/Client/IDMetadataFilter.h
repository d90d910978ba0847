#pragma once

#include <cstdint>

#include "DSI/Client/StringMetadataFilter.h"

namespace Kelvo::DSI
{
    /// An identifier argument: the column must equal the identifier ignoring case. The
    /// identifier is normalised once: a text written between two identifier quotes becomes
    /// what lies between them, any other loses its trailing spaces and tabs. A NULL value
    /// passes every row.
    class IDMetadataFilter : public StringMetadataFilter
    {
    public:
        IDMetadataFilter(
            IConnection* in_connection,
            const kelvo_wstring& in_value,
            const kelvo_wstring& in_identifierQuote,
            std::int32_t in_columnTag,
            bool in_isWide);

        ~IDMetadataFilter() override;

        /// Copies the normalised value.
        std::unique_ptr<DSIMetadataFilter> Clone() const override;

        /// The value is NULL, or the row is not NULL and equals it ignoring case.
        bool Match() override;

        /// "Filter string (in UTF-8) is %s", the normalised value or "<NULL>".
        void LogFilter(Support::ILogger* in_log) override;

        void Accept(DSIMetadataRestrictionGenerator* in_metadataRestrictionGenerator) override;

        /// The normalised value.
        virtual kelvo_wstring GetFilterValue() const;

        /// NULL stays NULL; the text strictly between the first two occurrences of a
        /// non-empty quote; otherwise the value without trailing spaces and tabs.
        static kelvo_wstring Normalize(const kelvo_wstring& in_value, const kelvo_wstring& in_identifierQuote);

    private:
        struct Normalized
        {
        };

        /// Takes an already normalised value.
        IDMetadataFilter(
            Normalized,
            IConnection* in_connection,
            const kelvo_wstring& in_normalizedValue,
            std::int32_t in_columnTag,
            bool in_isWide);

        const kelvo_wstring m_filterValue;
    };
}
