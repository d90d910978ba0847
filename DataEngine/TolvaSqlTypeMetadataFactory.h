#pragma once

#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    /// The type metadata factory of the driver: the server's integer types are signed, so
    /// no SQL type (TINYINT included) is unsigned by default.
    class TolvaSqlTypeMetadataFactory : public Support::SqlTypeMetadataFactory
    {
    public:
        /// The logger (not owned, may be null) outlives the factory.
        TolvaSqlTypeMetadataFactory(Support::ILogger* in_logger,
                                    Support::EncodingType in_charEncoding,
                                    Support::EncodingType in_wideCharEncoding);

        ~TolvaSqlTypeMetadataFactory() override;

        /// False for every type.
        bool GetStandardSignednessDefaults(std::int16_t in_sqlType) override;

    private:
        Support::ILogger* m_logger;
    };
}
