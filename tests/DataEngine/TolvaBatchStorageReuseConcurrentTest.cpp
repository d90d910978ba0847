// Storage of Arrow batches reused across the statements of one connection: each statement's
// fetch thread reads its pages into the storage of its own consumed pages and of pages that
// finished results left with the connection, while other statements read theirs. A batch a
// result still stands in is never handed to another reply: the cells read are the server's,
// whatever the other statements fetched in the meantime. Nothing depends on timing: every
// check holds however far ahead the fetch threads are.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DataEngine/TolvaDataEngineTestSupport.h"

namespace
{
    using KelvoTest::DataEngineFixture;

    /// Rows per batch and per page: two batches a page, each batch past the size read
    /// straight into lent storage.
    constexpr std::size_t REUSE_ROWS_PER_BATCH = 2;
    constexpr const char* REUSE_ROWS_PER_PAGE = "4";
    constexpr std::size_t REUSE_TEXT_BYTES = 70000;
    constexpr int REUSE_ROWS = 11;

    /// The text of a row of a statement: its own letter and row number throughout.
    std::string ReuseText(char in_statement, int in_row)
    {
        std::string text(REUSE_TEXT_BYTES, static_cast<char>('a' + (in_row % 26)));
        const std::string mark = std::string(1, in_statement) + std::to_string(in_row) + ":";
        for (std::size_t at = 0; at + mark.size() <= text.size(); at += 4096)
        {
            text.replace(at, mark.size(), mark);
        }
        return text;
    }

