/* An ODBC application in C, linked to libodbc only, that reads results the ways applications
 * do and prints what it read in one canonical text form, for the end-to-end tests to compare
 * with the values the server was given.
 *
 * Usage: quarventis_fetch_client <subcommand> <connection string> <arguments...>
 *
 *   read <keys> <sql> <direct|prepare> <bound|getdata>
 *       One row per SQLFetch. "bound": every column bound with SQLBindCol to the C type of
 *       its SQL type; "getdata": every column read with SQLGetData, character and binary
 *       columns in pieces of READ_PIECE bytes. Prints "columns <n>", then one line per row,
 *       "row <cell>|<cell>|...", then "rows <n>".
 *
 *   bulk <keys> <sql> <direct|prepare> <column|row>
 *       Block fetch into bound arrays of BULK_ROWS rows (SQL_ATTR_ROW_ARRAY_SIZE), column-wise
 *       or row-wise, with an 8-byte rows-fetched count and row statuses. The first five
 *       result columns must be an integer, a big integer, a double, a string and a date.
 *       Prints "rowsets <n>", "fetched <count>x<times>,..." (runs of equal rows-fetched
 *       counts), "statuses success=<n> norow=<n> other=<n>", "text <hash>" (of the rows'
 *       canonical text, the same in both layouts) and "raw <hash>" (of the raw bytes of the
 *       bound buffers after each fetch, for comparing runs in the same layout).
 *
 * Cells: NULL; integers and bits in decimal; doubles with %.17g; dates YYYY-MM-DD;
 * timestamps YYYY-MM-DD HH:MM:SS.ffffff; binary in lower-case hex; text as it came. A value
 * of more than LONG_VALUE bytes (text) or bytes (binary) prints as "<n bytes fnv xxxxxxxx>"
 * (FNV-1a over the bytes). Errors print "error <SQLSTATE> <text>" and end the program with
 * status 1.
 *
 *   pool <keys> <folder>
 *       For a driver manager with pooling on: the connection runs "select a from t", goes to
 *       the pool and is taken from it again by the next connect (which runs the statement
 *       again). Then, steered by files in <folder> (the program makes "alive" and "released",
 *       and waits for "gone" and "next"): once "gone" shows, runs the statement and prints
 *       "exec <SQLSTATE>", then "dead <true|false>" (SQL_ATTR_CONNECTION_DEAD), disconnects;
 *       once "next" shows, connects again and prints "connect <SQLSTATE>" or "connect ok <a>".
 *
 * More subcommands may be added beside these; each is one function taking the arguments
 * after the connection string.
 */

#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sql.h>
#include <sqlext.h>

enum
{
    READ_PIECE = 1000,
    LONG_VALUE = 256,
    BULK_ROWS = 1000,
    BULK_TEXT = 64,
    /* Room for the longest value a read binds: 4 MB of text and its terminator. */
    BOUND_BYTES = 4 * 1024 * 1024 + 1
};

static SQLHENV g_environment = SQL_NULL_HENV;
static SQLHDBC g_connection = SQL_NULL_HDBC;
static SQLHSTMT g_statement = SQL_NULL_HSTMT;
static const char* g_keys = NULL;

/* Growing byte text ------------------------------------------------------------------------ */

typedef struct
{
    char* m_bytes;
    size_t m_length;
    size_t m_capacity;
} Text;

static void TextAppend(Text* io_text, const void* in_bytes, size_t in_length)
{
    if (io_text->m_length + in_length + 1 > io_text->m_capacity)
    {
        size_t capacity = (0 == io_text->m_capacity) ? 256 : io_text->m_capacity;
        while (io_text->m_length + in_length + 1 > capacity)
        {
            capacity *= 2;
        }
        char* const grown = realloc(io_text->m_bytes, capacity);
        if (NULL == grown)
        {
            fprintf(stderr, "out of memory\n");
            exit(1);
        }
        io_text->m_bytes = grown;
        io_text->m_capacity = capacity;
    }
    memcpy(io_text->m_bytes + io_text->m_length, in_bytes, in_length);
    io_text->m_length += in_length;
    io_text->m_bytes[io_text->m_length] = '\0';
}

