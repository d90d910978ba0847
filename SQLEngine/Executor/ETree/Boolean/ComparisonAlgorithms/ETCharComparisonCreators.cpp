/*
 * Builds plain and quantified character comparison nodes by turning run-time choices into template
 * arguments. Tables filled at compile time hold a pointer to one creator function for each
 * combination of comparison kind and NULL mode, and of quantifier in the quantified case. The two
 * public functions reject an empty collator, turn the kind into an index and call through the
 * table. Ownership of the operands and the collator moves along that path into the new node.
 */
#include <array>
#include <utility>

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETCharComparisonT.h"
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETComparisonCreators.h"

namespace Kelvo::SQLEngine::ETComparisonCreators
{
    namespace CharTable
    {
        using ComparisonCreator = std::unique_ptr<ETComparison> (*)(
            SEComparisonType, Support::SqlTypeMetadata*, ETValueExprPtr, ETValueExprPtr, std::unique_ptr<DSI::ICollator>);

        using QuantifiedCreator = std::unique_ptr<ETQuantifiedComparison> (*)(
            Support::SqlTypeMetadata*,
            ETValueExprPtr,
            std::unique_ptr<ETRelationalExpr>,
            std::unique_ptr<DSI::ICollator>,
            const std::atomic<bool>*);

        // Kind is a table position, not an SEComparisonType value. The order behind
        // ETCharPredicateOf has to agree with the numbering of CheckedKindIndex, or a lookup would
        // build a node with another operator's predicate.
        template <int NullMode, std::size_t Kind>
        using Functor = ETCharFunctorT<NullMode, ETCharPredicateOf<Kind>>;

        // Instantiations share one signature, which lets their addresses sit in an array of
        // ComparisonCreator; a change to the parameters has to be made in that alias too.
        template <int NullMode, std::size_t Kind>
        std::unique_ptr<ETComparison> CreateCharComparisonT(
            SEComparisonType in_kind,
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_left,
            ETValueExprPtr in_right,
            std::unique_ptr<DSI::ICollator> in_collator)
        {
            return std::make_unique<ETCharComparisonT<Functor<NullMode, Kind>>>(
                in_kind, in_metadata, std::move(in_left), std::move(in_right), std::move(in_collator));
        }

        // Unlike the plain creator, this one takes no run-time kind: the operator reaches the node
        // only through the functor type.
        template <ETQuantifier Quantifier, int NullMode, std::size_t Kind>
        std::unique_ptr<ETQuantifiedComparison> CreateCharQuantifiedComparisonT(
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_left,
            std::unique_ptr<ETRelationalExpr> in_subquery,
            std::unique_ptr<DSI::ICollator> in_collator,
            const std::atomic<bool>* in_cancelFlag)
        {
            return std::make_unique<ETCharQuantifiedComparisonT<Quantifier, Functor<NullMode, Kind>>>(
                in_metadata, std::move(in_left), std::move(in_subquery), std::move(in_collator), in_cancelFlag);
        }

        // The unnamed argument exists only so that Kinds can be deduced. The pack expands in
        // ascending order, so element k is the creator for kind index k.
        template <int NullMode, std::size_t... Kinds>
        constexpr std::array<ComparisonCreator, sizeof...(Kinds)> ComparisonRow(std::index_sequence<Kinds...>)
        {
            return {&CreateCharComparisonT<NullMode, Kinds>...};
        }

        template <ETQuantifier Quantifier, int NullMode, std::size_t... Kinds>
        constexpr std::array<QuantifiedCreator, sizeof...(Kinds)> QuantifiedRow(std::index_sequence<Kinds...>)
        {
            return {&CreateCharQuantifiedComparisonT<Quantifier, NullMode, Kinds>...};
        }

        using Kinds = std::make_index_sequence<ET_COMPARISON_KIND_COUNT>;

        /// [NULL mode][kind].
        constexpr std::array COMPARISON_CREATORS = {ComparisonRow<0>(Kinds()), ComparisonRow<1>(Kinds())};

        /// [quantifier: 0 ALL, 1 ANY][NULL mode][kind].
        constexpr std::array QUANTIFIED_CREATORS = {
            std::array{QuantifiedRow<ET_QUANTIFIER_ALL, 0>(Kinds()), QuantifiedRow<ET_QUANTIFIER_ALL, 1>(Kinds())},
            std::array{QuantifiedRow<ET_QUANTIFIER_ANY, 0>(Kinds()), QuantifiedRow<ET_QUANTIFIER_ANY, 1>(Kinds())}};
    }

    std::unique_ptr<ETComparison> CreateCharComparison(
        SEComparisonType in_kind,
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_left,
        ETValueExprPtr in_right,
        std::unique_ptr<DSI::ICollator> in_collator,
        bool in_nullAsEmpty)
    {
        // The operands arrive by value, so when this check throws they are destroyed with the
        // parameters and are not handed back to the caller.
        if (!in_collator)
        {
            SETHROW_INVALID_ARG();
        }
        // Indexing a std::array with [] does no bounds check, so the lookup relies on this index
        // being below ET_COMPARISON_KIND_COUNT.
        const std::size_t kind = CheckedKindIndex(in_kind);
        return CharTable::COMPARISON_CREATORS[in_nullAsEmpty ? 1 : 0][kind](
            in_kind, in_metadata, std::move(in_left), std::move(in_right), std::move(in_collator));
    }

    std::unique_ptr<ETQuantifiedComparison> CreateCharQuantifiedComparison(
        ETQuantifier in_quantifier,
        SEComparisonType in_kind,
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_left,
        std::unique_ptr<ETRelationalExpr> in_subquery,
        std::unique_ptr<DSI::ICollator> in_collator,
        bool in_nullAsEmpty,
        const std::atomic<bool>* in_cancelFlag)
    {
        if (!in_collator)
        {
            SETHROW_INVALID_ARG();
        }
        const std::size_t kind = CheckedKindIndex(in_kind);
        // Mapping the quantifier explicitly keeps the table order independent of the enum's
        // numeric values; anything other than ET_QUANTIFIER_ANY selects the ALL rows.
        const std::size_t quantifier = (ET_QUANTIFIER_ANY == in_quantifier) ? 1 : 0;
        // For example, ANY with in_nullAsEmpty false and kind index 4 reads [1][0][4], which is
        // CreateCharQuantifiedComparisonT<ET_QUANTIFIER_ANY, 0, 4>. The cancel flag is passed on
        // as a plain pointer, without ownership.
        return CharTable::QUANTIFIED_CREATORS[quantifier][in_nullAsEmpty ? 1 : 0][kind](
            in_metadata, std::move(in_left), std::move(in_subquery), std::move(in_collator), in_cancelFlag);
    }
}
