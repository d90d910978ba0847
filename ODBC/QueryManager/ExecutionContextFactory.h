#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "ODBC/DataProcessing/ParameterSets.h"
#include "ODBC/Descriptor/AppDescriptor.h"

namespace Kelvo::DSI
{
    class IQueryExecutor;
}

namespace Kelvo::ODBC
{
    class InputParamSetIter;
    class OutputParamSetIter;
    class ParameterSetStatusSet;
    class PreConvertedPushedParameterData;
    class PushedParamConverter;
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

    /// The sent rows of the parameter sets, for the descriptor's data-at-execution scan.
    class ParameterSetRows : public IApplicationRowIterator
    {
    public:
        explicit ParameterSetRows(ParameterSets::Iterator& io_iterator) : m_iterator(io_iterator)
        {
        }

        SQLULEN GetCurrentRow() override
        {
            return static_cast<SQLULEN>(m_iterator.GetCurrentApplicationIndex()) + 1;
        }

        bool MoveToNextRow() override
        {
            std::uint32_t index = 0;
            return m_iterator.GetNextParameterSet(index);
        }

    private:
        ParameterSets::Iterator& m_iterator;
    };

    /// Builds, once per execution, the parameter count, the parameter sets, the
    /// pre-converted data and finally the execution context.
    class ExecutionContextFactory
    {
    public:
        /// The statement, the executor and the execution's pushed-value converter are
        /// borrowed.
        ExecutionContextFactory(Statement& in_statement, DSI::IQueryExecutor& in_executor, PushedParamConverter& in_converter);
        ~ExecutionContextFactory();

        ExecutionContextFactory(const ExecutionContextFactory&) = delete;
        ExecutionContextFactory& operator=(const ExecutionContextFactory&) = delete;

        /// The number of parameters sent: what the statement demands, or what is bound when
        /// DSI_CONN_ODBC_VALIDATE_PARAMETER_COUNT says to send that instead.
        std::uint16_t GetNumParams();

        /// The application's parameter sets (one set without parameters).
        ParameterSets& GetParameterSets();

        /// The context, built once no data-at-execution parameter that is converted on
        /// arrival waits for its value: null while one waits (it is then current in the
        /// converter). The first call starts that search, later calls continue it.
        ExecutionContext* GetExecutionContext();

        /// Continues the search for the next parameter converted on arrival; builds the
        /// context and answers false when none is left.
        bool ContinueNeedDataSearch();

        /// The parameter the search stands on and its 1-based application row.
        std::uint16_t GetNeedDataParam() const
        {
            return m_needDataParam;
        }

        std::uint32_t GetNeedDataApplicationRow() const;

        /// The values converted on arrival (made with the context search).
        PreConvertedPushedParameterData& GetPreConvertedData();

        /// The context when it was built, else null.
        ExecutionContext* GetExistingContext()
        {
            return m_context.get();
        }

    private:
        /// True when a parameter converted on arrival needs data (it becomes current).
        bool FindNextPreConvertedParam(bool in_continue);

        ExecutionContext* BuildContext();

        Statement& m_statement;
        DSI::IQueryExecutor& m_executor;
        PushedParamConverter& m_converter;
        std::optional<ParameterSets::Iterator> m_needDataIter;
        std::uint16_t m_needDataParam = 1;
        bool m_isSearchStarted = false;
        bool m_isPushedParamPending = false;
        std::unique_ptr<ParameterSets> m_parameterSets;
        std::unique_ptr<PreConvertedPushedParameterData> m_preConverted;
        std::unique_ptr<ExecutionContext> m_context;
        std::optional<std::uint16_t> m_numParams;
    };
}
