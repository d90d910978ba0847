/*
 * Turns the converted names and numeric options of a catalog call into one ordered list of
 * Variants and hands it to the statement's connection. Every builder here ends in
 * ExecuteCatalogArguments, whose return code goes back to the caller unchanged. The list carries
 * positions but no names, so swapping two appends still compiles and changes what the call means.
 * The explicit instantiations let the template bodies stay in this file while the header only
 * declares them.
 */
#include "ODBC/CInterface/CatalogTasks.h"

namespace Kelvo::ODBC
{
    using Support::kelvo_wstring;
    using Support::Variant;

    SQLRETURN ExecuteCatalogArguments(
        ITaskStatement& in_statement,
        DSI::DSIMetadataTableId in_catalogFunction,
        std::vector<Variant>& io_arguments)
    {
        // The list is a local of the calling builder and is passed by non-const reference, so it
        // must not be read afterwards as if it still held the original arguments.
        return in_statement.GetTaskConnection().ExecuteCatalogFunction(in_statement, in_catalogFunction, io_arguments);
    }

    template <std::size_t N>
    SQLRETURN DoNamedCatalogFunction(
        ITaskStatement& in_statement,
        DSI::DSIMetadataTableId in_catalogFunction,
        const std::array<kelvo_wstring, N>& in_names)
    {
        std::vector<Variant> arguments;
        arguments.reserve(N);
        // The catalog must be appended before the loop, which starts at 1 because name 0 is
        // handled here. The false says that a NULL catalog gets no special "current only" meaning;
        // only DoTables can pass true.
        AddCatalogArgument(in_catalogFunction, in_statement, in_names[0], false, arguments);
        for (std::size_t i = 1; i < N; ++i)
        {
            arguments.emplace_back(in_names[i]);
        }
        return ExecuteCatalogArguments(in_statement, in_catalogFunction, arguments);
    }

    // The header declares this template without a body, so other sources link only against the
    // sizes listed here. A kind with another number of names needs its own line.
    template SQLRETURN DoNamedCatalogFunction<3>(
        ITaskStatement&, DSI::DSIMetadataTableId, const std::array<kelvo_wstring, 3>&);
    template SQLRETURN DoNamedCatalogFunction<4>(
        ITaskStatement&, DSI::DSIMetadataTableId, const std::array<kelvo_wstring, 4>&);

    template <int Form>
    SQLRETURN SQLTablesTask<Form>::DoTables(ITaskStatement& in_statement, const Names& in_names)
    {
        // Only an ODBC 3 application's NULL catalog may mean "the current catalog only".
        const bool catalogsOnlyWithCurrent =
            in_names[0].IsNull() && (SQL_OV_ODBC2 != in_statement.GetTaskConnection().GetEnvironmentODBCVersion());
        std::vector<Variant> arguments;
        arguments.reserve(4);
        // For SQL_OV_ODBC3 and a NULL catalog the flag is true; for SQL_OV_ODBC2 and the same NULL
        // it is false.
        AddCatalogArgument(DSI::METADATA_TABLES, in_statement, in_names[0], catalogsOnlyWithCurrent, arguments);
        arguments.emplace_back(in_names[1]);
        arguments.emplace_back(in_names[2]);
        arguments.emplace_back(in_names[3]);
        return ExecuteCatalogArguments(in_statement, DSI::METADATA_TABLES, arguments);
    }

    template <int Form>
    SQLRETURN SQLForeignKeysTask<Form>::DoForeignKeys(ITaskStatement& in_statement, const Names& in_names)
    {
        // The range constructor makes one Variant per name in index order: 0 to 2 for the primary
        // key table, 3 to 5 for the foreign key table.
        std::vector<Variant> arguments(in_names.begin(), in_names.end());
        return ExecuteCatalogArguments(in_statement, DSI::METADATA_FOREIGN_KEYS, arguments);
    }

    template <int Form>
    SQLRETURN SQLSpecialColumnsTask<Form>::DoSpecialColumns(
        ITaskStatement& in_statement,
        const Names& in_names,
        const SQLSpecialColumnsParameters<Form>& in_parameters)
    {
        std::vector<Variant> arguments;
        arguments.reserve(6);
        // The identifier type comes before the catalog, so the names land at positions 1 to 3
        // although they are 0 to 2 in in_names.
        arguments.emplace_back(static_cast<std::uint16_t>(in_parameters.m_identifierType));
        AddCatalogArgument(DSI::METADATA_SPECIAL_COLUMNS, in_statement, in_names[0], false, arguments);
        arguments.emplace_back(in_names[1]);
        arguments.emplace_back(in_names[2]);
        arguments.emplace_back(static_cast<std::uint16_t>(in_parameters.m_scope));
        arguments.emplace_back(static_cast<std::uint16_t>(in_parameters.m_nullable));
        return ExecuteCatalogArguments(in_statement, DSI::METADATA_SPECIAL_COLUMNS, arguments);
    }

    template <int Form>
    SQLRETURN SQLStatisticsTask<Form>::DoStatistics(
        ITaskStatement& in_statement,
        const Names& in_names,
        const SQLStatisticsParameters<Form>& in_parameters)
    {
        std::vector<Variant> arguments;
        arguments.reserve(5);
        AddCatalogArgument(DSI::METADATA_STATISTICS, in_statement, in_names[0], false, arguments);
        arguments.emplace_back(in_names[1]);
        arguments.emplace_back(in_names[2]);
        arguments.emplace_back(static_cast<std::uint16_t>(in_parameters.m_unique));
        arguments.emplace_back(static_cast<std::uint16_t>(in_parameters.m_reserved));
        return ExecuteCatalogArguments(in_statement, DSI::METADATA_STATISTICS, arguments);
    }

    SQLRETURN SQLGetTypeInfoTask::DoGetTypeInfo(ITaskStatement& in_statement, const Parameters& in_parameters)
    {
        std::vector<Variant> arguments;
        // Signed, unlike the options above, because ODBC type codes can be negative: SQL_BIGINT is
        // -5 and would become 65531 as an unsigned 16-bit value.
        arguments.emplace_back(static_cast<std::int16_t>(in_parameters.m_dataType));
        return ExecuteCatalogArguments(in_statement, DSI::METADATA_TYPE_INFO, arguments);
    }

    // Instantiates the members defined above for both forms; without these lines callers that
    // include only the header would fail to link.
    template class SQLTablesTask<0>;
    template class SQLTablesTask<1>;
    template class SQLForeignKeysTask<0>;
    template class SQLForeignKeysTask<1>;
    template class SQLSpecialColumnsTask<0>;
    template class SQLSpecialColumnsTask<1>;
    template class SQLStatisticsTask<0>;
    template class SQLStatisticsTask<1>;
}
