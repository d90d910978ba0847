/*
 * Describes each catalog function as a task type that carries its call from raw application
 * arguments to the connection. CatalogTask holds the common path: it asks the concrete kind for
 * its pointer and length pairs, converts them to wide strings and gives these to the kind's
 * RunCatalog. A task object keeps the converted names between construction and RunOperation, while
 * DoSynchronously does both steps in one call without an object. Kinds that take nothing but names
 * are aliases of NamedCatalogTask; those with extra options or special rules have their own class.
 * SQLGetTypeInfoTask has no names and so stands outside CatalogTask.
 */
#pragma once

// The task kinds of the catalog functions. Both forms convert their name arguments into
// wide strings when the task is built (so a bad name fails the exported call at once) or,
// for a synchronous call, just before the catalog operation runs; the operation passes
// them, in the function's argument order, to the connection's ExecuteCatalogFunction.

#include <array>
#include <cstddef>

#include "ODBC/CInterface/TaskTextConversion.h"
#include "ODBC/Task/ODBCTask.h"

namespace Kelvo::ODBC
{
    /// The shape every catalog kind shares: TaskT supplies its function id and names, a
    /// Parameters record (ParametersT), GetNameArguments (the name arguments in order),
    /// NAME_STOPS_AT_NUL (the index of a wide name cut at its first U+0000, or N) and
    /// RunCatalog (its catalog operation with the converted names).
    template <int Form, typename TaskT, typename ParametersT, std::size_t N>
    class CatalogTask : public ODBCTask<ITaskStatement, TaskT>
    {
    public:
        using Parameters = ParametersT;
        using Names = std::array<Support::kelvo_wstring, N>;
        // Each kind derived from this template inherits the value; SQLGetTypeInfoTask does not
        // derive from it and declares its own.
        static constexpr bool ASYNC_ALLOWED = true;

        // Names are converted in the initializer list, so an exception from ConvertNames leaves
        // the constructor and no task object comes into being. The conversion reads in_parameters,
        // not m_parameters, and so does not depend on the order of the two members.
        CatalogTask(ITaskStatement& in_statement, const Parameters& in_parameters)
            : ODBCTask<ITaskStatement, TaskT>(in_statement),
              m_parameters(in_parameters),
              m_names(ConvertNames(in_statement, in_parameters))
        {
        }

        // ConvertNames finishes before RunCatalog is entered, so a name that cannot be converted
        // throws before the catalog operation has started. The converted names are a temporary
        // that lives until RunCatalog returns.
        static SQLRETURN DoSynchronously(ITaskStatement& in_statement, Parameters& in_parameters)
        {
            return TaskT::RunCatalog(in_statement, ConvertNames(in_statement, in_parameters), in_parameters);
        }

        // Works from the names stored by the constructor and does not convert again, so the
        // application's text buffers are not read at this point. The "this->" is required because
        // m_handle belongs to a base class that depends on a template parameter.
        SQLRETURN RunOperation()
        {
            return TaskT::RunCatalog(*this->m_handle, m_names, m_parameters);
        }

        // Static because the constructor calls it while the object is still being built. TaskT is
        // incomplete when this base is instantiated, so its members may be used inside function
        // bodies such as this one, but not in declarations at class scope.
        static Names ConvertNames(ITaskStatement& in_statement, const Parameters& in_parameters)
        {
            const std::array<CatalogNameArgument, N> arguments = TaskT::GetNameArguments(in_parameters);
            // Read once from the statement's connection and used for all names of the call, in the
            // wide form too.
            const Support::EncodingType encoding = in_statement.GetTaskConnection().GetAppCharEncoding();
            Names names;
            for (std::size_t i = 0; i < N; ++i)
            {
                // The second argument tells the conversion whether the text is wide, the third
                // whether this name ends at its first U+0000. A kind that wants no such cut sets
                // NAME_STOPS_AT_NUL to N: the loop stops at N - 1, so the comparison is never
                // true.
                names[i] = ConvertCatalogName(arguments[i], 1 == Form, TaskT::NAME_STOPS_AT_NUL == i, encoding);
            }
            return names;
        }