static void TextAppendString(Text* io_text, const char* in_string)
{
    TextAppend(io_text, in_string, strlen(in_string));
}

static uint32_t Fnv(const void* in_bytes, size_t in_length, uint32_t in_hash)
{
    const unsigned char* bytes = in_bytes;
    for (size_t i = 0; i < in_length; ++i)
    {
        in_hash = (in_hash ^ bytes[i]) * 16777619u;
    }
    return in_hash;
}

static const uint32_t FNV_START = 2166136261u;

/* Appends a text or binary value in its canonical form. */
static void AppendValue(Text* io_line, const unsigned char* in_bytes, size_t in_length, int in_isBinary)
{
    char buffer[64];
    if (in_length > LONG_VALUE)
    {
        snprintf(buffer, sizeof(buffer), "<%zu bytes fnv %08" PRIx32 ">", in_length, Fnv(in_bytes, in_length, FNV_START));
        TextAppendString(io_line, buffer);
        return;
    }
    if (!in_isBinary)
    {
        TextAppend(io_line, in_bytes, in_length);
        return;
    }
    for (size_t i = 0; i < in_length; ++i)
    {
        snprintf(buffer, sizeof(buffer), "%02x", in_bytes[i]);
        TextAppendString(io_line, buffer);
    }
}

/* Diagnostics ------------------------------------------------------------------------------ */

static void Fail(SQLSMALLINT in_type, SQLHANDLE in_handle, const char* in_call)
{
    SQLCHAR state[6] = {0};
    SQLCHAR message[1024] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRec(in_type, in_handle, 1, state, &native, message, sizeof(message), &length)))
    {
        printf("error %s %s (%s)\n", state, message, in_call);
    }
    else
    {
        printf("error ----- no diagnostics (%s)\n", in_call);
    }
    exit(1);
}

static void Check(SQLRETURN in_result, SQLSMALLINT in_type, SQLHANDLE in_handle, const char* in_call)
{
    if (!SQL_SUCCEEDED(in_result))
    {
        Fail(in_type, in_handle, in_call);
    }
}

static void CheckStatement(SQLRETURN in_result, const char* in_call)
{
    Check(in_result, SQL_HANDLE_STMT, g_statement, in_call);
}

static void Connect(const char* in_keys)
{
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &g_environment)))
    {
        printf("error ----- no environment\n");
        exit(1);
    }
    Check(SQLSetEnvAttr(g_environment, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0), SQL_HANDLE_ENV, g_environment,
          "SQLSetEnvAttr");
    Check(SQLAllocHandle(SQL_HANDLE_DBC, g_environment, &g_connection), SQL_HANDLE_ENV, g_environment, "SQLAllocHandle");
    Check(SQLDriverConnect(g_connection, NULL, (SQLCHAR*)in_keys, SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, g_connection, "SQLDriverConnect");
    Check(SQLAllocHandle(SQL_HANDLE_STMT, g_connection, &g_statement), SQL_HANDLE_DBC, g_connection, "SQLAllocHandle");
}

static void Disconnect(void)
{
    CheckStatement(SQLFreeHandle(SQL_HANDLE_STMT, g_statement), "SQLFreeHandle");
    Check(SQLDisconnect(g_connection), SQL_HANDLE_DBC, g_connection, "SQLDisconnect");
    SQLFreeHandle(SQL_HANDLE_DBC, g_connection);
    SQLFreeHandle(SQL_HANDLE_ENV, g_environment);
}

/* Runs the statement directly, or prepares it and executes it. */
static void Run(const char* in_sql, const char* in_how)
{
    if (0 == strcmp(in_how, "prepare"))
    {
        CheckStatement(SQLPrepare(g_statement, (SQLCHAR*)in_sql, SQL_NTS), "SQLPrepare");
        CheckStatement(SQLExecute(g_statement), "SQLExecute");
        return;
    }
    if (0 != strcmp(in_how, "direct"))
    {
        printf("error ----- neither direct nor prepare: %s\n", in_how);
        exit(2);
    }
    CheckStatement(SQLExecDirect(g_statement, (SQLCHAR*)in_sql, SQL_NTS), "SQLExecDirect");
}

