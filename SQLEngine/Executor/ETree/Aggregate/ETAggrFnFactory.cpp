#include "SQLEngine/Executor/ETree/Aggregate/ETAggrFnFactory.h"

#include <array>

#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETAggrUtilities.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETDistinctAggrFns.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using namespace Support;
        using Tag = ETAggrOperandTag;

        struct DistinctAggrFnArgs
        {
            ETValueExprPtr m_operand;
            SqlTypeMetadata* m_argument;
            std::int16_t m_resultScale;
            const ETDistinctValueStore::Environment& m_environment;
            bool m_isPopulation;
        };

        using DistinctAggrFnMaker = ETValueExprPtr (*)(const DistinctAggrFnArgs&);

        struct DistinctAggrFnCell
        {
            std::int32_t m_family;
            Tag m_tag;
            DistinctAggrFnMaker m_maker;
        };

        template <typename F>
        ETValueExprPtr MakePlain(const DistinctAggrFnArgs& in_args)
        {
            return ETValueExprPtr(new F(in_args.m_operand, in_args.m_argument, in_args.m_environment));
        }

        template <typename F>
        ETValueExprPtr MakeScaled(const DistinctAggrFnArgs& in_args)
        {
            return ETValueExprPtr(new F(in_args.m_operand, in_args.m_argument, in_args.m_resultScale, in_args.m_environment));
        }

        template <typename F>
        ETValueExprPtr MakeStatistic(const DistinctAggrFnArgs& in_args)
        {
            return ETValueExprPtr(new F(in_args.m_operand, in_args.m_argument, in_args.m_resultScale, in_args.m_environment, in_args.m_isPopulation));
        }

        // VAR_POP shares VAR's cells and STDDEV_POP STDDEV's; the flag goes to the instance.
#define KELVO_NUMBER_CELLS(TAG, I)                                                               \
    DistinctAggrFnCell{SE_FUNCT_AVG, TAG, &MakeScaled<ETAvgDistinctAggrFn<double, I>>},           \
        DistinctAggrFnCell{SE_FUNCT_SUM, TAG, &MakePlain<ETSumDistinctAggrFn<SumAccumulator<I>, I>>},        \
        DistinctAggrFnCell{SE_FUNCT_VAR, TAG, &MakeStatistic<ETVarDistinctAggrFn<double, I>>},    \
        DistinctAggrFnCell{SE_FUNCT_STDDEV, TAG, &MakeStatistic<ETStdDevDistinctAggrFn<double, I>>}

#define KELVO_INTERVAL_CELLS(TAG, T)                                                             \
    DistinctAggrFnCell{SE_FUNCT_AVG, TAG, &MakeScaled<ETAvgDistinctAggrFn<T, T>>},                \
        DistinctAggrFnCell{SE_FUNCT_SUM, TAG, &MakePlain<ETSumDistinctAggrFn<T, T>>}

#define KELVO_SECOND_INTERVAL_CELLS(TAG, T)                                                      \
    DistinctAggrFnCell{SE_FUNCT_AVG, TAG, &MakePlain<ETAvgDistinctIntervalSecondAggrFn<T>>},      \
        DistinctAggrFnCell{SE_FUNCT_SUM, TAG, &MakePlain<ETSumDistinctIntervalSecondAggrFn<T>>}

        constexpr std::array DISTINCT_AGGR_FN_CELLS = {
            KELVO_AGGR_NUMBER_OPERANDS(KELVO_NUMBER_CELLS),
            DistinctAggrFnCell{SE_FUNCT_AVG, Tag::Exact, &MakeScaled<ETAvgDistinctAggrFn<TDWExactNumericType, TDWExactNumericType>>},
            DistinctAggrFnCell{SE_FUNCT_SUM, Tag::Exact, &MakePlain<ETSumDistinctAggrFn<TDWExactNumericType, TDWExactNumericType>>},
            DistinctAggrFnCell{SE_FUNCT_VAR, Tag::Exact, &MakeStatistic<ETVarDistinctExactNumAggrFn>},
            DistinctAggrFnCell{SE_FUNCT_STDDEV, Tag::Exact, &MakeStatistic<ETStdDevDistinctExactNumAggrFn>},
            KELVO_AGGR_INTERVAL_OPERANDS(KELVO_INTERVAL_CELLS),
            KELVO_AGGR_SECOND_INTERVAL_OPERANDS(KELVO_SECOND_INTERVAL_CELLS),
        };

#undef KELVO_NUMBER_CELLS
#undef KELVO_INTERVAL_CELLS
#undef KELVO_SECOND_INTERVAL_CELLS
    }

    ETValueExprPtr ETAggrFnFactory::MakeNewAggrFn(
        const AEAggrFunction& in_node,
        ETValueExprPtr in_operand,
        const std::atomic<bool>* in_cancelFlag,
        DSIExtExecutorContext& in_executorContext)
    {
        const AEValueExpr* operand = in_node.GetOperand();
        KELVO_ASSERT(operand);
        return MakeNewAggrFn(in_node.GetAggrFnId(), in_node.GetSetQuantifier(), operand->GetMetadata(), in_node.GetMetadata()->GetScale(),
                             std::move(in_operand), ETDistinctValueStore::EnvironmentOf(in_executorContext, in_cancelFlag));
    }

    ETValueExprPtr ETAggrFnFactory::MakeNewAggrFn(
        std::int32_t in_functionId,
        std::int32_t in_setQuantifier,
        Support::SqlTypeMetadata* in_argument,
        std::int16_t in_resultScale,
        ETValueExprPtr in_operand,
        const ETDistinctValueStore::Environment& in_environment)
    {
        const std::int32_t quantifier = in_setQuantifier;
        KELVO_ASSERT(SE_SQ_DISTINCT == quantifier);
        KELVO_ASSERT(in_argument);
        switch (in_functionId)
        {
            case SE_FUNCT_COUNT:
            case SE_FUNCT_COUNT_STAR:
                return ETValueExprPtr(new ETCountDistinctAggrFn(std::move(in_operand), in_argument, in_environment));
            case SE_FUNCT_AVG:
            case SE_FUNCT_STDDEV:
            case SE_FUNCT_STDDEV_POP:
            case SE_FUNCT_SUM:
            case SE_FUNCT_VAR:
            case SE_FUNCT_VAR_POP:
                break;
            default:
                KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(in_functionId));
        }
        const bool isPopulation = IsPopulationStatistic(in_functionId);
        const std::int32_t family = GetAggrFnFamily(in_functionId);
        const DistinctAggrFnMaker maker = FindAggrFnMaker<DistinctAggrFnMaker>(
            DISTINCT_AGGR_FN_CELLS, family, GetAggrOperandTag(in_argument->GetSqlType(), in_argument->IsUnsigned()));
        if (nullptr == maker)
        {
            SETHROW_INVALID_ARG();
        }
        return maker(DistinctAggrFnArgs{std::move(in_operand), in_argument, in_resultScale, in_environment, isPopulation});
    }
}
