/*
 * Computes COUNT, SUM, AVG, variance and standard deviation over a group's distinct values by
 * feeding them to the fold functions of the aggregates without DISTINCT. The base class gathers
 * values in Update; its first RetrieveData calls ComputeResult here, which starts a local state,
 * loops over MoveToNextDistinctValue and GetDistinctValue, and returns true when the result is
 * NULL. The base caches that outcome, so Reset has to come before the next group's values. As the
 * states are locals, no partial sum passes from one group to the next.
 */
#pragma once

#include <cstdint>
#include <type_traits>

#include "SQLEngine/Executor/ETree/Aggregate/ETAvgHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETDistinctAggregateFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETSumHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETVarHashAggrFn.h"

namespace Kelvo::SQLEngine
{
    /// COUNT(DISTINCT x) over any type: the number of distinct non-NULL values, 0 for none.
    class ETCountDistinctAggrFn final : public ETDistinctAggregateFn<std::uint64_t, std::uint64_t>
    {
    public:
        ETCountDistinctAggrFn(ETValueExprPtr in_operand, Support::SqlTypeMetadata* in_metadata, const ETDistinctValueStore::Environment& in_environment) :
            ETDistinctAggregateFn(std::move(in_operand), in_metadata, SE_FUNCT_COUNT, in_environment)
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETCountDistinctAggrFn");
        }

