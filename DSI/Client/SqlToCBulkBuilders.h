#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "DSI/Client/DSISqlToCBulkConverterFactory.h"
#include "DSI/IConnection.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCConverterRecipes.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSettings.h"

// The builders of the bulk table. A typed cell's builder makes the same functor, from the
// same recipe, as the single-value maker of the cell; the character-to-character cells
// share one builder that chooses by the two encodings.

namespace Kelvo::DSI
{
    namespace SqlToCBulkGrid
    {
        namespace SqlToCRecipes = Support::SqlToCRecipes;

        /// The recipe family of a cell of the bulk table (SqlToCRecipes' numbering): the
        /// single-value grid without its three row-by-row cells, C types up to SQL_C_GUID.
        constexpr std::uint8_t FamilyOf(int in_source, int in_target) noexcept
        {
            using namespace Support;
            if ((in_target < 0) || (in_target > TDW_C_GUID))
            {
                return SqlToCRecipes::NO_CONVERTER;
            }
            if ((TDW_C_LONG == in_target) &&
                ((TDW_SQL_CHAR == in_source) || (TDW_SQL_NUMERIC == in_source) || (TDW_SQL_DECIMAL == in_source)))
            {
                return SqlToCRecipes::NO_CONVERTER;
            }
            return SqlToCRecipes::FamilyOf(in_source, in_target);
        }

        constexpr std::size_t CountCells() noexcept
        {
            std::size_t count = 0;
            for (int s = 0; s < Support::TDW_TYPE_COUNT; ++s)
            {
                for (int c = 0; c < Support::TDW_TYPE_COUNT; ++c)
                {
                    count += (SqlToCRecipes::NO_CONVERTER != FamilyOf(s, c)) ? 1 : 0;
                }
            }
            return count;
        }

        inline constexpr std::size_t FILLED_CELLS = 884;
        static_assert(FILLED_CELLS == CountCells());
    }

    /// The builder of one typed cell: the recipe's values read now from the two metadata and
    /// the process, its flags asked of the connection alone. One allocation.
    template <Support::TDWType S, Support::TDWType C>
    std::unique_ptr<Support::ISqlToCBulkConverter> BuildSqlToCBulkConverter(
        IConnection* in_context,
        Support::SqlTypeMetadata* in_source,
        Support::SqlCTypeMetadata* in_target)
    {
        using namespace Support;
        static_assert(SqlToCRecipes::NO_CONVERTER != SqlToCBulkGrid::FamilyOf(S, C), "the bulk table has no cell for the pair");
        static_assert(SqlToCRecipes::CHARACTER_TO_CHARACTER != SqlToCBulkGrid::FamilyOf(S, C), "character cells choose by encoding");
        // The settings first: a flag question that throws leaves nothing allocated.
        const SqlToCFunctorSettings settings =
            MakeBulkSqlToCFunctorSettings(SqlToCRecipes::MembersOf(S, C), *in_source, *in_target, *in_context);
        return std::unique_ptr<ISqlToCBulkConverter>(new SqlToCBulkConverter<SqlToCFunctor<S, C>, 0>(settings));
    }

    /// The builder of the twelve character-to-character cells (the context is not read).
    std::unique_ptr<Support::ISqlToCBulkConverter> BuildCharToCharSqlToCBulkConverter(
        IConnection* in_context,
        Support::SqlTypeMetadata* in_source,
        Support::SqlCTypeMetadata* in_target);

    /// The bulk converter of one of the thirty directly transcoded pairs of encodings, empty
    /// for any other pair.
    std::unique_ptr<Support::ISqlToCBulkConverter> BuildOptimizedSqlToCEncodingConverter(
        Support::EncodingType in_sourceEncoding,
        Support::EncodingType in_targetEncoding,
        IConnection* in_context,
        Support::SqlTypeMetadata* in_source,
        Support::SqlCTypeMetadata* in_target);

    /// Writes the builders of the typed cells of some SQL rows into the 81 × 81 grid (cell
    /// source × 81 + target); each range lives in a unit of its own so that each compiles
    /// its share of the converter instances: SqlToCBulkBuildersCharacter (rows 39 to 48),
    /// SqlToCBulkBuildersNumber (49 to 61), SqlToCBulkBuildersTemporal (62 to 78).
    void FillSqlToCBulkCharacterAndBinaryRows(SqlToCBulkBuilderFunc* io_grid);
    void FillSqlToCBulkNumberRows(SqlToCBulkBuilderFunc* io_grid);
    void FillSqlToCBulkTemporalRows(SqlToCBulkBuilderFunc* io_grid);

    /// The typed cells of one source row.
    template <int S, int... Cs>
    void FillSqlToCBulkRowFromGrid(SqlToCBulkBuilderFunc* io_grid, std::integer_sequence<int, Cs...>)
    {
        (
            [&]
            {
                constexpr std::uint8_t family = SqlToCBulkGrid::FamilyOf(S, Cs);
                if constexpr ((Support::SqlToCRecipes::NO_CONVERTER != family) &&
                              (Support::SqlToCRecipes::CHARACTER_TO_CHARACTER != family))
                {
                    io_grid[S * Support::TDW_TYPE_COUNT + Cs] =
                        &BuildSqlToCBulkConverter<static_cast<Support::TDWType>(S), static_cast<Support::TDWType>(Cs)>;
                }
            }(),
            ...);
    }

    /// The typed cells of the rows FIRST + Ss.
    template <int FIRST, int... Ss>
    void FillSqlToCBulkRowsFromGrid(SqlToCBulkBuilderFunc* io_grid, std::integer_sequence<int, Ss...>)
    {
        (FillSqlToCBulkRowFromGrid<FIRST + Ss>(io_grid, std::make_integer_sequence<int, Support::TDW_C_GUID + 1>()), ...);
    }
}
