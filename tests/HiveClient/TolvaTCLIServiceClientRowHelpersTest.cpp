// Row helpers of the service client: procedure rows gathered into a procedure catalog, and
// the "name=value" rows of the system-environment table split into two columns; rows the
// server sends narrower than their query are refused before they are read.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HiveClient/TolvaExecuteTestSupport.h"
#include "HiveClient/TolvaRowSetBuffer.h"

using namespace KelvoTest;
using Kelvo::Tolva::TolvaProcedureCatalog;
using Kelvo::Tolva::TolvaTCLIServiceClient;

namespace
{
    /// A page of string cells; NULL cells carry their null bit (columnar) or no value.
    tcli::TRowSet HelperPage(const std::vector<std::vector<std::optional<std::string>>>& in_rows, bool in_isColumnar)
    {
        tcli::TRowSet page;
        // The first row sets the width. In columnar form each later row needs at least as many
        // cells, because they are indexed unchecked; with no rows the page gets no columns. In
        // row-based form each row keeps its own length.
        const std::size_t width = in_rows.empty() ? 0 : in_rows[0].size();
        if (in_isColumnar)
        {
            page.columns.resize(width);
            for (std::size_t c = 0; c < width; ++c)
            {
                page.columns[c].__isset.stringVal = true;
                // One bit for each row, rounded up to whole bytes: 3 rows take (3 + 7) / 8 = 1
                // byte, 9 rows take 2.
                std::string nulls((in_rows.size() + 7) / 8, '\0');
                for (std::size_t r = 0; r < in_rows.size(); ++r)
                {
                    // A NULL still adds an empty string, so that the index of a value stays the
                    // index of its row.
                    page.columns[c].stringVal.values.push_back(in_rows[r][c].value_or(""));
                    if (!in_rows[r][c])
                    {
                        // Bits count from the lowest one of each byte: row 10 is byte 1, mask 1 <<
                        // 2 = 4. The shift and the OR work on int, hence the cast back to char.
                        nulls[r / 8] = static_cast<char>(nulls[r / 8] | (1 << (r % 8)));
                    }
                }
                page.columns[c].stringVal.nulls = nulls;
            }
            return page;
        }
        for (const auto& cells : in_rows)
        {
            tcli::TRow row;
            for (const auto& cell : cells)
            {
                tcli::TColumnValue value;
                // Set for a NULL cell too: the cell is then known to be a string cell, while its
                // inner value stays unset.
                value.__isset.stringVal = true;
                if (cell)
                {
                    // The generated setter also raises the value's __isset flag, and that flag is
                    // what tells an empty string from a NULL.
                    value.stringVal.__set_value(*cell);
                }
                row.colVals.push_back(value);
            }
            page.rows.push_back(row);
        }
        return page;
    }

    // Gives the sixteen cells of a row that carries a parameter. The default is next to last; an
    // empty text in it stands for a parameter without a default.
    std::vector<std::optional<std::string>> HelperParameterRow(const std::string& in_procedure, const std::string& in_parameter,
                                                               const std::string& in_default)
    {
        return {"cat", "sch", in_procedure, in_parameter, "IN", "NO", "INT", "int", "10", "10", "0", "", "", "1", in_default,
                ""};
    }

