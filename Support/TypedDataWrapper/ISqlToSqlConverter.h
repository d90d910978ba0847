#pragma once

#include <memory>

namespace Kelvo::Support
{
    class ConversionResult;
    class SqlData;

    /// A converter of one SQL-side value into another SQL type (the SQL engine, casts,
    /// parameter coercion). Made by SqlConverterFactory for one pair of types and kept by its
    /// user, which calls Convert for each value. A converter belongs to the thread that asked
    /// for it.
    class ISqlToSqlConverter
    {
    public:
        virtual ~ISqlToSqlConverter() = default;

        /// Converts one value. Null when it converted cleanly, else the outcome, owned by the
        /// caller (ConversionResult::Check reports it).
        virtual std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) = 0;

        /// More converted bytes remain for a target that is filled piece by piece. False
        /// unless a converter serves pieces.
        virtual bool HasTargetDataLeft()
        {
            return false;
        }
    };
}