    private:
        // A copy of the record, but its text pointers still point to the caller's buffers.
        // RunCatalog receives it for the numeric options, such as m_scope or m_unique, and must
        // take the text from its names argument, because those buffers may be gone when an
        // asynchronous operation runs.
        Parameters m_parameters;
        // Filled once by the constructor and only read by RunOperation; index i matches entry i of
        // TaskT::GetNameArguments.
        Names m_names;
    };

    /// Runs a catalog function whose arguments are the catalog name (through
    /// AddCatalogArgument) followed by the other names as they are.
    template <std::size_t N>
    SQLRETURN DoNamedCatalogFunction(
        ITaskStatement& in_statement,
        DSI::DSIMetadataTableId in_catalogFunction,
        const std::array<Support::kelvo_wstring, N>& in_names);

    /// Runs a catalog function with its argument list.
    SQLRETURN ExecuteCatalogArguments(
        ITaskStatement& in_statement,
        DSI::DSIMetadataTableId in_catalogFunction,
        std::vector<Support::Variant>& io_arguments);

    /// Name arguments of the kinds that take three or four names.
    template <int Form>
    struct ThreeNameParameters
    {
        // Each pointer is followed by its own length, and neither is checked here: a null pointer
        // or a length such as SQL_NTS (-3) reaches ConvertCatalogName as it came. The member names
        // matter, since GetThreeNames finds the fields by name.
        TaskTextT<Form>* m_catalogName;
        SQLSMALLINT m_nameLength1;
        TaskTextT<Form>* m_schemaName;
        SQLSMALLINT m_nameLength2;
        TaskTextT<Form>* m_tableName;
        SQLSMALLINT m_nameLength3;
    };

    template <int Form>
    struct FourNameParameters
    {
        // The first six fields repeat ThreeNameParameters; the column name becomes index 3 in
        // GetFourNames.
        TaskTextT<Form>* m_catalogName;
        SQLSMALLINT m_nameLength1;
        TaskTextT<Form>* m_schemaName;
        SQLSMALLINT m_nameLength2;
        TaskTextT<Form>* m_tableName;
        SQLSMALLINT m_nameLength3;
        TaskTextT<Form>* m_columnName;
        SQLSMALLINT m_nameLength4;
    };

    // Accepts any record with these member names, which is why the special columns and statistics
    // records can use it as well. The catalog must stay at index 0, because the builders pass
    // in_names[0] to AddCatalogArgument.
    template <typename TParameters>
    std::array<CatalogNameArgument, 3> GetThreeNames(const TParameters& in_parameters)
    {
        return {{{in_parameters.m_catalogName, in_parameters.m_nameLength1},
                 {in_parameters.m_schemaName, in_parameters.m_nameLength2},
                 {in_parameters.m_tableName, in_parameters.m_nameLength3}}};
    }

    // Needs a record with m_columnName. SQLTablesParameters also has four names, but its last one
    // is m_tableType, so SQLTablesTask builds its own array.
    template <typename TParameters>
    std::array<CatalogNameArgument, 4> GetFourNames(const TParameters& in_parameters)
    {
        return {{{in_parameters.m_catalogName, in_parameters.m_nameLength1},
                 {in_parameters.m_schemaName, in_parameters.m_nameLength2},
                 {in_parameters.m_tableName, in_parameters.m_nameLength3},
                 {in_parameters.m_columnName, in_parameters.m_nameLength4}}};
    }

