#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggrFnFactory.h"

#include <array>

#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETAggrUtilities.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETAvgHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETCountHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETExtremeCharHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETExtremeHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETSumHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETVarHashAggrFn.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using namespace Support;
        using Tag = ETAggrOperandTag;

        struct HashAggrFnArgs
        {
            SqlTypeMetadata* m_argument;
            std::int32_t m_functionId;
            std::int32_t m_setQuantifier;
            bool m_isPopulation;
            const AEValueExpr* m_node;
        };

        using HashAggrFnMaker = std::unique_ptr<ETHashAggregateFn> (*)(const HashAggrFnArgs&);

        struct HashAggrFnCell
        {
            std::int32_t m_family;
            Tag m_tag;
            HashAggrFnMaker m_maker;
        };

        template <typename F>
        std::unique_ptr<ETHashAggregateFn> MakeFixed(const HashAggrFnArgs& in_args)
        {
            return std::make_unique<F>(in_args.m_argument, in_args.m_setQuantifier);
        }

        template <typename F>
        std::unique_ptr<ETHashAggregateFn> MakeStatistic(const HashAggrFnArgs& in_args)
        {
            return std::make_unique<F>(in_args.m_argument, in_args.m_setQuantifier, in_args.m_isPopulation);
        }

        /// Character values order by the collation of the aggregate's operand.
        std::unique_ptr<ETHashAggregateFn> MakeCharacterExtreme(const HashAggrFnArgs& in_args)
        {
            KELVO_ASSERT(in_args.m_node);
            return std::make_unique<ETExtremeCharHashAggrFn>(in_args.m_functionId, *in_args.m_node);
        }

        /// Binary values order byte by byte over their whole length.
        std::unique_ptr<ETHashAggregateFn> MakeBinaryExtreme(const HashAggrFnArgs& in_args)
        {
            return std::make_unique<ETExtremeCharHashAggrFn>(in_args.m_functionId, in_args.m_argument, std::make_unique<ETByteOrderCollator>());
        }

        // VAR_POP shares VAR's cells and STDDEV_POP STDDEV's; the flag goes to the instance.
#define KELVO_NUMBER_CELLS(TAG, I)                                                     \
    HashAggrFnCell{SE_FUNCT_AVG, TAG, &MakeFixed<ETAvgHashAggrFn<double, I>>},          \
        HashAggrFnCell{SE_FUNCT_SUM, TAG, &MakeFixed<ETSumHashAggrFn<SumAccumulator<I>, I>>},      \
        HashAggrFnCell{SE_FUNCT_VAR, TAG, &MakeStatistic<ETVarHashAggrFn<double, I>>},  \
        HashAggrFnCell{SE_FUNCT_STDDEV, TAG, &MakeStatistic<ETStdDevHashAggrFn<double, I>>}, \
        HashAggrFnCell{SE_FUNCT_MAX, TAG, &MakeFixed<ETMaxHashAggrFn<I>>},              \
        HashAggrFnCell{SE_FUNCT_MIN, TAG, &MakeFixed<ETMinHashAggrFn<I>>}

#define KELVO_INTERVAL_CELLS(TAG, T)                                                   \
    HashAggrFnCell{SE_FUNCT_AVG, TAG, &MakeFixed<ETAvgHashAggrFn<T, T>>},               \
        HashAggrFnCell{SE_FUNCT_SUM, TAG, &MakeFixed<ETSumHashAggrFn<T, T>>},           \
        HashAggrFnCell{SE_FUNCT_MAX, TAG, &MakeFixed<ETMaxHashAggrFn<T>>},              \
        HashAggrFnCell{SE_FUNCT_MIN, TAG, &MakeFixed<ETMinHashAggrFn<T>>}

#define KELVO_SECOND_INTERVAL_CELLS(TAG, T)                                            \
    HashAggrFnCell{SE_FUNCT_AVG, TAG, &MakeFixed<ETAvgIntervalSecondHashAggrFn<T>>},    \
        HashAggrFnCell{SE_FUNCT_SUM, TAG, &MakeFixed<ETSumIntervalSecondHashAggrFn<T>>}, \
        HashAggrFnCell{SE_FUNCT_MAX, TAG, &MakeFixed<ETMaxHashAggrFn<T>>},              \
        HashAggrFnCell{SE_FUNCT_MIN, TAG, &MakeFixed<ETMinHashAggrFn<T>>}

