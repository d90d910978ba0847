#pragma once

#include <memory>

#include "Support/TypedDataWrapper/ISqlToSqlConverter.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    /// Text into a number, a truth value, a date or a timestamp read as the server reads it
    /// (the readers of SEServerTextReader): what the server refuses is an invalid character
    /// value for a cast (22018), a decimal beyond its precision is out of range (22003), and
    /// rounding to the scale posts nothing, as on the server. Text and binary values convert
    /// as the server's CAST does: text to its UTF-8 bytes, bytes read as UTF-8 text.
    class ETServerTextConverter final : public Support::ISqlToSqlConverter
    {
    public:
        /// Whether the server's reading applies from the source type to the target type: a
        /// narrow or wide text into a signed integer, a floating type, NUMERIC, DECIMAL, BIT,
        /// DATE or TIMESTAMP; a text into a binary type and a binary value into a text.
        static bool Applies(const Support::SqlTypeMetadata& in_source, const Support::SqlTypeMetadata& in_target);

        std::unique_ptr<Support::ConversionResult> Convert(Support::SqlData& in_source, Support::SqlData& in_target) override;
    };
}
