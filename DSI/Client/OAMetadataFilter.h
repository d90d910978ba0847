#pragma once

#include <cstdint>
#include <vector>

#include "DSI/Client/StringMetadataFilter.h"

namespace Kelvo::DSI
{
    /// An ordinary argument: the column must hold exactly the value, compared as bytes in
    /// the column's encoding (case and blanks count). A NULL value passes every row.
    class OAMetadataFilter : public StringMetadataFilter
    {
    public:
        /// Converts the value once into the column encoding.
        OAMetadataFilter(IConnection* in_connection, const kelvo_wstring& in_value, std::int32_t in_columnTag, bool in_isWide);

        ~OAMetadataFilter() override;

        std::unique_ptr<DSIMetadataFilter> Clone() const override;

        /// The value is NULL, or the row is not NULL and holds the same bytes.
        bool Match() override;

        /// "Filter string (in UTF-8) is %s", the value or "<NULL>".
        void LogFilter(Support::ILogger* in_log) override;

        void Accept(DSIMetadataRestrictionGenerator* in_metadataRestrictionGenerator) override;

        virtual kelvo_wstring GetFilterValue() const;

    private:
        const kelvo_wstring m_filterValue;
        std::vector<std::uint8_t> m_encodedValue;
    };
}