/* The canonical cells of the C types used ---------------------------------------------------- */

/* The C type a column of this SQL type is read as. */
static SQLSMALLINT CTypeOf(SQLSMALLINT in_sqlType)
{
    switch (in_sqlType)
    {
    case SQL_BIT: return SQL_C_BIT;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: return SQL_C_SBIGINT;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: return SQL_C_DOUBLE;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return SQL_C_BINARY;
    case SQL_TYPE_DATE: return SQL_C_TYPE_DATE;
    case SQL_TYPE_TIMESTAMP: return SQL_C_TYPE_TIMESTAMP;
    default: return SQL_C_CHAR; /* text, decimals and intervals: their text form */
    }
}

static void AppendFixed(Text* io_line, SQLSMALLINT in_cType, const void* in_value)
{
    char buffer[64];
    switch (in_cType)
    {
    case SQL_C_BIT:
        snprintf(buffer, sizeof(buffer), "%u", (unsigned)*(const SQLCHAR*)in_value);
        break;
    case SQL_C_SBIGINT:
        snprintf(buffer, sizeof(buffer), "%" PRId64, (int64_t)*(const SQLBIGINT*)in_value);
        break;
    case SQL_C_SLONG:
        snprintf(buffer, sizeof(buffer), "%" PRId32, (int32_t)*(const SQLINTEGER*)in_value);
        break;
    case SQL_C_DOUBLE:
        snprintf(buffer, sizeof(buffer), "%.17g", *(const SQLDOUBLE*)in_value);
        break;
    case SQL_C_TYPE_DATE:
    {
        const SQL_DATE_STRUCT* date = in_value;
        snprintf(buffer, sizeof(buffer), "%04d-%02u-%02u", (int)date->year, (unsigned)date->month, (unsigned)date->day);
        break;
    }
    case SQL_C_TYPE_TIMESTAMP:
    {
        const SQL_TIMESTAMP_STRUCT* stamp = in_value;
        snprintf(buffer, sizeof(buffer), "%04d-%02u-%02u %02u:%02u:%02u.%06lu", (int)stamp->year, (unsigned)stamp->month,
                 (unsigned)stamp->day, (unsigned)stamp->hour, (unsigned)stamp->minute, (unsigned)stamp->second,
                 (unsigned long)(stamp->fraction / 1000));
        break;
    }
    default:
        snprintf(buffer, sizeof(buffer), "?");
        break;
    }
    TextAppendString(io_line, buffer);
}

/* read ------------------------------------------------------------------------------------- */

typedef struct
{
    SQLSMALLINT m_cType;
    SQLLEN m_indicator;
    /* Fixed values (a date, a timestamp, a number) or BOUND_BYTES of text or binary. */
    union
    {
        SQLCHAR m_bit;
        SQLBIGINT m_integer;
        SQLDOUBLE m_double;
        SQL_DATE_STRUCT m_date;
        SQL_TIMESTAMP_STRUCT m_timestamp;
    } m_fixed;
    unsigned char* m_bytes;
} ReadColumn;

static int IsVariable(SQLSMALLINT in_cType)
{
    return (SQL_C_CHAR == in_cType) || (SQL_C_BINARY == in_cType);
}