    /// The class name of a names-only catalog kind: without its form for in_form -1, else
    /// with it.
    constexpr const char* GetNamedCatalogTaskName(SQLUSMALLINT in_functionId, int in_form)
    {
        // The kinds served here are aliases of one class template, so their names have to be
        // looked up by function id. For SQL_API_SQLCOLUMNS, form -1 gives "SQLColumnsTask", form 1
        // gives "SQLColumnsTask<1>" and form 0 gives "SQLColumnsTask<0>". Only string literals are
        // returned, so the pointers stay valid for the whole run.
        switch (in_functionId)
        {
            case SQL_API_SQLCOLUMNPRIVILEGES:
                return (in_form < 0) ? "SQLColumnPrivilegesTask"
                                     : ((1 == in_form) ? "SQLColumnPrivilegesTask<1>" : "SQLColumnPrivilegesTask<0>");
            case SQL_API_SQLCOLUMNS:
                return (in_form < 0) ? "SQLColumnsTask" : ((1 == in_form) ? "SQLColumnsTask<1>" : "SQLColumnsTask<0>");
            case SQL_API_SQLPRIMARYKEYS:
                return (in_form < 0) ? "SQLPrimaryKeysTask"
                                     : ((1 == in_form) ? "SQLPrimaryKeysTask<1>" : "SQLPrimaryKeysTask<0>");
            case SQL_API_SQLPROCEDURECOLUMNS:
                return (in_form < 0) ? "SQLProcedureColumnsTask"
                                     : ((1 == in_form) ? "SQLProcedureColumnsTask<1>" : "SQLProcedureColumnsTask<0>");
            case SQL_API_SQLPROCEDURES:
                return (in_form < 0) ? "SQLProceduresTask"
                                     : ((1 == in_form) ? "SQLProceduresTask<1>" : "SQLProceduresTask<0>");
            // Serves SQL_API_SQLTABLEPRIVILEGES and every id without a case of its own. A new
            // alias of NamedCatalogTask therefore needs a case above, or it reports itself under
            // this name.
            default:
                return (in_form < 0) ? "SQLTablePrivilegesTask"
                                     : ((1 == in_form) ? "SQLTablePrivilegesTask<1>" : "SQLTablePrivilegesTask<0>");
        }
    }

    /// A catalog kind whose arguments are only its names: catalog first.
    template <int Form, SQLUSMALLINT FunctionId, DSI::DSIMetadataTableId CatalogFunction, typename ParametersT,
              std::size_t N>
    class NamedCatalogTask
        : public CatalogTask<Form, NamedCatalogTask<Form, FunctionId, CatalogFunction, ParametersT, N>, ParametersT, N>
    {
    public:
        using Base = CatalogTask<Form, NamedCatalogTask, ParametersT, N>;
        using Names = typename Base::Names;
        static constexpr SQLUSMALLINT FUNCTION_ID = FunctionId;
        // Equal to the number of names, so no name of these kinds is cut at a U+0000.
        static constexpr std::size_t NAME_STOPS_AT_NUL = N;
        // The -1 leaves the form out, so both forms share TASK_NAME and differ only in TASK_CLASS.
        static constexpr const char* TASK_NAME = GetNamedCatalogTaskName(FunctionId, -1);
        static constexpr const char* TASK_CLASS = GetNamedCatalogTaskName(FunctionId, Form);

        using Base::Base;

        static std::array<CatalogNameArgument, N> GetNameArguments(const ParametersT& in_parameters)
        {
            // The choice must be made at compile time: a three-name record has no m_columnName,
            // and the discarded branch is not instantiated. N has to be 3 or 4; with 5 the else
            // branch would return an array of 4 where one of 5 is declared, which does not
            // compile.
            if constexpr (3 == N)
            {
                return GetThreeNames(in_parameters);
            }
            else
            {
                return GetFourNames(in_parameters);
            }
        }

        // The parameter record is left unnamed because it holds nothing beyond the names, which
        // arrive already converted.
        static SQLRETURN RunCatalog(ITaskStatement& in_statement, const Names& in_names, const ParametersT&)
        {
            return DoNamedCatalogFunction(in_statement, CatalogFunction, in_names);
        }
    };

