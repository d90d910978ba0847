#pragma once

#include <memory>

namespace Kelvo::Support
{
    class ISqlToCBulkConverter;
    class IWarningListener;
    class SqlCTypeMetadata;
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    /// Makes the bulk converter of one result column for the application's bound C type.
    class ISqlToCBulkConverterFactory
    {
    public:
        virtual ~ISqlToCBulkConverterFactory() = default;

        /// A new converter owned by the caller, or an empty pointer when the pair of types
        /// has no bulk conversion (the caller then fetches the column row by row). The
        /// listener may be null.
        virtual std::unique_ptr<Support::ISqlToCBulkConverter> Create(
            Support::SqlTypeMetadata* in_source,
            Support::SqlCTypeMetadata* in_target,
            Support::IWarningListener* in_warningListener) = 0;
    };
}
