/*
 * Builds the nodes for value IN (subquery). IN tests only equality, so the table for non-character
 * types has a single dimension, the value type, and no comparison kind is passed or checked.
 * Character data bypasses the table: its functor needs a collator, and its NULL handling is chosen
 * by a flag that selects one of two template instances. Both paths end in ETInSQPredicateT, which
 * takes the functor as its template argument.
 */
#include <array>
#include <utility>

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETCharComparisonT.h"
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETComparisonCreators.h"
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETComparisonT.h"

namespace Kelvo::SQLEngine::ETComparisonCreators
{
    namespace InTable
    {
        using Creator = std::unique_ptr<ETInSQPredicate> (*)(
            Support::SqlTypeMetadata*, ETValueExprPtr, std::unique_ptr<ETRelationalExpr>, const std::atomic<bool>*);

        template <typename T>
        std::unique_ptr<ETInSQPredicate> CreateInPredicateT(
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_left,
            std::unique_ptr<ETRelationalExpr> in_subquery,
            const std::atomic<bool>* in_cancelFlag)
        {
            // Equality follows ETValueOrder, so for float and double a NaN value is found among
            // NaN rows and -0 matches +0.
            return std::make_unique<ETInSQPredicateT<ETEQFunctorT<T>>>(
                in_metadata, std::move(in_left), std::move(in_subquery), in_cancelFlag);
        }

        template <std::size_t... Types>
        constexpr std::array<Creator, sizeof...(Types)> MakeTable(std::index_sequence<Types...>)
        {
            // Entry i is the creator for type i of ETComparisonValueTypes, which lets the enum
            // value serve directly as the index.
            return {&CreateInPredicateT<ETComparisonValueTypeAt<Types>>...};
        }

        constexpr auto CREATORS = MakeTable(std::make_index_sequence<ET_COMPARISON_VALUE_TYPE_COUNT>());

        template <int NullMode>
        std::unique_ptr<ETInSQPredicate> CreateCharInPredicateT(
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_left,
            std::unique_ptr<ETRelationalExpr> in_subquery,
            std::unique_ptr<DSI::ICollator> in_collator,
            const std::atomic<bool>* in_cancelFlag)
        {
            // The collator argument selects the node's second constructor, which hands ownership
            // to the functor. A row matches when Compare returns 0.
            return std::make_unique<ETInSQPredicateT<ETCharFunctorT<NullMode, std::equal_to<int>>>>(
                in_metadata, std::move(in_left), std::move(in_subquery), std::move(in_collator), in_cancelFlag);
        }
    }

    std::unique_ptr<ETInSQPredicate> CreateInPredicate(
        ETComparisonValueType in_valueType,
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_left,
        std::unique_ptr<ETRelationalExpr> in_subquery,
        const std::atomic<bool>* in_cancelFlag)
    {
        KELVO_ASSERT(static_cast<std::size_t>(in_valueType) < ET_COMPARISON_VALUE_TYPE_COUNT);
        return InTable::CREATORS[in_valueType](in_metadata, std::move(in_left), std::move(in_subquery), in_cancelFlag);
    }

    std::unique_ptr<ETInSQPredicate> CreateCharInPredicate(
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_left,
        std::unique_ptr<ETRelationalExpr> in_subquery,
        std::unique_ptr<DSI::ICollator> in_collator,
        bool in_nullAsEmpty,
        const std::atomic<bool>* in_cancelFlag)
    {
        // The functor merely asserts its collator, so a null one is turned into an exception here,
        // before any argument is moved on.
        if (!in_collator)
        {
            SETHROW_INVALID_ARG();
        }
        // NullMode is a template argument, so the run-time flag has to become a constant by
        // branching. For a NULL value and a single row holding the empty string, mode 1 answers
        // TRUE and mode 0 UNKNOWN.
        if (in_nullAsEmpty)
        {
            return InTable::CreateCharInPredicateT<1>(
                in_metadata, std::move(in_left), std::move(in_subquery), std::move(in_collator), in_cancelFlag);
        }
        return InTable::CreateCharInPredicateT<0>(
            in_metadata, std::move(in_left), std::move(in_subquery), std::move(in_collator), in_cancelFlag);
    }
}
