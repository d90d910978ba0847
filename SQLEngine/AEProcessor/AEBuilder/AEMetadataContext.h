#pragma once

#include <cstdint>

#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class DSIExtDataEngineContext;
    class ISupportedConversions;

    /// What typing a built-in scalar function call needs from the data engine. The base answers
    /// as the plain engine does (its conversion matrix, integer POWER exponents, no type names
    /// of its own); the data-engine form asks the statement's engine.
    class AEMetadataContext
    {
    public:
        virtual ~AEMetadataContext();

        /// The conversions the engine performs.
        virtual ISupportedConversions& GetSupportedConversions();

        /// POWER takes a double exponent (data-engine property 17 is "Y").
        virtual bool IsPowerDoubleExponent();

        /// The connection's maximum catalog-name length; 0 when it reports none.
        virtual std::uint16_t GetMaxCatalogNameLength();

        /// The SQL type of one of the data source's own type names; 0 for none.
        virtual std::int16_t GetSqlTypeFromString(const Support::kelvo_wstring& in_typeName);
    };

    /// The context of a statement of a data engine.
    class AEDataEngineMetadataContext : public AEMetadataContext
    {
    public:
        /// The context (not owned) outlives this object.
        explicit AEDataEngineMetadataContext(DSIExtDataEngineContext& in_context);

        ISupportedConversions& GetSupportedConversions() override;
        bool IsPowerDoubleExponent() override;
        std::uint16_t GetMaxCatalogNameLength() override;
        std::int16_t GetSqlTypeFromString(const Support::kelvo_wstring& in_typeName) override;

    private:
        DSIExtDataEngineContext& m_context;
    };
}