/* A value read with SQLGetData, in pieces for text and binary. */
static void GetDataCell(Text* io_line, SQLUSMALLINT in_column, SQLSMALLINT in_cType)
{
    if (!IsVariable(in_cType))
    {
        ReadColumn cell;
        memset(&cell, 0, sizeof(cell));
        CheckStatement(SQLGetData(g_statement, in_column, in_cType, &cell.m_fixed, sizeof(cell.m_fixed), &cell.m_indicator),
                       "SQLGetData");
        if (SQL_NULL_DATA == cell.m_indicator)
        {
            TextAppendString(io_line, "NULL");
            return;
        }
        AppendFixed(io_line, in_cType, &cell.m_fixed);
        return;
    }
    Text value = {NULL, 0, 0};
    unsigned char piece[READ_PIECE];
    for (;;)
    {
        SQLLEN indicator = 0;
        const SQLRETURN result = SQLGetData(g_statement, in_column, in_cType, piece, sizeof(piece), &indicator);
        if (SQL_NO_DATA == result)
        {
            break;
        }
        CheckStatement(result, "SQLGetData");
        if (SQL_NULL_DATA == indicator)
        {
            TextAppendString(io_line, "NULL");
            free(value.m_bytes);
            return;
        }
        /* A piece holds the buffer less its terminator, or what was left of the value. */
        const size_t room = (SQL_C_CHAR == in_cType) ? sizeof(piece) - 1 : sizeof(piece);
        const size_t got = ((SQL_NO_TOTAL == indicator) || ((size_t)indicator > room)) ? room : (size_t)indicator;
        TextAppend(&value, piece, got);
        if (SQL_SUCCESS == result)
        {
            break;
        }
    }
    AppendValue(io_line, (const unsigned char*)(value.m_bytes ? value.m_bytes : ""), value.m_length, SQL_C_BINARY == in_cType);
    free(value.m_bytes);
}

static void BoundCell(Text* io_line, const ReadColumn* in_column)
{
    if (SQL_NULL_DATA == in_column->m_indicator)
    {
        TextAppendString(io_line, "NULL");
        return;
    }
    if (!IsVariable(in_column->m_cType))
    {
        AppendFixed(io_line, in_column->m_cType, &in_column->m_fixed);
        return;
    }
    AppendValue(io_line, in_column->m_bytes, (size_t)in_column->m_indicator, SQL_C_BINARY == in_column->m_cType);
}

static int Read(int argc, char** argv)
{
    if (3 != argc)
    {
        printf("error ----- read <sql> <direct|prepare> <bound|getdata>\n");
        return 2;
    }
    const int isBound = (0 == strcmp(argv[2], "bound"));
    Run(argv[0], argv[1]);
    SQLSMALLINT count = 0;
    CheckStatement(SQLNumResultCols(g_statement, &count), "SQLNumResultCols");
    printf("columns %d\n", (int)count);
    ReadColumn* const columns = calloc((size_t)count + 1, sizeof(ReadColumn));
    for (SQLUSMALLINT c = 1; c <= (SQLUSMALLINT)count; ++c)
    {
        SQLSMALLINT sqlType = 0;
        CheckStatement(SQLDescribeCol(g_statement, c, NULL, 0, NULL, &sqlType, NULL, NULL, NULL), "SQLDescribeCol");
        ReadColumn* const column = &columns[c];
        column->m_cType = CTypeOf(sqlType);
        if (!isBound)
        {
            continue;
        }
        if (IsVariable(column->m_cType))
        {
            column->m_bytes = malloc(BOUND_BYTES);
            CheckStatement(SQLBindCol(g_statement, c, column->m_cType, column->m_bytes, BOUND_BYTES, &column->m_indicator),
                           "SQLBindCol");
        }
        else
        {
            CheckStatement(SQLBindCol(g_statement, c, column->m_cType, &column->m_fixed, sizeof(column->m_fixed),
                                      &column->m_indicator),
                           "SQLBindCol");
        }
    }
    long rows = 0;
    SQLRETURN fetched;
    while (SQL_SUCCEEDED(fetched = SQLFetch(g_statement)))
    {
        Text line = {NULL, 0, 0};
        TextAppendString(&line, "row ");
        for (SQLUSMALLINT c = 1; c <= (SQLUSMALLINT)count; ++c)
        {
            if (c > 1)
            {
                TextAppendString(&line, "|");
            }
            if (isBound)
            {
                BoundCell(&line, &columns[c]);
            }
            else
            {
                GetDataCell(&line, c, columns[c].m_cType);
            }
        }
        printf("%s\n", line.m_bytes);
        free(line.m_bytes);
        ++rows;
    }
    if (SQL_NO_DATA != fetched)
    {
        Fail(SQL_HANDLE_STMT, g_statement, "SQLFetch");
    }
    printf("rows %ld\n", rows);
    CheckStatement(SQLFreeStmt(g_statement, SQL_CLOSE), "SQLFreeStmt");
    CheckStatement(SQLFreeStmt(g_statement, SQL_UNBIND), "SQLFreeStmt");
    for (SQLSMALLINT c = 1; c <= count; ++c)
    {
        free(columns[c].m_bytes);
    }
    free(columns);
    return 0;
}

