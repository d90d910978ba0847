#include "SQLEngine/Executor/Materializer/ETTableMaterializer.h"

#include "DSI/DSIConnProperties.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "SQLEngine/Executor/ETree/Relational/ETTable.h"
#include "SQLEngine/Executor/Materializer/ETMaterializer.h"
#include "Support/AttributeData.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// A switch of the data engine is on only for exactly "Y".
        bool IsSwitchedOn(const DSIExtDataEngineContext& in_context, DataEnginePropertyKey in_key)
        {
            return Support::kelvo_wstring(u"Y") == in_context.GetProperty(in_key)->GetWStringValue();
        }

        std::unique_ptr<ETRelationalExpr> MakeScan(ETMaterializer& in_materializer, AETable& in_table)
        {
            const Support::SharedPtr<DSIExtExecutorContext>& executorContext = in_materializer.GetExecutorContext();
            DSIExtDataEngineContext& engineContext = *executorContext->GetDataEngineContext();
            const bool supplyNullRow = in_table.IsOuterJoinOperand();
            if (in_table.IsMarkedForCaching() && IsSwitchedOn(engineContext, DEP_RELATIONAL_POST_PASS))
            {
                const bool compress =
                    0 != engineContext.GetConnectionProperty(DSI::DSI_CONN_SHOULD_COMPRESS)->GetUInt16Value();
                return std::make_unique<ETCachedTable>(in_table.GetTable(), supplyNullRow, executorContext.Get(), compress);
            }
            return std::make_unique<ETTable>(in_table.GetTable(), supplyNullRow);
        }
    }

    std::unique_ptr<ETRelationalExpr> ETTableMaterializer::MaterializeTable(
        ETMaterializer& in_materializer,
        AETable* in_table,
        IPushDownContainer* in_container)
    {
        KELVO_ASSERT_MSG(nullptr != in_table, "in_node");
        const Support::SharedPtr<DSIExtExecutorContext>& executorContext = in_materializer.GetExecutorContext();
        std::unique_ptr<ETRelationalExpr> node;
        if (IsSwitchedOn(*executorContext->GetDataEngineContext(), DEP_ATTEMPT_TABLE_PUSH_DOWN))
        {
            node = AttemptPushDown(in_materializer, in_table, in_container);
        }
        if (!node)
        {
            node = MakeScan(in_materializer, *in_table);
        }
        in_table->SetExecutionNode(node.get());
        return node;
    }

    std::unique_ptr<ETRelationalExpr> ETTableMaterializer::AttemptPushDown(
        ETMaterializer& in_materializer,
        AETable* in_table,
        IPushDownContainer* in_container)
    {
        // The index road (index reads, indexed tables over bookmark sources) plugs in here;
        // until it does, no index serves and the table is scanned.
        static_cast<void>(in_materializer);
        static_cast<void>(in_table);
        static_cast<void>(in_container);
        return nullptr;
    }
}
