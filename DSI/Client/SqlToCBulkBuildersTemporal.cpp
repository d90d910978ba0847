#include "DSI/Client/SqlToCBulkBuilders.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlDateTimeToCBulkConverters.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlGuidToCBulkFunctors.h"

// The bulk builders of the date-time, interval and GUID rows; the rows are spread over three units so that each
// compiles its share of the converter instances.

namespace Kelvo::DSI
{
    namespace
    {
        /// The builder of a cell whose bulk converter is its own class: the cell's recipe,
        /// plus in_extraMembers.
        template <Support::TDWType S, Support::TDWType C, typename TConverter, std::uint32_t EXTRA_MEMBERS = 0>
        std::unique_ptr<Support::ISqlToCBulkConverter> BuildOwnSqlToCBulkConverter(
            IConnection* in_context,
            Support::SqlTypeMetadata* in_source,
            Support::SqlCTypeMetadata* in_target)
        {
            const Support::SqlToCFunctorSettings settings = Support::MakeBulkSqlToCFunctorSettings(
                Support::SqlToCRecipes::MembersOf(S, C) | EXTRA_MEMBERS, *in_source, *in_target, *in_context);
            return std::unique_ptr<Support::ISqlToCBulkConverter>(new TConverter(settings));
        }

        void SetTemporalBulkCell(SqlToCBulkBuilderFunc* io_grid, Support::TDWType in_source, Support::TDWType in_target, SqlToCBulkBuilderFunc in_builder)
        {
            io_grid[in_source * Support::TDW_TYPE_COUNT + in_target] = in_builder;
        }
    }

    void FillSqlToCBulkTemporalRows(SqlToCBulkBuilderFunc* io_grid)
    {
        using namespace Support;
        FillSqlToCBulkRowsFromGrid<TDW_SQL_TYPE_DATE>(
            io_grid, std::make_integer_sequence<int, TDW_SQL_GUID - TDW_SQL_TYPE_DATE + 1>());

        // The cells whose bulk form differs from the single value's: one date per block, GUID
        // text in the target's encoding, GUID bytes as the 16-byte structure.
        SetTemporalBulkCell(io_grid, TDW_SQL_TYPE_TIME, TDW_C_TYPE_TIMESTAMP,
            &BuildOwnSqlToCBulkConverter<TDW_SQL_TYPE_TIME, TDW_C_TYPE_TIMESTAMP, SqlTimeToTimestampBulkConverter>);
        SetTemporalBulkCell(io_grid, TDW_SQL_GUID, TDW_C_WCHAR,
            &BuildOwnSqlToCBulkConverter<TDW_SQL_GUID, TDW_C_WCHAR, SqlToCBulkConverter<SqlGuidToCBulkFunctor<TDW_C_WCHAR>, 0>,
                                         SqlToCRecipes::TARGET_ENCODING>);
        SetTemporalBulkCell(io_grid, TDW_SQL_GUID, TDW_C_BINARY,
            &BuildOwnSqlToCBulkConverter<TDW_SQL_GUID, TDW_C_BINARY, SqlToCBulkConverter<SqlGuidToCBulkFunctor<TDW_C_BINARY>, 0>>);
    }
}