    TEST(TolvaTCLIServiceClientRowHelpers, ProcedureRowsGatherOneEntryPerProcedureInFirstSeenOrder)
    {
        // The same rows go through both page forms and must give the same catalog, so the
        // expectations below do not depend on columnar.
        for (const bool columnar : {true, false})
        {
            SCOPED_TRACE(columnar ? "columnar" : "row-based");
            // p2 comes first and returns after p1. The order therefore differs from the
            // alphabetical one, and the second p2 row has to join the entry that exists already.
            const tcli::TRowSet parameters =
                HelperPage({HelperParameterRow("p2", "a", "5"), HelperParameterRow("p1", "x", ""),
                            HelperParameterRow("p2", "b", "")},
                           columnar);
            TolvaProcedureCatalog catalog;
            for (std::int64_t row = 0; row < 3; ++row)
            {
                // One call adds one row, and the catalog gathers the results across calls. The
                // third argument says that the rows carry the parameter cells.
                TolvaTCLIServiceClient::AddProcedureRow(parameters, columnar, true, row, catalog);
            }
            ASSERT_EQ(2u, catalog.m_order.size());
            EXPECT_EQ("p2", catalog.m_order[0].m_procedure.GetAsUTF8());
            EXPECT_EQ("p1", catalog.m_order[1].m_procedure.GetAsUTF8());
            // The catalog nests by catalog, schema and procedure name. Looking up with at() throws
            // on a missing level instead of adding an empty one that would hide the error.
            const auto& p2 = catalog.m_procedures.at("cat").at("sch").at("p2");
            ASSERT_EQ(2u, p2.m_parameters.size());
            EXPECT_EQ("a", p2.m_parameters[0].m_name);
            // The cells arrive as text, so the row's "10" and "1" must have been turned into
            // numbers.
            EXPECT_EQ(10, p2.m_parameters[0].m_numericPrecision);
            EXPECT_EQ(1, p2.m_parameters[0].m_ordinalPosition);
            ASSERT_TRUE(p2.m_parameters[0].m_default.has_value());
            EXPECT_EQ("5", p2.m_parameters[0].m_default->GetAsUTF8());
            // The cell of b is an empty string and not a NULL, yet it has to read as no default.
            EXPECT_FALSE(p2.m_parameters[1].m_default.has_value());
            EXPECT_FALSE(p2.m_parameters[1].m_comment.has_value());

            // Rows without parameters have four cells, the last being the remarks. They are added
            // to the catalog already filled above, so both kinds of row have to work on one
            // catalog.
            const tcli::TRowSet procedures =
                HelperPage({{"cat", "sch", "p3", "does things"}, {"cat", "sch", "p4", std::nullopt}}, columnar);
            TolvaTCLIServiceClient::AddProcedureRow(procedures, columnar, false, 0, catalog);
            TolvaTCLIServiceClient::AddProcedureRow(procedures, columnar, false, 1, catalog);
            EXPECT_EQ("does things", catalog.m_procedures.at("cat").at("sch").at("p3").m_remarks->GetAsUTF8());
            // A NULL remark must stay absent and not turn into an empty text.
            EXPECT_FALSE(catalog.m_procedures.at("cat").at("sch").at("p4").m_remarks.has_value());
            EXPECT_TRUE(catalog.m_procedures.at("cat").at("sch").at("p4").m_parameters.empty());
        }
    }

    // A row is refused if its page has too few columns or cells, or if one column ends before the
    // row. The error has to come before the catalog is touched, or a half-read procedure would
    // remain in it.
    TEST(TolvaTCLIServiceClientRowHelpers, ANarrowProcedureRowIsRefusedBeforeItIsRead)
    {
        struct Row
        {
            const char* m_name;
            bool m_isColumnar;
            bool m_withParameters;
            tcli::TRowSet m_page;
        };
        tcli::TRowSet shortColumn = HelperPage({{"cat", "sch", "p", "r"}, {"cat", "sch", "p", "r"}}, true);
        // The fourth column keeps one value while the others keep two. Row 1 thus exists by the
        // count of the first column but would be read past the end of the last.
        shortColumn.columns[3].stringVal.values.resize(1);
        const Row rows[] = {
            {"three columns", true, false, HelperPage({{"cat", "sch", "p"}}, true)},
            {"a column without the row", true, false, shortColumn},
            {"a short row", false, false, HelperPage({{"cat", "sch"}}, false)},
            {"fifteen of sixteen", false, true, HelperPage({{"c", "s", "p", "a", "IN", "NO", "INT", "int", "1", "1", "1", "1", "1", "1", "d"}}, false)},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            TolvaProcedureCatalog catalog;
            // Asks for row 1 where the first column holds two values, which is the shortened page,
            // and for row 0 otherwise. A row-based page has no columns, so the test for emptiness
            // must come first to keep columns[0] from being read.
            const std::int64_t index = (row.m_page.columns.empty() || row.m_page.columns[0].stringVal.values.size() < 2) ? 0 : 1;
            ExpectErrorKey("TolvaCatalogRowTooNarrowError", [&] {
                TolvaTCLIServiceClient::AddProcedureRow(row.m_page, row.m_isColumnar, row.m_withParameters, index, catalog);
            });
            EXPECT_TRUE(catalog.m_order.empty());
        }
    }

    /// The two columns of a system-environment row after parsing.
    struct HelperParsed
    {
        std::string m_name;
        std::string m_value;
        // Compared for row-based pages alone, where a cleared name shows in the value's __isset
        // flag.
        bool m_isNameSet;
    };

