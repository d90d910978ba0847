// Arrow results end to end on the client side: the service test server sends inline Arrow
// batches (LZ4 on and off), the service client fetches them into the row-set buffer, and the
// retrievers read every cell, through the Arrow arrays or, with the Arrow retrievers off,
// through the HiveServer2 columns the pages are copied into.
#include "HiveClient/TolvaTCLIServiceClient.h"

#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "HiveClient/TolvaRowCursor.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "HiveClient/TolvaSessionTestSupport.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

using namespace KelvoTest;

namespace
{
    using namespace Kelvo::Tolva;
    namespace tdw = Kelvo::Support;

    // Drives one statement through the service client and returns its Arrow result as text. The
    // constructor fixes the settings, and a test may still adjust them and add a scenario to the
    // server afterwards, because nothing is started until Client() is first called. ReadAll makes
    // that call and then goes from execution to schema, retrievers, fetching and cell reads in
    // that order.
    struct ArrowFetchFixture : public SessionFixture
    {
        ArrowFetchFixture()
        {
            tdw::Testing::InstallTypedDataServices();
            m_settings.m_enableArrow = true;
            // The test server sends decimals as text.
            m_settings.m_isDecimalAsArrow = false;
            // Goes together with m_timestampsAsArrow in the test's scenario. The client reads
            // inline batches with a schema derived from these settings, so both sides have to
            // agree on whether a timestamp travels as an Arrow time value or as text.
            m_settings.m_isTimestampAsArrow = true;
        }

        TolvaTCLIServiceClient& Client()
        {
            // The client is built on first use so that a test can change m_settings after
            // constructing the fixture. Later calls return the same client and no longer pick up a
            // new construction.
            if (!m_client)
            {
                // Start() has to run before the next statement, which dereferences m_pool and
                // m_session.
                Start();
                m_client = std::make_unique<TolvaTCLIServiceClient>(&m_logger, m_settings, nullptr, nullptr, *m_pool, *m_session,
                                                                    m_listeners);
            }
            return *m_client;
        }

        ~ArrowFetchFixture()
        {
            // The client was handed the logger, settings, pool, session and m_listeners, so it
            // goes first, while they still exist. Being declared last, m_client would be destroyed
            // before the other members anyway; the reset keeps that true if they are reordered.
            m_client.reset();
        }

        /// Every cell of the statement's result as text ("NULL" for NULL), row by row.
        std::vector<std::vector<std::string>> ReadAll(const std::string& in_statement)
        {
            auto created = Client().CreateQueryExecutionContext(in_statement, m_cancel, false, nullptr, nullptr, nullptr);
            // Ownership moves from the returned pointer into one of the concrete context type. The
            // static_cast is not checked at run time, so it relies on the client creating exactly
            // this kind of context.
            std::unique_ptr<TolvaHS2AutoQueryExecutionContext> context(static_cast<TolvaHS2AutoQueryExecutionContext*>(created.release()));
            Client().Execute(*context);
            const Kelvo::DSI::DSIResultSetColumns* const columns = Client().GetResultSetSchema(*context);
            // Read after execution and the schema call, from the metadata kept in the context. The
            // loop below uses one index for both lists, so descriptions[i] and GetColumn(i) must
            // describe the same column.
            const auto& descriptions = context->m_resultSetMetadata->schema.columns;
            // The retrievers' shape has to follow the setting that decides where the values end
            // up: in the Arrow arrays, or copied into HiveServer2 columns.
            const TolvaResultShape shape = m_settings.m_isDisableArrowDataRetriever ? TolvaResultShape::Columnar : TolvaResultShape::Arrow;
            TolvaRowCursor cursor;
            std::vector<std::unique_ptr<ITolvaDataRetriever>> retrievers;
            std::vector<tdw::SqlTypeMetadata*> metadata;
            for (std::uint16_t i = 0; i < columns->GetColumnCount(); ++i)
            {
                metadata.push_back(columns->GetColumn(i)->GetMetadata());
                TolvaRetrieverRequest request;
                request.m_metadata = metadata.back();
                request.m_column = i;
                // One cursor is shared by all retrievers. They can therefore be created before
                // there is a buffer; setting the cursor's buffer and row later moves every column
                // together.
                request.m_rowCursor = &cursor;
                const std::int16_t sourceKind =
                    TolvaDataRetrieverFactory::GetSourceKind(&descriptions[i].typeDesc, shape, true, false, m_settings);
                retrievers.push_back(TolvaDataRetrieverFactory::CreateRetriever(
                    shape, static_cast<std::int16_t>(metadata.back()->GetTDWType()), sourceKind, request));
            }
            auto buffer = TolvaRowSetBuffer::CreateRowSetBuffer(&m_logger, m_settings, false);
            cursor.m_rowSetBuffer = buffer.get();
            std::vector<std::vector<std::string>> rows;
            tdw::SqlDataFactory factory;
            // A fetched row set can hold several Arrow batches, so two loops are needed: FetchNext
            // brings the row set, and the inner loop steps over its non-empty batches.
            while (Client().FetchNext(*buffer, *context))
            {
                while (buffer->MoveToNextNonEmptySubPage())
                {
                    // Row numbers count within the current batch, not within the whole result, and
                    // the end row is exclusive.
                    for (std::int64_t row = buffer->m_subPageStartRow; row < buffer->m_subPageEndRow; ++row)
                    {
                        cursor.m_currentRow = row;
                        rows.emplace_back();
                        for (std::size_t c = 0; c < retrievers.size(); ++c)
                        {
                            // A new SqlData per cell keeps the NULL flag, length or bytes of an
                            // earlier cell from showing up in this one.
                            auto data = factory.CreateNewSqlData(metadata[c]);
                            retrievers[c]->RetrieveData(data.get(), 0, 0, -1);
                            rows.back().push_back(data->IsNull() ? "NULL" : Text(*metadata[c], *data));
                        }
                        // Advanced once per row, after the last column has been read, so that it
                        // keeps step with m_currentRow. Inside the column loop it would run ahead
                        // as soon as there are two columns.
                        buffer->AdvanceNullCursor();
                    }
                }
            }
            return rows;
        }

