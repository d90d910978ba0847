#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include "SQLEngine/DSIExt/DSIExtRandomGenerator.h"
#include "SQLEngine/Executor/ETree/ETCacheInvalidationListener.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFn.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace Kelvo::SQLEngine
{
    /// Integer, exact and floating arithmetic of the numeric functions. Integers never pass
    /// through double (BIGINT digits past 2^53 would be lost); a result outside the type
    /// raises 22003.
    namespace ETNumeric
    {
        /// Which way a value half-way between two kept ones goes, or that digits are dropped.
        enum class Rounding : std::uint8_t
        {
            HalfUp,   // ROUND: half away from zero
            HalfEven, // BROUND: half to the even neighbour
            Down,     // TRUNCATE: toward zero
        };

        /// ROUND, BROUND or TRUNCATE of an integer to in_places decimals.
        template <typename T>
        T RoundInteger(T in_value, std::int32_t in_places, Rounding in_rounding);

        /// Of a floating value, the server rounds the shortest decimal text that reads back
        /// as the value (0.125 as "0.125", 2.675 as "2.675", though its binary value lies
        /// below), then reads the rounded digits back as the nearest double or float.
        double RoundDouble(double in_value, std::int32_t in_places, Rounding in_rounding);
        float RoundFloat(float in_value, std::int32_t in_places, Rounding in_rounding);

        Support::TDWExactNumericType RoundExact(
            const Support::TDWExactNumericType& in_value, std::int32_t in_places, Rounding in_rounding);

        template <typename T>
        T Abs(T in_value);

        template <typename T>
        T Mod(T in_left, T in_right);

        /// CEILING (in_up) or FLOOR.
        template <typename T>
        T Whole(T in_value, bool in_up);

        /// CEILING (in_up) or FLOOR of a double as a BIGINT: 0 for NaN, 22003 outside BIGINT.
        std::int64_t WholeToBigInt(double in_value, bool in_up);

        /// 22003 naming the function (a finite argument whose result is not finite).
        [[noreturn]] void ThrowRangeError(const char* in_function);

        /// Writes a value of T into the request's holder; an exact value is cut to the
        /// holder's scale where the result type is narrower than the operand's.
        template <typename T>
        bool Deliver(ETDataRequest& io_request, const T& in_value)
        {
            io_request.GetSqlData()->SetNull(false);
            if constexpr (std::is_floating_point_v<T>)
            {
                // The server has one NaN, whichever operation made it.
                if (std::isnan(in_value))
                {
                    const T value = std::numeric_limits<T>::quiet_NaN();
                    return SatisfyWith(io_request, &value, sizeof(T));
                }
            }
            if constexpr (std::is_same_v<T, Support::TDWExactNumericType>)
            {
                const std::int16_t scale = io_request.GetSqlData()->GetMetadata()->GetScale();
                if (in_value.GetScale() > scale)
                {
                    T value(in_value);
                    value.Round(scale);
                    return SatisfyWith(io_request, &value, sizeof(T));
                }
            }
            return SatisfyWith(io_request, &in_value, sizeof(T));
        }
    }

    /// A one-argument numeric function of T computed by TOp (a functor class: static T
    /// Apply(const T&)).
    template <typename T, typename TOp>
    class ETNumericUnaryFnT : public ETUnaryFnT<T>
    {
    public:
        ETNumericUnaryFnT(const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata, ETValueListPtr in_arguments) :
            ETUnaryFnT<T>(in_argsMetadata, std::move(in_arguments))
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring(TOp::NAME);
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            const T* value = this->template Fetch<0>();
            bool isNull = (nullptr == value);
            if constexpr (requires(const T& in_value) { TOp::IsNullFor(in_value); })
            {
                isNull = isNull || TOp::IsNullFor(*value);
            }
            if (isNull)
            {
                io_request.GetSqlData()->SetNull(true);
                return false;
            }
            return ETNumeric::Deliver(io_request, TOp::Apply(*value));
        }
    };

    /// A two-argument numeric function of (T, T2) computed by TOp (static T Apply(const T&,
    /// const T2&)).
    template <typename T, typename T2, typename TOp>
    class ETNumericBinaryFnT : public ETBinaryFnT<T, T2>
    {
    public:
        ETNumericBinaryFnT(const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata, ETValueListPtr in_arguments) :
            ETBinaryFnT<T, T2>(in_argsMetadata, std::move(in_arguments))
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring(TOp::NAME);
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            // Both arguments are evaluated before either is tested for NULL; the first is
            // copied out before the second retrieval may move any buffer.
            const T* left = this->template Fetch<0>();
            std::optional<T> leftValue;
            if (nullptr != left)
            {
                leftValue = *left;
            }
            const T2* right = this->template Fetch<1>();
            if (!leftValue || (nullptr == right))
            {
                io_request.GetSqlData()->SetNull(true);
                return false;
            }
            return ETNumeric::Deliver(io_request, TOp::Apply(*leftValue, *right));
        }
    };

    struct ETAbsOp
    {
        static constexpr const char* NAME = "ETAbsFn";
        template <typename T>
        static T Apply(const T& in_value)
        {
            return ETNumeric::Abs(in_value);
        }
    };

    struct ETCeilingOp
    {
        static constexpr const char* NAME = "ETCeilingFn";
        template <typename T>
        static T Apply(const T& in_value)
        {
            return ETNumeric::Whole(in_value, true);
        }
    };

    struct ETFloorOp
    {
        static constexpr const char* NAME = "ETFloorFn";
        template <typename T>
        static T Apply(const T& in_value)
        {
            return ETNumeric::Whole(in_value, false);
        }
    };

    struct ETModOp
    {
        static constexpr const char* NAME = "ETModFn";
        template <typename T>
        static T Apply(const T& in_left, const T& in_right)
        {
            return ETNumeric::Mod(in_left, in_right);
        }
    };

    /// a DIV b: the quotient truncated toward zero, as a BIGINT. By zero 22012; of integers,
    /// the one quotient beyond BIGINT (its smallest value by -1) 22003; of decimals, the
    /// quotient's low 64 bits, as the server takes a wider whole number into a BIGINT.
    struct ETIntegralQuotientOp
    {
        static constexpr const char* NAME = "ETIntegralQuotientFn";
        static std::int64_t Apply(const std::int64_t& in_left, const std::int64_t& in_right);
        static std::int64_t Apply(const Support::TDWExactNumericType& in_left, const Support::TDWExactNumericType& in_right);
    };

    /// ROUND, BROUND or TRUNCATE to a number of decimals.
    template <ETNumeric::Rounding ROUNDING>
    struct ETRoundingOp
    {
        static constexpr const char* NAME = (ETNumeric::Rounding::Down == ROUNDING)       ? "ETTruncateFn"
                                            : (ETNumeric::Rounding::HalfEven == ROUNDING) ? "ETHalfEvenRoundFn"
                                                                                          : "ETRoundFn";
        template <typename T>
        static T Apply(const T& in_value, const std::int32_t& in_places)
        {
            if constexpr (std::is_integral_v<T>)
            {
                return ETNumeric::RoundInteger(in_value, in_places, ROUNDING);
            }
            else if constexpr (std::is_same_v<T, float>)
            {
                return ETNumeric::RoundFloat(in_value, in_places, ROUNDING);
            }
            else if constexpr (std::is_floating_point_v<T>)
            {
                return ETNumeric::RoundDouble(in_value, in_places, ROUNDING);
            }
            else
            {
                return ETNumeric::RoundExact(in_value, in_places, ROUNDING);
            }
        }
    };

    /// The server's CEILING (UP) or FLOOR of a DOUBLE: a BIGINT, 0 for NaN; a whole number
    /// outside BIGINT (an infinity too) raises 22003.
    template <bool UP>
    class ETWholeOfDoubleFn : public ETUnaryFnT<double>
    {
    public:
        ETWholeOfDoubleFn(const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata, ETValueListPtr in_arguments) :
            ETUnaryFnT<double>(in_argsMetadata, std::move(in_arguments))
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring(UP ? "ETCeilingFn" : "ETFloorFn");
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            const double* value = this->template Fetch<0>();
            if (nullptr == value)
            {
                io_request.GetSqlData()->SetNull(true);
                return false;
            }
            return ETNumeric::Deliver(io_request, ETNumeric::WholeToBigInt(*value, UP));
        }
    };

    template <typename T>
    using ETAbsFn = ETNumericUnaryFnT<T, ETAbsOp>;
    template <typename T>
    using ETCeilingFn = ETNumericUnaryFnT<T, ETCeilingOp>;
    template <typename T>
    using ETFloorFn = ETNumericUnaryFnT<T, ETFloorOp>;
    template <typename T>
    using ETModFn = ETNumericBinaryFnT<T, T, ETModOp>;
    using ETIntegerQuotientFn = ETNumericBinaryFnT<std::int64_t, std::int64_t, ETIntegralQuotientOp>;
    using ETExactQuotientFn = ETNumericBinaryFnT<Support::TDWExactNumericType, Support::TDWExactNumericType, ETIntegralQuotientOp>;
    template <typename T>
    using ETRoundFn = ETNumericBinaryFnT<T, std::int32_t, ETRoundingOp<ETNumeric::Rounding::HalfUp>>;
    template <typename T>
    using ETHalfEvenRoundFn = ETNumericBinaryFnT<T, std::int32_t, ETRoundingOp<ETNumeric::Rounding::HalfEven>>;
    template <typename T>
    using ETTruncateFn = ETNumericBinaryFnT<T, std::int32_t, ETRoundingOp<ETNumeric::Rounding::Down>>;

    /// TRUNCATE of a REAL, as the server answers it: a DOUBLE. The server reads the value,
    /// widened to a double, at 7 places (half away from zero), so a REAL 0.57 is 0.57 there
    /// and cuts to 0.57 at 2 places; from 1e7 on, where 7 places do not fit, the widened value
    /// is cut as it is.
    struct ETTruncateRealOp
    {
        static constexpr const char* NAME = "ETTruncateRealFn";
        static double Apply(const float& in_value, const std::int32_t& in_places);
    };

    using ETTruncateRealFn = ETNumericBinaryFnT<float, std::int32_t, ETTruncateRealOp>;

    /// The floating functions of one double argument, with the server's answers outside
    /// their domains: NaN (ACOS, ASIN, SQRT of a negative), an infinity (EXP, COT of 0 and
    /// every overflow), NULL (a logarithm of zero or a negative, IsNullFor).
    struct ETACosOp { static constexpr const char* NAME = "ETACosFn"; static double Apply(const double& in_value); };
    struct ETASinOp { static constexpr const char* NAME = "ETASinFn"; static double Apply(const double& in_value); };
    struct ETATanOp { static constexpr const char* NAME = "ETATanFn"; static double Apply(const double& in_value); };
    struct ETCosOp { static constexpr const char* NAME = "ETCosFn"; static double Apply(const double& in_value); };
    struct ETCotOp { static constexpr const char* NAME = "ETCotFn"; static double Apply(const double& in_value); };
    struct ETDegreesOp { static constexpr const char* NAME = "ETDegreesFn"; static double Apply(const double& in_value); };
    struct ETExpOp { static constexpr const char* NAME = "ETExpFn"; static double Apply(const double& in_value); };
    struct ETLogOp
    {
        static constexpr const char* NAME = "ETLogFn";
        static double Apply(const double& in_value);
        static bool IsNullFor(const double& in_value) { return in_value <= 0.0; }
    };
    struct ETLog10Op
    {
        static constexpr const char* NAME = "ETLog10Fn";
        static double Apply(const double& in_value);
        static bool IsNullFor(const double& in_value) { return in_value <= 0.0; }
    };
    struct ETRadiansOp { static constexpr const char* NAME = "ETRadiansFn"; static double Apply(const double& in_value); };
    struct ETSinOp { static constexpr const char* NAME = "ETSinFn"; static double Apply(const double& in_value); };
    struct ETSqrtOp { static constexpr const char* NAME = "ETSqrtFn"; static double Apply(const double& in_value); };
    struct ETTanOp { static constexpr const char* NAME = "ETTanFn"; static double Apply(const double& in_value); };
    /// SIGN: a DOUBLE, -1.0 or 1.0, a zero (its sign kept) or NaN as it is.
    struct ETSignOp { static constexpr const char* NAME = "ETSignFn"; static double Apply(const double& in_value); };
    struct ETATan2Op { static constexpr const char* NAME = "ETATan2Fn"; static double Apply(const double& in_y, const double& in_x); };
    struct ETPowerOp
    {
        static constexpr const char* NAME = "ETPowerFn";
        static double Apply(const double& in_base, const double& in_exponent);
        static double Apply(const double& in_base, const std::int32_t& in_exponent);
    };

    using ETACosFn = ETNumericUnaryFnT<double, ETACosOp>;
    using ETASinFn = ETNumericUnaryFnT<double, ETASinOp>;
    using ETATanFn = ETNumericUnaryFnT<double, ETATanOp>;
    using ETCosFn = ETNumericUnaryFnT<double, ETCosOp>;
    using ETCotFn = ETNumericUnaryFnT<double, ETCotOp>;
    using ETDegreesFn = ETNumericUnaryFnT<double, ETDegreesOp>;
    using ETExpFn = ETNumericUnaryFnT<double, ETExpOp>;
    using ETLogFn = ETNumericUnaryFnT<double, ETLogOp>;
    using ETLog10Fn = ETNumericUnaryFnT<double, ETLog10Op>;
    using ETRadiansFn = ETNumericUnaryFnT<double, ETRadiansOp>;
    using ETSinFn = ETNumericUnaryFnT<double, ETSinOp>;
    using ETSqrtFn = ETNumericUnaryFnT<double, ETSqrtOp>;
    using ETTanFn = ETNumericUnaryFnT<double, ETTanOp>;
    using ETSignFn = ETNumericUnaryFnT<double, ETSignOp>;
    using ETATan2Fn = ETNumericBinaryFnT<double, double, ETATan2Op>;
    template <typename TExponent>
    using ETPowerFn = ETNumericBinaryFnT<double, TExponent, ETPowerOp>;

    /// PI: no arguments.
    class ETPiFn : public ETScalarFn
    {
    public:
        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETPiFn");
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            return ETNumeric::Deliver(io_request, 3.14159265358979323846);
        }
    };
}

