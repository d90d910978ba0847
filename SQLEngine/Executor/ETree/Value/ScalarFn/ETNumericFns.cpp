#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETNumericFns.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

#include "SQLEngine/AEProcessor/AEBuilder/AEScalarFnMetadataFactory.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtRandomGenerator.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETArithmeticChecks.h"
#include "Support/LocalizableStringVecBuilder.h"

namespace Kelvo::SQLEngine
{
    namespace ETNumeric
    {
        namespace
        {
            template <typename T>
            T Narrow(__int128 in_value)
            {
                if ((in_value < static_cast<__int128>(std::numeric_limits<T>::min())) ||
                    (in_value > static_cast<__int128>(std::numeric_limits<T>::max())))
                {
                    ThrowIntegerOverflow();
                }
                return static_cast<T>(in_value);
            }
        }

        void ThrowRangeError(const char* in_function)
        {
            Support::LocalizableStringVecBuilder parameters(1);
            parameters.AddParameter(in_function);
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_SCALAR_FN_RANGE_ERROR), parameters.GetParameters());
        }

        std::int64_t WholeToBigInt(double in_value, bool in_up)
        {
            if (std::isnan(in_value))
            {
                return 0;
            }
            const double whole = in_up ? std::ceil(in_value) : std::floor(in_value);
            // 2^63 is exact in a double; every whole double below it and from -2^63 fits.
            constexpr double LIMIT = 9223372036854775808.0;
            if (!(whole < LIMIT) || (whole < -LIMIT))
            {
                ThrowIntegerOverflow();
            }
            return static_cast<std::int64_t>(whole);
        }

        namespace
        {
            /// Whether kept digits go one step away from zero, given the first dropped digit,
            /// whether a non-zero digit follows it, and whether the last kept digit is odd.
            bool StepsAway(Rounding in_rounding, int in_firstDropped, bool in_moreDropped, bool in_lastKeptOdd)
            {
                if ((Rounding::Down == in_rounding) || (in_firstDropped < 5))
                {
                    return false;
                }
                if ((in_firstDropped > 5) || in_moreDropped)
                {
                    return true;
                }
                return (Rounding::HalfUp == in_rounding) || in_lastKeptOdd;
            }

            /// The shortest decimal text of a finite non-zero double rounded to in_places
            /// decimals, as digits and an exponent ("-123e-2"), which no locale reads
            /// otherwise; none where no digit is dropped; "0" where none is kept.
            std::optional<std::string> RoundedDecimalText(double in_value, std::int32_t in_places, Rounding in_rounding)
            {
                char text[64];
                const std::to_chars_result written = std::to_chars(text, text + sizeof(text), in_value, std::chars_format::scientific);
                std::string_view shortest(text, static_cast<std::size_t>(written.ptr - text));
                const bool negative = ('-' == shortest.front());
                shortest.remove_prefix(negative ? 1 : 0);
                const std::size_t e = shortest.find('e');
                std::string digits;
                for (const char c : shortest.substr(0, e))
                {
                    if ('.' != c)
                    {
                        digits += c;
                    }
                }
                std::string_view power = shortest.substr(e + 1);
                power.remove_prefix(('+' == power.front()) ? 1 : 0);
                std::int32_t exponent = 0;
                std::from_chars(power.data(), power.data() + power.size(), exponent);
                // The value is 0.<digits> x 10^(exponent + 1): the digits kept are those down
                // to the place of 10^-in_places.
                const std::int64_t kept = static_cast<std::int64_t>(exponent) + 1 + in_places;
                if (kept >= static_cast<std::int64_t>(digits.size()))
                {
                    return std::nullopt;
                }
                if (kept < 0)
                {
                    return std::string("0");
                }
                const std::size_t count = static_cast<std::size_t>(kept);
                const bool lastKeptOdd = (count > 0) && (0 != ((digits[count - 1] - '0') % 2));
                const bool more = std::string::npos != digits.find_first_not_of('0', count + 1);
                const bool away = StepsAway(in_rounding, digits[count] - '0', more, lastKeptOdd);
                digits.resize(count);
                if (away)
                {
                    std::size_t at = count;
                    while ((at > 0) && ('9' == digits[at - 1]))
                    {
                        digits[--at] = '0';
                    }
                    if (0 == at)
                    {
                        digits.insert(digits.begin(), '1');
                    }
                    else
                    {
                        ++digits[at - 1];
                    }
                }
                if (std::string::npos == digits.find_first_not_of('0'))
                {
                    return std::string("0");
                }
                return (negative ? "-" : "") + digits + "e" + std::to_string(-static_cast<std::int64_t>(in_places));
            }
        }

        template <typename T>
        T RoundInteger(T in_value, std::int32_t in_places, Rounding in_rounding)
        {
            if (in_places >= 0)
            {
                return in_value;
            }
            // Every 64-bit magnitude is below 10^20, so rounding to 20 or more places gives 0.
            if (in_places <= -20)
            {
                return 0;
            }
            __int128 power = 1;
            for (std::int32_t i = 0; i < -in_places; ++i)
            {
                power *= 10;
            }
            const __int128 value = in_value;
            __int128 quotient = value / power;
            const __int128 rest = (value % power) * ((value < 0) ? -1 : 1);
            // The first dropped digit and whether any other follows tell a half-way rest.
            const __int128 tenth = power / 10;
            const int first = static_cast<int>(rest / tenth);
            if (StepsAway(in_rounding, first, 0 != (rest % tenth), 0 != (quotient % 2)))
            {
                quotient += (value < 0) ? -1 : 1;
            }
            return Narrow<T>(quotient * power);
        }

        double RoundDouble(double in_value, std::int32_t in_places, Rounding in_rounding)
        {
            if (!std::isfinite(in_value))
            {
                return in_value;
            }
            // A rounded zero has no sign on the server.
            if (0.0 == in_value)
            {
                return 0.0;
            }
            const std::optional<std::string> rounded = RoundedDecimalText(in_value, in_places, in_rounding);
            // Digits beyond a double's range read as an infinity, as on the server.
            return rounded ? (std::strtod(rounded->c_str(), nullptr) + 0.0) : in_value;
        }

        float RoundFloat(float in_value, std::int32_t in_places, Rounding in_rounding)
        {
            if (!std::isfinite(in_value))
            {
                return in_value;
            }
            if (0.0f == in_value)
            {
                return 0.0f;
            }
            // The server rounds the text of the value widened to a double, and reads the
            // rounded digits as the nearest float.
            const std::optional<std::string> rounded = RoundedDecimalText(static_cast<double>(in_value), in_places, in_rounding);
            return rounded ? (std::strtof(rounded->c_str(), nullptr) + 0.0f) : in_value;
        }

        namespace
        {
            /// ROUND, BROUND or TRUNCATE of an exact value, whatever its digits.
            Support::TDWExactNumericType RoundExactDigits(
                const Support::TDWExactNumericType& in_value, std::int32_t in_places, Rounding in_rounding)
            {
                Support::TDWExactNumericType result(in_value);
                const std::int32_t places = std::max(in_places, -40);
                if (places >= result.GetScale())
                {
                    return result;
                }
                if (Rounding::HalfEven == in_rounding)
                {
                    // The digits dropped toward zero, then one step of the place away where the
                    // rest passes half of it, or is half of it and the kept digits are odd.
                    Support::TDWExactNumericType kept = RoundExactDigits(in_value, places, Rounding::Down);
                    Support::TDWExactNumericType step(std::int32_t(1), std::max(places, 0));
                    for (std::int32_t i = 0; i < -places; ++i)
                    {
                        step *= 10;
                    }
                    Support::TDWExactNumericType rest = in_value - kept;
                    if (!rest.IsPositive())
                    {
                        rest.Negate();
                    }
                    const int half = (rest * std::int32_t(2)).Compare(step);
                    const bool odd = !(kept % (step * std::int32_t(2))).IsZero();
                    if ((half > 0) || ((0 == half) && odd))
                    {
                        kept = in_value.IsPositive() ? (kept + step) : (kept - step);
                    }
                    return kept;
                }
                const bool truncate = (Rounding::Down == in_rounding);
                if (places >= 0)
                {
                    if (truncate)
                    {
                        result.Truncate(static_cast<std::int16_t>(places));
                    }
                    else
                    {
                        result.Round(static_cast<std::int16_t>(places));
                    }
                    return result;
                }
                // Negative places: shift the digits right, round to a whole number, shift back.
                Support::TDWExactNumericType power(std::int32_t(1));
                for (std::int32_t i = 0; i < -places; ++i)
                {
                    power *= 10;
                }
                Support::TDWExactNumericType shifted = in_value / power;
                if (truncate)
                {
                    shifted.Truncate(0);
                }
                else
                {
                    shifted.Round(0);
                }
                return shifted * power;
            }
        }

        Support::TDWExactNumericType RoundExact(
            const Support::TDWExactNumericType& in_value, std::int32_t in_places, Rounding in_rounding)
        {
            Support::TDWExactNumericType result = RoundExactDigits(in_value, in_places, in_rounding);
            // The result type holds the operand's integral digits and one more, at most 38: a
            // value of 38 nines rounded up has no place in it, and the server refuses it.
            if ((static_cast<std::int32_t>(result.GetPrecision()) - std::max<std::int32_t>(result.GetScale(), 0)) > 38)
            {
                ThrowIntegerOverflow();
            }
            return result;
        }

        template <typename T>
        T Abs(T in_value)
        {
            if constexpr (std::is_same_v<T, Support::TDWExactNumericType>)
            {
                Support::TDWExactNumericType result(in_value);
                if (!result.IsPositive())
                {
                    result.Negate();
                }
                return result;
            }
            else if constexpr (std::is_floating_point_v<T>)
            {
                return std::fabs(in_value);
            }
            else if constexpr (std::is_signed_v<T>)
            {
                return Narrow<T>((in_value < 0) ? -static_cast<__int128>(in_value) : in_value);
            }
            else
            {
                return in_value;
            }
        }

        template <typename T>
        T Mod(T in_left, T in_right)
        {
            if constexpr (std::is_same_v<T, Support::TDWExactNumericType>)
            {
                AEScalarFnMetadataFactory::ValidateModArgs(in_right);
                // The remainder has the larger scale of the two, also where it is the
                // dividend itself (9 by 99.5 is 9.0).
                Support::TDWExactNumericType remainder = in_left % in_right;
                const std::int32_t scale = std::max(in_left.GetScale(), in_right.GetScale());
                if (remainder.GetScale() < scale)
                {
                    remainder.SetScale(static_cast<std::int16_t>(scale));
                }
                return remainder;
            }
            else if constexpr (std::is_floating_point_v<T>)
            {
                AEScalarFnMetadataFactory::ValidateModArgs(static_cast<double>(in_right));
                return std::fmod(in_left, in_right);
            }
            else
            {
                if (0 == in_right)
                {
                    AEScalarFnMetadataFactory::ValidateModArgs(0.0);
                }
                // The smallest signed value modulo -1 is 0 (the hardware division would trap).
                return static_cast<T>(static_cast<__int128>(in_left) % static_cast<__int128>(in_right));
            }
        }

        template <typename T>
        T Whole(T in_value, bool in_up)
        {
            if constexpr (std::is_same_v<T, Support::TDWExactNumericType>)
            {
                Support::TDWExactNumericType result(in_value);
                if (result.GetScale() <= 0)
                {
                    return result;
                }
                result.Truncate(0);
                if (result != in_value)
                {
                    // Truncation moved toward zero: step away when that is the wanted side.
                    if (in_up && in_value.IsPositive())
                    {
                        result = result + 1;
                    }
                    else if (!in_up && !in_value.IsPositive())
                    {
                        result = result + -1;
                    }
                }
                return result;
            }
            else if constexpr (std::is_floating_point_v<T>)
            {
                return in_up ? std::ceil(in_value) : std::floor(in_value);
            }
            else
            {
                return in_value;
            }
        }