    /// Texts of 70,000 bytes compared, a failure showing their starts only.
    ::testing::AssertionResult SameText(const std::string& in_expected, const std::string& in_read)
    {
        if (in_expected == in_read)
        {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "expected " << in_expected.size() << " bytes \"" << in_expected.substr(0, 12)
                                             << "...\", read " << in_read.size() << " bytes \"" << in_read.substr(0, 12) << "...\"";
    }

    KelvoTest::ServiceScenario ReuseScenario(char in_statement)
    {
        KelvoTest::ServiceScenario scenario;
        scenario.m_pattern = std::string("select id, text from ") + in_statement;
        scenario.m_format = KelvoTest::ServiceResultFormat::ArrowBatches;
        scenario.m_rowsPerBatch = REUSE_ROWS_PER_BATCH;
        scenario.m_columns = {{"id", KelvoTest::engine_thrift::TTypeId::INT_TYPE},
                              {"text", KelvoTest::engine_thrift::TTypeId::STRING_TYPE}};
        for (int row = 1; row <= REUSE_ROWS; ++row)
        {
            // A NULL now and then, so that a batch's layout is not the same throughout.
            scenario.m_rows.push_back({std::to_string(row), (0 == row % 5) ? KelvoTest::ServiceCell()
                                                                           : KelvoTest::ServiceCell(ReuseText(in_statement, row))});
        }
        return scenario;
    }

    /// One statement of the fixture's connection reading its result row by row.
    class ReuseReader
    {
    public:
        ReuseReader(DataEngineFixture& io_fixture, char in_statement) : m_name(in_statement)
        {
            m_statement = io_fixture.m_connection->CreateStatement();
            auto* const statement = dynamic_cast<Kelvo::Tolva::TolvaStatement*>(m_statement.get());
            std::unique_ptr<Kelvo::DSI::IDataEngine> engine = statement->CreateDataEngine();
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = engine->Prepare(
                Kelvo::Support::kelvo_wstring::CreateFromUTF8(std::string("select id, text from ") + in_statement), true);
            m_executor.reset(dynamic_cast<Kelvo::Tolva::TolvaQueryExecutor*>(executor.release()));
        }

        void Execute()
        {
            KelvoTest::EngineExecute(*m_executor);
            m_result = m_executor->GetResults()->GetCurrentResult();
            m_row = 0;
        }

        /// Moves to the next row; false at the end.
        bool Next()
        {
            const bool moved = m_result->Move(Kelvo::DSI::DSI_DIR_NEXT, 0);
            m_row += moved ? 1 : 0;
            return moved;
        }

        /// The current row's text from in_offset on ("NULL" for NULL).
        std::string Text(std::int32_t in_offset, std::int32_t in_maxBytes)
        {
            Kelvo::Support::SqlTypeMetadata* const metadata = m_result->GetSelectColumns()->GetColumn(1)->GetMetadata();
            std::unique_ptr<Kelvo::Support::SqlData> data = Kelvo::Support::SqlDataFactory().CreateNewSqlData(metadata);
            m_result->RetrieveData(1, data.get(), in_offset, in_maxBytes);
            if (data->IsNull())
            {
                return "NULL";
            }
            return std::string(static_cast<const char*>(data->GetBuffer()), data->GetLength());
        }

        std::string Expected(std::int32_t in_offset) const
        {
            return (0 == m_row % 5) ? "NULL" : ReuseText(m_name, m_row).substr(static_cast<std::size_t>(in_offset));
        }

        int Row() const
        {
            return m_row;
        }

        /// Reads every row left, checking each.
        void ReadToEnd()
        {
            while (Next())
            {
                EXPECT_TRUE(SameText(Expected(0), Text(0, -1))) << m_name << " row " << m_row;
            }
            EXPECT_EQ(REUSE_ROWS, m_row) << m_name;
        }

    private:
        char m_name;
        std::unique_ptr<Kelvo::DSI::IStatement> m_statement;
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> m_executor;
        Kelvo::DSI::IResult* m_result = nullptr;
        int m_row = 0;
    };

    // Three statements take turns row by row, twice over (the second round reads into the
    // storage the first left with the connection): every cell is the server's.
    TEST(TolvaBatchStorageReuseConcurrentTest, StatementsTakingTurnsReadTheirOwnCells)
    {
        DataEngineFixture fixture(DataEngineFixture::Keys{{"RowsFetchedPerBlock", REUSE_ROWS_PER_PAGE}});
        const std::string names = "pqr";
        for (const char name : names)
        {
            fixture.m_server.AddScenario(ReuseScenario(name));
        }
        std::vector<std::unique_ptr<ReuseReader>> readers;
        for (const char name : names)
        {
            readers.push_back(std::make_unique<ReuseReader>(fixture, name));
        }
        for (int round = 1; round <= 2; ++round)
        {
            SCOPED_TRACE(round);
            for (const std::unique_ptr<ReuseReader>& reader : readers)
            {
                reader->Execute();
            }
            for (int row = 1; row <= REUSE_ROWS; ++row)
            {
                for (std::size_t r = 0; r < readers.size(); ++r)
                {
                    ASSERT_TRUE(readers[r]->Next()) << names[r] << " row " << row;
                    EXPECT_TRUE(SameText(readers[r]->Expected(0), readers[r]->Text(0, -1))) << names[r] << " row " << row;
                }
            }
            for (const std::unique_ptr<ReuseReader>& reader : readers)
            {
                EXPECT_FALSE(reader->Next());
            }
        }
    }

    // A statement stands on a row of each page in turn while another statement of the
    // connection runs its whole result twice (its finished pages go to the connection and
    // come back as storage for its next result): the row's cell, read in two pieces around
    // that, is still the server's.
    TEST(TolvaBatchStorageReuseConcurrentTest, ARowStoodOnKeepsItsCellWhileAnotherResultIsReadTwice)
    {
        DataEngineFixture fixture(DataEngineFixture::Keys{{"RowsFetchedPerBlock", REUSE_ROWS_PER_PAGE}});
        fixture.m_server.AddScenario(ReuseScenario('s'));
        fixture.m_server.AddScenario(ReuseScenario('t'));
        ReuseReader standing(fixture, 's');
        ReuseReader other(fixture, 't');
        standing.Execute();
        constexpr std::int32_t FIRST_PIECE = 1000;
        while (standing.Next())
        {
            if (0 == standing.Row() % 5)
            {
                EXPECT_EQ("NULL", standing.Text(0, -1));
                continue;
            }
            SCOPED_TRACE(standing.Row());
            EXPECT_TRUE(SameText(standing.Expected(0).substr(0, FIRST_PIECE), standing.Text(0, FIRST_PIECE)));
            for (int run = 0; run < 2; ++run)
            {
                other.Execute();
                other.ReadToEnd();
            }
            EXPECT_TRUE(SameText(standing.Expected(FIRST_PIECE), standing.Text(FIRST_PIECE, -1)));
        }
        EXPECT_EQ(REUSE_ROWS, standing.Row());
    }
}
