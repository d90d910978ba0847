#pragma once

#include <cstdint>

namespace Kelvo::ODBC
{
    /// Maps the row numbers of diagnostics posted during a parameterised execution from the
    /// data source's parameter-set numbers to the application's (the application may have
    /// asked to skip sets). The statement's parameter sets implement it.
    class IParameterSetMapper
    {
    public:
        virtual ~IParameterSetMapper() = default;

        /// A positive (1-based) data-source parameter-set number becomes the application's;
        /// one that maps to nothing gives -2; 0 and negative numbers come back unchanged.
        virtual std::int64_t MapDSIIParameterSetToApplicationParameterSet(std::int64_t in_parameterSet) const = 0;
    };
}
