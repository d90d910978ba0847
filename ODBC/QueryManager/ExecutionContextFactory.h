#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace Kelvo::DSI
{
    class IQueryExecutor;
}

namespace Kelvo::ODBC
{
    class InputParamSetIter;
    class OutputParamSetIter;
    class ParameterSetStatusSet;
    class ParameterSets;
    class PreConvertedPushedParameterData;
    class Statement;

    /// What the data source receives with Execute: the status of every parameter set, the
    /// input values set by set and the writer of the output values.
    struct ExecutionContext
    {
        std::unique_ptr<ParameterSetStatusSet> m_statusSet;
        std::unique_ptr<InputParamSetIter> m_inputIter;
        std::unique_ptr<OutputParamSetIter> m_outputIter;

        ExecutionContext();
        ~ExecutionContext();
    };

    /// Builds, once per execution, the parameter count, the parameter sets, the
    /// pre-converted data and finally the execution context.
    class ExecutionContextFactory
    {
    public:
        /// The statement and the executor are borrowed.
        ExecutionContextFactory(Statement& in_statement, DSI::IQueryExecutor& in_executor);
        ~ExecutionContextFactory();

        ExecutionContextFactory(const ExecutionContextFactory&) = delete;
        ExecutionContextFactory& operator=(const ExecutionContextFactory&) = delete;

        /// The number of parameters sent: what the statement demands, or what is bound when
        /// DSI_CONN_ODBC_VALIDATE_PARAMETER_COUNT says to send that instead.
        std::uint16_t GetNumParams();

        /// The application's parameter sets (one set without parameters).
        ParameterSets& GetParameterSets();

        /// The context, built on first call.
        ExecutionContext* GetExecutionContext();

        /// The context when it was built, else null.
        ExecutionContext* GetExistingContext()
        {
            return m_context.get();
        }

    private:
        /// Data-at-execution values are not sent by this layer yet: HYC00 when a sent set
        /// has one.
        void RefuseDataAtExecution();

        Statement& m_statement;
        DSI::IQueryExecutor& m_executor;
        std::unique_ptr<ParameterSets> m_parameterSets;
        std::unique_ptr<PreConvertedPushedParameterData> m_preConverted;
        std::unique_ptr<ExecutionContext> m_context;
        std::optional<std::uint16_t> m_numParams;
    };
}