/* bulk ------------------------------------------------------------------------------------- */

/* One row of the row-wise layout; the column-wise layout has one array per member. */
typedef struct
{
    SQLINTEGER m_integer;
    SQLLEN m_integerIndicator;
    SQLBIGINT m_big;
    SQLLEN m_bigIndicator;
    SQLDOUBLE m_double;
    SQLLEN m_doubleIndicator;
    SQLCHAR m_text[BULK_TEXT];
    SQLLEN m_textIndicator;
    SQL_DATE_STRUCT m_date;
    SQLLEN m_dateIndicator;
} BulkRow;

typedef struct
{
    SQLINTEGER m_integer[BULK_ROWS];
    SQLLEN m_integerIndicator[BULK_ROWS];
    SQLBIGINT m_big[BULK_ROWS];
    SQLLEN m_bigIndicator[BULK_ROWS];
    SQLDOUBLE m_double[BULK_ROWS];
    SQLLEN m_doubleIndicator[BULK_ROWS];
    SQLCHAR m_text[BULK_ROWS][BULK_TEXT];
    SQLLEN m_textIndicator[BULK_ROWS];
    SQL_DATE_STRUCT m_date[BULK_ROWS];
    SQLLEN m_dateIndicator[BULK_ROWS];
} BulkColumns;

static void BulkCell(Text* io_line, SQLLEN in_indicator, SQLSMALLINT in_cType, const void* in_value)
{
    if (SQL_NULL_DATA == in_indicator)
    {
        TextAppendString(io_line, "NULL");
    }
    else if (SQL_C_CHAR == in_cType)
    {
        AppendValue(io_line, in_value, (size_t)in_indicator, 0);
    }
    else
    {
        AppendFixed(io_line, in_cType, in_value);
    }
}

