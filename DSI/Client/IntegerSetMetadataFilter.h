#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/Client/DSIMetadataFilter.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    class IConnection;

    /// A set of 32-bit arguments: the column must hold one of them. An empty set passes
    /// every row, NULL values included; a non-empty set never passes a NULL value.
    class IntegerSetMetadataFilter : public DSIMetadataFilter
    {
    public:
        /// The connection must not be null (assertion "m_connection").
        IntegerSetMetadataFilter(IConnection* in_connection, std::int32_t in_columnTag, const std::vector<std::int32_t>& in_values);

        ~IntegerSetMetadataFilter() override;

        std::unique_ptr<DSIMetadataFilter> Clone() const override;

        bool Match() override;

        /// An INTEGER holder.
        Support::SqlData* GetData() override;

        /// "Filter value is %s" with the text form.
        void LogFilter(Support::ILogger* in_log) override;

        void Accept(DSIMetadataRestrictionGenerator* in_metadataRestrictionGenerator) override;

        /// The text form: the values in decimal, in the order given, joined by ",".
        const Support::kelvo_wstring& GetFilterValue() const
        {
            return m_text;
        }

        const std::vector<std::int32_t>& GetValues() const
        {
            return m_values;
        }

    private:
        IConnection* const m_connection;
        const std::vector<std::int32_t> m_values;
        const Support::kelvo_wstring m_text;
        std::unique_ptr<Support::SqlTypeMetadata> m_metadata;
        std::unique_ptr<Support::SqlData> m_data;
    };
}
