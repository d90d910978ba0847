#pragma once

#include <memory>

#include "Support/TypedDataWrapper/UtilityFactory.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    /// The driver's choice of typed-data objects: a type metadata factory under which no
    /// SQL type is unsigned by default; everything else as the base makes it.
    class TolvaUtilityFactory : public Support::UtilityFactory
    {
    public:
        /// The logger (not owned, may be null) outlives the factory and what it makes.
        explicit TolvaUtilityFactory(Support::ILogger* in_logger);

        ~TolvaUtilityFactory() override;

        /// A TolvaSqlTypeMetadataFactory with the same logger.
        std::unique_ptr<Support::SqlTypeMetadataFactory> CreateSqlTypeMetadataFactory(
            Support::EncodingType in_charEncoding,
            Support::EncodingType in_wideCharEncoding) override;

        using Support::UtilityFactory::CreateSqlTypeMetadataFactory;

    private:
        Support::ILogger* m_logger;
    };
}