static int Bulk(int argc, char** argv)
{
    if (3 != argc)
    {
        printf("error ----- bulk <sql> <direct|prepare> <column|row>\n");
        return 2;
    }
    const int isRowWise = (0 == strcmp(argv[2], "row"));
    BulkRow* const rows = calloc(BULK_ROWS, sizeof(BulkRow));
    BulkColumns* const columns = calloc(1, sizeof(BulkColumns));
    /* The count is 8 bytes in a 64-bit build, as the driver writes it. */
    SQLULEN rowsFetched = 0;
    _Static_assert(8 == sizeof(SQLULEN), "SQLULEN is 8 bytes");
    SQLUSMALLINT statuses[BULK_ROWS];
    CheckStatement(SQLSetStmtAttr(g_statement, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)(SQLULEN)BULK_ROWS, 0), "SQLSetStmtAttr");
    CheckStatement(SQLSetStmtAttr(g_statement, SQL_ATTR_ROWS_FETCHED_PTR, &rowsFetched, 0), "SQLSetStmtAttr");
    CheckStatement(SQLSetStmtAttr(g_statement, SQL_ATTR_ROW_STATUS_PTR, statuses, 0), "SQLSetStmtAttr");
    if (isRowWise)
    {
        CheckStatement(SQLSetStmtAttr(g_statement, SQL_ATTR_ROW_BIND_TYPE, (SQLPOINTER)sizeof(BulkRow), 0), "SQLSetStmtAttr");
        CheckStatement(SQLBindCol(g_statement, 1, SQL_C_SLONG, &rows[0].m_integer, 0, &rows[0].m_integerIndicator), "SQLBindCol");
        CheckStatement(SQLBindCol(g_statement, 2, SQL_C_SBIGINT, &rows[0].m_big, 0, &rows[0].m_bigIndicator), "SQLBindCol");
        CheckStatement(SQLBindCol(g_statement, 3, SQL_C_DOUBLE, &rows[0].m_double, 0, &rows[0].m_doubleIndicator), "SQLBindCol");
        CheckStatement(SQLBindCol(g_statement, 4, SQL_C_CHAR, rows[0].m_text, BULK_TEXT, &rows[0].m_textIndicator), "SQLBindCol");
        CheckStatement(SQLBindCol(g_statement, 5, SQL_C_TYPE_DATE, &rows[0].m_date, 0, &rows[0].m_dateIndicator), "SQLBindCol");
    }
    else
    {
        CheckStatement(SQLSetStmtAttr(g_statement, SQL_ATTR_ROW_BIND_TYPE, (SQLPOINTER)SQL_BIND_BY_COLUMN, 0), "SQLSetStmtAttr");
        CheckStatement(SQLBindCol(g_statement, 1, SQL_C_SLONG, columns->m_integer, 0, columns->m_integerIndicator), "SQLBindCol");
        CheckStatement(SQLBindCol(g_statement, 2, SQL_C_SBIGINT, columns->m_big, 0, columns->m_bigIndicator), "SQLBindCol");
        CheckStatement(SQLBindCol(g_statement, 3, SQL_C_DOUBLE, columns->m_double, 0, columns->m_doubleIndicator), "SQLBindCol");
        CheckStatement(SQLBindCol(g_statement, 4, SQL_C_CHAR, columns->m_text, BULK_TEXT, columns->m_textIndicator), "SQLBindCol");
        CheckStatement(SQLBindCol(g_statement, 5, SQL_C_TYPE_DATE, columns->m_date, 0, columns->m_dateIndicator), "SQLBindCol");
    }
    Run(argv[0], argv[1]);

    uint32_t textHash = FNV_START;
    uint32_t rawHash = FNV_START;
    long rowsets = 0;
    long success = 0;
    long noRow = 0;
    long other = 0;
    Text runs = {NULL, 0, 0};
    SQLULEN runCount = 0;
    long runLength = 0;
    SQLRETURN fetched;
    for (;;)
    {
        /* Stale contents must not pass for fetched ones. */
        memset(rows, 0xA5, BULK_ROWS * sizeof(BulkRow));
        memset(columns, 0xA5, sizeof(BulkColumns));
        for (int i = 0; i < BULK_ROWS; ++i)
        {
            statuses[i] = 0xBEEF;
        }
        rowsFetched = (SQLULEN)-1;
        fetched = SQLFetch(g_statement);
        if (!SQL_SUCCEEDED(fetched))
        {
            break;
        }
        ++rowsets;
        if ((rowsFetched != runCount) || (0 == runLength))
        {
            if (0 != runLength)
            {
                char run[64];
                snprintf(run, sizeof(run), "%s%lux%ld", (0 == runs.m_length) ? "" : ",", (unsigned long)runCount, runLength);
                TextAppendString(&runs, run);
            }
            runCount = rowsFetched;
            runLength = 0;
        }
        ++runLength;
        for (int i = 0; i < BULK_ROWS; ++i)
        {
            if ((SQL_ROW_SUCCESS == statuses[i]) && ((SQLULEN)i < rowsFetched))
            {
                ++success;
            }
            else if ((SQL_ROW_NOROW == statuses[i]) && ((SQLULEN)i >= rowsFetched))
            {
                ++noRow;
            }
            else
            {
                ++other;
            }
        }
        for (SQLULEN i = 0; (i < rowsFetched) && (i < BULK_ROWS); ++i)
        {
            Text line = {NULL, 0, 0};
            if (isRowWise)
            {
                const BulkRow* const row = &rows[i];
                BulkCell(&line, row->m_integerIndicator, SQL_C_SLONG, &row->m_integer);
                TextAppendString(&line, "|");
                BulkCell(&line, row->m_bigIndicator, SQL_C_SBIGINT, &row->m_big);
                TextAppendString(&line, "|");
                BulkCell(&line, row->m_doubleIndicator, SQL_C_DOUBLE, &row->m_double);
                TextAppendString(&line, "|");
                BulkCell(&line, row->m_textIndicator, SQL_C_CHAR, row->m_text);
                TextAppendString(&line, "|");
                BulkCell(&line, row->m_dateIndicator, SQL_C_TYPE_DATE, &row->m_date);
                rawHash = Fnv(row, sizeof(*row), rawHash);
            }
            else
            {
                BulkCell(&line, columns->m_integerIndicator[i], SQL_C_SLONG, &columns->m_integer[i]);
                TextAppendString(&line, "|");
                BulkCell(&line, columns->m_bigIndicator[i], SQL_C_SBIGINT, &columns->m_big[i]);
                TextAppendString(&line, "|");
                BulkCell(&line, columns->m_doubleIndicator[i], SQL_C_DOUBLE, &columns->m_double[i]);
                TextAppendString(&line, "|");
                BulkCell(&line, columns->m_textIndicator[i], SQL_C_CHAR, columns->m_text[i]);
                TextAppendString(&line, "|");
                BulkCell(&line, columns->m_dateIndicator[i], SQL_C_TYPE_DATE, &columns->m_date[i]);
            }
            TextAppendString(&line, "\n");
            textHash = Fnv(line.m_bytes, line.m_length, textHash);
            free(line.m_bytes);
        }
        if (!isRowWise)
        {
            rawHash = Fnv(columns, sizeof(BulkColumns), rawHash);
        }
    }
    if (SQL_NO_DATA != fetched)
    {
        Fail(SQL_HANDLE_STMT, g_statement, "SQLFetch");
    }
    if (0 != runLength)
    {
        char run[64];
        snprintf(run, sizeof(run), "%s%lux%ld", (0 == runs.m_length) ? "" : ",", (unsigned long)runCount, runLength);
        TextAppendString(&runs, run);
    }
    printf("rowsets %ld\n", rowsets);
    printf("fetched %s\n", (NULL == runs.m_bytes) ? "" : runs.m_bytes);
    printf("statuses success=%ld norow=%ld other=%ld\n", success, noRow, other);
    printf("text %08" PRIx32 "\n", textHash);
    printf("raw %08" PRIx32 "\n", rawHash);
    free(runs.m_bytes);
    CheckStatement(SQLFreeStmt(g_statement, SQL_CLOSE), "SQLFreeStmt");
    CheckStatement(SQLFreeStmt(g_statement, SQL_UNBIND), "SQLFreeStmt");
    free(rows);
    free(columns);
    return 0;
}

