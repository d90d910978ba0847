#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/Materializer/ETETreeReusingResultFactory.h"

namespace Kelvo::SQLEngine
{
    class AEModifiedRows;
    class ETModifiedRowsStatement;

    /// The factory of data-changing statements that return the rows they changed: one
    /// execution tree runs every set of an Execute; each set yields its rows, or, when the
    /// connection reports one result set for a whole parameter array, the end yields them
    /// all.
    class ETModifiedRowsResultFactory : public ETETreeReusingResultFactory<ETModifiedRowsResultFactory>
    {
    public:
        /// The statement (not owned) outlives the factory.
        ETModifiedRowsResultFactory(
            AEModifiedRows* in_statement,
            const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext,
            bool in_rowCountCumulative,
            bool in_resultSetCumulative);

        ~ETModifiedRowsResultFactory() override;

        /// The returned columns of the target table.
        DSI::IColumns* GetPrepareMetadata() override;

        /// Ends the execution when it began; the results of the sets that succeeded, by set
        /// (or the one result of all, as set 0). A null execution is an assertion failure
        /// "!in_execution.IsNull()".
        std::vector<DSI::DSIResults::Record> GetResults(
            std::unique_ptr<ETResultFactory::Execution> in_execution,
            DSI::IParameterSetStatusSet* in_paramSetStatusSet) override;

    protected:
        std::unique_ptr<Execution> CreateExecution(std::uint32_t in_paramSetCount) override;

        void DoEndExecution(Execution& io_execution) override;

        /// When the sets' rows are handed out as one result, made at the end.
        bool HasOneResultForAllSets() const override
        {
            return m_resultSetCumulative;
        }

    private:
        class ModifiedRowsExecution;

        ETModifiedRowsStatement& GetStatement() const;

        AEModifiedRows* m_modifiedRows;
        std::unique_ptr<DSI::IColumns> m_prepareColumns;
    };
}
