#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETNumericFns.h"

#include <algorithm>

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

            /// A double result of finite arguments that is not finite is out of range.
            double Checked(const char* in_function, double in_result, double in_argument)
            {
                if (std::isfinite(in_argument) && !std::isfinite(in_result) && !std::isnan(in_result))
                {
                    ThrowRangeError(in_function);
                }
                return in_result;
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

        template <typename T>
        T RoundInteger(T in_value, std::int32_t in_places, bool in_truncate)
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
            const __int128 rest = value % power;
            if (!in_truncate && (2 * ((rest < 0) ? -rest : rest) >= power))
            {
                quotient += (value < 0) ? -1 : 1;
            }
            return Narrow<T>(quotient * power);
        }

        double RoundDouble(double in_value, std::int32_t in_places, bool in_truncate)
        {
            if (!std::isfinite(in_value))
            {
                return in_value;
            }
            const auto whole = [in_truncate](double in_x) { return in_truncate ? std::trunc(in_x) : std::round(in_x); };
            if (in_places >= 0)
            {
                const double scale = std::pow(10.0, in_places);
                const double scaled = in_value * scale;
                // Past the precision of a double there is nothing left to round.
                if (!std::isfinite(scale) || !std::isfinite(scaled) || (std::fabs(scaled) >= 4503599627370496.0))
                {
                    return in_value;
                }
                // A rounded value has no negative zero on the server (adding 0.0 drops it).
                return (whole(scaled) / scale) + 0.0;
            }
            const double scale = std::pow(10.0, -static_cast<double>(in_places));
            if (!std::isfinite(scale))
            {
                return 0.0;
            }
            return Checked(in_truncate ? "TRUNCATE" : "ROUND", whole(in_value / scale) * scale, in_value);
        }

        Support::TDWExactNumericType RoundExact(
            const Support::TDWExactNumericType& in_value, std::int32_t in_places, bool in_truncate)
        {
            Support::TDWExactNumericType result(in_value);
            const std::int32_t places = std::max(in_places, -40);
            if (places >= result.GetScale())
            {
                return result;
            }
            if (places >= 0)
            {
                if (in_truncate)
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
            if (in_truncate)
            {
                shifted.Truncate(0);
            }
            else
            {
                shifted.Round(0);
            }
            return shifted * power;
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
        template std::int8_t RoundInteger<std::int8_t>(std::int8_t, std::int32_t, bool);
        template std::uint8_t RoundInteger<std::uint8_t>(std::uint8_t, std::int32_t, bool);
        template std::int16_t RoundInteger<std::int16_t>(std::int16_t, std::int32_t, bool);
        template std::uint16_t RoundInteger<std::uint16_t>(std::uint16_t, std::int32_t, bool);
        template std::int32_t RoundInteger<std::int32_t>(std::int32_t, std::int32_t, bool);
        template std::uint32_t RoundInteger<std::uint32_t>(std::uint32_t, std::int32_t, bool);
        template std::int64_t RoundInteger<std::int64_t>(std::int64_t, std::int32_t, bool);
        template std::uint64_t RoundInteger<std::uint64_t>(std::uint64_t, std::int32_t, bool);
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

    double ETPowerOp::Apply(const double& in_base, const std::int32_t& in_exponent)
    {
        return std::pow(in_base, in_exponent);
    }
}

namespace Kelvo::SQLEngine
{
    void ETRand0Fn::Open()
    {
        m_value = m_generator.Next();
    }

    bool ETRand1Fn::RetrieveData(ETDataRequest& io_request)
    {
        const std::int32_t* seed = Fetch<0>();
        if (nullptr == seed)
        {
            m_isValid = false;
            io_request.GetSqlData()->SetNull(true);
            return false;
        }
        const auto seedValue = static_cast<std::uint32_t>(*seed);
        if (!m_isValid || (seedValue != m_seed))
        {
            m_generator.Seed(seedValue);
            m_value = m_generator.Next();
            m_seed = seedValue;
            m_isValid = true;
        }
        return ETNumeric::Deliver(io_request, m_value);
    }
}