/* Pooling ---------------------------------------------------------------------------------- */

/* The SQLSTATE of the handle's first diagnostic, or "-----". */
static void FirstState(SQLSMALLINT in_type, SQLHANDLE in_handle, SQLCHAR* out_state)
{
    SQLINTEGER native = 0;
    SQLCHAR message[1024] = {0};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(in_type, in_handle, 1, out_state, &native, message, sizeof(message), &length)))
    {
        strcpy((char*)out_state, "-----");
    }
}

static void SignalFile(const char* in_folder, const char* in_name)
{
    char path[4096];
    snprintf(path, sizeof(path), "%s/%s", in_folder, in_name);
    FILE* const file = fopen(path, "w");
    if (NULL != file)
    {
        fclose(file);
    }
}

/* Waits for the test's file; a test that never makes it ends the program after two minutes. */
static void AwaitFile(const char* in_folder, const char* in_name)
{
    char path[4096];
    snprintf(path, sizeof(path), "%s/%s", in_folder, in_name);
    struct stat status;
    for (int round = 0; 0 != stat(path, &status); ++round)
    {
        if (round > 12000)
        {
            printf("error ----- no %s\n", in_name);
            exit(3);
        }
        usleep(10000);
    }
}

static void RunAndFetch(void)
{
    Run("select a from t", "direct");
    CheckStatement(SQLFetch(g_statement), "SQLFetch");
    CheckStatement(SQLFreeStmt(g_statement, SQL_CLOSE), "SQLFreeStmt");
}

