#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Kelvo::SQLEngine
{
    /// How the result type of a built-in scalar function is decided.
    enum class AEScalarFnResultRule : std::uint8_t
    {
        NumericOfArgument,   // ABS, CEILING, FLOOR, ROUND, TRUNCATE, SIGN: the argument's numeric type, else DOUBLE
        CharacterOfArgument, // LTRIM, RTRIM, UCASE, LEFT, RIGHT, SUBSTRING: the first argument's character type
        LowerCase,           // LCASE, LOWER: the first argument's type at its display size
        Repeat,              // 4096, or 2147483647 past 4096
        Soundex,             // VARCHAR(4)
        Concat,              // summed lengths, clamped
        Insert,              // string and replacement lengths summed, clamped
        Replace,             // 4096, or 2147483647 past 4096
        Char,                // CHAR(1)
        WideName,            // WVARCHAR of a fixed length (SPACE, DAYNAME, MONTHNAME, USER)
        Database,            // WVARCHAR of the catalog-name length
        Null,                // WCHAR(1)
        Integer,
        BigInt,
        Double,
        Date,
        Time,
        Timestamp,
        TimeWithPrecision,      // CURRENT_TIME(p)
        TimestampWithPrecision, // CURRENT_TIMESTAMP(p)
        Common,                 // IFNULL: the first argument's type, longer length for strings
        Mod,                    // the common numeric type of both arguments
        Extract,                // NUMERIC for SECOND, else INTEGER
        TimestampAdd,
        Cast,                   // named by an argument
    };

    /// The types an argument position accepts: an argument passes when the data engine
    /// converts its type to one type of the class.
    enum class AEScalarFnArgClass : std::int8_t
    {
        None = -1,
        Character = 0,
        ExactNumeric = 1,
        ApproximateNumeric = 2,
        Integer = 3,
        Date = 4,
        Time = 5,
        DateTime = 6,
        Interval = 7,
        SmallExact = 8,
        Any = 9,
        /// POWER's exponent: approximate numeric when the engine asks for double exponents,
        /// else integer.
        PowerExponent = 10,
    };

    /// How a literal argument is read before the function runs.
    enum class AEScalarFnLiteralCheck : std::uint8_t
    {
        None,
        Integer,     // every literal argument as a 32-bit integer
        Double,      // every literal argument as a double
        Timestamp,   // every literal argument as a timestamp
        IntegerSecond, // REPEAT: the count only
        DoubleThenInteger, // ROUND, TRUNCATE: the value as a double, the digits as an integer
        BothLiterals,      // ATAN2, POWER: only when every argument is a literal
        Special,           // EXTRACT, TIMESTAMPADD, TIMESTAMPDIFF, IFNULL, CAST, CONVERT
    };

    /// The domain a literal argument must lie in.
    enum class AEScalarFnDomain : std::uint8_t
    {
        None,
        MinusOneToOne, // ACOS, ASIN
        NonZero,       // COT
        Positive,      // LOG, LOG10
        NonNegative,   // SQRT
        NotBothZero,   // ATAN2
        NonZeroDivisor, // MOD
        Power,         // POWER
    };

    using AEScalarFnArgClasses = std::array<AEScalarFnArgClass, 4>;

    /// One built-in scalar function.
    struct AEScalarFnInfo
    {
        std::int32_t m_id;
        /// The name the lookup matches, ignoring case. EXTRACT is written with a syntax of its
        /// own, which the grammar turns into a call of that name.
        std::string_view m_name;
        /// The exact argument count, or the lowest one.
        std::uint8_t m_minArgs;
        std::uint8_t m_maxArgs;
        /// The name has another id for another argument count.
        bool m_overloaded;
        AEScalarFnResultRule m_result;
        AEScalarFnArgClasses m_classes;
        AEScalarFnLiteralCheck m_literal;
        AEScalarFnDomain m_domain;
    };

    namespace AEScalarFnTableDetail
    {
        using R = AEScalarFnResultRule;
        using L = AEScalarFnLiteralCheck;
        using D = AEScalarFnDomain;
        constexpr AEScalarFnArgClass Ch = AEScalarFnArgClass::Character;
        constexpr AEScalarFnArgClass Ex = AEScalarFnArgClass::ExactNumeric;
        constexpr AEScalarFnArgClass Ap = AEScalarFnArgClass::ApproximateNumeric;
        constexpr AEScalarFnArgClass In = AEScalarFnArgClass::Integer;
        constexpr AEScalarFnArgClass Da = AEScalarFnArgClass::Date;
        constexpr AEScalarFnArgClass Ti = AEScalarFnArgClass::Time;
        constexpr AEScalarFnArgClass Se = AEScalarFnArgClass::SmallExact;
        constexpr AEScalarFnArgClass Pw = AEScalarFnArgClass::PowerExponent;
        constexpr AEScalarFnArgClass No = AEScalarFnArgClass::None;
        constexpr AEScalarFnArgClasses NO_ARGS{No, No, No, No};

        constexpr AEScalarFnArgClasses A(
            AEScalarFnArgClass in_a, AEScalarFnArgClass in_b = No, AEScalarFnArgClass in_c = No,
            AEScalarFnArgClass in_d = No)
        {
            return {in_a, in_b, in_c, in_d};
        }

        // clang-format off
        inline constexpr AEScalarFnInfo SCALAR_FNS[] = {
        {0, "ASCII", 1, 1, false, R::Integer, A(Ch), L::None, D::None},
        {1, "CHAR", 1, 1, false, R::Char, A(In), L::Integer, D::None},
        {2, "CONCAT", 2, 2, false, R::Concat, A(Ch, Ch), L::None, D::None},
        {3, "INSERT", 4, 4, false, R::Insert, A(Ch, Se, Se, Ch), L::None, D::None},
        {4, "LCASE", 1, 1, false, R::LowerCase, A(Ch), L::None, D::None},
        {5, "LEFT", 2, 2, false, R::CharacterOfArgument, A(Ch, Se), L::None, D::None},
        {6, "LENGTH", 1, 1, false, R::Integer, A(Ch), L::None, D::None},
        {7, "LOCATE", 2, 2, true, R::Integer, A(Ch, Ch), L::None, D::None},
        {8, "LOCATE", 3, 3, true, R::Integer, A(Ch, Ch, Se), L::None, D::None},
        {9, "LTRIM", 1, 1, false, R::CharacterOfArgument, A(Ch), L::None, D::None},
        {10, "REPEAT", 2, 2, false, R::Repeat, A(Ch, In), L::IntegerSecond, D::None},
        {11, "REPLACE", 3, 3, false, R::Replace, A(Ch, Ch, Ch), L::None, D::None},
        {12, "RIGHT", 2, 2, false, R::CharacterOfArgument, A(Ch, Se), L::None, D::None},
        {13, "RTRIM", 1, 1, false, R::CharacterOfArgument, A(Ch), L::None, D::None},
        {14, "SOUNDEX", 1, 1, false, R::Soundex, A(Ch), L::None, D::None},
        {15, "SPACE", 1, 1, false, R::WideName, A(Se), L::Integer, D::None},
        {16, "SUBSTRING", 3, 3, true, R::CharacterOfArgument, A(Ch, Se, Se), L::None, D::None},
        {17, "SUBSTRING", 2, 2, true, R::CharacterOfArgument, A(Ch, Se), L::None, D::None},
        {18, "UCASE", 1, 1, false, R::CharacterOfArgument, A(Ch), L::None, D::None},
        {19, "CURDATE", 0, 0, false, R::Date, NO_ARGS, L::None, D::None},
        {20, "CURTIME", 0, 0, false, R::Time, NO_ARGS, L::None, D::None},
        {21, "CURRENT_DATE", 0, 0, false, R::Date, NO_ARGS, L::None, D::None},
        {22, "CURRENT_TIME", 0, 0, true, R::Time, NO_ARGS, L::None, D::None},
        {23, "CURRENT_TIME", 1, 1, true, R::TimeWithPrecision, A(Se), L::Integer, D::None},
        {24, "CURRENT_TIMESTAMP", 0, 0, true, R::Timestamp, NO_ARGS, L::None, D::None},
        {25, "CURRENT_TIMESTAMP", 1, 1, true, R::TimestampWithPrecision, A(Se), L::Integer, D::None},
        {26, "DAYNAME", 1, 1, false, R::WideName, A(Da), L::Timestamp, D::None},
        {27, "DAYOFMONTH", 1, 1, false, R::Integer, A(Da), L::Timestamp, D::None},
        {28, "DAYOFWEEK", 1, 1, false, R::Integer, A(Da), L::Timestamp, D::None},
        {29, "DAYOFYEAR", 1, 1, false, R::Integer, A(Da), L::Timestamp, D::None},
        {30, "EXTRACT", 2, 2, false, R::Extract, NO_ARGS, L::Special, D::None},
        {31, "HOUR", 1, 1, false, R::Integer, A(Ti), L::Timestamp, D::None},
        {32, "MINUTE", 1, 1, false, R::Integer, A(Ti), L::Timestamp, D::None},
        {33, "MONTH", 1, 1, false, R::Integer, A(Da), L::None, D::None},
        {34, "MONTHNAME", 1, 1, false, R::WideName, A(Da), L::None, D::None},
        {35, "NOW", 0, 0, false, R::Timestamp, NO_ARGS, L::None, D::None},
        {36, "QUARTER", 1, 1, false, R::Integer, A(Da), L::None, D::None},
        {37, "SECOND", 1, 1, false, R::Integer, A(Ti), L::Timestamp, D::None},
        {38, "TIMESTAMPADD", 3, 3, false, R::TimestampAdd, NO_ARGS, L::Special, D::None},
        {39, "TIMESTAMPDIFF", 3, 3, false, R::BigInt, NO_ARGS, L::Special, D::None},
        {40, "WEEK", 1, 1, false, R::Integer, A(Da), L::Timestamp, D::None},
        {41, "WEEK_ISO", 1, 1, false, R::Integer, A(Da), L::Timestamp, D::None},
        {42, "YEAR", 1, 1, false, R::Integer, A(Da), L::None, D::None},
        {43, "ABS", 1, 1, false, R::NumericOfArgument, A(Ex), L::Double, D::None},
        {44, "ACOS", 1, 1, false, R::Double, A(Ap), L::Double, D::MinusOneToOne},
        {45, "ASIN", 1, 1, false, R::Double, A(Ap), L::Double, D::MinusOneToOne},
        {46, "ATAN", 1, 1, false, R::Double, A(Ap), L::Double, D::None},
        {47, "ATAN2", 2, 2, false, R::Double, A(Ap, Ap), L::BothLiterals, D::NotBothZero},
        {48, "CEILING", 1, 1, false, R::NumericOfArgument, A(Ex), L::Double, D::None},
        {49, "COS", 1, 1, false, R::Double, A(Ap), L::Double, D::None},
        {50, "COT", 1, 1, false, R::Double, A(Ap), L::Double, D::NonZero},
        {51, "DEGREES", 1, 1, false, R::Double, A(Ex), L::Double, D::None},
        {52, "EXP", 1, 1, false, R::Double, A(Ap), L::Double, D::None},
        {53, "FLOOR", 1, 1, false, R::NumericOfArgument, A(Ex), L::Double, D::None},
        {54, "LOG", 1, 1, false, R::Double, A(Ap), L::Double, D::Positive},
        {55, "LOG10", 1, 1, false, R::Double, A(Ap), L::Double, D::Positive},
        {56, "MOD", 2, 2, false, R::Mod, A(Ex, Ex), L::Double, D::NonZeroDivisor},
        {57, "PI", 0, 0, false, R::Double, NO_ARGS, L::None, D::None},
        {58, "POWER", 2, 2, false, R::Double, A(Ex, Pw), L::BothLiterals, D::Power},
        {59, "RADIANS", 1, 1, false, R::Double, A(Ex), L::Double, D::None},
        {60, "RAND", 0, 0, true, R::Double, NO_ARGS, L::None, D::None},
        {61, "RAND", 1, 1, true, R::Double, A(In), L::Integer, D::None},
        {62, "ROUND", 2, 2, false, R::NumericOfArgument, A(Ex, In), L::DoubleThenInteger, D::None},
        {63, "SIGN", 1, 1, false, R::NumericOfArgument, A(Ex), L::Double, D::None},
        {64, "SIN", 1, 1, false, R::Double, A(Ap), L::Double, D::None},
        {65, "SQRT", 1, 1, false, R::Double, A(Ap), L::Double, D::NonNegative},
        {66, "TAN", 1, 1, false, R::Double, A(Ap), L::Double, D::None},
        {67, "TRUNCATE", 2, 2, false, R::NumericOfArgument, A(Ex, In), L::DoubleThenInteger, D::None},
        {68, "DATABASE", 0, 0, false, R::Database, NO_ARGS, L::None, D::None},
        {69, "IFNULL", 2, 2, false, R::Common, NO_ARGS, L::Special, D::None},
        {70, "NULL", 0, 0, false, R::Null, NO_ARGS, L::None, D::None},
        {71, "USER", 0, 0, false, R::WideName, NO_ARGS, L::None, D::None},
        {72, "CONVERT", 2, 4, false, R::Cast, NO_ARGS, L::Special, D::None},
        {73, "CAST", 2, 4, false, R::Cast, NO_ARGS, L::Special, D::None},
        {74, "LOWER", 1, 1, false, R::LowerCase, A(Ch), L::None, D::None},
        {75, "UPPER", 1, 1, false, R::CharacterOfArgument, A(Ch), L::None, D::None},
        };
        // clang-format on

        constexpr bool IdsInOrder()
        {
            std::int32_t expected = 0;
            for (const AEScalarFnInfo& row : SCALAR_FNS)
            {
                if (row.m_id != expected++ || row.m_minArgs > row.m_maxArgs)
                {
                    return false;
                }
            }
            return true;
        }
    }

    /// The built-in scalar functions, indexed by id.
    inline constexpr const auto& AE_SCALAR_FNS = AEScalarFnTableDetail::SCALAR_FNS;
    inline constexpr std::int32_t AE_SCALAR_FN_COUNT = 76;
    static_assert(std::size(AEScalarFnTableDetail::SCALAR_FNS) == AE_SCALAR_FN_COUNT);
    static_assert(AEScalarFnTableDetail::IdsInOrder());

    /// The row of an id; none for an id outside the table.
    constexpr const AEScalarFnInfo* AEFindScalarFn(std::int32_t in_id)
    {
        return (in_id >= 0 && in_id < AE_SCALAR_FN_COUNT) ? &AE_SCALAR_FNS[in_id] : nullptr;
    }

    /// The id of a built-in function from its name (ASCII letters compared without regard to
    /// case, so the result never depends on the process locale) and its argument count. A name
    /// with variants by count takes the variant of that count, or its first variant when no
    /// count matches, so the count error names the function. AE_SCALAR_FN_COUNT (76) for any
    /// other name.
    std::int32_t AELookupScalarFn(std::string_view in_name, std::size_t in_argumentCount);
}