        // The SQL type in the metadata decides how the raw buffer is read, so each cast has to
        // match what the retriever stored for that type. Callers check IsNull first, since a NULL
        // cell has no value to print. Types without a case are taken as characters of the given
        // length, with no need for a terminating zero.
        static std::string Text(tdw::SqlTypeMetadata& in_metadata, tdw::SqlData& in_data)
        {
            switch (in_metadata.GetSqlType())
            {
            case SQL_INTEGER: return std::to_string(*static_cast<std::int32_t*>(in_data.GetBuffer()));
            case SQL_BIGINT: return std::to_string(*static_cast<std::int64_t*>(in_data.GetBuffer()));
            // std::to_string prints six decimals, which is why the expected text for 1.5 is
            // "1.500000".
            case SQL_REAL: return std::to_string(*static_cast<float*>(in_data.GetBuffer()));
            case SQL_TYPE_DATE: return static_cast<tdw::TDWDate*>(in_data.GetBuffer())->ToString();
            // Nine fractional digits are printed, so a cell sent as ".25" comes back as
            // ".250000000".
            case SQL_TYPE_TIMESTAMP: return static_cast<tdw::TDWTimestamp*>(in_data.GetBuffer())->ToString(9, true);
            default: return std::string(static_cast<const char*>(in_data.GetBuffer()), in_data.GetLength());
            }
        }

        std::vector<TolvaSSPropertyManager*> m_listeners;
        std::atomic<bool> m_cancel{false};
        std::unique_ptr<TolvaTCLIServiceClient> m_client;
    };

    TEST(TolvaArrowFetch, InlineBatchesReachTheRetrieversWithAndWithoutCopying)
    {
        ServiceScenario scenario;
        scenario.m_pattern = "select arrow rows";
        scenario.m_format = ServiceResultFormat::ArrowBatches;
        // The eight rows are split into batches of 3, 3 and 2, so the reading has to cross batch
        // borders.
        scenario.m_rowsPerBatch = 3;
        scenario.m_columns = {{"id", tcli::TTypeId::INT_TYPE},
                              {"big", tcli::TTypeId::BIGINT_TYPE},
                              {"name", tcli::TTypeId::VARCHAR_TYPE},
                              {"day", tcli::TTypeId::DATE_TYPE},
                              {"f", tcli::TTypeId::FLOAT_TYPE},
                              {"ts", tcli::TTypeId::TIMESTAMP_TYPE}};
        scenario.m_timestampsAsArrow = true;
        std::vector<std::vector<std::string>> expected;
        for (int i = 0; i < 8; ++i)
        {
            // Rows 1, 4 and 7 hold the NULLs, which is the second row of each batch of three and
            // the last row of the final batch of two.
            const bool isNull = (1 == i % 3);
            // From row 3 on the "big" value, 3000000000, no longer fits 32 bits. The loop index
            // also forms the month (01 to 08), the day (10 to 17) and the last digit of the
            // seconds, so it has to stay below 9 for the dates to remain valid.
            scenario.m_rows.push_back({std::to_string(i), isNull ? ServiceCell() : ServiceCell(std::to_string(i * 1000000000LL)),
                                       isNull ? ServiceCell() : ServiceCell("name " + std::to_string(i)),
                                       "2024-0" + std::to_string(1 + i) + "-1" + std::to_string(i), "1.5",
                                       isNull ? ServiceCell() : ServiceCell("1999-12-31 23:59:5" + std::to_string(i) + ".25")});
            expected.push_back({std::to_string(i), isNull ? "NULL" : std::to_string(i * 1000000000LL),
                                isNull ? "NULL" : "name " + std::to_string(i), "2024-0" + std::to_string(1 + i) + "-1" + std::to_string(i),
                                "1.500000", isNull ? "NULL" : "1999-12-31 23:59:5" + std::to_string(i) + ".250000000"});
        }
        for (const bool lz4 : {false, true})
        {
            for (const bool copying : {false, true})
            {
                SCOPED_TRACE(std::string(lz4 ? "LZ4" : "plain") + (copying ? ", copied into columns" : ", Arrow retrievers"));
                // Each combination gets its own fixture, because the client is created once per
                // fixture and must see the setting changed on the next line. The expected table is
                // the same for all four runs: neither compression nor copying may alter a cell.
                ArrowFetchFixture fixture;
                fixture.m_settings.m_isDisableArrowDataRetriever = copying;
                scenario.m_lz4 = lz4;
                fixture.m_server.AddScenario(scenario);
                EXPECT_EQ(expected, fixture.ReadAll("select arrow rows"));
            }
        }
    }
}
