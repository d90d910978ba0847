#pragma once

#include <cstdint>
#include <memory>

#include "DSI/Client/DSIMetadataFilter.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    class IConnection;

    /// A 16-bit argument. On the SCOPE column of SQLSpecialColumns (tag 65) a row passes
    /// when its scope is NULL or at least the value; on any other column when it equals the
    /// value.
    class SmallIntMetadataFilter : public DSIMetadataFilter
    {
    public:
        /// The column tag of the SCOPE column of SQLSpecialColumns.
        static constexpr std::int32_t SCOPE_COLUMN_TAG = 65;

        /// The connection must not be null (assertion "m_connection").
        SmallIntMetadataFilter(IConnection* in_connection, std::int32_t in_columnTag, std::int16_t in_value);

        ~SmallIntMetadataFilter() override;

        std::unique_ptr<DSIMetadataFilter> Clone() const override;

        /// Tag 65: NULL or at least the value; other tags: not NULL and equal.
        bool Match() override;

        /// A SMALLINT holder.
        Support::SqlData* GetData() override;

        /// "Filter value is %d".
        void LogFilter(Support::ILogger* in_log) override;

        void Accept(DSIMetadataRestrictionGenerator* in_metadataRestrictionGenerator) override;

        virtual std::int16_t GetFilterValue() const;

    private:
        IConnection* const m_connection;
        const std::int16_t m_value;
        std::unique_ptr<Support::SqlTypeMetadata> m_metadata;
        std::unique_ptr<Support::SqlData> m_data;
    };
}