    // FUNCTION_ID is the ODBC function's own number, while the DSI constant selects the metadata
    // table to run, so the two must be changed together. The last argument has to agree with the
    // record: 4 with FourNameParameters, 3 with ThreeNameParameters.
    template <int Form>
    using SQLColumnPrivilegesTask = NamedCatalogTask<
        Form, SQL_API_SQLCOLUMNPRIVILEGES, DSI::METADATA_COLUMN_PRIVILEGES, FourNameParameters<Form>, 4>;
    template <int Form>
    using SQLColumnsTask = NamedCatalogTask<Form, SQL_API_SQLCOLUMNS, DSI::METADATA_COLUMNS, FourNameParameters<Form>, 4>;
    template <int Form>
    using SQLPrimaryKeysTask =
        NamedCatalogTask<Form, SQL_API_SQLPRIMARYKEYS, DSI::METADATA_PRIMARY_KEYS, ThreeNameParameters<Form>, 3>;
    // The record is shared with the table functions, so m_tableName carries the procedure name
    // here and m_columnName the parameter or column name.
    template <int Form>
    using SQLProcedureColumnsTask = NamedCatalogTask<
        Form, SQL_API_SQLPROCEDURECOLUMNS, DSI::METADATA_PROCEDURE_COLUMNS, FourNameParameters<Form>, 4>;
    // As with the procedure columns, the third name is the procedure's, although the field is
    // called m_tableName.
    template <int Form>
    using SQLProceduresTask =
        NamedCatalogTask<Form, SQL_API_SQLPROCEDURES, DSI::METADATA_PROCEDURES, ThreeNameParameters<Form>, 3>;
    template <int Form>
    using SQLTablePrivilegesTask = NamedCatalogTask<
        Form, SQL_API_SQLTABLEPRIVILEGES, DSI::METADATA_TABLE_PRIVILEGES, ThreeNameParameters<Form>, 3>;

    template <int Form>
    struct SQLTablesParameters
    {
        // Same layout as FourNameParameters up to the third name; the fourth is the list of table
        // types, for which SQLTablesTask has a rule of its own.
        TaskTextT<Form>* m_catalogName;
        SQLSMALLINT m_nameLength1;
        TaskTextT<Form>* m_schemaName;
        SQLSMALLINT m_nameLength2;
        TaskTextT<Form>* m_tableName;
        SQLSMALLINT m_nameLength3;
        TaskTextT<Form>* m_tableType;
        SQLSMALLINT m_nameLength4;
    };

    /// The wide form reads the table types only up to their first U+0000.
    template <int Form>
    class SQLTablesTask : public CatalogTask<Form, SQLTablesTask<Form>, SQLTablesParameters<Form>, 4>
    {
    public:
        using Base = CatalogTask<Form, SQLTablesTask, SQLTablesParameters<Form>, 4>;
        using Names = typename Base::Names;
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLTABLES;
        // Index 3 is m_tableType in GetNameArguments. In the narrow form the value is 4, which
        // equals N, so no name is cut. If the order of the names changes, this index must follow.
        static constexpr std::size_t NAME_STOPS_AT_NUL = (1 == Form) ? 3 : 4;
        static constexpr const char* TASK_NAME = "SQLTablesTask";
        static constexpr const char* TASK_CLASS = (1 == Form) ? "SQLTablesTask<1>" : "SQLTablesTask<0>";

        using Base::Base;

        static std::array<CatalogNameArgument, 4> GetNameArguments(const SQLTablesParameters<Form>& in_parameters)
        {
            return {{{in_parameters.m_catalogName, in_parameters.m_nameLength1},
                     {in_parameters.m_schemaName, in_parameters.m_nameLength2},
                     {in_parameters.m_tableName, in_parameters.m_nameLength3},
                     {in_parameters.m_tableType, in_parameters.m_nameLength4}}};
        }

        // Has its own builder instead of DoNamedCatalogFunction because the handling of a NULL
        // catalog depends on the environment's ODBC version.
        static SQLRETURN DoTables(ITaskStatement& in_statement, const Names& in_names);

        static SQLRETURN RunCatalog(ITaskStatement& in_statement, const Names& in_names, const SQLTablesParameters<Form>&)
        {
            return DoTables(in_statement, in_names);
        }
    };

