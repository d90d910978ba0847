#pragma once

#include <cstdint>
#include <memory>

#include "DSI/DSIResults.h"
#include "DSI/IQueryExecutor.h"
#include "E2EGate.h"
#include "E2EScript.h"

namespace Kelvo::Support
{
    class SqlTypeMetadataFactory;
}

namespace KelvoE2E
{
    /// The executor of a scripted statement text. An execution first passes the script's
    /// gate, then posts the script's warnings to the listener, then fails with the script's
    /// error or produces the script's results afresh (so that an execution repeated reads
    /// its rows again). Before the first execution the results are those the preparation
    /// made, so that the prepared statement already describes its columns. No parameters.
    class E2EQueryExecutor : public Kelvo::DSI::IQueryExecutor
    {
    public:
        /// The factory (of the connection) outlives the executor.
        E2EQueryExecutor(std::shared_ptr<const E2EStatementScript> in_script, Kelvo::Support::SqlTypeMetadataFactory& in_factory);

        ~E2EQueryExecutor() override;

        /// Any thread: a held execution stops with HY008, as does the next one to reach a gate
        /// before ClearCancel.
        void CancelExecute() override;
        void ClearCancel() override;

        /// The results of the last execution (of the preparation before one; none after an
        /// execution that failed).
        Kelvo::DSI::DSIResults* GetResults() override;

        /// 0.
        std::uint16_t GetNumParams() override;

        void FinalizePushedParamData() override;

        void Execute(
            Kelvo::Support::IWarningListener* in_warningListener,
            Kelvo::DSI::IParameterSetIter* in_inputParamSetIter,
            Kelvo::DSI::IParameterSetIter* in_outputParamSetIter,
            Kelvo::DSI::IParameterSetStatusSet* in_paramSetStatusSet) override;

    private:
        /// The script's results, new.
        std::unique_ptr<Kelvo::DSI::DSIResults> MakeResults() const;

        std::shared_ptr<const E2EStatementScript> m_script;
        Kelvo::Support::SqlTypeMetadataFactory& m_factory;
        E2ECancelSignal m_cancel;
        std::unique_ptr<Kelvo::DSI::DSIResults> m_results;
    };
}