#define KELVO_EXTREME_CELLS(TAG, T)                                                    \
    HashAggrFnCell{SE_FUNCT_MAX, TAG, &MakeFixed<ETMaxHashAggrFn<T>>},                  \
        HashAggrFnCell{SE_FUNCT_MIN, TAG, &MakeFixed<ETMinHashAggrFn<T>>}

        constexpr std::array HASH_AGGR_FN_CELLS = {
            KELVO_AGGR_NUMBER_OPERANDS(KELVO_NUMBER_CELLS),
            HashAggrFnCell{SE_FUNCT_AVG, Tag::Exact, &MakeFixed<ETAvgHashAggrFn<TDWExactNumericType, TDWExactNumericType>>},
            HashAggrFnCell{SE_FUNCT_SUM, Tag::Exact, &MakeFixed<ETSumHashAggrFn<TDWExactNumericType, TDWExactNumericType>>},
            HashAggrFnCell{SE_FUNCT_VAR, Tag::Exact, &MakeStatistic<ETVarHashAggrFn<TDWExactNumericType, TDWExactNumericType>>},
            HashAggrFnCell{SE_FUNCT_STDDEV, Tag::Exact, &MakeStatistic<ETStdDevHashAggrFn<TDWExactNumericType, TDWExactNumericType>>},
            KELVO_EXTREME_CELLS(Tag::Exact, TDWExactNumericType),
            KELVO_AGGR_INTERVAL_OPERANDS(KELVO_INTERVAL_CELLS),
            KELVO_AGGR_SECOND_INTERVAL_OPERANDS(KELVO_SECOND_INTERVAL_CELLS),
            KELVO_EXTREME_CELLS(Tag::Date, TDWDate),
            KELVO_EXTREME_CELLS(Tag::Time, TDWTime),
            KELVO_EXTREME_CELLS(Tag::Timestamp, TDWTimestamp),
            HashAggrFnCell{SE_FUNCT_MAX, Tag::Character, &MakeCharacterExtreme},
            HashAggrFnCell{SE_FUNCT_MIN, Tag::Character, &MakeCharacterExtreme},
            HashAggrFnCell{SE_FUNCT_MAX, Tag::Binary, &MakeBinaryExtreme},
            HashAggrFnCell{SE_FUNCT_MIN, Tag::Binary, &MakeBinaryExtreme},
        };

#undef KELVO_NUMBER_CELLS
#undef KELVO_INTERVAL_CELLS
#undef KELVO_SECOND_INTERVAL_CELLS
#undef KELVO_EXTREME_CELLS
    }

    Support::SharedPtr<ETHashAggrFnWrapper> ETHashAggrFnFactory::MakeNewHashAggrFnWrapper(const AEAggrFunction& in_node, ETValueExprPtr in_operand)
    {
        return Support::SharedPtr<ETHashAggrFnWrapper>(new ETHashAggrFnWrapper(MakeNewHashAggrFn(in_node), std::move(in_operand)));
    }

    std::unique_ptr<ETHashAggregateFn> ETHashAggrFnFactory::MakeNewHashAggrFn(const AEAggrFunction& in_node)
    {
        const AEValueExpr* operand = in_node.GetOperand();
        KELVO_ASSERT(operand);
        return MakeNewHashAggrFn(in_node.GetAggrFnId(), in_node.GetSetQuantifier(), operand->GetMetadata(), &in_node);
    }

    std::unique_ptr<ETHashAggregateFn> ETHashAggrFnFactory::MakeNewHashAggrFn(
        std::int32_t in_functionId,
        std::int32_t in_setQuantifier,
        Support::SqlTypeMetadata* in_argument,
        const AEValueExpr* in_node)
    {
        switch (in_functionId)
        {
            case SE_FUNCT_COUNT:
                return std::make_unique<ETCountHashAggrFn<1>>(in_argument, in_setQuantifier);
            case SE_FUNCT_COUNT_STAR:
                return std::make_unique<ETCountHashAggrFn<2>>(nullptr, in_setQuantifier);
            case SE_FUNCT_AVG:
            case SE_FUNCT_MAX:
            case SE_FUNCT_MIN:
            case SE_FUNCT_STDDEV:
            case SE_FUNCT_STDDEV_POP:
            case SE_FUNCT_SUM:
            case SE_FUNCT_VAR:
            case SE_FUNCT_VAR_POP:
                break;
            default:
                KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(in_functionId));
        }
        KELVO_ASSERT(in_argument);
        const bool isPopulation = IsPopulationStatistic(in_functionId);
        const std::int32_t family = GetAggrFnFamily(in_functionId);
        const HashAggrFnMaker maker = FindAggrFnMaker<HashAggrFnMaker>(
            HASH_AGGR_FN_CELLS, family, GetAggrOperandTag(in_argument->GetSqlType(), in_argument->IsUnsigned()));
        if (nullptr == maker)
        {
            SETHROW_INVALID_ARG();
        }
        return maker(HashAggrFnArgs{in_argument, in_functionId, in_setQuantifier, isPopulation, in_node});
    }
}