    protected:
        // Only moves through the values and never reads one, which is what lets it serve character
        // and binary operands: GetDistinctValue asserts against those.
        bool ComputeResult(std::uint64_t& out_result) override
        {
            // out_result is the base's cached field, which Reset does not clear. Without this line
            // a group of 2 values following a group of 3 would come out as 5.
            out_result = 0;
            while (MoveToNextDistinctValue())
            {
                CountAggrFnFamily::CheckedIncrement(out_result);
            }
            // Not NULL even for an empty group, where the loop never runs and the count stays 0.
            return false;
        }
    };

    /// SUM(DISTINCT x) in the accumulator R over values read as I; an interval sum is held to
    /// the output's leading precision as SUM's is.
    template <typename R, typename I>
    class ETSumDistinctAggrFn final : public ETDistinctAggregateFn<R, I>
    {
    public:
        ETSumDistinctAggrFn(ETValueExprPtr in_operand, Support::SqlTypeMetadata* in_metadata, const ETDistinctValueStore::Environment& in_environment) :
            ETDistinctAggregateFn<R, I>(std::move(in_operand), in_metadata, SE_FUNCT_SUM, in_environment)
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETSumDistinctAggrFn");
        }

    protected:
        // NULL is decided by the state's m_hasValue and not by the sum, since a zero sum can be a
        // real result: the distinct values 2 and -2 add up to 0.
        bool ComputeResult(R& out_result) override
        {
            SumAggrFnState<R> sum{R(), false};
            while (this->MoveToNextDistinctValue())
            {
                ETSumHashAggrFn<R, I>::Family::Fold(sum, this->GetDistinctValue());
            }
            // Written for an empty group as well; the base does not look at it when this method
            // returns true.
            out_result = sum.m_sum;
            return !sum.m_hasValue;
        }

        // Replaces the base's plain byte copy. It runs at each RetrieveData, while the sum itself
        // is computed once per group.
        void WriteResult(const R& in_result, ETDataRequest& io_request) override
        {
            WriteSumResult(in_result, io_request);
        }
    };

    /// SUM(DISTINCT x) over an interval with a seconds field.
    template <typename T>
    class ETSumDistinctIntervalSecondAggrFn final : public ETDistinctAggregateFn<T, T>
    {
    public:
        ETSumDistinctIntervalSecondAggrFn(ETValueExprPtr in_operand, Support::SqlTypeMetadata* in_metadata, const ETDistinctValueStore::Environment& in_environment) :
            ETDistinctAggregateFn<T, T>(std::move(in_operand), in_metadata, SE_FUNCT_SUM, in_environment),
            m_fracPrecision(static_cast<std::uint16_t>(in_metadata->GetPrecision()))
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETSumDistinctIntervalSecondAggrFn");
        }

    protected:
        bool ComputeResult(T& out_result) override
        {
            // The initializers follow the member order: sum, precision, flag. The AVG counterpart
            // starts with the count and has the precision last, so the two lists are not
            // interchangeable.
            SumIntervalSecondFnState<T> sum{T(), m_fracPrecision, false};
            while (this->MoveToNextDistinctValue())
            {
                ETSumIntervalSecondHashAggrFn<T>::Family::Fold(sum, this->GetDistinctValue());
            }
            out_result = sum.m_sum;
            return !sum.m_hasValue;
        }

        void WriteResult(const T& in_result, ETDataRequest& io_request) override
        {
            WriteSumResult(in_result, io_request);
        }

    private:
        // Taken once from the operand's metadata and copied into the fresh state of each group.
        std::uint16_t m_fracPrecision;
    };

    /// AVG(DISTINCT x): the sum of the distinct values over their count, an exact result
    /// rounded to the result scale.
    template <typename R, typename I>
    class ETAvgDistinctAggrFn final : public ETDistinctAggregateFn<R, I>
    {
    public:
        // in_metadata describes the operand, while in_resultScale belongs to the result; the two
        // scales may differ, so the result's is passed separately.
        ETAvgDistinctAggrFn(
            ETValueExprPtr in_operand,
            Support::SqlTypeMetadata* in_metadata,
            std::int16_t in_resultScale,
            const ETDistinctValueStore::Environment& in_environment) :
            ETDistinctAggregateFn<R, I>(std::move(in_operand), in_metadata, SE_FUNCT_AVG, in_environment),
            m_resultScale(in_resultScale)
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETAvgDistinctAggrFn");
        }

    protected:
        // Sum and count both see a value once, so duplicates weigh nothing: 1, 2, 2 gives 3 / 2 =
        // 1.5, where AVG without DISTINCT gives 5 / 3.
        bool ComputeResult(R& out_result) override
        {
            AvgAggrFnState<R> sum{0, R()};
            while (this->MoveToNextDistinctValue())
            {
                AvgAggrFnFolder<R, I>::Fold(sum, this->GetDistinctValue());
            }
            // Has to come before AverageOf, which asserts a nonzero count and divides by it.
            // out_result stays unset here, which is fine because the base ignores it for NULL.
            if (0 == sum.m_count)
            {
                return true;
            }
            out_result = AverageOf(sum.m_sum, sum.m_count, m_resultScale);
            return false;
        }

    private:
        // Matters for exact numerics only; AverageOf does not use the scale for double or for
        // intervals.
        std::int16_t m_resultScale;
    };

    /// AVG(DISTINCT x) over an interval with a seconds field.
    template <typename T>
    class ETAvgDistinctIntervalSecondAggrFn final : public ETDistinctAggregateFn<T, T>
    {
    public:
        ETAvgDistinctIntervalSecondAggrFn(ETValueExprPtr in_operand, Support::SqlTypeMetadata* in_metadata, const ETDistinctValueStore::Environment& in_environment) :
            ETDistinctAggregateFn<T, T>(std::move(in_operand), in_metadata, SE_FUNCT_AVG, in_environment),
            m_fracPrecision(static_cast<std::uint16_t>(in_metadata->GetPrecision()))
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETAvgDistinctIntervalSecondAggrFn");
        }

    protected:
        bool ComputeResult(T& out_result) override
        {
            AvgIntervalSecondFnState<T> sum{0, T(), m_fracPrecision};
            while (this->MoveToNextDistinctValue())
            {
                AvgIntervalSecondFnFamily<T>::Fold(sum, this->GetDistinctValue());
            }
            if (0 == sum.m_count)
            {
                return true;
            }
            // Calls DoDivide directly because AverageOf has no way to pass a fractional precision.
            // The precision is the one the additions in Fold used, so sum and quotient are scaled
            // alike.
            out_result = sum.m_sum.DoDivide(sum.m_count, static_cast<std::int16_t>(m_fracPrecision));
            return false;
        }

    private:
        // Used twice per group: in the state, where Fold reads it for each addition, and in the
        // final division.
        std::uint16_t m_fracPrecision;
    };

    /// VAR(DISTINCT x) or VAR_POP(DISTINCT x): the one-pass moments over binary numbers, the
    /// exact sums over exact numerics (rounded to the result scale). With IsStdDev the
    /// square root of the same.
    template <typename R, typename I>
    class ETVarDistinctAggrFn : public ETDistinctAggregateFn<R, I>
    {
    public:
        ETVarDistinctAggrFn(
            ETValueExprPtr in_operand,
            Support::SqlTypeMetadata* in_metadata,
            std::int16_t in_resultScale,
            const ETDistinctValueStore::Environment& in_environment,
            bool in_isPopulation) :
            ETDistinctAggregateFn<R, I>(std::move(in_operand), in_metadata, in_isPopulation ? SE_FUNCT_VAR_POP : SE_FUNCT_VAR, in_environment),
            m_resultScale(in_resultScale),
            m_isPopulation(in_isPopulation)
        {
        }

        // BaseName is virtual, so a standard deviation logs its own name with the same suffix, as
        // in "ETStdDevDistinctAggrFn - Sample".
        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring(std::string(BaseName()) + (m_isPopulation ? " - Population" : " - Sample"));
        }

        bool IsPopulation() const
        {
            return m_isPopulation;
        }

    protected:
        virtual const char* BaseName() const
        {
            return std::is_same_v<R, double> ? "ETVarDistinctAggrFn" : "ETVarDistinctExactNumAggrFn";
        }

        // Switches on the square root step in ComputeResult; a derived class overrides this
        // instead of repeating the loop.
        virtual bool IsStdDev() const
        {
            return false;
        }

        // Folds the distinct values into moments, then lets VarianceOf choose the formula by
        // m_isPopulation. For 2, 4, 4 the distinct values are 2 and 4, with mean 3 and squared
        // deviations adding up to 2: the population variance is 2 / 2 = 1, the sample variance 2 /
        // 1 = 2.
        bool ComputeResult(R& out_result) override
        {
            VarAggrFnState<R> moments = VarAggrFnFamily<R>::EmptyState(nullptr);
            while (this->MoveToNextDistinctValue())
            {
                VarAggrFnFolder<R, I>::Fold(moments, this->GetDistinctValue());
            }
            // VarianceOf itself reports whether the moments give a result; its false becomes NULL
            // here, so no count is tested in this class.
            if (!VarAggrFnFamily<R>::VarianceOf(moments, m_isPopulation, m_resultScale, out_result))
            {
                return true;
            }
            // Overwrites the variance with its root. A NULL has already returned above, so
            // SquareRootOf is given only a variance that was really computed.
            if (IsStdDev())
            {
                out_result = VarAggrFnFamily<R>::SquareRootOf(out_result, m_resultScale);
            }
            return false;
        }

    private:
        // Handed to VarianceOf and to SquareRootOf, so a standard deviation uses the same scale in
        // both steps.
        std::int16_t m_resultScale;
        bool m_isPopulation;
    };

    // A variance with the root step turned on: gathering, folding and NULL handling are inherited,
    // and only the two hooks differ.
    template <typename R, typename I>
    class ETStdDevDistinctAggrFn : public ETVarDistinctAggrFn<R, I>
    {
    public:
        using ETVarDistinctAggrFn<R, I>::ETVarDistinctAggrFn;

    protected:
        const char* BaseName() const override
        {
            return std::is_same_v<R, double> ? "ETStdDevDistinctAggrFn" : "ETStdDevDistinctExactNumAggrFn";
        }

        bool IsStdDev() const override
        {
            return true;
        }
    };

    // Fixes accumulator and operand type to the exact numeric; the inherited BaseName already
    // picks the matching log name from R.
    class ETVarDistinctExactNumAggrFn : public ETVarDistinctAggrFn<Support::TDWExactNumericType, Support::TDWExactNumericType>
    {
    public:
        using ETVarDistinctAggrFn::ETVarDistinctAggrFn;
    };

    // The same fixing of types for the standard deviation, with the root step inherited.
    class ETStdDevDistinctExactNumAggrFn final : public ETStdDevDistinctAggrFn<Support::TDWExactNumericType, Support::TDWExactNumericType>
    {
    public:
        using ETStdDevDistinctAggrFn::ETStdDevDistinctAggrFn;
    };
}
