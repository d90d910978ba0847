#pragma once

#include <memory>

namespace Kelvo::Support
{
    class ConversionResult;
    class SqlData;
    class SqlCData;

    /// A converter of an SQL-side value into an application C buffer (fetching). Made by
    /// SqlConverterFactory for one pair of types and kept by its user, which calls Convert
    /// for each value. A converter belongs to the thread that asked for it.
    class ISqlToCConverter
    {
    public:
        virtual ~ISqlToCConverter() = default;

        /// Converts one value. Null when it converted cleanly, else the outcome, owned by the
        /// caller (ConversionResult::Check reports it).
        virtual std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlCData& in_target) = 0;
    };
}