    TEST(TolvaTCLIServiceClientRowHelpers, SystemEnvironmentRowsSplitAtTheEqualsSign)
    {
        struct Row
        {
            std::string m_text;
            HelperParsed m_columnar;
            HelperParsed m_rowBased;
        };
        // The value ends at a second equals sign: "spark.b=x=y" gives the name "spark.b" and the
        // value "x". A text without the sign, or with nothing after it, gives an empty value and
        // not an error.
        const Row rows[] = {
            {"spark.a=1", {"spark.a", "1", true}, {"spark.a", "1", true}},
            {"spark.b=x=y", {"spark.b", "x", true}, {"spark.b", "x", true}},
            {"spark.c", {"spark.c", "", true}, {"spark.c", "", true}},
            {"spark.d=", {"spark.d", "", true}, {"spark.d", "", true}},
            // A name "NULL" clears the name of a row-based row; a columnar row keeps the text.
            {"NULL=v", {"NULL", "v", true}, {"NULL", "v", false}},
        };
        for (const bool columnar : {true, false})
        {
            SCOPED_TRACE(columnar ? "columnar" : "row-based");
            ServiceServerOptions options;
            if (!columnar)
            {
                // Version 5 of the protocol still sends rows; column-based results came with
                // version 6.
                options.m_fixedProtocol = tcli::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V5;
            }
            ExecuteFixture fixture(options);
            auto context = fixture.Context("set -v");
            // The page below is built in the form of columnar, while the client parses in the form
            // its session agreed on. If the two differed, the rest of the test would read the
            // wrong half of the page.
            ASSERT_EQ(columnar, fixture.Client().IsColumnBasedRows());
            std::vector<std::vector<std::optional<std::string>>> cells;
            for (const Row& row : rows)
            {
                cells.push_back({row.m_text});
            }
            // One more row than the table has, with a NULL in place of the text, so its index is
            // std::size(rows).
            cells.push_back({std::nullopt});
            auto buffer = Kelvo::Tolva::TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, fixture.m_settings, true);
            buffer->m_fetchResultsResp.results = HelperPage(cells, columnar);
            // Must precede the parsing: it makes room for the value column, which ParseCurrentRow
            // fills but does not create.
            fixture.Client().PrepareSysEnvResultBufferForDataRetrieval(*buffer, *context);
            // Row -1 is the position before the first row. It has to be passed over without an
            // error and without changing the page.
            fixture.Client().ParseCurrentRow(*buffer, -1);
            for (std::size_t i = 0; i < cells.size(); ++i)
            {
                // Parsing works in place: the name replaces the "name=value" text in the first
                // column and the value goes into the second, both at the same row.
                fixture.Client().ParseCurrentRow(*buffer, static_cast<std::int64_t>(i));
            }
            const tcli::TRowSet& page = buffer->m_fetchResultsResp.results;
            for (std::size_t i = 0; i < std::size(rows); ++i)
            {
                SCOPED_TRACE(rows[i].m_text);
                const HelperParsed& expected = columnar ? rows[i].m_columnar : rows[i].m_rowBased;
                if (columnar)
                {
                    EXPECT_EQ(expected.m_name, page.columns[0].stringVal.values[i]);
                    EXPECT_EQ(expected.m_value, page.columns[1].stringVal.values[i]);
                }
                else
                {
                    // Ends the test before colVals[1] is read from a row that was not widened.
                    ASSERT_EQ(2u, page.rows[i].colVals.size());
                    EXPECT_EQ(expected.m_isNameSet, page.rows[i].colVals[0].stringVal.__isset.value);
                    // The text of a cleared name is of no account once its flag is off, so it is
                    // compared just where the name is set.
                    if (expected.m_isNameSet)
                    {
                        EXPECT_EQ(expected.m_name, page.rows[i].colVals[0].stringVal.value);
                    }
                    EXPECT_EQ(expected.m_value, page.rows[i].colVals[1].stringVal.value);
                }
            }
            // A NULL name is left as it is.
            const std::size_t last = std::size(rows);
            if (columnar)
            {
                // The page was built with an empty string under the null bit, and parsing must not
                // put other text there.
                EXPECT_EQ("", page.columns[0].stringVal.values[last]);
            }
        }
    }

    TEST(TolvaTCLIServiceClientRowHelpers, ASystemEnvironmentRowOutsideThePageIsRefused)
    {
        ExecuteFixture fixture;
        auto buffer = Kelvo::Tolva::TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, fixture.m_settings, true);
        buffer->m_fetchResultsResp.results = HelperPage({{"a=1"}}, true);
        // Not prepared: the value column is missing.
        ExpectErrorKey("TolvaInvalidRowSetColumn", [&] { fixture.Client().ParseCurrentRow(*buffer, 0); });
        auto context = fixture.Context("set -v");
        fixture.Client().PrepareSysEnvResultBufferForDataRetrieval(*buffer, *context);
        // The page holds one row, so index 1 is the first one past its end.
        ExpectErrorKey("TolvaInvalidRowSetColumn", [&] { fixture.Client().ParseCurrentRow(*buffer, 1); });
        // A refused row leaves the page usable: row 0 is still whole and splits into "a" and "1".
        fixture.Client().ParseCurrentRow(*buffer, 0);
        EXPECT_EQ("1", buffer->m_fetchResultsResp.results.columns[1].stringVal.values[0]);
    }
}
