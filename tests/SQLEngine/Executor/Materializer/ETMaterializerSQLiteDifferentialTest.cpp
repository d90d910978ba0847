// Queries run end to end through the engine (parser, builder, optimizer, materializer and the
// query result) over in-memory tables, and through SQLite over the same seeded rows: the rows
// must agree, as multisets unless the query orders them.
//
// Where the two systems' rules differ the cases keep away from the difference or give SQLite
// an equivalent text:
// - SQLite's LIKE ignores ASCII case unless told otherwise: the oracle runs with
//   case_sensitive_like on, as the engine compares bytes;
// - SQLite has no quantified comparisons: "> ALL (s)" is asked as "> (SELECT MAX ...)" over
//   a set that is neither empty nor holds NULL, where the two mean the same;
// - TOP n is SQLite's LIMIT n;
// - ODBC's {fn LENGTH} leaves trailing spaces uncounted: SQLite is asked for the length of
//   the text without them (a bare LENGTH is the server's, which counts them, as SQLite's does);
// - dividing integers truncates in SQLite, not in the engine: SQLite is asked to divide by
//   a REAL instead;
// - past the BIGINT range the engine widens exactly, SQLite turns to floating point: both
//   print the same nine significant digits;
// - a scalar subquery of more than one row and a division by zero are errors in the engine,
//   the first row and NULL in SQLite: those cases check the engine's error alone.
// Values are compared by value: 2, 2.0 and a DECIMAL 2.00 are one number.

