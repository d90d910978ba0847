#include "SQLEngine/Executor/Materializer/ETDmlMaterializer.h"

#include <unordered_set>
#include <vector>

#include "DSI/DSIConnProperties.h"
#include "DSI/IColumn.h"
#include "DSI/IConnection.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEInsert.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESearchedStatements.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESetClause.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEWrappingStatements.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanTrue.h"
#include "SQLEngine/Executor/ETree/Relational/ETRelationalConvert.h"
#include "SQLEngine/Executor/ETree/Relational/ETTable.h"
#include "SQLEngine/Executor/ETree/Relational/ETTableConstructor.h"
#include "SQLEngine/Executor/ETree/Value/ETColumnRef.h"
#include "SQLEngine/Executor/ETree/Statement/ETDMLStatements.h"
#include "SQLEngine/Executor/Materializer/ETMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerContext.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerUtils.h"
#include "SQLEngine/Executor/Materializer/ETPushDownContainer.h"
#include "SQLEngine/Executor/Materializer/ETPushDownFilter.h"
#include "Support/AttributeData.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        DSIExtDataEngineContext& DmlEngineContext(ETMaterializer& in_materializer)
        {
            return *in_materializer.GetExecutorContext()->GetDataEngineContext();
        }

        /// With SQL_PAS_NO_BATCH one result describes every parameter set.
        bool IsParamArrayNoBatch(ETMaterializer& in_materializer)
        {
            const Support::AttributeData* value = DmlEngineContext(in_materializer).GetConnectionProperty(DSI::DSI_CONN_PARAM_ARRAY_SELECTS);
            return (nullptr != value) && (2 == value->GetUInt32Value());
        }

        const std::atomic<bool>* DmlCancelFlag(ETMaterializer& in_materializer)
        {
            return &in_materializer.GetExecutorContext()->GetCancelFlag();
        }

        std::unique_ptr<ETMemoryManager> DmlMemoryManager(ETMaterializer& in_materializer)
        {
            ETMaterializerContext* context = in_materializer.GetMaterializerContext();
            KELVO_ASSERT_MSG(nullptr != context, "m_context");
            return context->BuildETreeMemManager();
        }

        bool IsTable(const ETRelationalExpr* in_relExpr)
        {
            if (nullptr == in_relExpr)
            {
                SETHROW_INVALID_ARG();
            }
            return (ET_NT_TABLE == in_relExpr->GetNodeType()) || (ET_NT_CACHED_TABLE == in_relExpr->GetNodeType());
        }

        /// The written table as the operator the statement writes through.
        std::unique_ptr<ETTable> AsWrittenTable(std::unique_ptr<ETRelationalExpr> in_relExpr)
        {
            KELVO_ASSERT_MSG(in_relExpr && (IsTable(in_relExpr.get()) || in_relExpr->IsUpdatable()),
                             "relExpr->IsUpdatableRelationalExpr()");
            ETTable* table = in_relExpr->GetAsTable();
            in_relExpr.release();
            return std::unique_ptr<ETTable>(table);
        }

        /// The table an insert appends to: written only, never scanned, so no reading plan
        /// (index, cache) applies.
        std::unique_ptr<ETTable> InsertionTarget(AETable& in_table)
        {
            return std::make_unique<ETTable>(in_table.GetTable(), false);
        }

        /// The rows to insert: VALUES rows (already typed to their target columns) as a table
        /// constructor, any other source as its operator.
        std::unique_ptr<ETRelationalExpr> MaterializeInsertSource(ETMaterializer& in_materializer, AERelationalExpr& in_source)
        {
            if (AE_NT_RX_INSERTION_TABLE != in_source.GetNodeType())
            {
                return in_materializer.MaterializeRelationalExpr(&in_source, nullptr);
            }
            auto rows = std::make_unique<ETTableConstructor>(ETMaterializerUtils::MakeColumnList(in_source));
            for (std::uint32_t row = 0; row < in_source.GetChildCount(); ++row)
            {
                rows->AddRow(*static_cast<AEValueList*>(in_source.GetChild(row)), in_materializer);
            }
            return rows;
        }

        /// Whether any column under the node reads the relation.
        bool ReadsRelation(AENode* in_node, const AERelationalExpr* in_relation)
        {
            AETreeWalker walker(in_node);
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                if ((AE_NT_VX_COLUMN == node->GetNodeType()) && (static_cast<AEColumn*>(node)->GetNamedRelationalExpr() == in_relation))
                {
                    return true;
                }
            }
            return false;
        }

        /// The conjuncts of the WHERE clause that the target did not take over, as one
        /// condition (ETBooleanTrue when none is left or there is no WHERE clause).
        ETBooleanExprPtr MaterializeResidualFilter(ETMaterializer& in_materializer, AEBooleanExpr* in_condition, const ETPushDownContainer& in_container)
        {
            if (nullptr == in_condition)
            {
                return std::make_unique<ETBooleanTrue>();
            }
            std::unordered_set<AEBooleanExpr*> remaining;
            for (ETPushDownFilter* filter : in_container.GetFilters())
            {
                if (!filter->WasPushedDown())
                {
                    remaining.insert(filter->GetFilter());
                }
            }
            return in_materializer.MaterializeBooleanExpr(in_condition, remaining);
        }
    }

    ETDmlMaterializer::ETDmlMaterializer(ETMaterializer* in_materializer) : m_materializer(in_materializer)
    {
        if (nullptr == m_materializer)
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETDmlMaterializer::~ETDmlMaterializer() = default;

    std::unique_ptr<ETStatement> ETDmlMaterializer::TakeStatement()
    {
        KELVO_ASSERT_MSG(m_etDmlStatement, "!m_etDmlStatement.IsNull()");
        return std::move(m_etDmlStatement);
    }

    std::unique_ptr<ETStatement> ETDmlMaterializer::Materialize(AEModifiedRows* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        KELVO_ASSERT_MSG(nullptr == m_returnedColumns, "!m_returnedColumns");
        m_returnedColumns = in_node->GetLeftOperand();
        KELVO_ASSERT_MSG(nullptr != m_returnedColumns, "m_returnedColumns");
        try
        {
            in_node->GetRightOperand()->AcceptVisitor(*this);
        }
        catch (...)
        {
            m_returnedColumns = nullptr;
            throw;
        }
        return TakeStatement();
    }

    std::unique_ptr<ETStatement> ETDmlMaterializer::Materialize(AERowCountStatement* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        KELVO_ASSERT_MSG(nullptr == m_returnedColumns, "!m_returnedColumns");
        in_node->AcceptVisitor(*this);
        return TakeStatement();
    }

    ETSetClausePtr ETDmlMaterializer::Materialize(AESetClause* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        KELVO_ASSERT_MSG(nullptr == m_returnedColumns, "!m_returnedColumns");
        AEValueExpr* aeValueExpr = in_node->GetValue();
        KELVO_ASSERT_MSG(nullptr != aeValueExpr, "aeValueExpr");
        AEColumn* column = in_node->GetColumn();
        ETValueExprPtr value = ETMaterializerUtils::AddConversionNode(m_materializer->MaterializeValueExpr(aeValueExpr),
                                                                      aeValueExpr->GetMetadata(),
                                                                      column->GetMetadata(),
                                                                      m_materializer->GetExecutorContext()->GetWarningListener(),
                                                                      m_materializer->GetConnection());
        return ETSetClausePtr(new ETSetClause(column->GetColumnNum(), std::move(value)));
    }

    void ETDmlMaterializer::VisitInsert(AEInsert* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        ETMaterializer& materializer = *m_materializer;
        AETable* aeTarget = in_node->GetLeftOperand();
        std::unique_ptr<ETTable> target = InsertionTarget(*aeTarget);
        // The written column list refers to the target's columns.
        aeTarget->SetExecutionNode(target.get());
        ETValueListPtr columns;
        if ((nullptr != in_node->GetInsertColumns()) && (0 != in_node->GetInsertColumns()->GetChildCount()))
        {
            columns = materializer.MaterializeValueList(in_node->GetInsertColumns());
        }

        // The source, its rows read in full first when it reads the table it fills (unless
        // the connection wants changes seen as they happen).
        AERelationalExpr* aeSource = in_node->GetRightOperand();
        std::unique_ptr<ETRelationalExpr> source = MaterializeInsertSource(materializer, *aeSource);
        const Support::AttributeData* sensitivity = DmlEngineContext(materializer).GetConnectionProperty(DSI::DSI_CONN_CURSOR_SENSITIVITY);
        const bool isSensitive = (nullptr != sensitivity) && (1 == sensitivity->GetUIntNativeValue());
        if (!isSensitive && in_node->DoesSourceReferenceTarget())
        {
            source = ETMaterializerUtils::MakeRelationalCache(materializer, std::move(source), *aeSource);
        }

        // Each source column converted to the type of the column it fills.
        std::vector<std::uint16_t> targets;
        if (columns)
        {
            for (std::size_t k = 0; k < columns->GetChildCount(); ++k)
            {
                ETColumnRef* columnRef = static_cast<ETValueExpr*>(columns->GetChild(k))->GetAsColumnRef();
                KELVO_ASSERT_MSG(nullptr != columnRef, "columnRef");
                targets.push_back(columnRef->GetColumnIndex());
            }
        }
        else
        {
            for (std::uint16_t column = 0; column < target->GetColumnCount(); ++column)
            {
                targets.push_back(column);
            }
        }
        KELVO_ASSERT_MSG(targets.size() <= aeSource->GetColumnCount(), "targets.size() <= source columns");
        std::vector<Support::SqlTypeMetadata*> conversions(aeSource->GetColumnCount(), nullptr);
        bool converts = false;
        for (std::size_t k = 0; k < targets.size(); ++k)
        {
            Support::SqlTypeMetadata* expected = target->GetColumn(targets[k])->GetMetadata();
            if (!ETMaterializerUtils::IsMetadataEqual(aeSource->GetColumn(static_cast<std::uint16_t>(k))->GetMetadata(), expected, true))
            {
                conversions[k] = expected;
                converts = true;
            }
        }
        if (converts)
        {
            DSI::IConnection* connection = materializer.GetConnection();
            source = std::make_unique<ETRelationalConvert>(conversions, std::move(source),
                                                           materializer.GetExecutorContext()->GetWarningListener(),
                                                           connection->GetSqlConverterFactory(), connection->GetSqlDataFactory());
        }

        std::unique_ptr<ETMemoryManager> memory = DmlMemoryManager(materializer);
        if (nullptr != m_returnedColumns)
        {
            m_etDmlStatement = std::make_unique<ETInsertModifiedRows>(std::move(target), std::move(columns), std::move(source), std::move(memory),
                                                                      DmlCancelFlag(materializer), IsParamArrayNoBatch(materializer),
                                                                      AEModifiedRows::ColumnsToIndices(*m_returnedColumns));
        }
        else
        {
            m_etDmlStatement =
                std::make_unique<ETInsert>(std::move(target), std::move(columns), std::move(source), std::move(memory), DmlCancelFlag(materializer));
        }
    }

    void ETDmlMaterializer::VisitInsertDefaults(AEInsertDefaults* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        std::unique_ptr<ETTable> target = InsertionTarget(*in_node->GetOperand());
        if (nullptr != m_returnedColumns)
        {
            m_etDmlStatement = std::make_unique<ETInsertDefaultsModifiedRows>(std::move(target), IsParamArrayNoBatch(*m_materializer),
                                                                              AEModifiedRows::ColumnsToIndices(*m_returnedColumns));
        }
        else
        {
            m_etDmlStatement = std::make_unique<ETInsertDefaults>(std::move(target));
        }
    }

    namespace
    {
        /// Offers the conjuncts of the WHERE clause (none without one) to the target.
        void OfferConjuncts(AEBooleanExpr* in_condition, ETPushDownContainer& io_container, std::vector<std::unique_ptr<ETPushDownFilter>>& out_filters)
        {
            if (nullptr == in_condition)
            {
                return;
            }
            ETMaterializerUtils::SplitFilterForPushDown(in_condition, out_filters);
            for (const std::unique_ptr<ETPushDownFilter>& filter : out_filters)
            {
                io_container.AddFilter(filter.get());
            }
        }

        /// The table an UPDATE or DELETE scans and writes, offered the conjuncts of its WHERE
        /// clause; what the table does not take over stays as the residual condition.
        class ScannedTarget
        {
        public:
            ScannedTarget(ETMaterializer& io_materializer, AETable* in_table, AEBooleanExpr* in_condition) :
                m_container(nullptr),
                m_condition(in_condition)
            {
                OfferConjuncts(in_condition, m_container, m_filters);
                m_table = AsWrittenTable(io_materializer.MaterializeRelationalExpr(in_table, &m_container));
            }

            std::unique_ptr<ETTable> TakeTable()
            {
                return std::move(m_table);
            }

            ETBooleanExprPtr Residual(ETMaterializer& io_materializer) const
            {
                return MaterializeResidualFilter(io_materializer, m_condition, m_container);
            }

        private:
            // The container borrows the filters; they live until the residual is built.
            ETPushDownContainer m_container;
            std::vector<std::unique_ptr<ETPushDownFilter>> m_filters;
            AEBooleanExpr* m_condition;
            std::unique_ptr<ETTable> m_table;
        };
    }

    void ETDmlMaterializer::VisitSearchedDelete(AESearchedDelete* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        ETMaterializer& materializer = *m_materializer;
        ScannedTarget scanned(materializer, in_node->GetTable(), in_node->GetCondition());
        std::unique_ptr<ETTable> target = scanned.TakeTable();
        std::unique_ptr<ETMemoryManager> memory = DmlMemoryManager(materializer);
        ETBooleanExprPtr residual = scanned.Residual(materializer);
        if (nullptr != m_returnedColumns)
        {
            m_etDmlStatement = std::make_unique<ETSearchedDeleteModifiedRows>(std::move(target), std::move(residual), std::move(memory),
                                                                              DmlCancelFlag(materializer), IsParamArrayNoBatch(materializer),
                                                                              AEModifiedRows::ColumnsToIndices(*m_returnedColumns));
        }
        else
        {
            m_etDmlStatement = std::make_unique<ETSearchedDelete>(std::move(target), std::move(residual), std::move(memory), DmlCancelFlag(materializer));
        }
    }

    void ETDmlMaterializer::VisitSearchedUpdate(AESearchedUpdate* in_node)
    {
        MaterializeETSearchedUpdate(in_node, false);
    }

    void ETDmlMaterializer::VisitSearchedUpsert(AESearchedUpsert* in_node)
    {
        MaterializeETSearchedUpdate(in_node, true);
    }

    void ETDmlMaterializer::MaterializeETSearchedUpdate(AESearchedSetStatement* in_node, bool in_isUpsert)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        ETMaterializer& materializer = *m_materializer;
        ScannedTarget scanned(materializer, in_node->GetTable(), in_node->GetCondition());
        std::unique_ptr<ETTable> target = scanned.TakeTable();

        AESetClauseList* aeClauses = in_node->GetSetClauses();
        KELVO_ASSERT_MSG(nullptr != aeClauses, "in_node->GetSetClauses()");
        if (in_isUpsert)
        {
            // The appended row has no current row to read from.
            for (std::uint32_t i = 0; i < aeClauses->GetChildCount(); ++i)
            {
                if (ReadsRelation(static_cast<AESetClause*>(aeClauses->GetChild(i))->GetValue(), in_node->GetTable()))
                {
                    SETHROW_SQL_ERROR(SESqlError(SE_ERR_UPSERT_VALUE_EXPR_REFERENCES_TABLE));
                }
            }
        }
        std::unique_ptr<ETSetClauseList> clauses = materializer.MaterializeSetClauseList(aeClauses);
        std::unique_ptr<ETMemoryManager> memory = DmlMemoryManager(materializer);
        ETBooleanExprPtr residual = scanned.Residual(materializer);
        if (nullptr != m_returnedColumns)
        {
            m_etDmlStatement = std::make_unique<ETSearchedUpdateModifiedRows>(
                std::move(target), std::move(clauses), std::move(residual), std::move(memory), DmlCancelFlag(materializer), in_isUpsert,
                IsParamArrayNoBatch(materializer), AEModifiedRows::ColumnsToIndices(*m_returnedColumns));
        }
        else
        {
            m_etDmlStatement = std::make_unique<ETSearchedUpdate>(std::move(target), std::move(clauses), std::move(residual), std::move(memory),
                                                                  DmlCancelFlag(materializer), in_isUpsert);
        }
    }
}