    template <int Form>
    struct SQLForeignKeysParameters
    {
        // The length numbers run on through both tables: 1 to 3 belong to the primary key names, 4
        // to 6 to the foreign key names.
        TaskTextT<Form>* m_pkCatalogName;
        SQLSMALLINT m_nameLength1;
        TaskTextT<Form>* m_pkSchemaName;
        SQLSMALLINT m_nameLength2;
        TaskTextT<Form>* m_pkTableName;
        SQLSMALLINT m_nameLength3;
        TaskTextT<Form>* m_fkCatalogName;
        SQLSMALLINT m_nameLength4;
        TaskTextT<Form>* m_fkSchemaName;
        SQLSMALLINT m_nameLength5;
        TaskTextT<Form>* m_fkTableName;
        SQLSMALLINT m_nameLength6;
    };

    /// All six names pass as they are, NULL catalogs included.
    template <int Form>
    class SQLForeignKeysTask : public CatalogTask<Form, SQLForeignKeysTask<Form>, SQLForeignKeysParameters<Form>, 6>
    {
    public:
        using Base = CatalogTask<Form, SQLForeignKeysTask, SQLForeignKeysParameters<Form>, 6>;
        using Names = typename Base::Names;
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLFOREIGNKEYS;
        static constexpr std::size_t NAME_STOPS_AT_NUL = 6;
        static constexpr const char* TASK_NAME = "SQLForeignKeysTask";
        static constexpr const char* TASK_CLASS = (1 == Form) ? "SQLForeignKeysTask<1>" : "SQLForeignKeysTask<0>";

        using Base::Base;

        // DoForeignKeys copies the converted array straight into the argument list, so the order
        // given here is also the order the connection sees.
        static std::array<CatalogNameArgument, 6> GetNameArguments(const SQLForeignKeysParameters<Form>& in_parameters)
        {
            return {{{in_parameters.m_pkCatalogName, in_parameters.m_nameLength1},
                     {in_parameters.m_pkSchemaName, in_parameters.m_nameLength2},
                     {in_parameters.m_pkTableName, in_parameters.m_nameLength3},
                     {in_parameters.m_fkCatalogName, in_parameters.m_nameLength4},
                     {in_parameters.m_fkSchemaName, in_parameters.m_nameLength5},
                     {in_parameters.m_fkTableName, in_parameters.m_nameLength6}}};
        }

        // Does not go through AddCatalogArgument, which handles a single catalog in the other
        // builders; here both catalogs, at index 0 and 3, are plain arguments.
        static SQLRETURN DoForeignKeys(ITaskStatement& in_statement, const Names& in_names);

        static SQLRETURN RunCatalog(
            ITaskStatement& in_statement,
            const Names& in_names,
            const SQLForeignKeysParameters<Form>&)
        {
            return DoForeignKeys(in_statement, in_names);
        }
    };

    template <int Form>
    struct SQLSpecialColumnsParameters
    {
        // Fields follow the argument order of SQLSpecialColumns, with the identifier type ahead of
        // the names and the scope and nullable options after them.
        SQLUSMALLINT m_identifierType;
        TaskTextT<Form>* m_catalogName;
        SQLSMALLINT m_nameLength1;
        TaskTextT<Form>* m_schemaName;
        SQLSMALLINT m_nameLength2;
        TaskTextT<Form>* m_tableName;
        SQLSMALLINT m_nameLength3;
        SQLUSMALLINT m_scope;
        SQLUSMALLINT m_nullable;
    };

    template <int Form>
    class SQLSpecialColumnsTask
        : public CatalogTask<Form, SQLSpecialColumnsTask<Form>, SQLSpecialColumnsParameters<Form>, 3>
    {
    public:
        using Base = CatalogTask<Form, SQLSpecialColumnsTask, SQLSpecialColumnsParameters<Form>, 3>;
        using Names = typename Base::Names;
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLSPECIALCOLUMNS;
        static constexpr std::size_t NAME_STOPS_AT_NUL = 3;
        static constexpr const char* TASK_NAME = "SQLSpecialColumnsTask";
        static constexpr const char* TASK_CLASS = (1 == Form) ? "SQLSpecialColumnsTask<1>" : "SQLSpecialColumnsTask<0>";

        using Base::Base;

        // Returns only the text arguments; the three numeric options stay in the record and are
        // added by DoSpecialColumns.
        static std::array<CatalogNameArgument, 3> GetNameArguments(const SQLSpecialColumnsParameters<Form>& in_parameters)
        {
            return GetThreeNames(in_parameters);
        }

        static SQLRETURN DoSpecialColumns(
            ITaskStatement& in_statement,
            const Names& in_names,
            const SQLSpecialColumnsParameters<Form>& in_parameters);

        // Passes the record on, unlike the names-only kinds, because the identifier type, scope
        // and nullable values are read from it when the argument list is built.
        static SQLRETURN RunCatalog(
            ITaskStatement& in_statement,
            const Names& in_names,
            const SQLSpecialColumnsParameters<Form>& in_parameters)
        {
            return DoSpecialColumns(in_statement, in_names, in_parameters);
        }
    };