static int Pool(int argc, char** argv)
{
    if (argc < 1)
    {
        printf("error ----- pool needs a folder\n");
        return 2;
    }
    const char* const folder = argv[0];
    RunAndFetch();
    CheckStatement(SQLFreeHandle(SQL_HANDLE_STMT, g_statement), "SQLFreeHandle");
    /* Into the pool, and out of it again. */
    Check(SQLDisconnect(g_connection), SQL_HANDLE_DBC, g_connection, "SQLDisconnect");
    Check(SQLDriverConnect(g_connection, NULL, (SQLCHAR*)g_keys, SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, g_connection, "SQLDriverConnect");
    Check(SQLAllocHandle(SQL_HANDLE_STMT, g_connection, &g_statement), SQL_HANDLE_DBC, g_connection, "SQLAllocHandle");
    RunAndFetch();
    SignalFile(folder, "alive");

    AwaitFile(folder, "gone");
    SQLCHAR state[6] = {0};
    if (SQL_SUCCEEDED(SQLExecDirect(g_statement, (SQLCHAR*)"select a from t", SQL_NTS)))
    {
        strcpy((char*)state, "00000");
    }
    else
    {
        FirstState(SQL_HANDLE_STMT, g_statement, state);
    }
    printf("exec %s\n", state);
    SQLUINTEGER dead = 7;
    Check(SQLGetConnectAttr(g_connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, NULL), SQL_HANDLE_DBC, g_connection,
          "SQLGetConnectAttr");
    printf("dead %s\n", (SQL_CD_TRUE == dead) ? "true" : ((SQL_CD_FALSE == dead) ? "false" : "other"));
    SQLFreeHandle(SQL_HANDLE_STMT, g_statement);
    g_statement = SQL_NULL_HSTMT;
    Check(SQLDisconnect(g_connection), SQL_HANDLE_DBC, g_connection, "SQLDisconnect");
    SignalFile(folder, "released");

    AwaitFile(folder, "next");
    if (!SQL_SUCCEEDED(SQLDriverConnect(g_connection, NULL, (SQLCHAR*)g_keys, SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT)))
    {
        FirstState(SQL_HANDLE_DBC, g_connection, state);
        printf("connect %s\n", state);
        SQLFreeHandle(SQL_HANDLE_DBC, g_connection);
        SQLFreeHandle(SQL_HANDLE_ENV, g_environment);
        exit(0);
    }
    Check(SQLAllocHandle(SQL_HANDLE_STMT, g_connection, &g_statement), SQL_HANDLE_DBC, g_connection, "SQLAllocHandle");
    Run("select a from t", "direct");
    CheckStatement(SQLFetch(g_statement), "SQLFetch");
    SQLINTEGER value = 0;
    SQLLEN indicator = 0;
    CheckStatement(SQLGetData(g_statement, 1, SQL_C_SLONG, &value, 0, &indicator), "SQLGetData");
    printf("connect ok %d\n", (int)value);
    CheckStatement(SQLFreeStmt(g_statement, SQL_CLOSE), "SQLFreeStmt");
    return 0;
}

/* main ------------------------------------------------------------------------------------- */

typedef struct
{
    const char* m_name;
    int (*m_run)(int argc, char** argv);
} Subcommand;

static const Subcommand SUBCOMMANDS[] = {
    {"read", Read},
    {"bulk", Bulk},
    {"pool", Pool},
};

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "usage: %s <subcommand> <connection string> <arguments...>\n", argv[0]);
        return 2;
    }
    for (size_t i = 0; i < sizeof(SUBCOMMANDS) / sizeof(SUBCOMMANDS[0]); ++i)
    {
        if (0 == strcmp(argv[1], SUBCOMMANDS[i].m_name))
        {
            g_keys = argv[2];
            Connect(argv[2]);
            const int status = SUBCOMMANDS[i].m_run(argc - 3, argv + 3);
            Disconnect();
            return status;
        }
    }
    fprintf(stderr, "unknown subcommand %s\n", argv[1]);
    return 2;
}