namespace Kelvo::SQLEngine
{
    /// RAND(): a new value from the statement's generator on each row. The materializer
    /// registers the node with the operators whose rows its expression is computed from;
    /// their moves mark a new row, so however often one row's expression is read (a CASE, a
    /// filter and the select list, a second read of the column) it gives one value. A node
    /// registered with nothing draws once per opening.
    class ETRand0Fn : public ETScalarFn, public ETCacheInvalidationListener
    {
    public:
        explicit ETRand0Fn(DSIExtRandomGenerator& io_generator) :
            ETCacheInvalidationListener(true),
            m_generator(io_generator)
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETRand0Fn");
        }

        void Open() override
        {
            SetInvalidated(true);
        }

        bool RetrieveData(ETDataRequest& io_request) override;

    private:
        DSIExtRandomGenerator& m_generator;
        double m_value = 0.0;
    };

    /// RAND(seed): the node's own generator, seeded at the first row of each opening, then a
    /// new value on each row (rows are told apart as for RAND()), so one statement gives the
    /// same sequence at each execution. A NULL seed reads as 0.
    class ETRand1Fn : public ETUnaryFnT<std::int32_t>, public ETCacheInvalidationListener
    {
    public:
        ETRand1Fn(const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata, ETValueListPtr in_arguments) :
            ETUnaryFnT(in_argsMetadata, std::move(in_arguments)),
            ETCacheInvalidationListener(true)
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETRand1Fn");
        }

        void Open() override
        {
            ETUnaryFnT::Open();
            m_isSeeded = false;
            SetInvalidated(true);
        }

        bool RetrieveData(ETDataRequest& io_request) override;

    private:
        DSIExtRandomGenerator m_generator;
        double m_value = 0.0;
        bool m_isSeeded = false;
    };
}
