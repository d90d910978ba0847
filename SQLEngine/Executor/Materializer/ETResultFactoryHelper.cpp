#include "SQLEngine/Executor/Materializer/ETResultFactoryHelper.h"

#include <atomic>

#include "DSI/DSIConnProperties.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AERowCountStatement.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEWrappingStatements.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/Materializer/ETResultFactory.h"
#include "SQLEngine/Executor/Materializer/ETModifiedRowsResultFactory.h"
#include "SQLEngine/Executor/Materializer/ETProcedureResultFactory.h"
#include "SQLEngine/Executor/Materializer/ETResultSetFactory.h"
#include "SQLEngine/Executor/Materializer/ETRowCountResultFactory.h"
#include "Support/AttributeData.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The ODBC answer "one count, or one result set, for the whole parameter array".
        constexpr std::uint32_t PARAM_ARRAY_NO_BATCH = 2;

        std::atomic<ETResultFactoryHelper::Creator>& InstalledResultFactoryCreator()
        {
            // Constant-initialised and trivially destructible: nothing to destroy at exit.
            static std::atomic<ETResultFactoryHelper::Creator> s_creator{nullptr};
            return s_creator;
        }

        bool IsNoBatch(DSIExtDataEngineContext& io_context, std::int32_t in_property)
        {
            const Support::AttributeData* value = io_context.GetConnectionProperty(in_property);
            return (nullptr != value) && (PARAM_ARRAY_NO_BATCH == value->GetUInt32Value());
        }

        /// Picks the factory of the statement's kind; kinds it has no factory for leave it
        /// without one.
        class FactoryChooser : public AENodeVisitor
        {
        public:
            FactoryChooser(const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext, bool in_rowCountCumulative, bool in_resultSetCumulative) :
                m_executorContext(in_executorContext),
                m_rowCountCumulative(in_rowCountCumulative),
                m_resultSetCumulative(in_resultSetCumulative)
            {
            }

            void VisitQuery(AEQuery* in_node) override
            {
                KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
                m_factory = std::make_unique<ETResultSetFactory>(in_node, m_executorContext, m_rowCountCumulative, m_resultSetCumulative);
            }

            void VisitProcedureCall(AEProcedureCall* in_node) override
            {
                KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
                m_factory = std::make_unique<ETProcedureResultFactory>(in_node, m_executorContext, m_rowCountCumulative, m_resultSetCumulative);
            }

            void VisitModifiedRows(AEModifiedRows* in_node) override
            {
                KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
                m_factory = std::make_unique<ETModifiedRowsResultFactory>(in_node, m_executorContext, m_rowCountCumulative, m_resultSetCumulative);
            }

            /// Every statement reporting a row count (the data-changing and definition
            /// statements) runs one tree over all parameter sets.
            void DefaultVisit(AENode* in_node) override
            {
                KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
                if (nullptr != dynamic_cast<AERowCountStatement*>(in_node))
                {
                    m_factory = std::make_unique<ETRowCountResultFactory>(
                        static_cast<AEStatement*>(in_node), m_executorContext, m_rowCountCumulative, m_resultSetCumulative);
                }
            }

            std::unique_ptr<ETResultFactory> TakeFactory()
            {
                return std::move(m_factory);
            }

        private:
            const Support::SharedPtr<DSIExtExecutorContext>& m_executorContext;
            const bool m_rowCountCumulative;
            const bool m_resultSetCumulative;
            std::unique_ptr<ETResultFactory> m_factory;
        };
    }

    std::unique_ptr<ETResultFactory> ETResultFactoryHelper::Create(
        AEStatement& in_statement,
        const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext)
    {
        const Creator creator = InstalledResultFactoryCreator().load();
        std::unique_ptr<ETResultFactory> factory;
        if (nullptr != creator)
        {
            factory = creator(in_statement, in_executorContext);
        }
        else
        {
            DSIExtDataEngineContext& context = *in_executorContext->GetDataEngineContext();
            FactoryChooser chooser(
                in_executorContext,
                IsNoBatch(context, DSI::DSI_CONN_PARAM_ARRAY_ROW_COUNTS),
                IsNoBatch(context, DSI::DSI_CONN_PARAM_ARRAY_SELECTS));
            in_statement.AcceptVisitor(chooser);
            factory = chooser.TakeFactory();
        }
        if (!factory)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_OPT_FEAT_NOT_IMPL));
        }
        return factory;
    }

    ETResultFactoryHelper::Creator ETResultFactoryHelper::SetCreator(Creator in_creator)
    {
        return InstalledResultFactoryCreator().exchange(in_creator);
    }
}
