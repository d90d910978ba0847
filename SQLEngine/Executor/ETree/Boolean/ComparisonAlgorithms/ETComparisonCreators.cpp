/*
 * Builds the node for left op right over a non-character value type through a table of creator
 * functions filled at compile time. Rows are comparison kinds and columns are value types, so two
 * run-time numbers select a node whose comparison is fixed in its template arguments.
 * CheckedKindIndex guards the row and also serves the quantified creator.
 */
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETComparisonCreators.h"

#include <array>
#include <utility>

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETComparisonT.h"

namespace Kelvo::SQLEngine::ETComparisonCreators
{
    namespace ComparisonTable
    {
        using Creator = std::unique_ptr<ETComparison> (*)(
            SEComparisonType, Support::SqlTypeMetadata*, ETValueExprPtr, ETValueExprPtr);

        template <std::size_t Kind, typename T>
        std::unique_ptr<ETComparison> CreateComparisonT(
            SEComparisonType in_kind,
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_left,
            ETValueExprPtr in_right)
        {
            // in_kind only goes to the base class, while the test comes from Kind. The two agree
            // because the table row is picked with the same number.
            return std::make_unique<ETComparisonT<ETTypedFunctorOf<Kind, T>>>(
                in_kind, in_metadata, std::move(in_left), std::move(in_right));
        }

        template <std::size_t Kind, std::size_t... Types>
        constexpr std::array<Creator, sizeof...(Types)> KindRow(std::index_sequence<Types...>)
        {
            return {&CreateComparisonT<Kind, ETComparisonValueTypeAt<Types>>...};
        }

        template <std::size_t... Kinds>
        constexpr auto MakeTable(std::index_sequence<Kinds...>)
        {
            return std::array<std::array<Creator, ET_COMPARISON_VALUE_TYPE_COUNT>, sizeof...(Kinds)>{
                KindRow<Kinds>(std::make_index_sequence<ET_COMPARISON_VALUE_TYPE_COUNT>())...};
        }

        constexpr auto CREATORS = MakeTable(std::make_index_sequence<ET_COMPARISON_KIND_COUNT>());
    }

    std::size_t CheckedKindIndex(SEComparisonType in_kind)
    {
        // Going through uint32_t turns a negative kind into a large index, -1 into 4294967295, so
        // one upper bound rejects both ends.
        const auto index = static_cast<std::size_t>(static_cast<std::uint32_t>(in_kind));
        if (ET_COMPARISON_KIND_COUNT <= index)
        {
            SETHROW_INVALID_ARG();
        }
        return index;
    }

    std::unique_ptr<ETComparison> CreateComparison(
        ETComparisonValueType in_valueType,
        SEComparisonType in_kind,
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_left,
        ETValueExprPtr in_right)
    {
        const std::size_t kind = CheckedKindIndex(in_kind);
        KELVO_ASSERT(static_cast<std::size_t>(in_valueType) < ET_COMPARISON_VALUE_TYPE_COUNT);
        // Kind 2 with ET_CVT_INT32 reads CREATORS[2][4], a node around ETGTFunctorT<int32_t>.
        // ET_CVT_NONE is 24, one past the last column, so callers must rule it out first.
        return ComparisonTable::CREATORS[kind][in_valueType](in_kind, in_metadata, std::move(in_left), std::move(in_right));
    }
}
