#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "DSI/DSIResults.h"
#include "DSI/IQueryExecutor.h"
#include "E2EGate.h"
#include "E2EScript.h"

namespace Kelvo::Support
{
    class IWarningListener;
}

namespace Kelvo::DSI
{
    class IParameterSource;
}

namespace KelvoE2E
{
    class E2EConnection;

    /// The executor of a scripted statement text. An execution first passes the script's
    /// gate, then posts the script's warnings to the listener, then fails with the script's
    /// error or produces the script's results afresh (so that an execution repeated reads
    /// its rows again). Before the first execution the results are those the preparation
    /// made, so that the prepared statement already describes its columns (unless the script
    /// describes them only at execution). The script's parameters are described after prepare;
    /// an execution journals the values of every parameter set and fails the scripted sets.
    /// Values pushed piece by piece are journalled per piece and shown whole in their set's
    /// line, as the bytes that arrived.
    class E2EQueryExecutor : public Kelvo::DSI::IQueryExecutor
    {
    public:
        /// The connection outlives the executor.
        E2EQueryExecutor(std::shared_ptr<const E2EStatementScript> in_script, E2EConnection& in_connection);

        ~E2EQueryExecutor() override;

        /// Any thread: a held execution stops with HY008, as does the next one to reach a gate
        /// before ClearCancel.
        void CancelExecute() override;
        void ClearCancel() override;

        /// The results of the last execution (of the preparation before one; none after an
        /// execution that failed).
        Kelvo::DSI::DSIResults* GetResults() override;

        /// The scripted parameters.
        std::uint16_t GetNumParams() override;

        /// Registers each scripted parameter with its type, size and scale.
        void PopulateParameters(Kelvo::DSI::IParameterManager* in_parameterManager) override;

        /// Journals "push set N param P: BYTES bytes" and keeps the piece for the set's line.
        void PushParamData(std::uint32_t in_paramSet, Kelvo::DSI::IParameterSource* in_source) override;

        void FinalizePushedParamData() override;

        void Execute(
            Kelvo::Support::IWarningListener* in_warningListener,
            Kelvo::DSI::IParameterSetIter* in_inputParamSetIter,
            Kelvo::DSI::IParameterSetIter* in_outputParamSetIter,
            Kelvo::DSI::IParameterSetStatusSet* in_paramSetStatusSet) override;

    private:
        /// The script's results, new.
        std::unique_ptr<Kelvo::DSI::DSIResults> MakeResults() const;

        /// Journals the parameter sets and reports each set's outcome.
        void RunParameterSets(
            Kelvo::Support::IWarningListener* in_warningListener,
            Kelvo::DSI::IParameterSetIter& in_inputParamSetIter,
            Kelvo::DSI::IParameterSetStatusSet& in_paramSetStatusSet);

        /// The input value as text (through the connection's converter into SQL_C_CHAR).
        std::string DescribeInput(Kelvo::DSI::IParameterSource& in_source, Kelvo::Support::IWarningListener* in_warningListener);

        std::shared_ptr<const E2EStatementScript> m_script;
        E2EConnection& m_connection;
        E2ECancelSignal m_cancel;
        std::unique_ptr<Kelvo::DSI::DSIResults> m_results;
        /// The pushed values of the coming execution, by (set, parameter), as they arrived.
        std::map<std::pair<std::uint32_t, std::uint16_t>, std::string> m_pushed;
        std::uint32_t m_currentSet = 0;
    };
}
