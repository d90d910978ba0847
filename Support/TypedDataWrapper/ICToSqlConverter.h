#pragma once

#include <memory>

namespace Kelvo::Support
{
    class ConversionResult;
    class SqlCData;
    class SqlData;

    /// A converter of an application C buffer into an SQL-side value (parameters). Made by
    /// SqlConverterFactory for one pair of types and kept by its user, which calls Convert
    /// for each value. A converter belongs to the thread that asked for it.
    class ICToSqlConverter
    {
    public:
        virtual ~ICToSqlConverter() = default;

        /// Converts one value. Null when it converted cleanly, else the outcome, owned by the
        /// caller (ConversionResult::Check reports it).
        virtual std::unique_ptr<ConversionResult> Convert(SqlCData& in_source, SqlData& in_target) = 0;
    };
}