    template <int Form>
    struct SQLStatisticsParameters
    {
        TaskTextT<Form>* m_catalogName;
        SQLSMALLINT m_nameLength1;
        TaskTextT<Form>* m_schemaName;
        SQLSMALLINT m_nameLength2;
        TaskTextT<Form>* m_tableName;
        SQLSMALLINT m_nameLength3;
        // Both options travel as plain numbers behind the three names, at positions 3 and 4 of the
        // argument list, with no range check in this task.
        SQLUSMALLINT m_unique;
        SQLUSMALLINT m_reserved;
    };

    template <int Form>
    class SQLStatisticsTask : public CatalogTask<Form, SQLStatisticsTask<Form>, SQLStatisticsParameters<Form>, 3>
    {
    public:
        using Base = CatalogTask<Form, SQLStatisticsTask, SQLStatisticsParameters<Form>, 3>;
        using Names = typename Base::Names;
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLSTATISTICS;
        static constexpr std::size_t NAME_STOPS_AT_NUL = 3;
        static constexpr const char* TASK_NAME = "SQLStatisticsTask";
        static constexpr const char* TASK_CLASS = (1 == Form) ? "SQLStatisticsTask<1>" : "SQLStatisticsTask<0>";

        using Base::Base;

        // The catalog, schema and table fields have the names GetThreeNames expects, so the two
        // options that follow them do not get in its way.
        static std::array<CatalogNameArgument, 3> GetNameArguments(const SQLStatisticsParameters<Form>& in_parameters)
        {
            return GetThreeNames(in_parameters);
        }

        static SQLRETURN DoStatistics(
            ITaskStatement& in_statement,
            const Names& in_names,
            const SQLStatisticsParameters<Form>& in_parameters);

        // The record is needed for m_unique and m_reserved; its text pointers are not used, since
        // in_names already holds the converted text.
        static SQLRETURN RunCatalog(
            ITaskStatement& in_statement,
            const Names& in_names,
            const SQLStatisticsParameters<Form>& in_parameters)
        {
            return DoStatistics(in_statement, in_names, in_parameters);
        }
    };

    struct SQLGetTypeInfoParameters
    {
        // Handed on without a check, so SQL_ALL_TYPES (0) and codes the driver does not know reach
        // the connection as they are.
        SQLSMALLINT m_dataType;
    };

    /// One kind for SQLGetTypeInfo and SQLGetTypeInfoW: it has no text.
    class SQLGetTypeInfoTask : public ODBCTaskWithParameters<ITaskStatement, SQLGetTypeInfoTask, SQLGetTypeInfoParameters>
    {
    public:
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLGETTYPEINFO;
        static constexpr bool ASYNC_ALLOWED = true;
        static constexpr const char* TASK_NAME = "SQLGetTypeInfoTask";
        static constexpr const char* TASK_CLASS = "SQLGetTypeInfoTask";

        using ODBCTaskWithParameters::ODBCTaskWithParameters;

        // An ordinary member function, so unlike the builders of the templated kinds it needs no
        // explicit instantiation in the source file.
        static SQLRETURN DoGetTypeInfo(ITaskStatement& in_statement, const Parameters& in_parameters);

        // Nothing has to be converted first, so the call goes directly to the builder.
        static SQLRETURN DoSynchronously(ITaskStatement& in_statement, Parameters& in_parameters)
        {
            return DoGetTypeInfo(in_statement, in_parameters);
        }
    };
}
