#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/Materializer/ETResultFactory.h"
#include "Support/Assertions.h"
#include "Support/SharedPtr.h"

namespace Kelvo::DSI
{
    class DSIResultSetColumns;
}

namespace Kelvo::SQLEngine
{
    /// The base of the factories whose every parameter set optimizes and materializes its own
    /// copy of the statement (a query, a procedure call) and runs that copy: the statement,
    /// the columns it was prepared with, and the tree of the last set, kept for its log.
    template <typename TStatement, typename TETStatement>
    class ETCopyingResultFactory : public ETResultFactory
    {
    public:
        Support::kelvo_wstring GetETreeLog() override
        {
            return TreeLogOf(m_materializedStmt.Get());
        }

    protected:
        /// The statement (not owned) outlives the factory.
        ETCopyingResultFactory(
            TStatement* in_statement,
            const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext,
            bool in_rowCountCumulative,
            bool in_resultSetCumulative) :
            ETResultFactory(in_executorContext, in_rowCountCumulative, in_resultSetCumulative),
            m_statement(in_statement)
        {
            KELVO_ASSERT_MSG(nullptr != in_statement, "in_statement");
        }

        ~ETCopyingResultFactory() override = default;

        /// The tree of set in_paramSet (numbered from 1, at most in_numParameterSets),
        /// materialized from a copy of the statement that comes back in out_copy
        /// (MaterializeParameterSet); it becomes the tree of the last set.
        Support::SharedPtr<TETStatement> MaterializeSet(
            std::uint32_t in_paramSet,
            std::uint32_t in_numParameterSets,
            const std::vector<DSI::IParameterSource*>& in_inputParameters,
            const std::vector<DSI::IParameterSource*>& in_outputParameters,
            const DSIExtParameterChunks* in_pushedData,
            ETKelvoMaterializer& io_materializer,
            std::unique_ptr<TStatement>& out_copy,
            TETStatement* (ETStatement::*in_as)())
        {
            KELVO_ASSERT_MSG(0 != in_paramSet, "in_currentParameterSet");
            KELVO_ASSERT_MSG(in_paramSet <= in_numParameterSets, "in_currentParameterSet <= GetNumParameterSets()");
            m_materializedStmt = MaterializeParameterSet(
                in_inputParameters, in_outputParameters, in_pushedData, m_statement, io_materializer, out_copy, in_as);
            return m_materializedStmt;
        }

        TStatement* const m_statement;
        std::unique_ptr<DSI::DSIResultSetColumns> m_prepareColumns;

    private:
        Support::SharedPtr<TETStatement> m_materializedStmt;
    };
}
