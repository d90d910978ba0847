#pragma once

#include <cstdint>

namespace Kelvo::Support
{
    class SqlDataTypeUtilities;
}

namespace Kelvo::SQLEngine
{
    /// The custom behaviour provider's default answer to whether values of a type may serve as
    /// hash-aggregation group keys: FLOAT and DOUBLE may not (values that compare equal can
    /// differ in their bytes), nor custom types; REAL and every other standard type may.
    class DSIExtTypeAcceptanceHandler
    {
    public:
        /// The type utilities (not owned) answer which types are custom; null uses the
        /// process-wide ones.
        explicit DSIExtTypeAcceptanceHandler(Support::SqlDataTypeUtilities* in_typeUtilities = nullptr);

        DSIExtTypeAcceptanceHandler(const DSIExtTypeAcceptanceHandler&) = delete;
        DSIExtTypeAcceptanceHandler& operator=(const DSIExtTypeAcceptanceHandler&) = delete;

        virtual ~DSIExtTypeAcceptanceHandler();

        virtual bool AcceptsType(std::int16_t in_sqlType);

    private:
        Support::SqlDataTypeUtilities* m_typeUtilities;
    };
}
