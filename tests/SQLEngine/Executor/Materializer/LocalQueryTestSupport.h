#pragma once

#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DSI/DSIDirection.h"
#include "DSI/DSIResults.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEOptimizerTestSupport.h"
#include "SQLEngine/Executor/ETree/ETreeTestSupport.h"
#include "SQLEngine/Pipeline/DSIExtQueryExecutor.h"

namespace KelvoTest
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;

    /// The first column of each row of a result.
    using FirstCells = std::vector<std::int16_t>;

    /// The results of an execution: parameter set and rows.
    using Results = std::vector<std::pair<std::uint32_t, FirstCells>>;

    /// Queries prepared and executed through the engine over n(k, g): k 1 to 5, g 1, 1, 2,
    /// 2, 3. No stand-in factory is installed unless a test installs its own.
    class LocalQueryFixture : public OptimizerFixture
    {
    protected:
        LocalQueryFixture()
        {
            NewEngine();
        }

        ~LocalQueryFixture() override
        {
            m_executor.reset();
            m_engine.reset();
        }

        /// A fresh engine (its context copies the properties set so far) with table n.
        void NewEngine()
        {
            m_executor.reset();
            m_engine.reset();
            Engine().m_tables["n"] = {{u"k", SQL_SMALLINT}, {u"g", SQL_SMALLINT}};
            Engine().m_tableSetups["n"] = [this](EngineTestTable& io_table) { FillN(io_table); };
        }

        /// The rows of n; a copied statement reads a copy of the table with the same rows.
        void FillN(EngineTestTable& io_table)
        {
            const std::int16_t groups[] = {1, 1, 2, 2, 3};
            for (std::int16_t k = 1; k <= 5; ++k)
            {
                io_table.m_rows.push_back({k, groups[k - 1]});
            }
            io_table.m_duplicate = [this] {
                Kelvo::Support::SharedPtr<EngineTestTable> copy(new EngineTestTable(
                    Engine().GetStatement()->GetParentConnection()->GetSqlTypeMetadataFactory(), Engine().m_tables["n"]));
                FillN(*copy);
                return Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtResultSet>(copy.Get());
            };
        }

        DSIExtQueryExecutor& Prepare(const char16_t* in_text)
        {
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = Engine().Prepare(kelvo_wstring(in_text), false);
            m_executor.reset(static_cast<DSIExtQueryExecutor*>(executor.release()));
            return *m_executor;
        }

        /// The value that stands for the application's default marker.
        static constexpr std::int16_t ASKS_DEFAULT = -32768;

        /// One input parameter (number 1, SMALLINT) per set, the value of set i at i - 1.
        void Execute(DSIExtQueryExecutor& io_executor, const std::vector<std::int16_t>& in_values)
        {
            std::vector<std::optional<std::string>> pieces;
            for (const std::int16_t value : in_values)
            {
                pieces.push_back((ASKS_DEFAULT == value) ? std::nullopt
                                                         : std::optional<std::string>(std::string(reinterpret_cast<const char*>(&value), sizeof(value))));
            }
            ExecuteTyped(io_executor, SQL_SMALLINT, pieces, false);
        }

        /// One input parameter (number 1) of the SQL type per set: the bytes of set i at
        /// i - 1, none for the default marker. The flag tells that the application described
        /// the parameter itself.
        void ExecuteTyped(
            DSIExtQueryExecutor& io_executor,
            std::int16_t in_sqlType,
            const std::vector<std::optional<std::string>>& in_pieces,
            bool in_isDescribedByApplication)
        {
            m_source = std::make_unique<TestParameterSource>(1, false);
            m_source->SetMetadata(Kelvo::SQLEngine::ETTesting::Metadata(in_sqlType));
            m_source->m_isMetadataSetByApplication = in_isDescribedByApplication;
            TestParameterSet set;
            set.m_parameters.push_back(m_source.get());
            // The iterator moves onto a set before the set runs: its value is set then.
            class ValueIter : public TestParamSetIter
            {
            public:
                ValueIter(const std::vector<std::optional<std::string>>& in_pieces, std::int16_t in_sqlType, TestParameterSet* in_set, TestParameterSource* in_source) :
                    TestParamSetIter(static_cast<std::uint32_t>(in_pieces.size()), in_set),
                    m_pieces(in_pieces),
                    m_sqlType(in_sqlType),
                    m_source(in_source)
                {
                }

                bool Next() override
                {
                    const bool moved = TestParamSetIter::Next();
                    if (moved)
                    {
                        const std::optional<std::string>& piece = m_pieces[GetCurrentParameterSetNumber() - 1];
                        m_source->SetPiece(m_sqlType, piece.value_or(std::string()));
                        if (!piece)
                        {
                            m_source->SetDefault();
                        }
                    }
                    return moved;
                }

            private:
                const std::vector<std::optional<std::string>>& m_pieces;
                std::int16_t m_sqlType;
                TestParameterSource* m_source;
            };
            ValueIter iter(in_pieces, in_sqlType, &set, m_source.get());
            TestStatusSet status(static_cast<std::uint32_t>(in_pieces.size()));
            io_executor.Execute(&m_statementListener, &iter, nullptr, &status);
        }

        /// A parameterless execution of n sets.
        void ExecutePlain(DSIExtQueryExecutor& io_executor, std::uint32_t in_sets = 1)
        {
            TestStatusSet status(in_sets);
            TestParamSetIter iter(in_sets, nullptr);
            io_executor.Execute(&m_statementListener, &iter, nullptr, &status);
        }

        /// The first column of every row of one result, opened and closed here.
        FirstCells ReadResult(Kelvo::DSI::IResult& io_result)
        {
            io_result.SetCursorType(0);
            FirstCells rows = ReadRows(io_result);
            io_result.CloseCursor();
            return rows;
        }

        /// The first column of every row left in an open result.
        FirstCells ReadRows(Kelvo::DSI::IResult& io_result)
        {
            Kelvo::Support::DataRequest request(m_smallInt.get(), false);
            FirstCells rows;
            while (io_result.Move(Kelvo::DSI::DSI_DIR_NEXT, 1))
            {
                Kelvo::Support::SqlData* holder = request.GetSqlData();
                io_result.RetrieveData(0, holder, std::int32_t{0}, std::int32_t{-1});
                std::int16_t value = -1;
                if (!holder->IsNull())
                {
                    std::memcpy(&value, holder->GetBuffer(), sizeof(value));
                }
                rows.push_back(value);
            }
            return rows;
        }

        /// Every result of the last execution, with its parameter set, read after all of
        /// them were made.
        std::vector<std::pair<std::uint32_t, FirstCells>> ReadAll(DSIExtQueryExecutor& io_executor)
        {
            Kelvo::DSI::DSIResults* results = io_executor.GetResults();
            std::vector<std::pair<std::uint32_t, FirstCells>> all;
            results->Reset();
            while (Kelvo::DSI::IResult* result = results->GetCurrentResult())
            {
                std::uint32_t set = 0;
                results->GetCurrentParamSet(set);
                all.emplace_back(set, ReadResult(*result));
                results->MoveToNextResult();
            }
            return all;
        }

        std::unique_ptr<Kelvo::Support::SqlTypeMetadata> m_smallInt = Kelvo::SQLEngine::ETTesting::Metadata(SQL_SMALLINT);
        std::unique_ptr<TestParameterSource> m_source;
    };
}
