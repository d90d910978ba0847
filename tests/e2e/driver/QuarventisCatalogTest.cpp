// The catalog functions of the driver through the driver manager, against the service test
// server's catalog: tables, columns, keys, procedures and their parameters, statistics and
// type information, with their columns in ODBC order (ODBC 2 names for an ODBC 2
// application), through libodbc, pyodbc and isql.

#include <algorithm>
#include <string>
#include <vector>

#include "driver/QuarventisServiceTest.h"

namespace
{
    using namespace KelvoE2ETest;

    /// A service with catalogs: customers and orders (a foreign key from orders to
    /// customers), a view, and a procedure with an input and an output parameter.
    constexpr const char* CATALOG_OPTIONS = R"("multipleCatalogs": true, "catalog": {
        "schemas": {"spark_catalog": ["default", "sales"]},
        "tables": [
            {"catalog": "spark_catalog", "schema": "sales", "name": "customers", "comment": "who buys",
             "primaryKey": ["id"],
             "columns": [{"name": "id", "type": "INT", "comment": "customer number"},
                         {"name": "name", "type": "STRING"}]},
            {"catalog": "spark_catalog", "schema": "sales", "name": "orders", "primaryKey": ["order_id"],
             "foreignKeys": [{"column": "customer_id", "parentCatalog": "spark_catalog", "parentSchema": "sales",
                              "parentTable": "customers", "parentColumn": "id"}],
             "columns": [{"name": "order_id", "type": "BIGINT"}, {"name": "customer_id", "type": "INT"}]},
            {"catalog": "spark_catalog", "schema": "sales", "name": "recent", "type": "VIEW",
             "columns": [{"name": "order_id", "type": "BIGINT"}]}],
        "procedures": [
            {"catalog": "spark_catalog", "schema": "sales", "name": "refresh", "comment": "nightly",
             "parameters": [{"name": "day", "mode": "IN", "dataType": "STRING", "fullDataType": "string",
                             "characterMaximumLength": 100, "characterOctetLength": 400},
                            {"name": "done", "mode": "OUT", "dataType": "INT", "fullDataType": "int",
                             "numericPrecision": 10, "numericPrecisionRadix": 10}]}]})";

    /// The service test server with the catalog above, at the protocol that lists stored
    /// procedures.
    class CatalogServer
    {
    public:
        // CATALOG_OPTIONS is a list of JSON members with no braces around it, so it can be parsed
        // only once it sits inside an object. Keep it in that form when adding to it: members
        // separated by commas, no outer braces.
        CatalogServer() : m_server(QuarventisConfiguration().Folder(), "3.5.0", 0xA509, "[]", CATALOG_OPTIONS)
        {
        }

        // The tests that connect through this fixture all take their connection string from here,
        // so they run with the same EnablePKFK setting, whether or not they look at keys.
        std::string Keys() const
        {
            return m_server.ConnectionKeys(";EnablePKFK=1");
        }

    private:
        // The server lives as long as this object. The tests declare the CatalogServer before the
        // CatalogStatement, and locals are destroyed in reverse order, so the connection is gone
        // before the server is.
        ServiceServerProcess m_server;
    };

    /// A result as column names and rows of text ("NULL" for NULL), every cell read as
    /// SQL_C_CHAR.
    struct CatalogResult
    {
        // Names and cells share their positions: the cell row[c] belongs to m_names[c]. Read keeps
        // this true by adding one cell to each row for each column it described.
        std::vector<std::string> m_names;
        // Stays empty both for a result without rows and for a failed call. Read reports the
        // failed call as a test failure, so an empty vector alone does not tell the two apart.
        std::vector<std::vector<std::string>> m_rows;

        /// The cells of one column, by name.
        std::vector<std::string> Column(const std::string& in_name) const
        {
            // An unknown name gives an empty vector rather than an error. A comparison with
            // expected cells then fails, and an at(0) on it throws, instead of reading past the
            // end. Should a name occur twice, the cells of both columns are returned one column
            // after the other: two rows would give four cells.
            std::vector<std::string> cells;
            for (std::size_t c = 0; c < m_names.size(); ++c)
            {
                // The comparison is exact and case-sensitive, so the lookup also checks how the
                // column name is spelled.
                if (m_names[c] == in_name)
                {
                    for (const std::vector<std::string>& row : m_rows)
                    {
                        cells.push_back(row[c]);
                    }
                }
            }
            return cells;
        }
    };

    /// A connected statement handle, freed with the object.
    class CatalogStatement
    {
    public:
        // The ODBC version goes to m_handles at construction because it has to be set on the
        // environment before a connection can be allocated from it. It decides which set of column
        // names an application sees; the tests here that use this class keep the ODBC 3 default.
        explicit CatalogStatement(const std::string& in_keys, SQLINTEGER in_version = SQL_OV_ODBC3) : m_handles(in_version)
        {
            const SQLRETURN connected = m_handles.DriverConnect(in_keys);
            // Checks in a constructor have to be EXPECT: the ASSERT macros return from the
            // function, which GoogleTest does not support here. After a failed connection the test
            // therefore goes on, and the allocation below and later catalog calls fail as well.
            // The first message, with the connection's diagnostics, is the one to read.
            EXPECT_TRUE(SQL_SUCCEEDED(connected)) << DescribeDiagnostics(SQL_HANDLE_DBC, m_handles.Connection());
            EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_handles.Connection(), &m_statement));
        }

        ~CatalogStatement()
        {
            // The destructor body runs before the members are destroyed, so the statement is freed
            // while the connection held by m_handles still exists.
            SQLFreeHandle(SQL_HANDLE_STMT, m_statement);
        }

        // A copy would hold the same statement handle, and both objects would free it.
        CatalogStatement(const CatalogStatement&) = delete;
        CatalogStatement& operator=(const CatalogStatement&) = delete;

        SQLHSTMT Get() const
        {
            return m_statement;
        }

        /// The result of the catalog call just made (which must have succeeded), closed after.
        CatalogResult Read(SQLRETURN in_call)
        {
            // Read takes the return code and does not make the call itself, so one reader serves
            // all the catalog functions. In statement.Read(SQLTables(statement.Get(), ...)) the
            // argument is evaluated first, so the result set is already open on m_statement when
            // this body starts. The call must have been made on this object's own handle.
            CatalogResult result;
            EXPECT_TRUE(SQL_SUCCEEDED(in_call)) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            // EXPECT only records the failure, and ASSERT cannot be used in a function that
            // returns a value, so this check leaves early. A failed call has opened no cursor, so
            // there is nothing to close on this path.
            if (!SQL_SUCCEEDED(in_call))
            {
                return result;
            }
            SQLSMALLINT count = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLNumResultCols(m_statement, &count));
            // ODBC numbers columns from 1 and the vectors count from 0, so column c ends up at
            // m_names[c - 1]: column 5 of SQLTables, REMARKS, is m_names[4].
            for (SQLSMALLINT c = 1; c <= count; ++c)
            {
                // Room for 127 characters and the terminator. The buffer starts zeroed, so a
                // column that could not be described still adds an empty name, and the later names
                // keep their positions.
                SQLCHAR name[128] = {};
                SQLSMALLINT length = 0;
                SQLSMALLINT type = 0;
                SQLULEN size = 0;
                SQLSMALLINT digits = 0;
                SQLSMALLINT nullable = 0;
                // Only the name is kept; type, size, digits and nullability are received because
                // the call reports them together.
                SQLDescribeCol(m_statement, static_cast<SQLUSMALLINT>(c), name, sizeof(name), &length, &type, &size, &digits,
                               &nullable);
                result.m_names.emplace_back(reinterpret_cast<const char*>(name));
            }
            // SQL_SUCCEEDED is false for SQL_NO_DATA, which ends the loop after the last row. With
            // an empty result that happens on the first fetch, and the column names are still
            // returned.
            for (SQLRETURN fetched = SQLFetch(m_statement); SQL_SUCCEEDED(fetched); fetched = SQLFetch(m_statement))
            {
                std::vector<std::string> row;
                for (SQLSMALLINT c = 1; c <= count; ++c)
                {
                    // A value of 512 bytes or more arrives cut to 511 and its terminator.
                    // SQLGetData reports this as SQL_SUCCESS_WITH_INFO, which counts as success
                    // below, so keep the catalog's texts shorter than that or enlarge the buffer.
                    char cell[512] = {};
                    SQLLEN indicator = 0;
                    // The cells are read in ascending column order, the order a driver has to
                    // support; going back to an earlier column works only with drivers that
                    // declare it.
                    const SQLRETURN got =
                        SQLGetData(m_statement, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, cell, sizeof(cell), &indicator);
                    EXPECT_TRUE(SQL_SUCCEEDED(got)) << result.m_names[static_cast<std::size_t>(c - 1)] << ": "
                                                    << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
                    // For NULL the driver sets the indicator and does not deliver any text, so
                    // without this check NULL would look like an empty string. The tests rely on
                    // the difference: the missing comment of "orders" is expected as "", not
                    // "NULL". A value whose text really is NULL cannot be told apart.
                    row.emplace_back((SQL_NULL_DATA == indicator) ? std::string("NULL") : std::string(cell));
                }
                result.m_rows.push_back(row);
            }
            // The tests make several catalog calls on one handle. With the cursor left open, the
            // next call would fail with an invalid cursor state. A result without rows has an open
            // cursor too.
            SQLCloseCursor(m_statement);
            return result;
        }

    private:
        // Declared before m_statement, so the environment and connection handles exist when the
        // constructor body allocates the statement.
        Handles m_handles;
        SQLHSTMT m_statement = SQL_NULL_HANDLE;
    };

    // The ODBC functions declare their name arguments as non-const although they only read them.
    // The cast drops the const of string literals, so use it for input arguments only: writing
    // through the pointer would be undefined behaviour.
    SQLCHAR* CatalogText(const char* in_text)
    {
        return reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text));
    }

    /// The first names of a result, as many as expected.
    std::vector<std::string> LeadingNames(const CatalogResult& in_result, std::size_t in_count)
    {
        // ODBC lets a driver add columns of its own after the defined ones, so the tests compare
        // only the leading names. The count is limited to the columns present: asking for 5 of a
        // 4-column result returns 4 names, and the comparison fails with a readable difference
        // instead of running past the end.
        return std::vector<std::string>(in_result.m_names.begin(),
                                        in_result.m_names.begin() +
                                            static_cast<std::ptrdiff_t>(std::min(in_count, in_result.m_names.size())));
    }

    TEST(QuarventisCatalogTest, TablesAndColumnsComeInOdbcOrderWithTypesAndRemarks)
    {
        const CatalogServer server;
        CatalogStatement statement(server.Keys());

        // "%" matches every table name. The null table type means no filter on the type, so the
        // view is listed along with the tables.
        const CatalogResult tables = statement.Read(SQLTables(statement.Get(), CatalogText("spark_catalog"), SQL_NTS,
                                                              CatalogText("sales"), SQL_NTS, CatalogText("%"), SQL_NTS,
                                                              nullptr, 0));
        EXPECT_EQ((std::vector<std::string>{"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "TABLE_TYPE", "REMARKS"}),
                  LeadingNames(tables, 5));
        // ODBC sorts SQLTables by type, then catalog, schema and name, so both TABLE rows precede
        // the VIEW row and "customers" precedes "orders". A table added to the "sales" schema has
        // to be entered here at its sorted place.
        const std::vector<std::vector<std::string>> expectedTables = {
            {"spark_catalog", "sales", "customers", "TABLE", "who buys"},
            {"spark_catalog", "sales", "orders", "TABLE", ""},
            {"spark_catalog", "sales", "recent", "VIEW", ""}};
        // ASSERT, because the loop and the check after it index the rows.
        ASSERT_EQ(expectedTables.size(), tables.m_rows.size());
        for (std::size_t r = 0; r < expectedTables.size(); ++r)
        {
            // Whole rows are compared, so this also requires exactly five columns, which the
            // comparison of the leading names does not.
            EXPECT_EQ(expectedTables[r], tables.m_rows[r]);
        }
        EXPECT_EQ("who buys", tables.m_rows[0][4]);

        // The same call with a type filter: of the three objects only "recent" is declared as a
        // VIEW in the catalog, so it alone may come back.
        const CatalogResult views = statement.Read(SQLTables(statement.Get(), CatalogText("spark_catalog"), SQL_NTS,
                                                             CatalogText("sales"), SQL_NTS, CatalogText("%"), SQL_NTS,
                                                             CatalogText("VIEW"), SQL_NTS));
        EXPECT_EQ((std::vector<std::string>{"recent"}), views.Column("TABLE_NAME"));

        const CatalogResult columns = statement.Read(SQLColumns(statement.Get(), CatalogText("spark_catalog"), SQL_NTS,
                                                                CatalogText("sales"), SQL_NTS, CatalogText("customers"),
                                                                SQL_NTS, CatalogText("%"), SQL_NTS));
        EXPECT_EQ((std::vector<std::string>{"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "TYPE_NAME",
                                            "COLUMN_SIZE", "BUFFER_LENGTH", "DECIMAL_DIGITS", "NUM_PREC_RADIX", "NULLABLE",
                                            "REMARKS", "COLUMN_DEF", "SQL_DATA_TYPE", "SQL_DATETIME_SUB",
                                            "CHAR_OCTET_LENGTH", "ORDINAL_POSITION", "IS_NULLABLE"}),
                  LeadingNames(columns, 18));
        EXPECT_EQ((std::vector<std::string>{"id", "name"}), columns.Column("COLUMN_NAME"));
        // Cells are text, so the type code is compared in its decimal form: INT is SQL_INTEGER,
        // which is "4".
        EXPECT_EQ(std::to_string(SQL_INTEGER), columns.Column("DATA_TYPE").at(0));
        EXPECT_EQ("customer number", columns.Column("REMARKS").at(0));
        // Positions count from 1 in the order in which the catalog declares the columns.
        EXPECT_EQ((std::vector<std::string>{"1", "2"}), columns.Column("ORDINAL_POSITION"));
    }

    TEST(QuarventisCatalogTest, KeysStatisticsAndTypeInformation)
    {
        const CatalogServer server;
        CatalogStatement statement(server.Keys());

        const CatalogResult primary = statement.Read(SQLPrimaryKeys(statement.Get(), CatalogText("spark_catalog"), SQL_NTS,
                                                                    CatalogText("sales"), SQL_NTS, CatalogText("orders"),
                                                                    SQL_NTS));
        // The complete list of names is compared here, not just the leading ones, so an added
        // driver column would fail this check.
        EXPECT_EQ((std::vector<std::string>{"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "KEY_SEQ", "PK_NAME"}),
                  primary.m_names);
        EXPECT_EQ((std::vector<std::string>{"order_id"}), primary.Column("COLUMN_NAME"));
        // KEY_SEQ is the position of the column within the key, counted from 1. The key of
        // "orders" has one column, so there is one row.
        EXPECT_EQ((std::vector<std::string>{"1"}), primary.Column("KEY_SEQ"));

        // The metastore catalog holds no keys: an empty result, no error.
        const CatalogResult none = statement.Read(SQLPrimaryKeys(statement.Get(), CatalogText("hive_metastore"), SQL_NTS,
                                                                 CatalogText("sales"), SQL_NTS, CatalogText("orders"), SQL_NTS));
        EXPECT_TRUE(none.m_rows.empty());

        // The first three names are the table with the primary key, the last three the table with
        // the foreign key. Giving both sides asks for the keys in "orders" that refer to
        // "customers"; with the two swapped, the catalog has no such key.
        const CatalogResult foreign = statement.Read(SQLForeignKeys(
            statement.Get(), CatalogText("spark_catalog"), SQL_NTS, CatalogText("sales"), SQL_NTS, CatalogText("customers"),
            SQL_NTS, CatalogText("spark_catalog"), SQL_NTS, CatalogText("sales"), SQL_NTS, CatalogText("orders"), SQL_NTS));
        EXPECT_EQ((std::vector<std::string>{"PKTABLE_CAT", "PKTABLE_SCHEM", "PKTABLE_NAME", "PKCOLUMN_NAME", "FKTABLE_CAT",
                                            "FKTABLE_SCHEM", "FKTABLE_NAME", "FKCOLUMN_NAME", "KEY_SEQ", "UPDATE_RULE",
                                            "DELETE_RULE", "FK_NAME", "PK_NAME", "DEFERRABILITY"}),
                  foreign.m_names);
        ASSERT_EQ(1u, foreign.m_rows.size());
        // Together these two checks fix the direction of the key: orders.customer_id refers to
        // customers.id.
        EXPECT_EQ("id", foreign.Column("PKCOLUMN_NAME").at(0));
        EXPECT_EQ("customer_id", foreign.Column("FKCOLUMN_NAME").at(0));

        // The catalog above defines no indexes or statistics, so only the success of the call and
        // the column names are checked, not the rows.
        const CatalogResult statistics = statement.Read(SQLStatistics(statement.Get(), CatalogText("spark_catalog"), SQL_NTS,
                                                                      CatalogText("sales"), SQL_NTS, CatalogText("orders"),
                                                                      SQL_NTS, SQL_INDEX_ALL, SQL_QUICK));
        EXPECT_EQ((std::vector<std::string>{"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "NON_UNIQUE", "INDEX_QUALIFIER",
                                            "INDEX_NAME", "TYPE", "ORDINAL_POSITION", "COLUMN_NAME", "ASC_OR_DESC",
                                            "CARDINALITY", "PAGES", "FILTER_CONDITION"}),
                  LeadingNames(statistics, 13));

        const CatalogResult types = statement.Read(SQLGetTypeInfo(statement.Get(), SQL_ALL_TYPES));
        EXPECT_EQ((std::vector<std::string>{"TYPE_NAME", "DATA_TYPE", "COLUMN_SIZE", "LITERAL_PREFIX", "LITERAL_SUFFIX",
                                            "CREATE_PARAMS", "NULLABLE", "CASE_SENSITIVE", "SEARCHABLE",
                                            "UNSIGNED_ATTRIBUTE", "FIXED_PREC_SCALE", "AUTO_UNIQUE_VALUE", "LOCAL_TYPE_NAME",
                                            "MINIMUM_SCALE", "MAXIMUM_SCALE", "SQL_DATA_TYPE", "SQL_DATETIME_SUB",
                                            "NUM_PREC_RADIX", "INTERVAL_PRECISION"}),
                  LeadingNames(types, 19));
        // Kept in a variable because Column returns a new vector on each call: begin and end have
        // to come from the same one for std::find and the comparison with end.
        const std::vector<std::string> typeNames = types.Column("TYPE_NAME");
        // The types are searched for rather than compared as a list, so the driver can offer
        // further types without breaking the test.
        EXPECT_NE(typeNames.end(), std::find(typeNames.begin(), typeNames.end(), "INT"));
        EXPECT_NE(typeNames.end(), std::find(typeNames.begin(), typeNames.end(), "STRING"));
    }

    TEST(QuarventisCatalogTest, ProceduresAndTheirParameters)
    {
        const CatalogServer server;
        CatalogStatement statement(server.Keys());

        const CatalogResult procedures = statement.Read(SQLProcedures(statement.Get(), CatalogText("spark_catalog"), SQL_NTS,
                                                                      CatalogText("sales"), SQL_NTS, CatalogText("%"), SQL_NTS));
        EXPECT_EQ((std::vector<std::string>{"PROCEDURE_CAT", "PROCEDURE_SCHEM", "PROCEDURE_NAME", "NUM_INPUT_PARAMS",
                                            "NUM_OUTPUT_PARAMS", "NUM_RESULT_SETS", "REMARKS", "PROCEDURE_TYPE"}),
                  LeadingNames(procedures, 8));
        EXPECT_EQ((std::vector<std::string>{"refresh"}), procedures.Column("PROCEDURE_NAME"));
        EXPECT_EQ((std::vector<std::string>{"nightly"}), procedures.Column("REMARKS"));
        // The type separates a procedure from a function, which would have a return value and be
        // reported as SQL_PT_FUNCTION.
        EXPECT_EQ((std::vector<std::string>{std::to_string(SQL_PT_PROCEDURE)}), procedures.Column("PROCEDURE_TYPE"));

        const CatalogResult parameters = statement.Read(SQLProcedureColumns(
            statement.Get(), CatalogText("spark_catalog"), SQL_NTS, CatalogText("sales"), SQL_NTS, CatalogText("refresh"),
            SQL_NTS, CatalogText("%"), SQL_NTS));
        EXPECT_EQ((std::vector<std::string>{"PROCEDURE_CAT", "PROCEDURE_SCHEM", "PROCEDURE_NAME", "COLUMN_NAME", "COLUMN_TYPE",
                                            "DATA_TYPE", "TYPE_NAME", "COLUMN_SIZE", "BUFFER_LENGTH", "DECIMAL_DIGITS",
                                            "NUM_PREC_RADIX", "NULLABLE", "REMARKS", "COLUMN_DEF", "SQL_DATA_TYPE",
                                            "SQL_DATETIME_SUB", "CHAR_OCTET_LENGTH", "ORDINAL_POSITION", "IS_NULLABLE"}),
                  LeadingNames(parameters, 19));
        EXPECT_EQ((std::vector<std::string>{"day", "done"}), parameters.Column("COLUMN_NAME"));
        // The modes IN and OUT become SQL_PARAM_INPUT (1) and SQL_PARAM_OUTPUT (4); the pyodbc
        // test below looks for the same two numbers.
        EXPECT_EQ((std::vector<std::string>{std::to_string(SQL_PARAM_INPUT), std::to_string(SQL_PARAM_OUTPUT)}),
                  parameters.Column("COLUMN_TYPE"));
        // The size comes from a different property for each kind of type: 100 is the
        // characterMaximumLength of "day", 10 the numericPrecision of "done".
        EXPECT_EQ((std::vector<std::string>{"100", "10"}), parameters.Column("COLUMN_SIZE"));
        EXPECT_EQ((std::vector<std::string>{"400", "10"}), parameters.Column("BUFFER_LENGTH"));
        // Input and output parameters share one numbering, so the output parameter is 2 and not 1.
        EXPECT_EQ((std::vector<std::string>{"1", "2"}), parameters.Column("ORDINAL_POSITION"));
    }

#ifdef KELVO_E2E_RUN_CLIENTS
    // The applications users run: against the normal build only (their own code is not
    // built with the sanitizers).
    /// pyodbc's catalog methods print their rows (fields joined by "|", None as "NULL").
    constexpr const char* PYODBC_CATALOG_SCRIPT = R"(
import sys
import pyodbc
connection = pyodbc.connect(sys.argv[1], autocommit=True)
cursor = connection.cursor()
def show(label, rows):
    for row in rows:
        print(label + ":" + "|".join("NULL" if value is None else str(value) for value in row))
show("tables", cursor.tables(catalog="spark_catalog", schema="sales").fetchall())
show("columns", cursor.columns(catalog="spark_catalog", schema="sales", table="orders").fetchall())
show("primaryKeys", cursor.primaryKeys("orders", catalog="spark_catalog", schema="sales").fetchall())
show("foreignKeys", cursor.foreignKeys(foreignTable="orders", foreignCatalog="spark_catalog",
                                      foreignSchema="sales").fetchall())
show("procedures", cursor.procedures(catalog="spark_catalog", schema="sales").fetchall())
show("procedureColumns", cursor.procedureColumns(catalog="spark_catalog", schema="sales", procedure="refresh").fetchall())
show("statistics", cursor.statistics("orders", catalog="spark_catalog", schema="sales").fetchall())
show("typeInfo", cursor.getTypeInfo(pyodbc.SQL_INTEGER).fetchall())
connection.close()
print("closed")
)";

    // The script is passed with -c, so the argument after it, the connection string, is
    // sys.argv[1]. Each row is printed on its own line after the label of its method, which lets
    // the checks search the output for the start of a row without depending on the order of rows
    // or on trailing columns.
    TEST(QuarventisCatalogTest, PyodbcCatalogMethodsReturnTheServersRows)
    {
        const CatalogServer server;
        const ProcessResult result = RunProcess({"/usr/bin/python3", "-c", PYODBC_CATALOG_SCRIPT, server.Keys()},
                                                QuarventisConfiguration().Variables());
        const std::string& output = result.m_output;
        // The closing newline makes this a check of the whole row: the comment has to be the last
        // column.
        EXPECT_NE(std::string::npos, output.find("tables:spark_catalog|sales|customers|TABLE|who buys\n")) << output;
        EXPECT_NE(std::string::npos, output.find("tables:spark_catalog|sales|recent|VIEW|")) << output;
        // SQL_BIGINT is negative, so the text searched for ends in "order_id|-5".
        EXPECT_NE(std::string::npos, output.find("columns:spark_catalog|sales|orders|order_id|" + std::to_string(SQL_BIGINT)))
            << output;
        EXPECT_NE(std::string::npos, output.find("columns:spark_catalog|sales|orders|customer_id|" + std::to_string(SQL_INTEGER)))
            << output;
        EXPECT_NE(std::string::npos, output.find("primaryKeys:spark_catalog|sales|orders|order_id|1|")) << output;
        // The script names only the table with the foreign key, so the parent table and its column
        // in this row have to come from the driver's answer.
        EXPECT_NE(std::string::npos, output.find("foreignKeys:spark_catalog|sales|customers|id|spark_catalog|sales|orders|"
                                                 "customer_id|1|"))
            << output;
        EXPECT_NE(std::string::npos, output.find("procedures:spark_catalog|sales|refresh|")) << output;
        // The number after the parameter name is COLUMN_TYPE: 1 for input here, 4 for output in
        // the next check.
        EXPECT_NE(std::string::npos, output.find("procedureColumns:spark_catalog|sales|refresh|day|1|")) << output;
        EXPECT_NE(std::string::npos, output.find("procedureColumns:spark_catalog|sales|refresh|done|4|")) << output;
        EXPECT_NE(std::string::npos, output.find("typeInfo:INT|" + std::to_string(SQL_INTEGER))) << output;
        // Printed as the last line of the script, after the connection is closed. An exception in
        // any method would end the script before it, so this also covers the statistics call,
        // whose rows are not checked.
        EXPECT_NE(std::string::npos, output.find("closed")) << output;
    }

    /// isql's "help" lists tables and "help TABLE" the columns of one, at ODBC 2 by default:
    /// the ODBC 2 column names head its tables.
    TEST(QuarventisCatalogTest, IsqlHelpListsTablesAndColumnsWithOdbc2Names)
    {
        const CatalogServer server;
        E2EConfiguration& config = QuarventisConfiguration();
        // With -k isql takes a full connection string instead of a data source name, and -b keeps
        // it from prompting. The two commands are the last argument, one to a line: the first
        // lists the tables, the second the columns of "orders".
        const ProcessResult odbc2 = RunProcess({"isql", "-b", "-k", server.Keys()}, config.Variables(), "help\nhelp orders\n");
        // TABLE_QUALIFIER and TABLE_OWNER are the ODBC 2 names of TABLE_CAT and TABLE_SCHEM, and
        // PRECISION below is that of COLUMN_SIZE.
        EXPECT_NE(std::string::npos, odbc2.m_output.find("TABLE_QUALIFIER")) << odbc2.m_output;
        EXPECT_NE(std::string::npos, odbc2.m_output.find("TABLE_OWNER")) << odbc2.m_output;
        EXPECT_NE(std::string::npos, odbc2.m_output.find("customers")) << odbc2.m_output;
        EXPECT_NE(std::string::npos, odbc2.m_output.find("recent")) << odbc2.m_output;
        // This name appears in the column list of "orders" and not in the list of tables, so
        // finding it shows that the second command worked too.
        EXPECT_NE(std::string::npos, odbc2.m_output.find("customer_id")) << odbc2.m_output;
        EXPECT_NE(std::string::npos, odbc2.m_output.find("PRECISION")) << odbc2.m_output;
        // Here the text must be absent: the names above could be found even if one of the commands
        // had reported an error.
        EXPECT_EQ(std::string::npos, odbc2.m_output.find("[ISQL]ERROR")) << odbc2.m_output;

        // The same commands with -3, which makes isql an ODBC 3 application, so the same driver
        // has to answer with the ODBC 3 names. TABLE_CAT is not part of TABLE_QUALIFIER, so the
        // old heading cannot satisfy the check.
        const ProcessResult odbc3 =
            RunProcess({"isql", "-3", "-b", "-k", server.Keys()}, config.Variables(), "help\nhelp orders\n");
        EXPECT_NE(std::string::npos, odbc3.m_output.find("TABLE_CAT")) << odbc3.m_output;
        EXPECT_NE(std::string::npos, odbc3.m_output.find("COLUMN_SIZE")) << odbc3.m_output;
        EXPECT_NE(std::string::npos, odbc3.m_output.find("customer_id")) << odbc3.m_output;
        EXPECT_EQ(std::string::npos, odbc3.m_output.find("[ISQL]ERROR")) << odbc3.m_output;
    }
#endif
}
