/*
 * Runs the data source's executor over the application's parameter sets and collects the values
 * supplied at execution time. The base constructor checks the descriptors; FindNextNeedDataParam
 * then asks the derived class for the next value and passes its coordinate to m_pushedConverter.
 * ClassicExecution gathers the streamed values first and executes last, while StreamingExecution
 * executes first and lets the executor name the value it wants. Execute returns SQL_NEED_DATA
 * while a value is outstanding, and otherwise ends in CompleteExecution, which builds the results.
 * The execution context must exist before the executor runs.
 */
#include "ODBC/QueryManager/Execution.h"

#include "DSI/DSIDriverSingleton.h"
#include "DSI/IConnection.h"
#include "DSI/IQueryExecutor.h"
#include "DSI/IResults.h"
#include "DSI/ParameterExceptions.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/DataProcessing/InputParamSetIter.h"
#include "ODBC/DataProcessing/OutputParamSetIter.h"
#include "ODBC/DataProcessing/ParameterSetStatusSet.h"
#include "ODBC/DataProcessing/ParameterSets.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/AppDescriptorRecord.h"
#include "ODBC/Descriptor/ImplParamDescriptor.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/QueryManager/ExecutionResults.h"
#include "ODBC/Statement/Statement.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/ErrorTrace.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"
#include "Support/KelvoLogging.h"
#include "tools/kelvo_trace.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    using Support::ErrorException;
    using Support::kelvo_wstring;

    namespace
    {
        /// Keeps the parameter sets registered as the diagnostics' row mapper while the data
        /// source runs, and always takes them away again.
        class ParameterSetMapperRegistration
        {
        public:
            ParameterSetMapperRegistration(DiagManager& in_diagManager, ParameterSets& in_sets)
                : m_diagManager(in_diagManager), m_sets(in_sets)
            {
                m_diagManager.RegisterParameterSetMapper(&m_sets);
            }

            ~ParameterSetMapperRegistration()
            {
                m_diagManager.UnregisterParameterSetMapper(&m_sets);
            }

            // A copy would unregister the same mapper a second time.
            ParameterSetMapperRegistration(const ParameterSetMapperRegistration&) = delete;
            ParameterSetMapperRegistration& operator=(const ParameterSetMapperRegistration&) = delete;

        private:
            DiagManager& m_diagManager;
            ParameterSets& m_sets;
        };
    }

    Execution::Execution(Statement& in_statement, DSI::IQueryExecutor& in_executor, bool in_isAutoIPD)
        : m_statement(in_statement),
          m_executor(in_executor),
          m_pushedConverter(
              in_statement,
              in_executor,
              PushedParamConverter::ChunkSizeFromProperty(DSI::DSIDriverSingleton::PUSH_PARAM_DATA_CHUNK_SIZE)),
          m_contextFactory(in_statement, in_executor, m_pushedConverter)
    {
        ImplParamDescriptor& ipd = m_statement.GetImplicitIPD();
        // Zeroed before the checks below, so the application reads 0 if one of them throws.
        if (SQLULEN* const processed = ipd.GetHeader().GetRowsProcessedPtr(); nullptr != processed)
        {
            *processed = 0;
        }
        const std::uint16_t numParams = m_contextFactory.GetNumParams();
        m_statement.GetCurrentAPD().CheckBoundRecords(numParams);
        ipd.CheckBoundRecords(numParams);
        if (!in_isAutoIPD && (numParams > 0))
        {
            ipd.UpdateParameters(m_executor, numParams);
        }
        CheckForIllegalConversionAndInitEncodings(numParams);
    }

    Execution::~Execution() = default;

    // Passes the cancel on whether or not a call is running, and returns true only when none is.
    // StreamingExecution has its own version, which leaves a running call alone.
    bool Execution::Cancel(bool in_running)
    {
        m_executor.CancelExecute();
        return !in_running;
    }

    // Walks the parameters from 1 and throws at the first one that has no usable record or no
    // supported conversion, so nothing reaches the data source with a bad binding. Later code,
    // such as IsStreamedParam, relies on both records existing for each parameter.
    void Execution::CheckForIllegalConversionAndInitEncodings(std::uint16_t in_numParams)
    {
        AppDescriptor& apd = m_statement.GetCurrentAPD();
        ImplParamDescriptor& ipd = m_statement.GetImplicitIPD();
        const Support::TypeConversionInfo* const conversions =
            m_statement.GetConnection().GetDSIConnection().GetTypeConversionInfo();
        KELVO_ASSERT_MSG(nullptr != conversions, "%s", "conversions");
        for (std::uint16_t param = 1; param <= in_numParams; ++param)
        {
            // A record beyond the descriptor's count is treated as unbound: with three parameters
            // and a count of 2, parameter 3 fails here even if its record exists.
            if (!apd.HasRecord(param) || (apd.GetHeader().GetCount() < param))
            {
                KELVO_THROW(ErrorException(Support::DIAG_WRONG_COUNT_FIELD, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::DescRecNotSeq)));
            }
            if (!ipd.HasRecord(param))
            {
                KELVO_THROW(ODBCInternalException(kelvo_wstring(MessageKeys::DescRecNotFound)));
            }
            AppDescriptorRecord& apdRecord = apd.GetRecord(param);
            ImplParamDescriptorRecord& ipdRecord = ipd.GetOrCreateRecord(param);
            // The default encoding depends on the SQL side's metadata, so it is resolved once both
            // records are known to exist.
            apdRecord.ResolveDefaultEncoding(ipdRecord.GetMetadata());
            const std::int16_t cType = apdRecord.GetCTypeMetadata().GetCType();
            const std::int16_t sqlType = ipdRecord.GetMetadata().GetSqlType();
            bool convertible = true;
            // The check follows the direction in which data first moves: C to SQL for input and
            // input/output, SQL to C for pure output. Other parameter types pass unchecked.
            switch (ipdRecord.GetParameterType())
            {
                case SQL_PARAM_INPUT:
                case SQL_PARAM_INPUT_OUTPUT:
                    convertible = conversions->CanConvertCToSql(cType, sqlType);
                    break;
                case SQL_PARAM_OUTPUT:
                    convertible = conversions->CanConvertSqlToC(sqlType, cType);
                    break;
                default:
                    break;
            }
            if (!convertible)
            {
                KELVO_THROW(ErrorException(
                    Support::DIAG_RESTRICTED_DATA_TYPE_ATTR_VIOLATION, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::DataConvNotSupported), 0, param));
            }
        }
    }

    // True for a parameter whose data-at-execution values go to the executor through
    // m_pushedConverter. Pure output parameters have nothing to send, and those that need
    // conversion beforehand are left out as well.
    bool Execution::IsStreamedParam(std::uint16_t in_param)
    {
        ImplParamDescriptor& ipd = m_statement.GetImplicitIPD();
        KELVO_ASSERT_MSG(ipd.HasRecord(in_param), "%s", "m_records[in_recNumber]");
        KELVO_ASSERT_MSG(m_statement.GetCurrentAPD().HasRecord(in_param), "%s", "m_records[in_recNumber]");
        if (SQL_PARAM_OUTPUT == ipd.GetOrCreateRecord(in_param).GetParameterType())
        {
            return false;
        }
        return !m_statement.NeedsPreConversion(in_param);
    }

    // Makes the next data-at-execution value current in m_pushedConverter and returns true, or
    // returns false when no more values are wanted. Both kinds of execution use it; only the
    // search order in LocateNextNeedDataParam differs.
    bool Execution::FindNextNeedDataParam()
    {
        ParameterSets& sets = m_contextFactory.GetParameterSets();
        if ((0 == m_contextFactory.GetNumParams()) || (0 == sets.GetNumParameterSets()))
        {
            return false;
        }
        // A parameter that was announced but has not received a piece yet stays current. Searching
        // again would move on and lose its value.
        if (m_pushedConverter.HasCurrentParam() && !m_pushedConverter.HasReceivedPiece())
        {
            return true;
        }
        PushedParamCoordinate coordinate;
        const int found = LocateNextNeedDataParam(coordinate);
        switch (found)
        {
            case LOCATE_FOUND:
            // A value to be discarded still counts as found: the application has to supply it in
            // its turn, and the flag tells the converter not to keep it for the data source.
            case LOCATE_FOUND_DISCARD:
                // LocateNextNeedDataParam counts application sets from 1 but the mapping takes an
                // index from 0, so set 3 goes in as index 2. What comes back is in the data
                // source's numbering.
                coordinate.ParamSet = sets.MapApplicationParameterSetToDSIIParameterSet(coordinate.ParamSet - 1);
                m_pushedConverter.OnNewPushedParam(coordinate, sets, LOCATE_FOUND_DISCARD == found);
                return true;
            case LOCATE_NONE:
                return false;
            default:
                KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(found));
                return false;
        }
    }

    // Copies the status set's progress to the application's counter, if it bound one. On a failure
    // this tells the application how many sets were dealt with, and it needs an existing context.
    void Execution::UpdateParamsProcessed()
    {
        ExecutionContext* const context = m_contextFactory.GetExistingContext();
        KELVO_ASSERT_MSG(nullptr != context, "%s", "result");
        if (SQLULEN* const processed = m_statement.GetImplicitIPD().GetHeader().GetRowsProcessedPtr(); nullptr != processed)
        {
            *processed = context->m_statusSet->GetNumProcessed();
        }
    }

    // Calls the executor with the context's iterators and status set, and turns its failures into
    // what the application should see. ClassicExecution passes in_finalizeFirst as true because
    // its pushed values are complete by now; StreamingExecution passes false and finalizes in
    // CompleteExecution.
    void Execution::RunDSIExecute(ExecutionContext& in_context, bool in_finalizeFirst, const char* in_className, const char* in_function)
    {
        try
        {
            // Lives inside the try block, so the mapper is already unregistered when a handler
            // below runs.
            ParameterSetMapperRegistration registration(m_statement.GetDiagManager(), m_contextFactory.GetParameterSets());
            // Finalizing inside the try block gives its failures the same treatment as those of
            // Execute.
            if (in_finalizeFirst)
            {
                m_executor.FinalizePushedParamData();
            }
            m_executor.Execute(
                &m_statement.GetDiagManager(),
                in_context.m_inputIter.get(),
                in_context.m_outputIter.get(),
                in_context.m_statusSet.get());
        }
        catch (const DSI::BadDefaultParamException& e)
        {
            // Rethrown as an ODBC error that keeps the row and column, so the diagnostic points at
            // the set and parameter with the bad default.
            KELVO_THROW(ErrorException(
                Support::DIAG_INVALID_DFLT_PARAM, e.GetLocalizableDiagnostic(), e.GetRowNumber(), e.GetColumnNumber()));
        }
        catch (...)
        {
            try
            {
                Support::LogCurrentException(m_statement.GetLog(), __FILE__, "Kelvo::ODBC", in_className, in_function, __LINE__);
            }
            catch (...)
            {
                // A failing log must not replace what the caller is doing; the trace keeps it.
                KELVO_TRACE(1, "%s", "Exception thrown during EXCEPTION_LOG_SWALLOW_EXCEPTIONS.");
            }
            UpdateParamsProcessed();
            // The inner handler has ended by now, so this rethrows the data source's exception and
            // not one from the log.
            throw;
        }
    }

    // The context is not looked at until CompleteExecution, since the executor does not run while
    // values are outstanding.
    SQLRETURN ClassicExecution::Execute(ExecutionContext* in_context, std::unique_ptr<DSI::IResults>& out_results)
    {
        if (FindNextNeedDataParam())
        {
            return SQL_NEED_DATA;
        }
        return CompleteExecution(in_context, out_results);
    }

    // Goes through the parameters one at a time, and through the sets within each. With two
    // parameters streamed in sets 1 to 3, the order is parameter 1 for sets 1, 2, 3, then
    // parameter 2 for sets 1, 2, 3. m_currentParam and m_iterator keep the place between calls.
    int ClassicExecution::LocateNextNeedDataParam(PushedParamCoordinate& out_coordinate)
    {
        ParameterSets& sets = m_contextFactory.GetParameterSets();
        // An iterator left from the last call stands on the set already handed out, so it is moved
        // before searching. When no set is left, the search goes on with the next parameter.
        if (m_iterator.has_value())
        {
            std::uint32_t index = 0;
            if (!m_iterator->GetNextParameterSet(index))
            {
                ++m_currentParam;
                m_iterator.reset();
            }
        }
        const std::uint16_t numParams = m_contextFactory.GetNumParams();
        AppDescriptor& apd = m_statement.GetCurrentAPD();
        for (; m_currentParam <= numParams; ++m_currentParam)
        {
            if (IsStreamedParam(m_currentParam))
            {
                if (!m_iterator.has_value())
                {
                    m_iterator.emplace(sets, true);
                }
                ParameterSetRows rows(*m_iterator);
                if (apd.SeekDataAtExecRow(rows, m_currentParam))
                {
                    // Coordinates count sets from 1, iterators from 0.
                    out_coordinate.ParamSet = m_iterator->GetCurrentApplicationIndex() + 1;
                    out_coordinate.Param = m_currentParam;
                    return LOCATE_FOUND;
                }
            }
            // Nothing more was found for this parameter; the next one has to start from the first
            // set again.
            m_iterator.reset();
            // With 65535 parameters the increment would wrap to 0 and the loop condition could
            // never fail.
            if (UINT16_MAX == m_currentParam)
            {
                break;
            }
        }
        return LOCATE_NONE;
    }

    SQLRETURN ClassicExecution::CompleteExecution(ExecutionContext* in_context, std::unique_ptr<DSI::IResults>& out_results)
    {
        KELVO_ASSERT_MSG(nullptr != in_context, "%s", "Should never get here.");
        RunDSIExecute(*in_context, true, "ClassicQueryExecutor", "DoCompleteExecution");
        return MakeExecutionResults(*in_context, m_contextFactory.GetParameterSets(), m_executor, m_statement, out_results);
    }

    // An execution abandoned while values were outstanding is cancelled here, so the executor is
    // not left waiting for data.
    StreamingExecution::~StreamingExecution()
    {
        StopExecution();
    }

    // Cancels the executor if an execution is open and otherwise does nothing. It lets no
    // exception out, because it runs in the destructor and in the handler of
    // LocateNextNeedDataParam, where a second exception would hide the first.
    void StreamingExecution::StopExecution() noexcept
    {
        if (!m_isExecuting)
        {
            return;
        }
        // Cleared before the cancel, so a later call does not cancel again even if this one
        // throws.
        m_isExecuting = false;
        try
        {
            m_executor.CancelExecute();
        }
        catch (...)
        {
            // The data source broke its promise not to throw; the execution ends all the same.
            try
            {
                KELVO_LOG_FATAL(m_statement.GetLog(), "Kelvo::ODBC", "StreamingQueryExecutor",
                                "%s", "Illegal exception thrown by IQueryExecute::CancelExecute. Aborting.");
            }
            catch (...)
            {
                // A failing log must not replace what the caller is doing; the trace keeps it.
                KELVO_TRACE(1, "Exception thrown during %s", "FATAL_LOG");
            }
        }
    }

    void StreamingExecution::BeginExecution(ExecutionContext& in_context)
    {
        RunDSIExecute(in_context, false, "StreamingQueryExecutor", "Execute");
        // Set only after the executor has started: if RunDSIExecute throws, there is nothing for
        // StopExecution to cancel.
        m_isExecuting = true;
    }

    SQLRETURN StreamingExecution::Execute(ExecutionContext* in_context, std::unique_ptr<DSI::IResults>& out_results)
    {
        // Needed from the start here, unlike in ClassicExecution, because the executor runs before
        // any value is collected.
        KELVO_ASSERT_MSG(nullptr != in_context, "%s", "Should never get here.");
        // Execute may be called again between values; the executor must be started only once per
        // execution.
        if (!m_isExecuting)
        {
            BeginExecution(*in_context);
        }
        if (FindNextNeedDataParam())
        {
            return SQL_NEED_DATA;
        }
        return CompleteExecution(in_context, out_results);
    }

    bool StreamingExecution::Cancel(bool in_running)
    {
        // The running call still uses the execution, so it is neither stopped nor reported as
        // cancelled.
        if (in_running)
        {
            return false;
        }
        StopExecution();
        return true;
    }

    // Sets up one iterator per streamed parameter, standing on the first set with a
    // data-at-execution value. Separate iterators are needed because the data source may switch
    // between parameters as it likes, although within one parameter the sets only go forward.
    void StreamingExecution::InitStreamedParams()
    {
        // A filled m_isStreamed marks the work as done. Repeating it would put the iterators back
        // and offer values a second time.
        if (!m_isStreamed.empty())
        {
            return;
        }
        const std::uint16_t numParams = m_contextFactory.GetNumParams();
        ParameterSets& sets = m_contextFactory.GetParameterSets();
        AppDescriptor& apd = m_statement.GetCurrentAPD();
        m_isStreamed.assign(numParams, false);
        m_paramIterators.resize(numParams);
        for (std::uint16_t param = 1; param <= numParams; ++param)
        {
            if (!IsStreamedParam(param))
            {
                continue;
            }
            m_isStreamed[param - 1] = true;
            std::optional<ParameterSets::Iterator>& iterator = m_paramIterators[param - 1];
            iterator.emplace(sets, true);
            ParameterSetRows rows(*iterator);
            if (!apd.SeekDataAtExecRow(rows, param))
            {
                // The parameter stays marked as streamed but has no value left. A request for it
                // is then reported as out of order and not as an invalid parameter number.
                iterator.reset();
            }
        }
    }

    // Moves the parameter's iterator to its next data-at-execution set, or clears it when there is
    // none. The iterator must hold a value, and its current set must have been copied out before
    // the call.
    void StreamingExecution::AdvanceParamIterator(std::uint16_t in_param)
    {
        std::optional<ParameterSets::Iterator>& iterator = m_paramIterators[in_param - 1];
        ParameterSetRows rows(*iterator);
        // The move comes first because the seek starts at the current row and would find the same
        // set again.
        if (!rows.MoveToNextRow() || !m_statement.GetCurrentAPD().SeekDataAtExecRow(rows, in_param))
        {
            iterator.reset();
        }
    }

    // Logs the detail and always throws; callers depend on that, as they use the iterator right
    // afterwards. in_format must hold one %llu for in_value.
    void StreamingExecution::ThrowNoDataAtExecParameter(const char* in_format, unsigned long long in_value)
    {
        try
        {
            KELVO_LOG_ERROR(m_statement.GetLog(), "Kelvo::ODBC", "StreamingQueryExecutor", in_format, in_value);
        }
        catch (...)
        {
            // A failing log must not replace what the caller is doing; the trace keeps it.
            KELVO_TRACE(1, "Exception thrown during %s", "ERROR_LOG");
        }
        throw ODBCInternalException(kelvo_wstring(MessageKeys::NoDataAtExecParameter));
    }

    // Answers the executor's request in application order. Suppose a parameter has values in sets
    // 1, 2 and 4 and the executor asks for set 4: sets 1 and 2 are returned as
    // LOCATE_FOUND_DISCARD in two calls, and the third returns set 4 as LOCATE_FOUND. A request
    // for set 3 would discard 1 and 2 and then throw, since the iterator stands on 4.
    int StreamingExecution::LocateNextNeedDataParam(PushedParamCoordinate& out_coordinate)
    {
        try
        {
            if (!m_isExecuting)
            {
                ExecutionContext* const context = m_contextFactory.GetExistingContext();
                KELVO_ASSERT_MSG(nullptr != context, "%s", "result");
                BeginExecution(*context);
            }
            InitStreamedParams();
            // An earlier request is still being worked towards, so the executor is not asked for
            // another until it is met.
            if (m_pendingRequest.has_value())
            {
                // Copied out of the optional, because param is still used after the reset below.
                const auto [pendingSet, param] = *m_pendingRequest;
                std::optional<ParameterSets::Iterator>& pendingIterator = m_paramIterators[param - 1];
                if (!pendingIterator.has_value() || (pendingIterator->GetCurrentApplicationIndex() + 1 > pendingSet))
                {
                    // The set asked for has no data-at-execution value of this parameter.
                    m_pendingRequest.reset();
                    ThrowNoDataAtExecParameter("DSII requested a param set out of order for parameter %llu", param);
                }
                const std::uint32_t standing = pendingIterator->GetCurrentApplicationIndex() + 1;
                out_coordinate = PushedParamCoordinate{standing, param};
                AdvanceParamIterator(param);
                if (standing == pendingSet)
                {
                    m_pendingRequest.reset();
                    return LOCATE_FOUND;
                }
                return LOCATE_FOUND_DISCARD;
            }
            ParameterSets& sets = m_contextFactory.GetParameterSets();
            std::uint32_t dsiSet = 0;
            std::uint16_t param = 0;
            bool requested = false;
            {
                // The extra block limits the registration to the executor's own call, so it is
                // gone before the request is checked.
                ParameterSetMapperRegistration registration(m_statement.GetDiagManager(), sets);
                requested = m_executor.GetNextPushedParamRequested(dsiSet, param);
            }
            if (!requested)
            {
                // The executor wants nothing more, which lets Execute go on to CompleteExecution.
                return LOCATE_NONE;
            }
            if ((dsiSet < 1) || (dsiSet > sets.GetNumParameterSets()))
            {
                ThrowNoDataAtExecParameter(
                    "An invalid parameter set number (%llu) was returned from IQueryExecutor::GetNextPushedParamRequested.", dsiSet);
            }
            // The range tests come before the lookup, as param - 1 indexes the vector.
            if ((param < 1) || (param > m_isStreamed.size()) || !m_isStreamed[param - 1])
            {
                ThrowNoDataAtExecParameter(
                    "An invalid parameter number (%llu) was returned from IQueryExecutor::GetNextPushedParamRequested.", param);
            }
            // From here on both sides of the comparison are application set numbers counted from
            // 1.
            const std::uint32_t applicationSet = sets.MapDSIIParameterSetToApplicationParameterSetStrict(dsiSet);
            std::optional<ParameterSets::Iterator>& iterator = m_paramIterators[param - 1];
            const std::uint32_t standing = iterator.has_value() ? iterator->GetCurrentApplicationIndex() + 1 : 0;
            // Sets of one parameter cannot go back: a position beyond the requested set means that
            // its value was already passed or never existed.
            if (!iterator.has_value() || (standing > applicationSet))
            {
                ThrowNoDataAtExecParameter("DSII requested a param set out of order for parameter %llu", param);
            }
            out_coordinate = PushedParamCoordinate{standing, param};
            AdvanceParamIterator(param);
            // Sets in between must be collected and dropped first. The target is remembered, so
            // following calls carry on from here.
            if (standing < applicationSet)
            {
                m_pendingRequest.emplace(applicationSet, param);
                return LOCATE_FOUND_DISCARD;
            }
            return LOCATE_FOUND;
        }
        catch (...)
        {
            // A failure here ends the whole execution: the executor is cancelled before the
            // exception goes on to the caller.
            StopExecution();
            // UpdateParamsProcessed asserts that a context exists, and the failure may be that
            // there is none.
            if (nullptr != m_contextFactory.GetExistingContext())
            {
                UpdateParamsProcessed();
            }
            throw;
        }
    }

    SQLRETURN StreamingExecution::CompleteExecution(ExecutionContext* in_context, std::unique_ptr<DSI::IResults>& out_results)
    {
        KELVO_ASSERT_MSG(nullptr != in_context, "%s", "Should never get here.");
        m_executor.FinalizePushedParamData();
        // Cleared only after finalizing succeeded. If that throws, the execution stays open and
        // the destructor cancels it; once cleared, the destructor leaves the executor alone.
        m_isExecuting = false;
        return MakeExecutionResults(*in_context, m_contextFactory.GetParameterSets(), m_executor, m_statement, out_results);
    }
}
