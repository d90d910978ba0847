/*
 * Builds the nodes for value op ALL|ANY (subquery) over non-character value types, using a
 * compile-time table indexed by quantifier, kind and value type. Quantifier and comparison are
 * both template arguments of the node, so the row loop does not have to look either up. Adding a
 * value type to ETComparisonValueTypes widens the table without a change here.
 */
#include <array>
#include <utility>

#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETComparisonCreators.h"
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETComparisonT.h"

namespace Kelvo::SQLEngine::ETComparisonCreators
{
    namespace QuantifiedTable
    {
        using Creator = std::unique_ptr<ETQuantifiedComparison> (*)(
            Support::SqlTypeMetadata*, ETValueExprPtr, std::unique_ptr<ETRelationalExpr>, const std::atomic<bool>*);

        template <ETQuantifier Quantifier, std::size_t Kind, typename T>
        std::unique_ptr<ETQuantifiedComparison> CreateQuantifiedComparisonT(
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_left,
            std::unique_ptr<ETRelationalExpr> in_subquery,
            const std::atomic<bool>* in_cancelFlag)
        {
            // The kind is not handed to the constructor; it survives only in the functor type
            // chosen by ETTypedFunctorOf.
            return std::make_unique<ETQuantifiedComparisonT<Quantifier, ETTypedFunctorOf<Kind, T>>>(
                in_metadata, std::move(in_left), std::move(in_subquery), in_cancelFlag);
        }

        template <ETQuantifier Quantifier, std::size_t Kind, std::size_t... Types>
        constexpr std::array<Creator, sizeof...(Types)> KindRow(std::index_sequence<Types...>)
        {
            // Quantifier and Kind are given explicitly by MakeTable, while Types is deduced from
            // the index sequence, so the pack has to stay last.
            return {&CreateQuantifiedComparisonT<Quantifier, Kind, ETComparisonValueTypeAt<Types>>...};
        }

        template <ETQuantifier Quantifier, std::size_t... Kinds>
        constexpr auto MakeTable(std::index_sequence<Kinds...>)
        {
            return std::array<std::array<Creator, ET_COMPARISON_VALUE_TYPE_COUNT>, sizeof...(Kinds)>{
                KindRow<Quantifier, Kinds>(std::make_index_sequence<ET_COMPARISON_VALUE_TYPE_COUNT>())...};
        }

        /// [quantifier: 0 ALL, 1 ANY][kind][value type].
        constexpr std::array CREATORS = {
            MakeTable<ET_QUANTIFIER_ALL>(std::make_index_sequence<ET_COMPARISON_KIND_COUNT>()),
            MakeTable<ET_QUANTIFIER_ANY>(std::make_index_sequence<ET_COMPARISON_KIND_COUNT>())};
    }

    std::unique_ptr<ETQuantifiedComparison> CreateQuantifiedComparison(
        ETQuantifier in_quantifier,
        ETComparisonValueType in_valueType,
        SEComparisonType in_kind,
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_left,
        std::unique_ptr<ETRelationalExpr> in_subquery,
        const std::atomic<bool>* in_cancelFlag)
    {
        // Checked first, so a bad kind throws while this function still owns the operand and the
        // subquery, and unwinding releases them.
        const std::size_t kind = CheckedKindIndex(in_kind);
        KELVO_ASSERT(static_cast<std::size_t>(in_valueType) < ET_COMPARISON_VALUE_TYPE_COUNT);
        // Reducing the quantifier to 0 or 1 keeps the first index inside the table whatever number
        // comes in. For example, ANY with kind 4 and ET_CVT_DOUBLE reads CREATORS[1][4][9], a node
        // around ETLTFunctorT<double>.
        const std::size_t quantifier = (ET_QUANTIFIER_ANY == in_quantifier) ? 1 : 0;
        return QuantifiedTable::CREATORS[quantifier][kind][in_valueType](
            in_metadata, std::move(in_left), std::move(in_subquery), in_cancelFlag);
    }
}