#include <sqlext.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIDirection.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "MaterializerTestSupport.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEKelvoOptimizer.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/Common/ETParameterData.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETQueryResult.h"
#include "SQLEngine/Executor/ETResultSet.h"
#include "SQLEngine/Executor/ETree/Relational/ETSelect.h"
#include "SQLEngine/Executor/ETree/Statement/ETQuery.h"
#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::Cell;

    using Table = std::vector<std::vector<Cell>>;

    /// The seeded rows of t(a, b, c, d INTEGER, s VARCHAR), u(x, y INTEGER),
    /// lk(id INTEGER, name VARCHAR) and w(i INTEGER, f DOUBLE, g BIGINT, ws WVARCHAR), beside
    /// the empty e(k INTEGER, es VARCHAR): NULLs, duplicate values and duplicate rows, negative
    /// numbers, text differing only in case or in a trailing blank, and text holding the LIKE
    /// wildcards.
    struct Data
    {
        Table m_t;
        Table m_u;
        Table m_lk;
        Table m_w;
        /// lt(id INTEGER, lv LONGVARCHAR, lw WLONGVARCHAR): long text that differs from the
        /// row before only after the bytes a row keeps of a long value.
        Table m_lt;
    };

    Data Seeded()
    {
        std::mt19937 random(107);
        const auto number = [&random](int in_nullPercent, int in_low, int in_high) -> Cell {
            if (static_cast<int>(random() % 100) < in_nullPercent)
            {
                return Cell{};
            }
            return Cell{static_cast<std::int16_t>(in_low + static_cast<int>(random() % static_cast<unsigned>(in_high - in_low + 1)))};
        };
        const char16_t* const words[] = {u"apple", u"Apple", u"banana", u"cherry", u"kiwi", u"a_b", u"a%b", u"ab", u"", u"cherry ", nullptr};
        Data data;
        for (int i = 0; i < 40; ++i)
        {
            const char16_t* word = words[random() % std::size(words)];
            data.m_t.push_back({number(10, -5, 5), number(15, -20, 20), number(0, 0, 3), number(10, -3, 3),
                                (nullptr == word) ? Cell{} : Cell{std::u16string(word)}});
        }
        // Every word at least once.
        for (std::size_t i = 0; i < std::size(words); ++i)
        {
            const char16_t* word = words[i];
            data.m_t.push_back({Cell{static_cast<std::int16_t>(static_cast<int>(i) - 4)}, number(15, -20, 20), number(0, 0, 3), number(10, -3, 3),
                                (nullptr == word) ? Cell{} : Cell{std::u16string(word)}});
        }
        // Whole rows twice.
        for (int i = 0; i < 4; ++i)
        {
            data.m_t.push_back(data.m_t[static_cast<std::size_t>(i * 7)]);
        }
        for (int i = 0; i < 16; ++i)
        {
            data.m_u.push_back({number(10, -3, 5), number(10, -10, 10)});
        }
        // Unique keys, 3 missing, one NULL key and one NULL name.
        const std::pair<std::optional<std::int16_t>, const char16_t*> names[] = {
            {-2, u"neg2"}, {-1, u"neg1"}, {0, u"zero"}, {1, u"one"}, {2, u"two"},
            {4, u"four"}, {5, u"five"}, {6, nullptr}, {std::nullopt, u"none"}};
        for (const auto& [id, name] : names)
        {
            data.m_lk.push_back({id ? Cell{*id} : Cell{}, (nullptr == name) ? Cell{} : Cell{std::u16string(name)}});
        }
        for (int i = 0; i < 14; ++i)
        {
            const char16_t* word = words[random() % std::size(words)];
            data.m_w.push_back({number(10, -3, 3), number(15, -6, 6), number(10, -2, 9),
                                (nullptr == word) ? Cell{} : Cell{std::u16string(word)}});
        }
        // Values of 256 bytes and more, the same up to (just after) 256, 4096 and 65536
        // characters; each twice, a NULL, and a short one.
        std::int16_t id = 0;
        for (const std::size_t differAt : {std::size_t(256), std::size_t(257), std::size_t(4099), std::size_t(65541)})
        {
            const std::u16string base(differAt + 20, u'm');
            for (const std::u16string& value : {base, base.substr(0, differAt) + u"a" + base.substr(differAt + 1),
                                                base.substr(0, differAt) + u"z", base.substr(0, differAt), base + u"m"})
            {
                for (int copy = 0; copy < 2; ++copy)
                {
                    data.m_lt.push_back({Cell{id++}, Cell{value}, Cell{value}});
                }
            }
        }
        data.m_lt.push_back({Cell{id++}, Cell{}, Cell{}});
        data.m_lt.push_back({Cell{id++}, Cell{std::u16string(u"m")}, Cell{std::u16string(u"m")}});
        return data;
    }

    /// A number as both sides print it: integral values without a fraction.
    std::string NumberText(double in_value)
    {
        if (0.0 == in_value)
        {
            return "0";
        }
        char text[64];
        if ((std::fabs(in_value) < 1e15) && (std::floor(in_value) == in_value))
        {
            std::snprintf(text, sizeof(text), "%.0f", in_value);
        }
        else
        {
            std::snprintf(text, sizeof(text), "%.9g", in_value);
        }
        return text;
    }

    std::string TextOf(const std::string& in_text)
    {
        return "'" + in_text + "'";
    }

    /// The number of the holder's buffer, read as T.
    template <typename T>
    double Read(const Kelvo::Support::SqlData& in_data)
    {
        T value{};
        std::memcpy(&value, in_data.GetBuffer(), sizeof(value));
        return static_cast<double>(value);
    }

    /// A cell of the engine's result as the comparison sees it.
    std::string EngineCell(const Kelvo::Support::SqlData& in_data)
    {
        if (in_data.IsNull())
        {
            return "NULL";
        }
        const Kelvo::Support::SqlTypeMetadata& type = *in_data.GetMetadata();
        const bool isUnsigned = type.IsUnsigned();
        switch (type.GetSqlType())
        {
            case SQL_BIT:
                return NumberText(Read<std::uint8_t>(in_data));
            case SQL_TINYINT:
                return NumberText(isUnsigned ? Read<std::uint8_t>(in_data) : Read<std::int8_t>(in_data));
            case SQL_SMALLINT:
                return NumberText(isUnsigned ? Read<std::uint16_t>(in_data) : Read<std::int16_t>(in_data));
            case SQL_INTEGER:
                return NumberText(isUnsigned ? Read<std::uint32_t>(in_data) : Read<std::int32_t>(in_data));
            case SQL_BIGINT:
                return NumberText(isUnsigned ? Read<std::uint64_t>(in_data) : Read<std::int64_t>(in_data));
            case SQL_REAL:
                return NumberText(Read<float>(in_data));
            case SQL_FLOAT:
            case SQL_DOUBLE:
                return NumberText(Read<double>(in_data));
            case SQL_NUMERIC:
            case SQL_DECIMAL:
                return NumberText(std::stod(static_cast<const Kelvo::Support::TDWExactNumericType*>(in_data.GetBuffer())->ToString(false)));
            default:
                break;
        }
        if (type.IsWideCharacterType())
        {
            // ASCII text only: one byte per UTF-16 unit.
            std::string text;
            const auto* units = static_cast<const char16_t*>(in_data.GetBuffer());
            for (std::uint32_t i = 0; i < in_data.GetLength() / 2; ++i)
            {
                text.push_back(static_cast<char>(units[i]));
            }
            return TextOf(text);
        }
        if (type.IsCharacterType())
        {
            return TextOf(std::string(static_cast<const char*>(in_data.GetBuffer()), in_data.GetLength()));
        }
        return "<SQL type " + std::to_string(type.GetSqlType()) + ">";
    }

    std::string JoinRow(const std::vector<std::string>& in_cells)
    {
        std::string row;
        for (const std::string& cell : in_cells)
        {
            row += (row.empty() ? "" : " | ") + cell;
        }
        return row;
    }

    std::string Utf8(const std::u16string& in_text)
    {
        return std::string(in_text.begin(), in_text.end());
    }

    std::u16string Utf16(const std::string& in_text)
    {
        return std::u16string(in_text.begin(), in_text.end());
    }

    /// Gives the parameter's datum the value, in the parameter's type: numbers in their
    /// binary layout, text (or a number as text) in the type's encoding.
    void SetParameter(ETParameterData& io_data, const Kelvo::Support::SqlTypeMetadata& in_type, const Cell& in_value)
    {
        if (std::holds_alternative<std::monostate>(in_value))
        {
            io_data.SetData(nullptr, 0);
            return;
        }
        const auto store = [&io_data](auto in_number) { io_data.SetData(&in_number, sizeof(in_number)); };
        if (in_type.IsAnyCharacterType())
        {
            const std::u16string text = std::holds_alternative<std::u16string>(in_value)
                                            ? std::get<std::u16string>(in_value)
                                            : Utf16(std::to_string(std::get<std::int16_t>(in_value)));
            if (in_type.IsWideCharacterType())
            {
                io_data.SetData(text.data(), static_cast<std::uint32_t>(text.size() * sizeof(char16_t)));
            }
            else
            {
                const std::string narrow = Utf8(text);
                io_data.SetData(narrow.data(), static_cast<std::uint32_t>(narrow.size()));
            }
            return;
        }
        ASSERT_TRUE(std::holds_alternative<std::int16_t>(in_value)) << "a number for SQL type " << in_type.GetSqlType();
        const std::int16_t number = std::get<std::int16_t>(in_value);
        switch (in_type.GetSqlType())
        {
            case SQL_SMALLINT:
                store(number);
                break;
            case SQL_INTEGER:
                store(static_cast<std::int32_t>(number));
                break;
            case SQL_BIGINT:
                store(static_cast<std::int64_t>(number));
                break;
            case SQL_DOUBLE:
            case SQL_FLOAT:
                store(static_cast<double>(number));
                break;
            default:
                FAIL() << "no parameter value for SQL type " << in_type.GetSqlType();
        }
    }

    /// SQLite over the seeded rows.
    class Oracle
    {
    public:
        explicit Oracle(const Data& in_data)
        {
            EXPECT_EQ(SQLITE_OK, sqlite3_open(":memory:", &m_db));
            Exec("PRAGMA case_sensitive_like = ON");
            Exec("CREATE TABLE t(a INTEGER, b INTEGER, c INTEGER, d INTEGER, s TEXT)");
            Exec("CREATE TABLE u(x INTEGER, y INTEGER)");
            Exec("CREATE TABLE lk(id INTEGER, name TEXT)");
            Exec("CREATE TABLE w(i INTEGER, f REAL, g INTEGER, ws TEXT)");
            Exec("CREATE TABLE e(k INTEGER, es TEXT)");
            Exec("CREATE TABLE lt(id INTEGER, lv TEXT, lw TEXT)");
            Load("t", in_data.m_t);
            Load("lt", in_data.m_lt);
            Load("u", in_data.m_u);
            Load("lk", in_data.m_lk);
            Load("w", in_data.m_w);
        }

        ~Oracle()
        {
            sqlite3_close(m_db);
        }

        Oracle(const Oracle&) = delete;
        Oracle& operator=(const Oracle&) = delete;

        /// The rows of the query over the values of its parameters, each cell as the
        /// comparison sees it.
        std::vector<std::string> Rows(const std::string& in_sql, const std::vector<Cell>& in_parameters = {})
        {
            std::vector<std::string> rows;
            sqlite3_stmt* query = nullptr;
            EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(m_db, in_sql.c_str(), -1, &query, nullptr)) << sqlite3_errmsg(m_db) << ": " << in_sql;
            if (nullptr == query)
            {
                return rows;
            }
            for (std::size_t i = 0; i < in_parameters.size(); ++i)
            {
                Bind(query, static_cast<int>(i) + 1, in_parameters[i]);
            }
            int step = SQLITE_ROW;
            while (SQLITE_ROW == (step = sqlite3_step(query)))
            {
                std::vector<std::string> cells;
                for (int column = 0; column < sqlite3_column_count(query); ++column)
                {
                    switch (sqlite3_column_type(query, column))
                    {
                        case SQLITE_NULL:
                            cells.emplace_back("NULL");
                            break;
                        case SQLITE_INTEGER:
                        case SQLITE_FLOAT:
                            cells.push_back(NumberText(sqlite3_column_double(query, column)));
                            break;
                        default:
                            cells.push_back(TextOf(std::string(reinterpret_cast<const char*>(sqlite3_column_text(query, column)),
                                                               static_cast<std::size_t>(sqlite3_column_bytes(query, column)))));
                            break;
                    }
                }
                rows.push_back(JoinRow(cells));
            }
            EXPECT_EQ(SQLITE_DONE, step) << sqlite3_errmsg(m_db) << ": " << in_sql;
            sqlite3_finalize(query);
            return rows;
        }

    private:
        static void Bind(sqlite3_stmt* io_statement, int in_slot, const Cell& in_value)
        {
            if (std::holds_alternative<std::int16_t>(in_value))
            {
                sqlite3_bind_int(io_statement, in_slot, std::get<std::int16_t>(in_value));
            }
            else if (std::holds_alternative<std::u16string>(in_value))
            {
                sqlite3_bind_text(io_statement, in_slot, Utf8(std::get<std::u16string>(in_value)).c_str(), -1, SQLITE_TRANSIENT);
            }
            else
            {
                sqlite3_bind_null(io_statement, in_slot);
            }
        }

        void Exec(const char* in_sql)
        {
            EXPECT_EQ(SQLITE_OK, sqlite3_exec(m_db, in_sql, nullptr, nullptr, nullptr)) << sqlite3_errmsg(m_db);
        }

        void Load(const std::string& in_table, const Table& in_rows)
        {
            for (const std::vector<Cell>& row : in_rows)
            {
                std::string sql = "INSERT INTO " + in_table + " VALUES (";
                for (std::size_t i = 0; i < row.size(); ++i)
                {
                    sql += (0 == i) ? "?" : ", ?";
                }
                sql += ")";
                sqlite3_stmt* insert = nullptr;
                ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(m_db, sql.c_str(), -1, &insert, nullptr));
                for (std::size_t i = 0; i < row.size(); ++i)
                {
                    Bind(insert, static_cast<int>(i) + 1, row[i]);
                }
                EXPECT_EQ(SQLITE_DONE, sqlite3_step(insert));
                sqlite3_finalize(insert);
            }
        }

        sqlite3* m_db = nullptr;
    };

    /// The rows of a materialized query through the query result, read as the ODBC layer
    /// reads them: the holders are reused, their NULL flag cleared before each cell.
    class QueryReader
    {
    public:
        QueryReader(AEStatement& in_statement, std::unique_ptr<ETStatement> in_tree) : m_results(true)
        {
            Kelvo::Support::SharedPtr<ETQuery> query(static_cast<ETQuery*>(in_tree.release()));
            m_results.AddResult(new ETResultSet(static_cast<AEQuery*>(&in_statement), false, query), 1);
            Kelvo::DSI::IColumns* columns = m_results.GetSelectColumns();
            for (std::uint16_t column = 0; column < columns->GetColumnCount(); ++column)
            {
                m_requests.emplace_back(columns->GetColumn(column)->GetMetadata(), true);
            }
        }

        /// Opens the result (again), reads every row and closes it.
        std::vector<std::string> ReadAll()
        {
            std::vector<std::string> rows;
            m_results.Reset();
            Kelvo::DSI::IResult* result = m_results.GetCurrentResult();
            result->SetCursorType(SQL_CURSOR_FORWARD_ONLY);
            while (result->Move(Kelvo::DSI::DSI_DIR_NEXT, 1))
            {
                std::vector<std::string> cells;
                for (std::uint16_t column = 0; column < m_requests.size(); ++column)
                {
                    Kelvo::Support::SqlData* holder = m_requests[column].GetSqlData();
                    holder->SetNull(false);
                    result->RetrieveData(column, holder, 0, -1);
                    cells.push_back(EngineCell(*holder));
                }
                rows.push_back(JoinRow(cells));
            }
            result->CloseCursor();
            return rows;
        }

    private:
        ETQueryResult m_results;
        std::vector<ETDataRequest> m_requests;
    };

    /// One query: the engine's text, SQLite's when it is written differently, whether the
    /// rows come in a defined order, and, for kinds the materializer does not build yet, the
    /// operations one of which must refuse it ("awaiting"; empty for a case that runs).
    struct Case
    {
        const char* m_sql;
        const char* m_oracleSql;
        bool m_ordered;
        const char* m_awaiting;
        /// A fault outside this suite's reach that makes the case disagree, reported to the
        /// owner of the code: the case must still disagree, so that the mark goes once it
        /// is mended.
        const char* m_knownFault = nullptr;
    };

    /// The engine's answer: its rows, or the operations's name it was refused with.
    struct EngineOutcome
    {
        std::vector<std::string> m_rows;
        std::optional<std::vector<std::string>> m_refusal;
    };

    std::vector<std::string> Words(const char* in_text)
    {
        std::vector<std::string> words;
        std::istringstream stream(in_text);
        for (std::string word; stream >> word;)
        {
            words.push_back(word);
        }
        return words;
    }

    /// ch(id, c CHAR(5), v VARCHAR(8), c3 CHAR(3), wc WCHAR(5)): 'ab' stored with and without
    /// a trailing blank in v, a tab below the blank in v, and a row of NULLs.
    Table CharRows()
    {
        const auto row = [](std::int16_t in_id, const char16_t* in_c, const char16_t* in_v, const char16_t* in_c3) {
            const auto text = [](const char16_t* in_text) { return (nullptr == in_text) ? Cell{} : Cell{std::u16string(in_text)}; };
            return std::vector<Cell>{Cell{in_id}, text(in_c), text(in_v), text(in_c3), text(in_c)};
        };
        return {row(1, u"ab   ", u"ab", u"ab "), row(2, u"ab   ", u"ab ", u"ab "), row(3, u"abc  ", u"abc", u"abc"),
                row(4, nullptr, nullptr, nullptr), row(5, u"a    ", u"a\t", u"a  ")};
    }

    class ETMaterializerSQLiteDifferentialTest : public KelvoTest::MaterializerFixture
    {
    protected:
        ETMaterializerSQLiteDifferentialTest() : m_data(Seeded())
        {
            DefineTables();
        }

        void DefineTables()
        {
            Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"c", SQL_INTEGER}, {u"d", SQL_INTEGER}, {u"s", SQL_VARCHAR}};
            Engine().m_tables["u"] = {{u"x", SQL_INTEGER}, {u"y", SQL_INTEGER}};
            Engine().m_tables["lk"] = {{u"id", SQL_INTEGER}, {u"name", SQL_VARCHAR}};
            Engine().m_tables["w"] = {{u"i", SQL_INTEGER}, {u"f", SQL_DOUBLE}, {u"g", SQL_BIGINT}, {u"ws", SQL_WVARCHAR}};
            Engine().m_tables["e"] = {{u"k", SQL_INTEGER}, {u"es", SQL_VARCHAR}};
            Engine().m_tables["lt"] = {{u"id", SQL_INTEGER}, {u"lv", SQL_LONGVARCHAR, 100000}, {u"lw", SQL_WLONGVARCHAR, 200000}};
            // Fixed-length text as the server delivers it: every CHAR value padded to its length.
            Engine().m_tables["ch"] = {{u"id", SQL_INTEGER}, {u"c", SQL_CHAR, 5}, {u"v", SQL_VARCHAR, 8}, {u"c3", SQL_CHAR, 3},
                                       {u"wc", SQL_WCHAR, 5}};
            Engine().m_tableSetups["ch"] = [](KelvoTest::EngineTestTable& io_table) { io_table.m_rows = CharRows(); };
            for (const auto& [name, rows] : {std::pair<std::string, const Table*>{"t", &m_data.m_t}, {"u", &m_data.m_u},
                                             {"lk", &m_data.m_lk}, {"w", &m_data.m_w}, {"lt", &m_data.m_lt}})
            {
                Engine().m_tableSetups[name] = [this, name, rows](KelvoTest::EngineTestTable& io_table) { Fill(io_table, name, rows); };
            }
        }

        /// The seeded rows; a copy of the tree (a predicate's operand read twice) reads a copy
        /// of the table with the same rows.
        void Fill(KelvoTest::EngineTestTable& io_table, const std::string& in_name, const Table* in_rows)
        {
            io_table.m_rows = *in_rows;
            io_table.m_duplicate = [this, in_name, in_rows] {
                Kelvo::Support::SharedPtr<KelvoTest::EngineTestTable> copy(new KelvoTest::EngineTestTable(
                    Engine().GetStatement()->GetParentConnection()->GetSqlTypeMetadataFactory(), Engine().m_tables[in_name]));
                Fill(*copy, in_name, in_rows);
                return Kelvo::Support::SharedPtr<DSIExtResultSet>(copy.Get());
            };
        }

        /// A fresh engine with the data-engine property set (its context takes the
        /// properties when it is made).
        void Restart(DataEnginePropertyKey in_key, const char16_t* in_value)
        {
            m_context = nullptr;
            m_statements.clear();
            m_executor.reset();
            m_engine.reset();
            DefineTables();
            SetEngineProperty(in_key, in_value);
            m_context = MakeExecutor().GetExecutorContext();
            m_context->SetWarningListener(&m_statementListener);
        }

        /// A fresh engine whose optimizer marks the relations read again for every outer row
        /// and whose materializer then reads them through row caches.
        void RestartWithCachedInnerTables()
        {
            Restart(DEP_RELATIONAL_POST_PASS, u"Y");
        }

        /// Every column of every table the statement reads is needed.
        static void MarkEveryColumnNeeded(AEStatement& io_statement)
        {
            AETreeWalker walker(&io_statement);
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                if (node->IsRelationalExpr() && node->GetAsRelationalExpr()->IsNamedRelationalExpr())
                {
                    AERelationalExpr* relation = node->GetAsRelationalExpr();
                    for (std::uint16_t column = 0; column < relation->GetColumnCount(); ++column)
                    {
                        relation->SetDataNeeded(column, true);
                    }
                }
            }
        }

        /// The statement optimized and materialized as a result factory does it for one
        /// parameter set.
        std::unique_ptr<ETStatement> Materialized(AEStatement& io_statement)
        {
            MarkEveryColumnNeeded(io_statement);
            AEKelvoOptimizer(m_context.Get(), 1).Optimize(&io_statement);
            io_statement.Validate();
            MarkEveryColumnNeeded(io_statement);
            ETKelvoMaterializer materializer(m_context);
            return materializer.Materialize(&io_statement);
        }

        /// The statement of the text optimized, materialized and read through the query
        /// result, as a result factory runs a query of one parameter set.
        EngineOutcome RunEngine(const std::string& in_sql)
        {
            EngineOutcome outcome;
            std::unique_ptr<AEStatement> statement = Build(Utf16(in_sql).c_str());
            if (nullptr == statement)
            {
                return outcome;
            }
            std::unique_ptr<ETStatement> tree;
            try
            {
                tree = Materialized(*statement);
            }
            catch (const SEInvalidOperationException& refusal)
            {
                outcome.m_refusal.emplace();
                for (const Kelvo::Support::kelvo_wstring& parameter : refusal.GetMessageParameters())
                {
                    outcome.m_refusal->push_back(parameter.GetAsUTF8());
                }
                return outcome;
            }
            QueryReader reader(*statement, std::move(tree));
            outcome.m_rows = reader.ReadAll();
            // Opened again (as a prepared statement runs again), the same tree gives the
            // same rows in the same order: a row cache given up at a close is made anew.
            EXPECT_EQ(outcome.m_rows, reader.ReadAll()) << "read a second time";
            EXPECT_EQ(outcome.m_rows, reader.ReadAll()) << "read a third time";
            return outcome;
        }

        /// Runs every case against SQLite; returns how many are still refused as awaited.
        std::size_t Check(const std::vector<Case>& in_cases)
        {
            Oracle oracle(m_data);
            std::size_t awaiting = 0;
            for (const Case& c : in_cases)
            {
                SCOPED_TRACE(c.m_sql);
                EngineOutcome engine;
                try
                {
                    engine = RunEngine(c.m_sql);
                }
                catch (const Kelvo::Support::ErrorException& error)
                {
                    std::string parameters;
                    for (const Kelvo::Support::kelvo_wstring& parameter : error.GetMessageParameters())
                    {
                        parameters += " " + parameter.GetAsUTF8();
                    }
                    ADD_FAILURE() << "the engine failed: " << error.GetMessageKeyOrText().GetAsUTF8() << parameters;
                    continue;
                }
                catch (const std::exception& fault)
                {
                    // A broken internal assumption fails this case alone.
                    ADD_FAILURE() << "the engine failed: " << fault.what();
                    continue;
                }
                if (engine.m_refusal)
                {
                    // Only the operation the case waits for may refuse it.
                    const std::vector<std::string> awaited = Words(c.m_awaiting);
                    const bool named = std::any_of(awaited.begin(), awaited.end(), [&](const std::string& in_operation) {
                        return engine.m_refusal->end() != std::find(engine.m_refusal->begin(), engine.m_refusal->end(), in_operation);
                    });
                    EXPECT_TRUE(named) << "refused by " << JoinRow(*engine.m_refusal) << ", awaiting '" << c.m_awaiting << "'";
                    awaiting += named ? 1 : 0;
                    continue;
                }
                std::vector<std::string> expected = oracle.Rows((nullptr != c.m_oracleSql) ? c.m_oracleSql : c.m_sql);
                if (!c.m_ordered)
                {
                    std::sort(expected.begin(), expected.end());
                    std::sort(engine.m_rows.begin(), engine.m_rows.end());
                }
                if (nullptr != c.m_knownFault)
                {
                    EXPECT_NE(expected, engine.m_rows) << "agrees now: drop the mark '" << c.m_knownFault << "'";
                    continue;
                }
                EXPECT_EQ(expected, engine.m_rows);
            }
            return awaiting;
        }

        Data m_data;
    };

    // A CHAR value compared with a constant or with another CHAR value compares as the server
    // compares it: the shorter side extended with blanks. CHAR with VARCHAR, and VARCHAR with
    // anything, compare exactly, trailing blanks counting. The rows are the server's answers.
    TEST_F(ETMaterializerSQLiteDifferentialTest, FixedLengthTextComparesBlankPadded)
    {
        struct Expected
        {
            const char* m_sql;
            std::vector<std::string> m_rows;
        };
        const std::vector<Expected> cases = {
            {"SELECT id FROM ch WHERE c = 'ab'", {"1", "2"}},
            {"SELECT id FROM ch WHERE 'ab' = c", {"1", "2"}},
            {"SELECT id FROM ch WHERE c = 'ab   '", {"1", "2"}},
            // A constant longer than the column: the column's value is the one extended.
            {"SELECT id FROM ch WHERE c = 'ab      '", {"1", "2"}},
            {"SELECT id FROM ch WHERE c <> 'ab'", {"3", "5"}},
            {"SELECT id FROM ch WHERE c < 'ab '", {"5"}},
            {"SELECT id FROM ch WHERE c <= 'ab'", {"1", "2", "5"}},
            {"SELECT id FROM ch WHERE 'ab' < c", {"3"}},
            // A tab orders below the blank that extends 'ab\t': 'ab   ' is the greater.
            {"SELECT id FROM ch WHERE c > 'ab\t'", {"1", "2", "3"}},
            {"SELECT id FROM ch WHERE c = ''", {}},
            {"SELECT id FROM ch WHERE c IN ('ab', 'abc ')", {"1", "2", "3"}},
            {"SELECT id FROM ch WHERE c NOT IN ('ab', 'x')", {"3", "5"}},
            // A range test compares CHAR exactly: 'ab   ' is above 'ab ', 'a    ' below 'ab';
            // the same bounds written as two comparisons are padded.
            {"SELECT id FROM ch WHERE c BETWEEN 'ab' AND 'ab '", {}},
            {"SELECT id FROM ch WHERE c BETWEEN 'ab' AND 'ab   '", {"1", "2"}},
            {"SELECT id FROM ch WHERE c BETWEEN 'a' AND 'ab'", {"5"}},
            {"SELECT id FROM ch WHERE c NOT BETWEEN 'ab' AND 'ab '", {"1", "2", "3", "5"}},
            {"SELECT id FROM ch WHERE NOT (c BETWEEN 'ab' AND 'ab ')", {"1", "2", "3", "5"}},
            {"SELECT id FROM ch WHERE c NOT BETWEEN 'a' AND 'ab'", {"1", "2", "3"}},
            {"SELECT id FROM ch WHERE wc BETWEEN 'ab' AND 'ab '", {}},
            {"SELECT id FROM ch WHERE c >= 'ab' AND c <= 'ab '", {"1", "2"}},
            {"SELECT id FROM ch WHERE c BETWEEN 'ab' AND 'ab ' OR c = 'ab'", {"1", "2"}},
            {"SELECT id FROM ch WHERE c >= 'ab' AND c <= 'ab ' AND c BETWEEN 'ab' AND 'ab '", {}},
            {"SELECT id FROM (SELECT id, c AS n FROM ch) d WHERE n BETWEEN 'ab' AND 'ab '", {}},
            {"SELECT id FROM ch WHERE c3 = 'ab'", {"1", "2"}},
            {"SELECT id FROM ch WHERE wc = 'ab'", {"1", "2"}},
            {"SELECT id FROM ch WHERE c = c3", {"1", "2", "3", "5"}},
            {"SELECT id FROM ch WHERE c > c3", {}},
            // CHAR with VARCHAR: exact.
            {"SELECT id FROM ch WHERE c = v", {}},
            {"SELECT id FROM ch WHERE c3 = v", {"2", "3"}},
            {"SELECT id FROM ch WHERE v = 'ab'", {"1"}},
            {"SELECT id FROM ch WHERE v = 'ab '", {"2"}},
            {"SELECT id FROM ch WHERE v IN ('ab', 'a')", {"1"}},
            // A subquery's value is compared exactly: 'ab ' of the CHAR(3) column is not 'ab   '.
            {"SELECT id FROM ch WHERE c IN (SELECT c3 FROM ch WHERE id = 1)", {}},
            {"SELECT id FROM ch WHERE c IN (SELECT c FROM ch WHERE id = 1)", {"1", "2"}},
            {"SELECT id FROM ch WHERE c = (SELECT MAX(c3) FROM ch)", {}},
            // A constant is any value that reads no column, not only a literal.
            {"SELECT id FROM ch WHERE c = CONCAT('a', 'b')", {"1", "2"}},
            {"SELECT id FROM ch WHERE CONCAT('a', 'b') = c", {"1", "2"}},
            {"SELECT id FROM ch WHERE c <> CONCAT('a', 'b')", {"3", "5"}},
            {"SELECT id FROM ch WHERE c > CONCAT('ab', ' ')", {"3"}},
            {"SELECT id FROM ch WHERE c = CAST('ab' AS VARCHAR(3))", {"1", "2"}},
            {"SELECT id FROM ch WHERE wc = CONCAT('a', 'b')", {"1", "2"}},
            {"SELECT id FROM ch WHERE c = COALESCE(NULL, 'ab')", {"1", "2"}},
            {"SELECT id FROM ch WHERE c = CASE WHEN 1 = 1 THEN 'ab' END", {"1", "2"}},
            {"SELECT id FROM ch WHERE c = CASE WHEN EXISTS (SELECT 1 FROM ch) THEN 'ab' END", {}},
            // A function of a column is not a constant: exact.
            {"SELECT id FROM ch WHERE c = CONCAT(c3, '')", {}},
            {"SELECT id FROM ch WHERE c = CAST(v AS CHAR(5))", {}},
            // An IN list of constants only, or of CHAR columns only, is padded; a mixed one exact.
            {"SELECT id FROM ch WHERE c IN (CONCAT('a', 'b'), 'abc')", {"1", "2", "3"}},
            {"SELECT id FROM ch WHERE c IN (c3, c3)", {"1", "2", "3", "5"}},
            {"SELECT id FROM ch WHERE c IN (c3, 'x')", {}},
            {"SELECT id FROM ch WHERE c IN ('ab', c3)", {}},
            // A simple CASE compares as the equality written out.
            {"SELECT id, CASE c WHEN 'ab' THEN 1 WHEN 'abc' THEN 2 ELSE 0 END FROM ch",
             {"1 | 1", "2 | 1", "3 | 2", "4 | 0", "5 | 0"}},
            {"SELECT id, CASE c WHEN c3 THEN 1 ELSE 0 END, CASE 'ab' WHEN c THEN 1 ELSE 0 END, CASE c WHEN v THEN 1 ELSE 0 END FROM ch",
             {"1 | 1 | 1 | 0", "2 | 1 | 1 | 0", "3 | 1 | 0 | 0", "4 | 0 | 0 | 0", "5 | 1 | 0 | 0"}},
            // NULLIF compares exactly; the CASE it means, written out, pads.
            {"SELECT id, NULLIF(c, 'ab'), NULLIF(c, c3), CASE WHEN c = 'ab' THEN NULL ELSE c END FROM ch",
             {"1 | 'ab   ' | 'ab   ' | NULL", "2 | 'ab   ' | 'ab   ' | NULL", "3 | 'abc  ' | 'abc  ' | 'abc  '", "4 | NULL | NULL | NULL",
              "5 | 'a    ' | 'a    ' | 'a    '"}},
            // WHEN values of two types: each clause keeps its own rule.
            {"SELECT id, CASE c WHEN v THEN 2 WHEN 'ab' THEN 1 ELSE 0 END FROM ch", {"1 | 1", "2 | 1", "3 | 0", "4 | 0", "5 | 0"}},
            // A derived table's column keeps the rule of the column it stands for; text
            // written as a literal is variable-length, compared exactly.
            {"SELECT id FROM (SELECT id, c AS n FROM ch) d WHERE n = 'ab'", {"1", "2"}},
            {"SELECT COUNT(*) FROM (SELECT 'ab ' AS x FROM ch) d WHERE x = 'ab'", {"0"}},
            {"SELECT COUNT(*) FROM ch WHERE 'ab ' = 'ab'", {"0"}},
            {"SELECT c, COUNT(*) FROM ch WHERE c <> 'x' GROUP BY c", {"'a    ' | 1", "'ab   ' | 2", "'abc  ' | 1"}},
            {"SELECT a.id, b.id FROM ch a INNER JOIN ch b ON a.c = b.c WHERE b.c = 'ab'", {"1 | 1", "1 | 2", "2 | 1", "2 | 2"}},
            {"SELECT a.id, b.id FROM ch a INNER JOIN ch b ON a.c = b.v", {}},
            // A join of CHAR columns of two lengths matches them padded, whichever side is read
            // first, also through a derived table's column and beside another key.
            {"SELECT a.id, b.id FROM ch a INNER JOIN ch b ON a.c = b.c3",
             {"1 | 1", "1 | 2", "2 | 1", "2 | 2", "3 | 3", "5 | 5"}},
            {"SELECT a.id, b.id FROM ch a LEFT OUTER JOIN ch b ON a.c3 = b.c",
             {"1 | 1", "1 | 2", "2 | 1", "2 | 2", "3 | 3", "4 | NULL", "5 | 5"}},
            {"SELECT a.id, b.id FROM ch a, ch b WHERE a.c = b.c3 AND a.id = b.id", {"1 | 1", "2 | 2", "3 | 3", "5 | 5"}},
            {"SELECT a.id, d.id FROM ch a INNER JOIN (SELECT id, c3 AS k FROM ch) d ON a.c = d.k",
             {"1 | 1", "1 | 2", "2 | 1", "2 | 2", "3 | 3", "5 | 5"}},
            {"SELECT a.id, b.id FROM ch a INNER JOIN ch b ON b.wc = a.c3",
             {"1 | 1", "1 | 2", "2 | 1", "2 | 2", "3 | 3", "5 | 5"}},
            {"SELECT a.id, b.id FROM ch a INNER JOIN ch b ON a.wc = b.c",
             {"1 | 1", "1 | 2", "2 | 1", "2 | 2", "3 | 3", "5 | 5"}},
            {"SELECT a.id, b.id FROM ch a INNER JOIN ch b ON a.c = CONCAT(b.c3, '')", {}},
        };
        for (const Expected& expected : cases)
        {
            SCOPED_TRACE(expected.m_sql);
            EngineOutcome engine = RunEngine(expected.m_sql);
            ASSERT_FALSE(engine.m_refusal.has_value());
            std::vector<std::string> rows = engine.m_rows;
            std::sort(rows.begin(), rows.end());
            EXPECT_EQ(expected.m_rows, rows);
        }
    }

    TEST_F(ETMaterializerSQLiteDifferentialTest, SeededTablesHoldTheKindsOfValuesTheCasesRelyOn)
    {
        // The data the cases below need to mean anything: NULLs, negatives and duplicates.
        Oracle oracle(m_data);
        EXPECT_EQ((std::vector<std::string>{"1 | 1 | 1 | 1 | 1"}),
                  oracle.Rows("SELECT COUNT(*) > COUNT(a), MIN(a) < 0, COUNT(DISTINCT a) < COUNT(a), "
                              "COUNT(*) > COUNT(s), (SELECT COUNT(*) FROM u WHERE x IS NULL) > 0 FROM t"));
        EXPECT_EQ((std::vector<std::string>{"4"}),
                  oracle.Rows("SELECT COUNT(*) FROM (SELECT a, b, c, d, s FROM t GROUP BY a, b, c, d, s HAVING COUNT(*) > 1)"));
    }

    std::vector<Case> FilterCases()
    {
        return {
            {"SELECT a, b FROM t WHERE a > 0", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE a = b OR b IS NULL", nullptr, false, ""},
            {"SELECT a, b, d FROM t WHERE NOT (a < 2) AND b <> 3", nullptr, false, ""},
            {"SELECT a, c, d FROM t WHERE a >= c AND (b < 0 OR d > 1)", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE NOT (a IS NULL OR b > 0)", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE a <= -3 OR a >= 4 OR b = -7", nullptr, false, ""},
            {"SELECT a FROM t WHERE a BETWEEN -2 AND 2", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE b NOT BETWEEN a AND 10", nullptr, false, ""},
            {"SELECT b FROM t WHERE b IN (1, 2, 3, -4, 17)", nullptr, false, ""},
            {"SELECT b FROM t WHERE b NOT IN (1, 2, 3)", nullptr, false, ""},
            // NOT IN over a list with NULL holds for no row.
            {"SELECT b FROM t WHERE b NOT IN (1, NULL)", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE a IN (b, c, d)", nullptr, false, ""},
            {"SELECT a, s FROM t WHERE a IS NULL", nullptr, false, ""},
            {"SELECT a, s FROM t WHERE s IS NOT NULL AND a IS NOT NULL", nullptr, false, ""},
            {"SELECT s FROM t WHERE s = 'apple'", nullptr, false, ""},
            // Trailing blanks count, as on the server and in SQLite.
            {"SELECT s FROM t WHERE s = 'apple  '", nullptr, false, ""},
            {"SELECT s FROM t WHERE s = 'cherry' OR s LIKE 'cherry _'", nullptr, false, ""},
            {"SELECT s FROM t WHERE s > 'cherry' AND s < 'd'", nullptr, false, ""},
            {"SELECT s FROM t WHERE s < 'b'", nullptr, false, ""},
            {"SELECT s FROM t WHERE s >= 'Apple' AND s <> 'kiwi'", nullptr, false, ""},
            {"SELECT a FROM t WHERE 1 = 0", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE a + b > 2", nullptr, false, ""},
            // NULL makes comparisons unknown, and NOT keeps them unknown.
            {"SELECT a FROM t WHERE NOT (a > 0)", nullptr, false, ""},
            {"SELECT b FROM t WHERE NOT (b IN (1, 2, -4))", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE a BETWEEN NULL AND 3 OR b BETWEEN 3 AND NULL", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE NOT (a = 1 AND b IS NULL) AND NOT (a > 2 OR b < -10)", nullptr, false, ""},
            {"SELECT a, d FROM t WHERE a = d OR a <> d", nullptr, false, ""},
            // INTEGER against exact decimals, doubled signs, a quote inside a literal.
            {"SELECT a, b FROM t WHERE a > 1.5 OR b = 2.0 OR b BETWEEN -2.5 AND -1.5", nullptr, false, ""},
            {"SELECT a FROM t WHERE a = -0 OR - -a = 3 OR -(-(a)) < -4", nullptr, false, ""},
            {"SELECT s FROM t WHERE s <> 'it''s' AND 'it''s' > s", nullptr, false, ""},
        };
    }

    TEST_F(ETMaterializerSQLiteDifferentialTest, FiltersAgree)
    {
        EXPECT_EQ(0U, Check(FilterCases()));
    }

    /// VALUES of 600 rows, each told apart by both its columns.
    const std::string& LongValues()
    {
        static const std::string text = [] {
            std::string values = "VALUES (0, 'r0')";
            for (int row = 1; row < 600; ++row)
            {
                values += ", (" + std::to_string(row * 7 % 600) + ", 'r" + std::to_string(row) + "')";
            }
            return values;
        }();
        return text;
    }

    /// A UNION ALL of 200 filtered selects.
    const std::string& LongUnionAll()
    {
        static const std::string text = [] {
            std::string chain = "SELECT a, s FROM t WHERE a > 0";
            for (int link = 1; link < 200; ++link)
            {
                chain += (0 == link % 2) ? " UNION ALL SELECT a, s FROM t WHERE a > " + std::to_string(link % 5)
                                         : " UNION ALL SELECT x, 'u" + std::to_string(link) + "' FROM u WHERE x < " + std::to_string(link % 4);
            }
            return chain;
        }();
        return text;
    }

    std::vector<Case> DistinctSortTopAndUnionCases()
    {
        return {
            {"SELECT DISTINCT a FROM t", nullptr, false, ""},
            // Integer columns of two widths, NULLs and whole rows repeated among them.
            {"SELECT DISTINCT a, d FROM t", nullptr, false, ""},
            {"SELECT DISTINCT g, i FROM w WHERE i IS NULL OR i > -2", nullptr, false, ""},
            {"SELECT DISTINCT a, s FROM t", nullptr, false, ""},
            {"SELECT DISTINCT s FROM t WHERE a > 0", nullptr, false, ""},
            {"SELECT DISTINCT c, d FROM t ORDER BY d, c", nullptr, true, ""},
            {"SELECT a, b FROM t ORDER BY a, b", nullptr, true, ""},
            {"SELECT a, b FROM t ORDER BY a DESC, b", nullptr, true, ""},
            {"SELECT a, b FROM t ORDER BY 2 DESC, 1", nullptr, true, ""},
            {"SELECT s, a FROM t WHERE s IS NOT NULL ORDER BY s, a", nullptr, true, ""},
            {"SELECT a, b FROM t ORDER BY a, a DESC, b", "SELECT a, b FROM t ORDER BY a, b", true, ""},
            {"SELECT a, b FROM t ORDER BY a + b, a, b", nullptr, true, ""},
            {"SELECT DISTINCT s FROM t ORDER BY s DESC", nullptr, true, ""},
            {"SELECT DISTINCT TOP 3 c FROM t ORDER BY c DESC", "SELECT DISTINCT c FROM t ORDER BY c DESC LIMIT 3", true, ""},
            {"SELECT TOP 5 a, b FROM t ORDER BY a, b", "SELECT a, b FROM t ORDER BY a, b LIMIT 5", true, ""},
            {"SELECT TOP 7 b, a FROM t WHERE b IS NOT NULL ORDER BY b DESC, a DESC",
             "SELECT b, a FROM t WHERE b IS NOT NULL ORDER BY b DESC, a DESC LIMIT 7", true, ""},
            {"SELECT TOP 0 a FROM t", "SELECT a FROM t LIMIT 0", false, ""},
            // The engine's own LIMIT forms, which SQLite reads alike: a count, a skip and a count.
            {"SELECT a, b FROM t ORDER BY a, b LIMIT 3", nullptr, true, ""},
            {"SELECT a, b FROM t ORDER BY a DESC, b LIMIT 4, 5", nullptr, true, ""},
            {"SELECT DISTINCT c FROM t ORDER BY c LIMIT 1, 10", nullptr, true, ""},
            {"SELECT TOP 100 a FROM t", "SELECT a FROM t", false, ""},
            {"SELECT a FROM t UNION SELECT x FROM u", nullptr, false, ""},
            // An empty text is a value through every operator that stores or converts rows.
            {"SELECT '' AS v FROM t UNION SELECT '' FROM u", nullptr, false, ""},
            {"SELECT DISTINCT '' AS v, s FROM t", nullptr, false, ""},
            {"SELECT '' AS v, a FROM t ORDER BY a", nullptr, true, ""},
            {"SELECT v, COUNT(*) FROM (SELECT '' AS v FROM t) x GROUP BY v", nullptr, false, ""},
            {"SELECT a FROM t UNION ALL SELECT x FROM u", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE a > 2 UNION ALL SELECT x, y FROM u WHERE y < 0", nullptr, false, ""},
            {"SELECT a FROM t UNION SELECT x FROM u ORDER BY 1", nullptr, true, ""},
            {"SELECT a FROM t UNION ALL SELECT x FROM u UNION SELECT y FROM u", nullptr, false, ""},
            {"SELECT c FROM t UNION SELECT c FROM t", nullptr, false, ""},
            {"SELECT s FROM t UNION SELECT name FROM lk", nullptr, false, ""},
            {"SELECT a, s FROM t WHERE a > 3 UNION ALL SELECT x, 'u' FROM u", nullptr, false, ""},
            // Derived tables in FROM.
            {"SELECT q.v FROM (SELECT a + b AS v FROM t) q WHERE q.v > 0", nullptr, false, ""},
            {"SELECT DISTINCT q.a FROM (SELECT a, s FROM t WHERE s IS NOT NULL) AS q", nullptr, false, ""},
            {"SELECT v FROM (SELECT a AS v FROM t UNION ALL SELECT x FROM u) q WHERE v > 2", nullptr, false, ""},
            {"SELECT TOP 4 v FROM (SELECT DISTINCT b AS v FROM t WHERE b IS NOT NULL) q ORDER BY v DESC",
             "SELECT v FROM (SELECT DISTINCT b AS v FROM t WHERE b IS NOT NULL) q ORDER BY v DESC LIMIT 4", true, ""},
            {"SELECT 1 + 2, 'x'", nullptr, false, ""},
            {"VALUES (1, 'x'), (2, 'y'), (1, 'x')", nullptr, false, ""},
            // Long lists: every row once, in the order written.
            {LongValues().c_str(), nullptr, true, ""},
            {LongUnionAll().c_str(), nullptr, false, ""},
        };
    }

    TEST_F(ETMaterializerSQLiteDifferentialTest, DistinctSortsTopAndUnionsAgree)
    {
        EXPECT_EQ(0U, Check(DistinctSortTopAndUnionCases()));
    }

    std::vector<Case> SubqueryCases()
    {
        return {
            {"SELECT a FROM t WHERE a IN (SELECT x FROM u)", nullptr, false, ""},
            {"SELECT a FROM t WHERE a NOT IN (SELECT x FROM u WHERE x IS NOT NULL)", nullptr, false, ""},
            // u.x holds a NULL: NOT IN holds for no row.
            {"SELECT a FROM t WHERE a NOT IN (SELECT x FROM u)", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE b IN (SELECT y FROM u WHERE u.x = t.a)", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE EXISTS (SELECT * FROM u WHERE u.x = t.a)", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE NOT EXISTS (SELECT * FROM u WHERE u.x = t.a AND u.y > t.b)", nullptr, false, ""},
            {"SELECT a FROM t WHERE EXISTS (SELECT * FROM u WHERE y > 100)", nullptr, false, ""},
            {"SELECT a FROM t WHERE EXISTS (SELECT * FROM u)", nullptr, false, ""},
            {"SELECT a, (SELECT name FROM lk WHERE lk.id = t.a) FROM t", nullptr, false, ""},
            {"SELECT a FROM t WHERE b > (SELECT id FROM lk WHERE name = 'four')", nullptr, false, ""},
            {"SELECT a, c FROM t WHERE c = (SELECT id FROM lk WHERE lk.id = t.c)", nullptr, false, ""},
            {"SELECT a, d FROM t WHERE d IN (SELECT x FROM u WHERE u.y > t.b)", nullptr, false, ""},
            {"SELECT x, y, (SELECT name FROM lk WHERE lk.id = u.x + 1) FROM u WHERE EXISTS (SELECT * FROM t WHERE t.d = u.x)", nullptr, false, ""},
            {"SELECT x, (SELECT id FROM lk WHERE name = 'missing') FROM u", nullptr, false, ""},
            {"SELECT a FROM t WHERE a > ALL (SELECT x FROM u WHERE x < 2)",
             "SELECT a FROM t WHERE a > (SELECT MAX(x) FROM u WHERE x < 2)", false, ""},
            {"SELECT a FROM t WHERE a = ANY (SELECT id FROM lk WHERE id IS NOT NULL)",
             "SELECT a FROM t WHERE a IN (SELECT id FROM lk WHERE id IS NOT NULL)", false, ""},
            {"SELECT a FROM t WHERE a IN (SELECT x FROM u UNION SELECT id FROM lk)", nullptr, false, ""},
            {"SELECT a FROM t WHERE a IN (SELECT TOP 3 x FROM u WHERE x IS NOT NULL ORDER BY x)",
             "SELECT a FROM t WHERE a IN (SELECT x FROM u WHERE x IS NOT NULL ORDER BY x LIMIT 3)", false, ""},
            {"SELECT a, b FROM t WHERE EXISTS (SELECT x FROM u WHERE u.x = t.a UNION ALL SELECT id FROM lk WHERE lk.id = t.b)", nullptr, false, ""},
            {"SELECT DISTINCT a FROM t WHERE a IN (SELECT x FROM u WHERE x IN (SELECT id FROM lk))", nullptr, false, ""},
            // Subqueries under OR, NOT and CASE, evaluated for some rows only.
            {"SELECT a, b FROM t WHERE a > 3 OR EXISTS (SELECT * FROM u WHERE u.x = t.a AND u.y < 0)", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE NOT EXISTS (SELECT * FROM u WHERE u.x = t.a) OR b IS NULL", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE a IN (SELECT x FROM u) AND NOT (b IN (SELECT y FROM u WHERE y IS NOT NULL))", nullptr, false, ""},
            {"SELECT a, CASE WHEN a > 0 THEN (SELECT name FROM lk WHERE id = t.a) ELSE 'other' END FROM t", nullptr, false, ""},
            // The outer row read in the subquery's own select list, sort, DISTINCT and UNION.
            {"SELECT a, c, (SELECT t.a * 10 + id FROM lk WHERE lk.id = t.c) FROM t", nullptr, false, ""},
            {"SELECT a, (SELECT TOP 1 y FROM u WHERE u.x = t.a ORDER BY y DESC) FROM t",
             "SELECT a, (SELECT y FROM u WHERE u.x = t.a ORDER BY y DESC LIMIT 1) FROM t", false, ""},
            {"SELECT a, b FROM t WHERE b IN (SELECT DISTINCT y - t.a FROM u WHERE u.x <> t.d)", nullptr, false, ""},
            {"SELECT a, d FROM t WHERE d IN (SELECT x FROM u WHERE u.y = t.b UNION SELECT id FROM lk WHERE lk.id = t.a)", nullptr, false, ""},
            // Two levels: the innermost query reads the outermost row.
            {"SELECT a, b FROM t WHERE EXISTS (SELECT * FROM u WHERE u.x = t.a AND EXISTS (SELECT * FROM lk WHERE lk.id = u.y AND lk.id <> t.b))",
             nullptr, false, ""},
            {"SELECT x, y FROM u WHERE x IN (SELECT id FROM lk WHERE lk.id IN (SELECT c FROM t WHERE t.a < u.y))", nullptr, false, ""},
            // A subquery inside the operand of an IN list or a BETWEEN, which is compared with
            // each item or bound in turn: uncorrelated and correlated, negated, with NULLs in
            // the operand and the list.
            {"SELECT a, b FROM t WHERE (CASE WHEN a IN (SELECT x FROM u) THEN b ELSE 0 END) IN (-1, 2)", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE (CASE WHEN a IN (SELECT x FROM u) THEN b ELSE 0 END) NOT IN (-1, 2, 0)", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE (CASE WHEN a IN (SELECT x FROM u) THEN b END) IN (-1, NULL, 2)", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE (CASE WHEN a IN (SELECT x FROM u) THEN b END) NOT IN (-1, 2)", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE (CASE WHEN EXISTS (SELECT * FROM u WHERE u.x = t.a) THEN 5 ELSE 1 END) BETWEEN 3 AND 9", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE (CASE WHEN EXISTS (SELECT * FROM u WHERE u.x = t.a) THEN 5 ELSE 1 END) NOT BETWEEN 3 AND 9", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE (CASE WHEN EXISTS (SELECT * FROM u WHERE u.x = t.a) THEN b END) BETWEEN -2 AND 3", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE (SELECT MAX(y) FROM u WHERE u.x = t.a) IN (1, 3, b)", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE (SELECT MAX(y) FROM u WHERE u.x = t.a) NOT IN (b, 100)", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE (SELECT MIN(y) FROM u WHERE u.x = t.a) BETWEEN b AND 4", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE (SELECT MIN(y) FROM u WHERE u.x = t.a) NOT BETWEEN NULL AND b", nullptr, false, ""},
            {"SELECT a, CASE WHEN (SELECT COUNT(*) FROM u WHERE u.x = t.a) BETWEEN 1 AND 2 THEN 1 ELSE 0 END FROM t", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE (SELECT COUNT(*) FROM u WHERE u.x <= t.a) NOT BETWEEN 2 AND 30", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE (SELECT MAX(name) FROM lk WHERE lk.id = t.a AND 1 = 0) BETWEEN 'a' AND 'z'", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE (SELECT MAX(name) FROM lk WHERE lk.id = t.a) BETWEEN 'a' AND 'r'", nullptr, false, ""},
            {"SELECT a, COUNT(*) FROM t GROUP BY a HAVING COUNT(*) BETWEEN 2 AND 3", nullptr, false, ""},
            {"SELECT a, CASE (SELECT MAX(y) FROM u WHERE u.x = t.a) WHEN 1 THEN 10 WHEN 3 THEN 30 ELSE 0 END FROM t", nullptr, false, ""},
            {"SELECT a, COALESCE((SELECT MAX(y) FROM u WHERE u.x = t.a), (SELECT MIN(x) FROM u WHERE u.y = t.b), -1) FROM t", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE (SELECT COUNT(*) FROM u WHERE u.x = t.a) IN (SELECT x FROM u WHERE x > 0)", nullptr, false, ""},
        };
    }

    std::vector<Case> EmptyTableCases()
    {
        return {
            {"SELECT k, es FROM e", nullptr, false, ""},
            {"SELECT DISTINCT es FROM e ORDER BY es", nullptr, true, ""},
            {"SELECT TOP 3 k FROM e ORDER BY k DESC", "SELECT k FROM e ORDER BY k DESC LIMIT 3", true, ""},
            {"SELECT k FROM e UNION SELECT k FROM e", nullptr, false, ""},
            {"SELECT x FROM u UNION SELECT k FROM e", nullptr, false, ""},
            {"SELECT k FROM e UNION ALL SELECT x FROM u WHERE x > 2", nullptr, false, ""},
            {"SELECT a FROM t WHERE EXISTS (SELECT * FROM e)", nullptr, false, ""},
            {"SELECT a FROM t WHERE NOT EXISTS (SELECT * FROM e WHERE e.k = t.a)", nullptr, false, ""},
            {"SELECT a FROM t WHERE a NOT IN (SELECT k FROM e)", nullptr, false, ""},
            {"SELECT a FROM t WHERE a IN (SELECT k FROM e)", nullptr, false, ""},
            {"SELECT a, (SELECT es FROM e) FROM t", nullptr, false, ""},
            {"SELECT a, (SELECT es FROM e WHERE e.k = t.a) FROM t WHERE a > 2", nullptr, false, ""},
            // Any comparison with ALL over no rows holds, even for NULL.
            {"SELECT a FROM t WHERE a > ALL (SELECT k FROM e)", "SELECT a FROM t", false, ""},
        };
    }

    // Long text keeps its first bytes in a row and the rest in a cache: values that differ
    // only in the rest are distinct and ordered by it, in DISTINCT aggregates, sorts, MIN
    // and MAX as in DISTINCT, GROUP BY and UNION; narrow and wide.
    TEST_F(ETMaterializerSQLiteDifferentialTest, LongTextDifferingPastTheKeptBytesAgrees)
    {
        const std::vector<Case> cases = {
            {"SELECT COUNT(DISTINCT lv), COUNT(DISTINCT lw), COUNT(lv) FROM lt", nullptr, false, ""},
            {"SELECT id FROM lt ORDER BY lv, id", nullptr, true, ""},
            {"SELECT id FROM lt ORDER BY lw DESC, id", nullptr, true, ""},
            {"SELECT MIN(lv), MAX(lv), MIN(lw), MAX(lw) FROM lt WHERE id < 30", nullptr, false, ""},
            {"SELECT COUNT(*) FROM (SELECT DISTINCT lv FROM lt) d", nullptr, false, ""},
            {"SELECT COUNT(*) FROM (SELECT lw FROM lt GROUP BY lw) d", nullptr, false, ""},
            {"SELECT COUNT(*) FROM (SELECT lv FROM lt UNION SELECT lv FROM lt WHERE id > 10) d", nullptr, false, ""},
            {"SELECT CASE WHEN id < 20 THEN 0 ELSE 1 END, COUNT(DISTINCT lw) FROM lt GROUP BY CASE WHEN id < 20 THEN 0 ELSE 1 END", nullptr, false, ""},
        };
        EXPECT_EQ(0U, Check(cases));
    }

    TEST_F(ETMaterializerSQLiteDifferentialTest, EmptyTablesAgree)
    {
        EXPECT_EQ(0U, Check(EmptyTableCases()));
    }

    TEST_F(ETMaterializerSQLiteDifferentialTest, SubqueriesAgree)
    {
        EXPECT_EQ(0U, Check(SubqueryCases()));
    }

    /// The nodes at or under in_node that in_isCounted accepts.
    std::size_t CountNodes(ETNode* in_node, const std::function<bool(ETNode&)>& in_isCounted)
    {
        std::size_t count = in_isCounted(*in_node) ? 1 : 0;
        for (std::size_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            if (ETNode* child = in_node->GetChild(i))
            {
                count += CountNodes(child, in_isCounted);
            }
        }
        return count;
    }

    std::size_t CountKind(ETNode* in_node, ETNodeType in_kind)
    {
        return CountNodes(in_node, [in_kind](ETNode& in_counted) { return in_kind == in_counted.GetNodeType(); });
    }

    TEST_F(ETMaterializerSQLiteDifferentialTest, RelationsReadAgainGetRowCachesWhenSwitchedOn)
    {
        struct CacheCase
        {
            const char* m_sql;
            std::size_t m_cachedTables;
        };
        const CacheCase cases[] = {
            // The tables of a correlated subquery, read for every outer row.
            {"SELECT a FROM t WHERE EXISTS (SELECT * FROM u WHERE u.x = t.a)", 1},
            {"SELECT a FROM t WHERE a IN (SELECT x FROM u WHERE u.y > t.b)", 1},
            // The query of a scalar subquery.
            {"SELECT a, (SELECT name FROM lk WHERE lk.id = t.a) FROM t", 1},
            // An uncorrelated subquery's operand.
            {"SELECT a FROM t WHERE a IN (SELECT x FROM u)", 1},
            {"SELECT a FROM t WHERE a > 0", 0},
        };
        for (const bool switchedOn : {false, true})
        {
            SCOPED_TRACE(switchedOn ? "switched on" : "switched off");
            if (switchedOn)
            {
                RestartWithCachedInnerTables();
            }
            for (const CacheCase& c : cases)
            {
                SCOPED_TRACE(c.m_sql);
                std::unique_ptr<AEStatement> statement = Build(Utf16(c.m_sql).c_str());
                ASSERT_NE(nullptr, statement);
                const std::unique_ptr<ETStatement> tree = Materialized(*statement);
                EXPECT_EQ(switchedOn ? c.m_cachedTables : 0U,
                          CountKind(static_cast<ETQuery*>(tree.get())->GetRelationalExpr(), ET_NT_CACHED_TABLE));
            }
        }
    }

    TEST_F(ETMaterializerSQLiteDifferentialTest, SubqueriesAgreeOverCachedInnerTables)
    {
        RestartWithCachedInnerTables();
        EXPECT_EQ(0U, Check(SubqueryCases()));
    }

    /// The filters under in_node that may read their operand by a key of the enclosing row.
    std::size_t CountProbingSelects(ETNode* in_node)
    {
        return CountNodes(in_node, [](ETNode& in_counted) {
            return (ET_NT_SELECT == in_counted.GetNodeType()) && static_cast<ETSelect&>(in_counted).HasProbeKey();
        });
    }

    TEST_F(ETMaterializerSQLiteDifferentialTest, CorrelatedSubqueriesReadByAnOuterKeyAgree)
    {
        struct KeyCase
        {
            const char* m_sql;
            std::size_t m_probing; // filters reading their rows by the outer key
        };
        // u.x and t.a hold NULLs and repeated keys; every other condition is tested on the
        // rows of the key.
        const KeyCase cases[] = {
            {"SELECT a, b FROM t WHERE EXISTS (SELECT * FROM u WHERE u.x = t.a AND u.y <> t.b)", 1},
            {"SELECT a, b FROM t WHERE NOT EXISTS (SELECT * FROM u WHERE t.a = u.x AND u.y <> t.b AND u.y > u.x)", 1},
            // Both: the shape of a supplier kept waiting while others of its order were not.
            {"SELECT a, b FROM t WHERE EXISTS (SELECT * FROM u u2 WHERE u2.x = t.a AND u2.y <> t.b) AND "
             "NOT EXISTS (SELECT * FROM u u3 WHERE u3.x = t.a AND u3.y <> t.b AND u3.y > 2)", 2},
            {"SELECT a, b FROM t WHERE NOT EXISTS (SELECT * FROM u WHERE u.x = t.a)", 1},
            // Two equalities with the outer row: one is the key, the other tested on its rows.
            {"SELECT a, b FROM t WHERE EXISTS (SELECT * FROM u WHERE u.x = t.a AND u.y = t.b)", 1},
            // A residual that can fail on every row of the key, and one with no rows at all.
            {"SELECT a FROM t WHERE EXISTS (SELECT * FROM u WHERE u.x = t.a AND u.y > 100)", 1},
            {"SELECT a FROM t WHERE NOT EXISTS (SELECT * FROM u WHERE u.x = t.d AND u.x IS NULL)", 1},
            // A value and an IN subquery read the same way.
            {"SELECT a, (SELECT MAX(y) FROM u WHERE u.x = t.a) FROM t", 1},
            {"SELECT a, (SELECT COUNT(*) FROM u WHERE u.x = t.c AND u.y < 0) FROM t", 1},
            {"SELECT a, b FROM t WHERE b IN (SELECT y FROM u WHERE u.x = t.a)", 1},
            {"SELECT a, b FROM t WHERE b NOT IN (SELECT y FROM u WHERE u.x = t.a)", 1},
            // Over a join inside the subquery the equality goes down to the join, whose rows
            // then change with the outer row: the filter above keeps its scan.
            {"SELECT a FROM t WHERE EXISTS (SELECT * FROM u, lk WHERE lk.id = u.y AND u.x = t.a)", 0},
            // Two levels: the inner filter's key is the middle row, the outer one's the top row.
            {"SELECT a, b FROM t WHERE EXISTS (SELECT * FROM u WHERE u.x = t.a AND "
             "NOT EXISTS (SELECT * FROM lk WHERE lk.id = u.y AND lk.id <> t.b))", 2},
            // No key: an expression, an inequality, or an operand that reads the outer row.
            {"SELECT a FROM t WHERE EXISTS (SELECT * FROM u WHERE u.x + 0 = t.a)", 0},
            {"SELECT a FROM t WHERE EXISTS (SELECT * FROM u WHERE u.x < t.a)", 0},
            {"SELECT a FROM t WHERE EXISTS (SELECT * FROM (SELECT x FROM u WHERE u.y > t.b) q WHERE q.x = t.a)", 0},
        };
        for (const bool cachedInnerTables : {false, true})
        {
            SCOPED_TRACE(cachedInnerTables ? "cached inner tables" : "tables as they are");
            if (cachedInnerTables)
            {
                RestartWithCachedInnerTables();
            }
            std::vector<Case> answers;
            for (const KeyCase& c : cases)
            {
                SCOPED_TRACE(c.m_sql);
                std::unique_ptr<AEStatement> statement = Build(Utf16(c.m_sql).c_str());
                ASSERT_NE(nullptr, statement);
                const std::unique_ptr<ETStatement> tree = Materialized(*statement);
                EXPECT_EQ(c.m_probing, CountProbingSelects(static_cast<ETQuery*>(tree.get())->GetRelationalExpr()));
                answers.push_back({c.m_sql, nullptr, false, ""});
            }
            EXPECT_EQ(0U, Check(answers));
        }
    }

    TEST_F(ETMaterializerSQLiteDifferentialTest, LikeAgrees)
    {
        // Each row gets its own answer: the node's cached answer is renewed as the relations
        // its operands read move on.
        const std::vector<Case> cases = {
            {"SELECT s FROM t WHERE s LIKE 'a%'", nullptr, false, ""},
            {"SELECT s FROM t WHERE s LIKE '_p%'", nullptr, false, ""},
            {"SELECT s FROM t WHERE s NOT LIKE '%an%'", nullptr, false, ""},
            {"SELECT s FROM t WHERE s LIKE 'a\\_b' ESCAPE '\\'", nullptr, false, ""},
            {"SELECT s FROM t WHERE s LIKE 'a!%b' ESCAPE '!'", nullptr, false, ""},
            {"SELECT s FROM t WHERE s LIKE ''", nullptr, false, ""},
            {"SELECT a, s FROM t WHERE s LIKE 'A%' OR a IS NULL", nullptr, false, ""},
            {"SELECT s FROM t WHERE s LIKE '%'", nullptr, false, ""},
        };
        EXPECT_EQ(0U, Check(cases));
    }

    std::vector<Case> CaseAndArithmeticCases()
    {
        return {
            {"SELECT a, CASE WHEN a > 0 THEN 'pos' WHEN a < 0 THEN 'neg' ELSE 'zero' END FROM t", nullptr, false, ""},
            {"SELECT b, CASE WHEN b IS NULL THEN -1 ELSE b * 2 END FROM t", nullptr, false, ""},
            {"SELECT a, CASE WHEN a = 1 THEN 'one' END FROM t", nullptr, false, ""},
            {"SELECT a FROM t WHERE CASE WHEN b > 0 THEN a ELSE d END > 1", nullptr, false, ""},
            {"SELECT a + b, a - b, a * b, -a FROM t", nullptr, false, ""},
            {"SELECT a * 3 + b, (a - d) * (b + 1) FROM t WHERE a + b > 2", nullptr, false, ""},
            {"SELECT a + NULL, NULL - b FROM t", nullptr, false, ""},
            {"SELECT a * 1.5, b + 0.25 FROM t", nullptr, false, ""},
            {"SELECT b / 2.0 FROM t", nullptr, false, ""},
            {"SELECT c * 10 / 5 FROM t", nullptr, false, ""},
            {"SELECT b / 4, -7 / 2 FROM t", "SELECT b / 4.0, -7 / 2.0 FROM t", false, ""},
            {"SELECT x - y * 2 FROM u ORDER BY 1", nullptr, true, ""},
            // Integers stay exact integers of the wider operand's width (beyond it, an
            // overflow, as on the server).
            {"SELECT 32767 * 32767 * 2 FROM lk", nullptr, false, ""},
            {"SELECT b * 1000 * 1000 FROM t", nullptr, false, ""},
            {"SELECT -g * 46340 * 46340 FROM w", nullptr, false, ""},
            {"SELECT b * 1.5E0, a / 2E0 FROM t", nullptr, false, ""},
            {"SELECT s FROM t WHERE s IN ('apple', 'kiwi', 'Apple')", nullptr, false, ""},
            {"SELECT a, CASE WHEN s IS NULL THEN 'none' WHEN s < 'b' THEN s ELSE 'late' END FROM t", nullptr, false, ""},
            {"SELECT a, -(a - 3) * -2 FROM t WHERE -a < 2", nullptr, false, ""},
            // COALESCE and NULLIF of values larger than a column, tested where they are given:
            // grouped, under an aggregate, in a filter, over a correlated subquery and text.
            {"SELECT COALESCE(NULLIF(a + 1, 2), 0), COUNT(*) FROM t GROUP BY COALESCE(NULLIF(a + 1, 2), 0)", nullptr, false, ""},
            {"SELECT SUM(NULLIF(COALESCE(b * 2, d), 4)) FROM t", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE NULLIF(COALESCE(b + 0, 0), 3) > 1", nullptr, false, ""},
            {"SELECT a, COALESCE((SELECT MAX(t2.b) FROM t t2 WHERE t2.a = t.a + 1) + 0, -1) FROM t", nullptr, false, ""},
            {"SELECT a, NULLIF(COALESCE(NULLIF(s || 'x', 'applex'), 'none'), 'kiwix') FROM t", nullptr, false, ""},
        };
    }

    TEST_F(ETMaterializerSQLiteDifferentialTest, CaseAndArithmeticAgree)
    {
        EXPECT_EQ(0U, Check(CaseAndArithmeticCases()));
    }

    std::vector<Case> OrderingAndScalarFunctionCases()
    {
        return {
            {"SELECT a FROM t ORDER BY b DESC, a", nullptr, true, ""},
            {"SELECT a + b AS v FROM t ORDER BY v", nullptr, true, ""},
            {"SELECT a, b FROM t ORDER BY CASE WHEN a < 0 THEN -a ELSE a END, a, b", nullptr, true, ""},
            {"SELECT DISTINCT c * 2 FROM t ORDER BY 1 DESC", nullptr, true, ""},
            {"SELECT a AS v FROM t UNION SELECT x FROM u ORDER BY v DESC", nullptr, true, ""},
            {"SELECT a, b FROM t WHERE a IN (b + 1, c - 1, -d)", nullptr, false, ""},
            {"SELECT a, b FROM t WHERE a + b IS NOT NULL AND a NOT BETWEEN NULL AND 1", nullptr, false, ""},
            {"SELECT ABS(a), ABS(b) FROM t", nullptr, false, ""},
            {"SELECT b, MOD(b, 3), MOD(b, -4) FROM t", "SELECT b, b % 3, b % -4 FROM t", false, ""},
            {"SELECT UCASE(s), LCASE(s) FROM t", "SELECT upper(s), lower(s) FROM t", false, ""},
            {"SELECT s, SUBSTRING(s, 2, 3) FROM t", "SELECT s, substr(s, 2, 3) FROM t", false, ""},
            {"SELECT s, {fn LENGTH(s)} FROM t", "SELECT s, LENGTH(RTRIM(s, ' ')) FROM t", false, ""},
            {"SELECT s, LENGTH(s) FROM t", "SELECT s, LENGTH(s) FROM t", false, ""},
            {"SELECT COALESCE(a, b, -100), NULLIF(a, 0) FROM t", nullptr, false, ""},
            {"SELECT {fn CONVERT(a, SQL_DOUBLE)} / 4, {fn CONVERT(b, SQL_VARCHAR)} FROM t", "SELECT CAST(a AS REAL) / 4, CAST(b AS TEXT) FROM t", false, ""},
            {"SELECT {fn CONCAT(s, 'x')} FROM t WHERE s IS NOT NULL", "SELECT s || 'x' FROM t WHERE s IS NOT NULL", false, ""},
            {"SELECT a FROM t WHERE {fn ABS(a)} > 3 OR {fn UCASE(s)} = 'APPLE'", "SELECT a FROM t WHERE abs(a) > 3 OR upper(s) = 'APPLE'", false, ""},
        };
    }

    TEST_F(ETMaterializerSQLiteDifferentialTest, CaseOverGroupsAgrees)
    {
        // CASE, COALESCE, NULLIF and IFNULL over group keys and aggregates have one value per
        // group, wherever the key or the aggregate stands in them: tested value, condition,
        // result or ELSE.
        const std::vector<Case> cases = {
            // Over group keys.
            {"SELECT a, COALESCE(a, 0) FROM t GROUP BY a", nullptr, false, ""},
            {"SELECT a, CASE WHEN a IS NULL THEN 1 ELSE 2 END FROM t GROUP BY a", nullptr, false, ""},
            {"SELECT a, NULLIF(a, 1), IFNULL(a, -1) FROM t GROUP BY a", nullptr, false, ""},
            {"SELECT c, d, CASE WHEN c > d THEN c ELSE d END FROM t GROUP BY c, d", nullptr, false, ""},
            {"SELECT a + 1, COALESCE(a + 1, 0) FROM t GROUP BY a + 1", nullptr, false, ""},
            {"SELECT s, CASE WHEN s LIKE 'c%' THEN 1 WHEN s < 'b' THEN 2 ELSE 3 END FROM t GROUP BY s", nullptr, false, ""},
            {"SELECT c, CASE WHEN c IN (1, 2) THEN 'in' ELSE 'out' END FROM t GROUP BY c", nullptr, false, ""},
            {"SELECT c, CASE WHEN c IN (SELECT x FROM u) THEN 1 ELSE 0 END FROM t GROUP BY c", nullptr, false, ""},
            {"SELECT c, CASE WHEN EXISTS (SELECT 1 FROM u WHERE u.y > 8) THEN c ELSE -c END FROM t GROUP BY c", nullptr, false, ""},
            {"SELECT c, CASE c WHEN 1 THEN 'one' ELSE 'other' END FROM t GROUP BY c", nullptr, false, ""},
            {"SELECT c, CASE c + 1 WHEN 2 THEN MIN(d) WHEN MAX(a) THEN 0 ELSE SUM(b) END FROM t GROUP BY c", nullptr, false, ""},
            // Over aggregates, with and without group keys beside them.
            {"SELECT a, COALESCE(SUM(b), -1) FROM t GROUP BY a", nullptr, false, ""},
            {"SELECT c, CASE WHEN COUNT(b) > 5 THEN 'many' ELSE 'few' END, NULLIF(MIN(b), MAX(b)) FROM t GROUP BY c", nullptr, false, ""},
            {"SELECT CASE WHEN SUM(b) > 0 THEN SUM(b) ELSE -SUM(b) END, COALESCE(MAX(s), 'none') FROM t", nullptr, false, ""},
            {"SELECT COALESCE(SUM(k), -1), IFNULL(MAX(es), 'none') FROM e", nullptr, false, ""},
            {"SELECT a, CASE WHEN a > 0 THEN SUM(b) ELSE COUNT(*) END FROM t GROUP BY a", nullptr, false, ""},
            // In HAVING.
            {"SELECT a, COUNT(*) FROM t GROUP BY a HAVING COALESCE(SUM(b), -1) > 0", nullptr, false, ""},
            {"SELECT COUNT(*) FROM t HAVING COALESCE(COUNT(*), -1) > 0", nullptr, false, ""},
            {"SELECT c FROM t GROUP BY c HAVING CASE WHEN c = 0 THEN MIN(b) ELSE MAX(b) END > 5", nullptr, false, ""},
            {"SELECT a FROM t GROUP BY a HAVING NULLIF(a, 2) IS NOT NULL AND IFNULL(MIN(d), 0) >= 0", nullptr, false, ""},
            // In ORDER BY.
            {"SELECT a, SUM(b) FROM t GROUP BY a ORDER BY COALESCE(SUM(b), 0), a", nullptr, true, ""},
            {"SELECT a FROM t GROUP BY a ORDER BY CASE WHEN a IS NULL THEN 0 ELSE 1 END, a DESC", nullptr, true, ""},
            // Nested in one another.
            {"SELECT a, COALESCE(NULLIF(a, 0), CASE WHEN SUM(b) IS NULL THEN -1 ELSE SUM(b) END) FROM t GROUP BY a", nullptr, false, ""},
            {"SELECT c, CASE WHEN c IN (1, 2) THEN COALESCE(NULLIF(MAX(d), 3), IFNULL(MIN(a), 0)) ELSE 0 END FROM t GROUP BY c", nullptr, false, ""},
        };
        EXPECT_EQ(0U, Check(cases));
    }

    TEST_F(ETMaterializerSQLiteDifferentialTest, CaseOverColumnsOutsideTheGroupsIsRefused)
    {
        // SQLite answers these with the value of some row of each group; a column neither
        // grouped nor under an aggregate has no single value there, in a CASE too.
        // The refusal names the column.
        const std::pair<const char*, const char*> cases[] = {
            {"SELECT a, COALESCE(b, 0) FROM t GROUP BY a", "b"},
            {"SELECT a, CASE WHEN b IS NULL THEN 1 ELSE 2 END FROM t GROUP BY a", "b"},
            {"SELECT a, NULLIF(a, b) FROM t GROUP BY a", "b"},
            {"SELECT a, IFNULL(a, d) FROM t GROUP BY a", "d"},
            {"SELECT a, CASE a WHEN d THEN 1 ELSE 0 END FROM t GROUP BY a", "d"},
            {"SELECT a, CASE WHEN a > 0 THEN SUM(b) ELSE d END FROM t GROUP BY a", "d"},
            {"SELECT a, CASE WHEN s LIKE 'c%' THEN 1 ELSE 0 END FROM t GROUP BY a", "s"},
            {"SELECT a, CASE WHEN a IN (1, c) THEN 1 ELSE 0 END FROM t GROUP BY a", "c"},
            {"SELECT a, CASE WHEN EXISTS (SELECT 1 FROM u WHERE u.x = t.b) THEN 1 ELSE 0 END FROM t GROUP BY a", "b"},
            {"SELECT COALESCE(a, SUM(b)) FROM t", "a"},
            {"SELECT a FROM t GROUP BY a HAVING COALESCE(b, 0) > 0", "b"},
            {"SELECT a FROM t GROUP BY a ORDER BY COALESCE(b, 0)", "b"},
        };
        for (const auto& [sql, column] : cases)
        {
            SCOPED_TRACE(sql);
            std::unique_ptr<AEStatement> statement;
            const KelvoTest::Failure failure = KelvoTest::BuildStatement(Engine(), Utf16(sql).c_str(), statement);
            EXPECT_EQ("NonGroupingColInSelList", failure.m_keyOrText);
            ASSERT_EQ(1U, failure.m_parameters.size());
            EXPECT_TRUE(failure.m_parameters[0].ends_with(column)) << failure.m_parameters[0];
        }
    }

    TEST_F(ETMaterializerSQLiteDifferentialTest, OrderingAndScalarFunctionsAgree)
    {
        EXPECT_EQ(0U, Check(OrderingAndScalarFunctionCases()));
    }

    /// in_inner wrapped in_levels times: level i (from 0, innermost first) in in_wrap(i, text).
    std::string NestedText(std::size_t in_levels, const std::string& in_inner, const std::function<std::string(std::size_t, const std::string&)>& in_wrap)
    {
        std::string text = in_inner;
        for (std::size_t level = 0; level < in_levels; ++level)
        {
            text = in_wrap(level, text);
        }
        return text;
    }

    TEST_F(ETMaterializerSQLiteDifferentialTest, DeeplyNestedNullIfIfNullCoalesceAndCaseAgree)
    {
        // NULLIF, IFNULL and COALESCE nested in their first operand (where each level tests
        // and gives back the one inside it) and in their last, and CASE nested in ELSE and
        // THEN, at depths where a form that repeats its operand per level would not finish.
        // The compared and default values cycle so that rows stop at different levels.
        const char* const compared[] = {"b", "1", "c", "NULL", "d", "-2", "0", "a + 1"};
        const char* const defaults[] = {"NULLIF(d, 0)", "NULL", "NULLIF(b, 2)", "c"};
        const auto pick = [](const auto& in_list, std::size_t in_level) { return std::string(in_list[in_level % std::size(in_list)]); };
        std::vector<std::pair<std::string, std::string>> texts; // engine, oracle
        for (const std::size_t levels : {2, 9, 21, 40})
        {
            // NULLIF and COALESCE nested in each other, each level testing the value it gives
            // (and below, under a CASE that tests them and gives them).
            const std::string mixed = NestedText(levels, "a", [&](std::size_t in_level, const std::string& in_text) {
                return (0 == in_level % 2) ? "NULLIF(" + in_text + ", " + pick(compared, in_level) + ")"
                                           : "COALESCE(" + in_text + ", " + pick(defaults, in_level) + ")";
            });
            if (40 == levels)
            {
                // Deeper than the oracle's parser goes: it computes the levels one query
                // apart. (Where a level read the one inside it twice, this would not end.)
                std::string chain = "WITH l0 AS (SELECT a, b, c, d, a AS v FROM t)";
                for (std::size_t level = 0; level < levels; ++level)
                {
                    const std::string value = (0 == level % 2) ? "NULLIF(v, " + pick(compared, level) + ")" : "COALESCE(v, " + pick(defaults, level) + ")";
                    chain += ", l" + std::to_string(level + 1) + " AS (SELECT a, b, c, d, " + value + " AS v FROM l" + std::to_string(level) + ")";
                }
                texts.emplace_back("SELECT a, b, c, d, " + mixed + " FROM t", chain + " SELECT a, b, c, d, v FROM l" + std::to_string(levels));
                continue;
            }
            texts.emplace_back("SELECT a, b, c, d, " + mixed + " FROM t", "");
            const std::string nullIf = NestedText(levels, "a", [&](std::size_t in_level, const std::string& in_text) {
                return "NULLIF(" + in_text + ", " + pick(compared, in_level) + ")";
            });
            texts.emplace_back("SELECT a, b, c, d, " + nullIf + " FROM t", "");
            const std::string ifNull = NestedText(levels, "NULLIF(a, 1)", [&](std::size_t in_level, const std::string& in_text) {
                return "{fn IFNULL(" + in_text + ", " + pick(defaults, in_level) + ")}";
            });
            const std::string oracleIfNull = NestedText(levels, "NULLIF(a, 1)", [&](std::size_t in_level, const std::string& in_text) {
                return "IFNULL(" + in_text + ", " + pick(defaults, in_level) + ")";
            });
            texts.emplace_back("SELECT a, b, c, d, " + ifNull + " FROM t", "SELECT a, b, c, d, " + oracleIfNull + " FROM t");
            const std::string firstCoalesce = NestedText(levels, "NULLIF(a, 1)", [&](std::size_t in_level, const std::string& in_text) {
                return "COALESCE(" + in_text + ", " + pick(defaults, in_level) + ")";
            });
            texts.emplace_back("SELECT a, b, c, d, " + firstCoalesce + " FROM t", "");
            const std::string lastCoalesce = NestedText(levels, "NULLIF(c, 3)", [&](std::size_t in_level, const std::string& in_text) {
                return "COALESCE(NULLIF(a, " + std::to_string(static_cast<int>(in_level % 11) - 5) + "), " + in_text + ")";
            });
            // The oracle's parser goes less deep on the right: the same lists, flat.
            std::string flatCoalesce = "COALESCE(";
            for (std::size_t level = levels; level > 0; --level)
            {
                flatCoalesce += "NULLIF(a, " + std::to_string(static_cast<int>((level - 1) % 11) - 5) + "), ";
            }
            texts.emplace_back("SELECT a, b, c, d, " + lastCoalesce + " FROM t", "SELECT a, b, c, d, " + flatCoalesce + "NULLIF(c, 3)) FROM t");
            const std::string mixedInCase = NestedText(levels, "b", [&](std::size_t in_level, const std::string& in_text) {
                return (0 == in_level % 2) ? "CASE WHEN a > " + std::to_string(static_cast<int>(in_level % 5) - 2) + " THEN NULLIF(" + in_text +
                                                 ", " + pick(compared, in_level) + ") ELSE d END"
                                           : "COALESCE(" + in_text + ", " + pick(defaults, in_level) + ")";
            });
            if (levels < 10)
            {
                // The oracle's parser goes no deeper in this form.
                texts.emplace_back("SELECT a, b, c, d, " + mixedInCase + " FROM t", "");
            }
            const std::string elseCase = NestedText(levels, "b", [&](std::size_t in_level, const std::string& in_text) {
                return "CASE WHEN a = " + std::to_string(static_cast<int>(in_level % 11) - 5) + " THEN " + std::to_string(in_level) +
                       " ELSE " + in_text + " END";
            });
            texts.emplace_back("SELECT a, b, c, d, " + elseCase + " FROM t", "");
            const std::string thenCase = NestedText(levels, "a", [&](std::size_t in_level, const std::string& in_text) {
                return "CASE WHEN b > " + std::to_string(static_cast<int>(in_level % 41) - 20) + " THEN " + in_text + " ELSE " +
                       pick(defaults, in_level) + " END";
            });
            std::string flatCase = "CASE";
            for (std::size_t level = levels; level > 0; --level)
            {
                flatCase += " WHEN COALESCE(b > " + std::to_string(static_cast<int>((level - 1) % 41) - 20) + ", 0) = 0 THEN " +
                            pick(defaults, level - 1);
            }
            texts.emplace_back("SELECT a, b, c, d, " + thenCase + " FROM t", "SELECT a, b, c, d, " + flatCase + " ELSE a END FROM t");
        }
        std::vector<Case> cases;
        for (const auto& [engine, oracle] : texts)
        {
            cases.push_back({engine.c_str(), oracle.empty() ? nullptr : oracle.c_str(), false, ""});
        }
        EXPECT_EQ(0U, Check(cases));
    }

    TEST_F(ETMaterializerSQLiteDifferentialTest, ParameterizedQueriesAgreeAsTheValuesChange)
    {
        // One tree serves every set of values, as for an array of parameter sets: what it
        // keeps of one execution must not survive a change of value.
        struct ParameterCase
        {
            const char* m_sql;
            std::vector<std::vector<Cell>> m_valueSets;
        };
        const auto n = [](int in_value) { return Cell{static_cast<std::int16_t>(in_value)}; };
        const Cell null;
        const ParameterCase cases[] = {
            {"SELECT a, b FROM t WHERE a > ?", {{n(0)}, {n(3)}, {null}, {n(-4)}}},
            {"SELECT a, b FROM t WHERE a BETWEEN ? AND ?", {{n(-1), n(2)}, {n(2), n(-1)}, {n(-5), n(5)}}},
            {"SELECT a, b FROM t WHERE b IN (SELECT y FROM u WHERE x > ?)", {{n(0)}, {n(3)}, {n(-10)}, {null}}},
            {"SELECT a FROM t WHERE EXISTS (SELECT * FROM u WHERE y > ?)", {{n(100)}, {n(0)}, {n(100)}}},
            {"SELECT a, (SELECT name FROM lk WHERE id = ?) FROM t", {{n(1)}, {n(4)}, {n(3)}}},
            {"SELECT a, b FROM t WHERE a IN (SELECT x FROM u WHERE u.y > t.b - ?)", {{n(0)}, {n(10)}}},
            // Rows kept by the key of the enclosing row belong to one execution.
            {"SELECT a, b FROM t WHERE EXISTS (SELECT * FROM u WHERE u.x = t.a AND u.y > ?)", {{n(0)}, {n(5)}, {n(-10)}, {n(5)}}},
            {"SELECT a FROM t WHERE NOT EXISTS (SELECT * FROM u WHERE u.x = t.a AND u.x > ?)", {{n(2)}, {n(-5)}, {null}}},
            {"SELECT a, (SELECT MAX(y) FROM u WHERE u.x = t.a AND u.y < ?) FROM t", {{n(0)}, {n(10)}}},
            {"SELECT s FROM t WHERE s = ?", {{Cell{std::u16string(u"kiwi")}}, {Cell{std::u16string(u"apple")}}, {null}}},
            // A pattern from a parameter: LIKE keeps its last answer until the pattern changes.
            {"SELECT s FROM t WHERE s LIKE ?", {{Cell{std::u16string(u"k%")}}, {Cell{std::u16string(u"%p%")}}, {null}, {Cell{std::u16string(u"k%")}}}},
            {"SELECT a, s FROM t WHERE s NOT LIKE ? AND a > ?", {{Cell{std::u16string(u"%a%")}, n(0)}, {Cell{std::u16string(u"_")}, n(-10)}}},
            {"SELECT a + ?, b * ? FROM t", {{n(1), n(2)}, {n(-3), null}}},
        };
        // Over tables with bookmarks too, where correlated filters keep rows by key, and
        // over row caches, made anew for each execution of the same tree.
        for (const bool cachedInnerTables : {false, true})
        {
            SCOPED_TRACE(cachedInnerTables ? "cached inner tables" : "tables as they are");
            if (cachedInnerTables)
            {
                RestartWithCachedInnerTables();
            }
            Oracle oracle(m_data);
            for (const ParameterCase& c : cases)
            {
                SCOPED_TRACE(c.m_sql);
                std::unique_ptr<AEStatement> statement = Build(Utf16(c.m_sql).c_str());
                ASSERT_NE(nullptr, statement);
                QueryReader reader(*statement, Materialized(*statement));
                for (const std::vector<Cell>& values : c.m_valueSets)
                {
                    SCOPED_TRACE(testing::PrintToString(values.size()) + " values, first " + oracle.Rows("SELECT ?", {values[0]})[0]);
                    for (std::size_t i = 0; i < values.size(); ++i)
                    {
                        // The datum takes the value in the type the builder gave the parameter.
                        const auto* parameter = static_cast<AEParameter*>(KelvoTest::FindKind(statement.get(), AE_NT_VX_PARAMETER, static_cast<std::uint32_t>(i)));
                        ASSERT_NE(nullptr, parameter);
                        const auto found = statement->GetParameterData().find(parameter->GetParameterNumber());
                        ASSERT_NE(statement->GetParameterData().end(), found);
                        SetParameter(*found->second, *parameter->GetMetadata(), values[i]);
                    }
                    std::vector<std::string> expected = oracle.Rows(c.m_sql, values);
                    std::vector<std::string> actual = reader.ReadAll();
                    std::sort(expected.begin(), expected.end());
                    std::sort(actual.begin(), actual.end());
                    EXPECT_EQ(expected, actual);
                }
            }
        }
    }

    TEST_F(ETMaterializerSQLiteDifferentialTest, ErrorsWhereSQLiteAnswers)
    {
        // SQLite answers these (the first row, NULL); the engine refuses them, and the next
        // statement runs.
        struct ErrorCase
        {
            const char* m_sql;
            const char* m_key;
        };
        const ErrorCase cases[] = {
            {"SELECT a, (SELECT x FROM u) FROM t", "InvalidValueSubQuery"},
            {"SELECT a FROM t WHERE b > (SELECT y FROM u WHERE u.x = t.a)", "InvalidValueSubQuery"},
            {"SELECT b / (a - a) FROM t WHERE a IS NOT NULL", "DivisionByZero"},
            {"SELECT b / 0.0 FROM t", "DivisionByZero"},
            {"SELECT a FROM t WHERE b / 0 > 1", "DivisionByZero"},
        };
        for (const ErrorCase& c : cases)
        {
            SCOPED_TRACE(c.m_sql);
            std::string key;
            try
            {
                RunEngine(c.m_sql);
            }
            catch (const Kelvo::Support::ErrorException& error)
            {
                key = error.GetMessageKeyOrText().GetAsUTF8();
            }
            EXPECT_EQ(c.m_key, key);
            EXPECT_EQ(0U, Check({{"SELECT x, y FROM u", nullptr, false, ""}}));
        }
    }

    std::vector<Case> MixedTypeCases()
    {
        // DOUBLE, BIGINT and wide text against INTEGER and narrow text.
        return {
            {"SELECT i, f FROM w WHERE f > i", nullptr, false, ""},
            {"SELECT i, g FROM w WHERE g BETWEEN -1 AND 4 OR i = g", nullptr, false, ""},
            {"SELECT f + i, f * 2, g - i, -g FROM w", nullptr, false, ""},
            {"SELECT i, CASE WHEN f > 0 THEN f ELSE i END FROM w", nullptr, false, ""},
            {"SELECT ws FROM w WHERE ws < 'b'", nullptr, false, ""},
            {"SELECT ws FROM w WHERE ws IN (SELECT s FROM t WHERE a > 0)", nullptr, false, ""},
            {"SELECT a, s FROM t WHERE s IN (SELECT ws FROM w WHERE f < 0)", nullptr, false, ""},
            {"SELECT a FROM t WHERE a IN (SELECT g FROM w)", nullptr, false, ""},
            {"SELECT a FROM t WHERE a > ALL (SELECT f FROM w WHERE f < -3)",
             "SELECT a FROM t WHERE a > (SELECT MAX(f) FROM w WHERE f < -3)", false, ""},
            {"SELECT f FROM w UNION SELECT a FROM t", nullptr, false, ""},
            {"SELECT g FROM w UNION ALL SELECT x FROM u", nullptr, false, ""},
            {"SELECT ws FROM w UNION SELECT s FROM t", nullptr, false, ""},
            {"SELECT DISTINCT g FROM w ORDER BY g", nullptr, true, ""},
            {"SELECT ws, i FROM w WHERE ws IS NOT NULL ORDER BY ws, i", nullptr, true, ""},
            {"SELECT a FROM t UNION ALL SELECT f FROM w UNION ALL SELECT g FROM w", nullptr, false, ""},
            // The types change partway up the chain: the links below are converted as one.
            {"SELECT a FROM t UNION ALL SELECT g FROM w UNION ALL SELECT f FROM w UNION ALL SELECT x FROM u UNION ALL SELECT i FROM w",
             nullptr, false, ""},
            {"SELECT i, f FROM w WHERE f IN (1, 2.5, -3, i)", nullptr, false, ""},
            {"SELECT i, COALESCE(f, g, i), CASE WHEN i > 0 THEN g ELSE f END FROM w", nullptr, false, ""},
            {"SELECT * FROM (SELECT TOP 5 i, g FROM w ORDER BY g DESC, i) q ORDER BY i, g",
             "SELECT * FROM (SELECT i, g FROM w ORDER BY g DESC, i LIMIT 5) q ORDER BY i, g", true, ""},
            {"SELECT i, (SELECT MIN(name) FROM lk WHERE lk.id = w.g) FROM w", nullptr, false,
             "MaterializeAggregate MaterializeAggrFunction"},
            {"SELECT ws FROM w WHERE ws LIKE '%a%'", nullptr, false, ""},
        };
    }

    TEST_F(ETMaterializerSQLiteDifferentialTest, MixedTypesAgree)
    {
        Check(MixedTypeCases());
    }

    TEST_F(ETMaterializerSQLiteDifferentialTest, TreesLeftAsBuiltAgree)
    {
        // Without De Morgan, reordering, filter push-down and simplification the materializer
        // meets the filters and subqueries where the builder put them.
        Restart(DEP_OPTIMIZE_TREE, u"N");
        for (const std::vector<Case>& cases : {FilterCases(), DistinctSortTopAndUnionCases(), SubqueryCases(), CaseAndArithmeticCases(),
                                               OrderingAndScalarFunctionCases(), EmptyTableCases()})
        {
            EXPECT_EQ(0U, Check(cases));
        }
        Check(MixedTypeCases());
    }

    TEST_F(ETMaterializerSQLiteDifferentialTest, JoinsAndAggregatesAgreeOnceBuilt)
    {
        // Until the materializer builds these kinds each case must be refused by one of the
        // operations it waits for; once built, it is compared like any other.
        const char* const join = "MaterializeJoin MaterializeCrossJoin";
        const char* const aggregate = "MaterializeAggregate MaterializeAggrFunction MaterializeCountStarAggrFunction";
        const char* const both = "MaterializeJoin MaterializeCrossJoin MaterializeAggregate MaterializeAggrFunction MaterializeCountStarAggrFunction";
        const std::vector<Case> cases = {
            {"SELECT t.a, u.y FROM t INNER JOIN u ON t.a = u.x", nullptr, false, join},
            {"SELECT t.a, u.y FROM t, u WHERE t.a = u.x AND u.y > 0", nullptr, false, join},
            {"SELECT t.a, u.x FROM t, u WHERE t.c = 1 AND u.y < -5", nullptr, false, join},
            {"SELECT t.a, u.y FROM t INNER JOIN u ON t.a < u.x AND t.b > u.y", nullptr, false, join},
            {"SELECT t.a, t.s, u.y FROM t LEFT OUTER JOIN u ON t.a = u.x", nullptr, false, join},
            // WHERE over an outer join: the NULL-extended rows filtered after the join.
            {"SELECT t.a, u.y FROM t LEFT OUTER JOIN u ON t.a = u.x WHERE u.y IS NULL", nullptr, false, join},
            {"SELECT t.a, u.y FROM t LEFT OUTER JOIN u ON t.a = u.x WHERE u.y > 0 OR t.b < 0", nullptr, false, join},
            {"SELECT t.a, u.y FROM t LEFT OUTER JOIN u ON t.a = u.x AND u.y > 0", nullptr, false, join},
            {"SELECT t.a, u.x FROM t RIGHT OUTER JOIN u ON t.a = u.x WHERE t.a IS NULL", nullptr, false, join},
            {"SELECT t.a, u.x FROM t FULL OUTER JOIN u ON t.a = u.x", nullptr, false, join},
            {"SELECT t.a, lk.name, u.y FROM t INNER JOIN lk ON t.a = lk.id LEFT OUTER JOIN u ON lk.id = u.x", nullptr, false, join},
            // Keys of two columns, and a character key, which a hash table compares through its
            // cells rather than an integer's image.
            {"SELECT t.a, t.d, u.y FROM t INNER JOIN u ON t.a = u.x AND t.d = u.y", nullptr, false, join},
            {"SELECT t.a, t.s, w.i FROM t INNER JOIN w ON t.s = w.ws", nullptr, false, join},
            {"SELECT t.a, w.i, w.g FROM t LEFT OUTER JOIN w ON t.s = w.ws AND t.d = w.i", nullptr, false, join},
            // Integer keys of two widths, NULLs among them (settled by the hash table alone), and
            // an integer against an exact fraction (checked again on each pair).
            {"SELECT t.a, w.g, w.f FROM t FULL OUTER JOIN w ON t.a = w.g", nullptr, false, join},
            {"SELECT t.a, w.g FROM t INNER JOIN w ON t.a * 1.5 = w.g AND t.b <> w.i", nullptr, false, join},
            {"SELECT COUNT(*) FROM t", nullptr, false, aggregate},
            {"SELECT COUNT(*), COUNT(a), COUNT(s), SUM(b), MIN(b), MAX(s) FROM t", nullptr, false, aggregate},
            {"SELECT COUNT(DISTINCT 1) FROM t", nullptr, false, aggregate},
            {"SELECT COUNT(DISTINCT b), COUNT(DISTINCT s) FROM t", nullptr, false, aggregate},
            {"SELECT AVG(b) FROM t", nullptr, false, aggregate},
            {"SELECT COUNT(*), SUM(b) FROM t WHERE a > 100", nullptr, false, aggregate},
            {"SELECT a, COUNT(*), SUM(b), MIN(s), MAX(b) FROM t GROUP BY a", nullptr, false, aggregate},
            {"SELECT c, d, COUNT(b) FROM t GROUP BY c, d", nullptr, false, aggregate},
            {"SELECT s, COUNT(*) FROM t GROUP BY s", nullptr, false, aggregate},
            {"SELECT a, COUNT(*) FROM t GROUP BY a HAVING COUNT(*) > 2", nullptr, false, aggregate},
            {"SELECT c FROM t GROUP BY c HAVING SUM(b) < 0 OR MIN(a) IS NULL", nullptr, false, aggregate},
            {"SELECT a FROM t WHERE b > (SELECT AVG(y) FROM u)", nullptr, false, aggregate},
            {"SELECT a, (SELECT COUNT(*) FROM u WHERE u.x = t.a) FROM t", nullptr, false, aggregate},
            {"SELECT t.a, COUNT(u.y) FROM t LEFT OUTER JOIN u ON t.a = u.x GROUP BY t.a", nullptr, false, both},
            {"SELECT a, CASE a WHEN 1 THEN 'one' WHEN 2 THEN 'two' END FROM t", nullptr, false, "MaterializeSimpleCase"},
        };
        const std::size_t awaiting = Check(cases);
        std::printf("%zu of %zu join and aggregate cases still wait for the materializer\n", awaiting, cases.size());
    }
}