#define KELVO_ET_NUMERIC_INSTANCES(T)                 \
    template T Abs<T>(T);                             \
    template T Mod<T>(T, T);                          \
    template T Whole<T>(T, bool);
        KELVO_ET_NUMERIC_INSTANCES(std::int8_t)
        KELVO_ET_NUMERIC_INSTANCES(std::uint8_t)
        KELVO_ET_NUMERIC_INSTANCES(std::int16_t)
        KELVO_ET_NUMERIC_INSTANCES(std::uint16_t)
        KELVO_ET_NUMERIC_INSTANCES(std::int32_t)
        KELVO_ET_NUMERIC_INSTANCES(std::uint32_t)
        KELVO_ET_NUMERIC_INSTANCES(std::int64_t)
        KELVO_ET_NUMERIC_INSTANCES(std::uint64_t)
        KELVO_ET_NUMERIC_INSTANCES(float)
        KELVO_ET_NUMERIC_INSTANCES(double)
        KELVO_ET_NUMERIC_INSTANCES(Support::TDWExactNumericType)
#undef KELVO_ET_NUMERIC_INSTANCES
        template std::int8_t RoundInteger<std::int8_t>(std::int8_t, std::int32_t, Rounding);
        template std::uint8_t RoundInteger<std::uint8_t>(std::uint8_t, std::int32_t, Rounding);
        template std::int16_t RoundInteger<std::int16_t>(std::int16_t, std::int32_t, Rounding);
        template std::uint16_t RoundInteger<std::uint16_t>(std::uint16_t, std::int32_t, Rounding);
        template std::int32_t RoundInteger<std::int32_t>(std::int32_t, std::int32_t, Rounding);
        template std::uint32_t RoundInteger<std::uint32_t>(std::uint32_t, std::int32_t, Rounding);
        template std::int64_t RoundInteger<std::int64_t>(std::int64_t, std::int32_t, Rounding);
        template std::uint64_t RoundInteger<std::uint64_t>(std::uint64_t, std::int32_t, Rounding);
    }

    std::int64_t ETIntegralQuotientOp::Apply(const std::int64_t& in_left, const std::int64_t& in_right)
    {
        if (0 == in_right)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_DIVISION_BY_ZERO));
        }
        if ((std::numeric_limits<std::int64_t>::min() == in_left) && (-1 == in_right))
        {
            ThrowIntegerOverflow();
        }
        return in_left / in_right;
    }

    std::int64_t ETIntegralQuotientOp::Apply(const Support::TDWExactNumericType& in_left, const Support::TDWExactNumericType& in_right)
    {
        if (in_right.IsZero())
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_DIVISION_BY_ZERO));
        }
        Support::TDWExactNumericType quotient = in_left / in_right;
        quotient.Truncate(0);
        // The whole quotient's digits taken modulo 2^64 (unsigned arithmetic wraps so), then
        // its sign: the low 64 bits of the whole number, however many digits it has.
        std::uint64_t low = 0;
        bool negative = false;
        for (const char c : quotient.ToString(false))
        {
            if ('-' == c)
            {
                negative = true;
            }
            else if ('.' == c)
            {
                break;
            }
            else if (('0' <= c) && (c <= '9'))
            {
                low = (low * 10u) + static_cast<std::uint64_t>(c - '0');
            }
        }
        return static_cast<std::int64_t>(negative ? (0u - low) : low);
    }

    double ETACosOp::Apply(const double& in_value)
    {
        return std::acos(in_value);
    }

    double ETASinOp::Apply(const double& in_value)
    {
        return std::asin(in_value);
    }

    double ETATanOp::Apply(const double& in_value)
    {
        return std::atan(in_value);
    }

    double ETCosOp::Apply(const double& in_value)
    {
        return std::cos(in_value);
    }

    double ETCotOp::Apply(const double& in_value)
    {
        return 1.0 / std::tan(in_value);
    }

    double ETDegreesOp::Apply(const double& in_value)
    {
        return in_value * (180.0 / 3.14159265358979323846);
    }

    double ETExpOp::Apply(const double& in_value)
    {
        return std::exp(in_value);
    }

    double ETLogOp::Apply(const double& in_value)
    {
        return std::log(in_value);
    }

    double ETLog10Op::Apply(const double& in_value)
    {
        return std::log10(in_value);
    }

    double ETRadiansOp::Apply(const double& in_value)
    {
        return in_value * (3.14159265358979323846 / 180.0);
    }

    double ETSinOp::Apply(const double& in_value)
    {
        return std::sin(in_value);
    }

    double ETSignOp::Apply(const double& in_value)
    {
        if ((0.0 == in_value) || std::isnan(in_value))
        {
            return in_value;
        }
        return (in_value < 0.0) ? -1.0 : 1.0;
    }

    double ETSqrtOp::Apply(const double& in_value)
    {
        return std::sqrt(in_value);
    }

    double ETTanOp::Apply(const double& in_value)
    {
        return std::tan(in_value);
    }

    double ETATan2Op::Apply(const double& in_y, const double& in_x)
    {
        return std::atan2(in_y, in_x);
    }

    double ETPowerOp::Apply(const double& in_base, const double& in_exponent)
    {
        // The server's power is NaN for a NaN exponent and for a base of magnitude 1 raised
        // to an infinity, where the C library answers 1; elsewhere both give NaN outside the
        // domain (a negative base and a fractional exponent) and the infinities of IEEE.
        if (std::isnan(in_exponent) || (std::isinf(in_exponent) && (1.0 == std::fabs(in_base))))
        {
            return std::numeric_limits<double>::quiet_NaN();
        }
        return std::pow(in_base, in_exponent);
    }

    double ETTruncateRealOp::Apply(const float& in_value, const std::int32_t& in_places)
    {
        // The places a REAL keeps where the server reads it as a decimal, and the magnitude
        // from which they no longer fit its 14 digits.
        constexpr std::int32_t REAL_PLACES = 7;
        constexpr double REAL_DECIMAL_LIMIT = 1e7;
        const double widened = static_cast<double>(in_value);
        const double read = (std::fabs(widened) < REAL_DECIMAL_LIMIT)
                                ? ETNumeric::RoundDouble(widened, REAL_PLACES, ETNumeric::Rounding::HalfUp)
                                : widened;
        return ETNumeric::RoundDouble(read, in_places, ETNumeric::Rounding::Down);
    }

    double ETPowerOp::Apply(const double& in_base, const std::int32_t& in_exponent)
    {
        return std::pow(in_base, in_exponent);
    }
}

namespace Kelvo::SQLEngine
{
    bool ETRand0Fn::RetrieveData(ETDataRequest& io_request)
    {
        if (IsInvalidated())
        {
            m_value = m_generator.Next();
            SetInvalidated(false);
        }
        return ETNumeric::Deliver(io_request, m_value);
    }

    bool ETRand1Fn::RetrieveData(ETDataRequest& io_request)
    {
        if (IsInvalidated())
        {
            if (!m_isSeeded)
            {
                // The seed is a constant of the execution (the builder takes no column).
                const std::int32_t* seed = Fetch<0>();
                m_generator.Seed((nullptr == seed) ? 0u : static_cast<std::uint32_t>(*seed));
                m_isSeeded = true;
            }
            m_value = m_generator.Next();
            SetInvalidated(false);
        }
        return ETNumeric::Deliver(io_request, m_value);
    }
}
