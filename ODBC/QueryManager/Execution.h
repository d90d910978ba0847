#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ODBC/QueryManager/ExecutionContextFactory.h"
#include "ODBC/QueryManager/PushedParamConverter.h"

namespace Kelvo::DSI
{
    class IQueryExecutor;
    class IResults;
}

namespace Kelvo::ODBC
{
    class Statement;

    /// One execution of a prepared statement over the application's parameter sets: checks
    /// the bound descriptors when made, runs the data source's Execute, and hands the
    /// finished execution's results to the caller.
    class Execution
    {
    public:
        /// Checks the descriptors for the parameters sent and writes 0 processed sets.
        Execution(Statement& in_statement, DSI::IQueryExecutor& in_executor, bool in_isAutoIPD);
        virtual ~Execution();

        Execution(const Execution&) = delete;
        Execution& operator=(const Execution&) = delete;

        /// A running execution is asked to stop (in_running) or a pending one abandoned;
        /// true when the execution is over.
        virtual bool Cancel(bool in_running);

        /// Whether a new execution must clear the data source's cancel first.
        virtual bool NeedsClearCancel() const = 0;

        /// Runs the execution: SQL_NEED_DATA (without results), or what CompleteExecution
        /// answers.
        virtual SQLRETURN Execute(ExecutionContext* in_context, std::unique_ptr<DSI::IResults>& out_results) = 0;

        /// Runs the data source and makes the results: SQL_SUCCESS, SQL_SUCCESS_WITH_INFO or
        /// SQL_NO_DATA with results, SQL_ERROR without.
        virtual SQLRETURN CompleteExecution(ExecutionContext* in_context, std::unique_ptr<DSI::IResults>& out_results) = 0;

        ExecutionContextFactory& GetContextFactory()
        {
            return m_contextFactory;
        }

        PushedParamConverter& GetPushedParamConverter()
        {
            return m_pushedConverter;
        }

        /// Once the context exists: true when a parameter pushed as it comes needs data (it
        /// becomes current in the converter). A parameter that has received no piece yet is
        /// named again.
        bool FindNextNeedDataParam();

        /// Publishes the processed-set count through SQL_ATTR_PARAMS_PROCESSED_PTR.
        void UpdateParamsProcessed();

    protected:
        /// The results of the search for the next parameter pushed as it comes.
        enum LocateResult
        {
            LOCATE_FOUND = 0,
            LOCATE_FOUND_DISCARD = 1,
            LOCATE_NONE = 2
        };

        /// The next (application set, parameter) pushed as it comes, in the order of the
        /// execution kind; the set is a 1-based application row.
        virtual int LocateNextNeedDataParam(PushedParamCoordinate& out_coordinate) = 0;

        /// Whether the parameter's pieces go to the data source as they come.
        bool IsStreamedParam(std::uint16_t in_param);

        /// The data source's Execute with the context (after finalising the pushed values when
        /// asked), the parameter-set mapper registered around it; failures are logged, the
        /// processed count published, and rethrown (a refused default value as 07S01).
        void RunDSIExecute(ExecutionContext& in_context, bool in_finalizeFirst, const char* in_className, const char* in_function);

        Statement& m_statement;
        DSI::IQueryExecutor& m_executor;
        PushedParamConverter m_pushedConverter;
        ExecutionContextFactory m_contextFactory;

    private:
        void CheckForIllegalConversionAndInitEncodings(std::uint16_t in_numParams);
    };

    /// Mode 0 of the data source: every value is in before the data source executes once.
    class ClassicExecution : public Execution
    {
    public:
        using Execution::Execution;

        bool NeedsClearCancel() const override
        {
            return true;
        }

        SQLRETURN Execute(ExecutionContext* in_context, std::unique_ptr<DSI::IResults>& out_results) override;

        SQLRETURN CompleteExecution(ExecutionContext* in_context, std::unique_ptr<DSI::IResults>& out_results) override;

    protected:
        /// Parameter after parameter, each over its data-at-execution sets.
        int LocateNextNeedDataParam(PushedParamCoordinate& out_coordinate) override;

    private:
        std::uint16_t m_currentParam = 1;
        std::optional<ParameterSets::Iterator> m_iterator;
    };

    /// Mode 1 of the data source: the data source executes first and asks for pushed values
    /// as it runs; the results are made once the values are finalised.
    class StreamingExecution : public Execution
    {
    public:
        using Execution::Execution;

        /// Stops a data source still running.
        ~StreamingExecution() override;

        bool NeedsClearCancel() const override
        {
            return false;
        }

        /// Starts the data source unless it runs already, then completes as mode 0 does.
        SQLRETURN Execute(ExecutionContext* in_context, std::unique_ptr<DSI::IResults>& out_results) override;

        /// Finalises the pushed values and makes the results.
        SQLRETURN CompleteExecution(ExecutionContext* in_context, std::unique_ptr<DSI::IResults>& out_results) override;

        /// A running execution is left to the data source's own cancel; an abandoned one is
        /// stopped.
        bool Cancel(bool in_running) override;

    protected:
        /// In the order the data source asks; the application's data for sets it skips is
        /// taken and discarded, a request that goes back is refused.
        int LocateNextNeedDataParam(PushedParamCoordinate& out_coordinate) override;

    private:
        /// The parameters' data-at-execution walks, made on first use.
        void InitStreamedParams();

        /// Moves the parameter's walk to its next data-at-execution set (or ends it).
        void AdvanceParamIterator(std::uint16_t in_param);

        [[noreturn]] void ThrowNoDataAtExecParameter(const char* in_format, unsigned long long in_value);

        std::vector<bool> m_isStreamed;
        std::vector<std::optional<ParameterSets::Iterator>> m_paramIterators;
        std::optional<std::pair<std::uint32_t, std::uint16_t>> m_pendingRequest;

        /// The data source's Execute, with the parameter-set mapper registered around it.
        void BeginExecution(ExecutionContext& in_context);

        /// A running data source is told to stop; must not throw.
        void StopExecution() noexcept;

        bool m_isExecuting = false;
    };
}
