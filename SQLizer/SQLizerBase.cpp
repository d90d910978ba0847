#include "SQLizer/SQLizerBase.h"

#include "SQLEngine/Parser/PSParserThrow.h"
#include "SQLizer/SQLizerAETreeAnalyzer.h"
#include "SQLizer/SQLizerAETreeVisitor.h"
#include "SQLizer/SQLizerAliasManager.h"
#include "SQLizer/SQLizerNodes.h"
#include "SQLizer/SQLizerOptions.h"
#include "SQLizer/SQLizerQueryScopeManager.h"

namespace Kelvo::SQLizer
{
    using namespace Kelvo::SQLEngine;

    namespace
    {
        constexpr const char* SQLIZER_BASE_UNIT = "SQLizer/SQLizerBase";
        constexpr char IDENTIFIER_QUOTE = '"';
    }

    SQLizerBase::SQLizerBase(
        void* in_opaque,
        AEStatement* in_root,
        std::unique_ptr<SQLizerAETreeAnalyzer> in_analyzer,
        Support::ILogger* in_logger,
        const Tolva::TolvaSettings* in_settings,
        std::string in_catalogName) :
        m_analyzer(in_analyzer ? std::move(in_analyzer) : std::make_unique<SQLizerAETreeAnalyzer>()),
        m_catalogName(std::move(in_catalogName)),
        m_root(in_root),
        m_opaque(in_opaque),
        m_logger(in_logger),
        m_settings(in_settings)
    {
        m_scopeManager = std::make_unique<SQLizerQueryScopeManager>(m_root, &m_clauses, m_analyzer.get());
        m_options = std::make_unique<SQLizerOptions>(m_scopeManager.get());
        m_aliasManager = std::make_unique<SQLizerAliasManager>(&m_clauses, m_scopeManager.get(), m_options.get());
        m_scopeManager->SetAliasManager(m_aliasManager.get());
        m_visitor = std::make_unique<SQLizerAETreeVisitor>(this, m_scopeManager.get(), m_options.get());
        m_analyzer->SetOptions(m_options.get());
        m_analyzer->SetScopeManager(m_scopeManager.get());
    }

    SQLizerBase::~SQLizerBase()
    {
        // The parts refer to each other; they go in the reverse order of their making.
        m_visitor.reset();
        m_aliasManager.reset();
        m_options.reset();
        m_scopeManager.reset();
    }

    void SQLizerBase::Generate(std::string& out_text)
    {
        if (nullptr == m_root)
        {
            PS_THROW_INVALID_ARG(SQLIZER_BASE_UNIT);
        }
        m_aliasManager->Reset();
        m_clauses.Reset();
        m_scopeManager->Reset();
        m_clauses.Reset();
        m_root->AcceptVisitor(*m_visitor);
        out_text = m_visitor->TakeOutput();
    }

    void SQLizerBase::AppendNode(AENode* in_node, std::string& io_text)
    {
        in_node->AcceptVisitor(*m_visitor);
        io_text += m_visitor->GetOutput();
    }

    // Operations still to be written refuse their node as an unsupported kind does.
#define SQLIZER_REFUSE(in_operation, in_class)                                  \
    void SQLizerBase::in_operation(in_class* in_node, std::string& out_text)     \
    {                                                                           \
        DefaultHandle(reinterpret_cast<AENode*>(in_node), out_text);            \
    }

    SQLIZER_REFUSE(HandleAnd, AEAnd)
    SQLIZER_REFUSE(HandleBooleanTrue, AEBooleanTrue)
    SQLIZER_REFUSE(HandleComparison, AEComparison)
    SQLIZER_REFUSE(HandleExistsPredicate, AEExistsPredicate)
    SQLIZER_REFUSE(HandleInPredicate, AEInPredicate)
    SQLIZER_REFUSE(HandleLikePredicate, AELikePredicate)
    SQLIZER_REFUSE(HandleNot, AENot)
    SQLIZER_REFUSE(HandleNullPredicate, AENullPredicate)
    SQLIZER_REFUSE(HandleOr, AEOr)
    SQLIZER_REFUSE(HandleQuantifiedComparison, AEQuantifiedComparison)
    SQLIZER_REFUSE(HandleAggregate, AEAggregate)
    SQLIZER_REFUSE(HandleCrossJoin, AECrossJoin)
    SQLIZER_REFUSE(HandleDistinct, AEDistinct)
    SQLIZER_REFUSE(HandleExcept, AEExcept)
    SQLIZER_REFUSE(HandleIntersect, AEIntersect)
    SQLIZER_REFUSE(HandleJoin, AEJoin)
    SQLIZER_REFUSE(HandleProject, AEProject)
    SQLIZER_REFUSE(HandleSelect, AESelect)
    SQLIZER_REFUSE(HandleSubQuery, AESubQuery)
    SQLIZER_REFUSE(HandleSyntheticQueryScope, AENode)
    SQLIZER_REFUSE(HandleTable, AETable)
    SQLIZER_REFUSE(HandleTableConstructor, AETableConstructor)
    SQLIZER_REFUSE(HandleTop, AETop)
    SQLIZER_REFUSE(HandleTopNSort, AETopNSort)
    SQLIZER_REFUSE(HandleUnion, AEUnion)
    SQLIZER_REFUSE(HandleCreateTableAsSelect, AECreateTableAsSelect)
    SQLIZER_REFUSE(HandleSearchedDelete, AESearchedDelete)
    SQLIZER_REFUSE(HandleSearchedUpdate, AESearchedUpdate)
    SQLIZER_REFUSE(HandleSetClause, AESetClause)
    SQLIZER_REFUSE(HandleSetClauseList, AESetClauseList)
    SQLIZER_REFUSE(HandleAdd, AEAdd)
    SQLIZER_REFUSE(HandleAggrFunction, AEAggrFunction)
    SQLIZER_REFUSE(HandleBooleanValueExpr, AEBooleanValueExpr)
    SQLIZER_REFUSE(HandleColumn, AEColumn)
    SQLIZER_REFUSE(HandleCountStarAggrFunction, AECountStarAggrFunction)
    SQLIZER_REFUSE(HandleCustomScalarFn, AECustomScalarFn)
    SQLIZER_REFUSE(HandleDivide, AEDivide)
    SQLIZER_REFUSE(HandleLiteral, AELiteral)
    SQLIZER_REFUSE(HandleIntervalLiteral, AEIntervalLiteral)
    SQLIZER_REFUSE(HandleMultiply, AEMultiply)
    SQLIZER_REFUSE(HandleNegate, AENegate)
    SQLIZER_REFUSE(HandleNull, AENull)
    SQLIZER_REFUSE(HandleParameter, AEParameter)
    SQLIZER_REFUSE(HandleProxyColumn, AEProxyColumn)
    SQLIZER_REFUSE(HandleRename, AERename)
    SQLIZER_REFUSE(HandleScalarFn, AEScalarFn)
    SQLIZER_REFUSE(HandleSearchedCase, AESearchedCase)
    SQLIZER_REFUSE(HandleSearchedWhenClause, AESearchedWhenClause)
    SQLIZER_REFUSE(HandleSimpleCase, AESimpleCase)
    SQLIZER_REFUSE(HandleSimpleWhenClause, AESimpleWhenClause)
    SQLIZER_REFUSE(HandleSubtract, AESubtract)
    SQLIZER_REFUSE(HandleValueSubQuery, AEValueSubQuery)
    SQLIZER_REFUSE(HandleValueList, AEValueList)
    SQLIZER_REFUSE(HandleSort, AESort)

    // Statement kinds the server is never sent as generated text.
    SQLIZER_REFUSE(HandleAlterTable, AENode)
    SQLIZER_REFUSE(HandleCreateIndex, AECreateIndex)
    SQLIZER_REFUSE(HandleCreateTable, AECreateTable)
    SQLIZER_REFUSE(HandleCreateView, AENode)
    SQLIZER_REFUSE(HandleDropIndex, AEDropIndex)
    SQLIZER_REFUSE(HandleDropTable, AEDropTable)
    SQLIZER_REFUSE(HandleDropView, AENode)
    SQLIZER_REFUSE(HandleGrant, AENode)
    SQLIZER_REFUSE(HandleInsert, AEInsert)
    SQLIZER_REFUSE(HandleInsertDefaults, AEInsertDefaults)
    SQLIZER_REFUSE(HandleProcedure, AEProcedure)
    SQLIZER_REFUSE(HandleRevoke, AENode)
    SQLIZER_REFUSE(HandleSetCatalog, AENode)
    SQLIZER_REFUSE(HandleSetSchema, AENode)
    SQLIZER_REFUSE(HandleDefault, AEDefault)
    SQLIZER_REFUSE(HandleProcedureCall, AEProcedureCall)
#undef SQLIZER_REFUSE

    void SQLizerBase::HandleDummyTable(AEDummyTable* /* in_node */, std::string& /* out_text */)
    {
        // A query without FROM: the dummy table has no text.
    }

    void SQLizerBase::HandleQuery(AEQuery* in_node, std::string& out_text)
    {
        AppendNode(in_node->GetChild(0), out_text);
    }

    void SQLizerBase::DefaultHandle(AENode* /* in_node */, std::string& /* out_text */)
    {
        PS_THROW_INVALID_OPR("SQLizerBase::DefaultHandle", SQLIZER_BASE_UNIT);
    }

    void SQLizerBase::QuoteCorrIdentifier(std::string& io_name)
    {
        io_name = IDENTIFIER_QUOTE + io_name + IDENTIFIER_QUOTE;
    }

    void SQLizerBase::QuoteIdentifier(std::string& io_name)
    {
        io_name = IDENTIFIER_QUOTE + io_name + IDENTIFIER_QUOTE;
    }

    void SQLizerBase::RectifyBaseTableName(std::string& /* io_name */)
    {
    }

    void SQLizerBase::AppendSpace(std::string& io_text)
    {
        io_text += ' ';
    }

    void SQLizerBase::Parenthesize(std::string& io_text)
    {
        io_text.insert(io_text.begin(), '(');
        io_text += ')';
    }

    void SQLizerBase::SingleQuote(std::string& io_text)
    {
        io_text.insert(io_text.begin(), '\'');
        io_text += '\'';
    }

    void SQLizerBase::PrefixNotIfNegated(const AENode* in_node, std::string& io_text)
    {
        if ((nullptr != in_node->GetParent()) && (AE_NT_BX_NOT == in_node->GetParent()->GetNodeType()))
        {
            io_text.insert(0, "NOT ");
        }
    }

    bool SQLizerBase::HasAncestorOfKind(const AENode* in_node, AENodeType in_kind)
    {
        for (const AENode* ancestor = in_node->GetParent(); nullptr != ancestor; ancestor = ancestor->GetParent())
        {
            if (in_kind == ancestor->GetNodeType())
            {
                return true;
            }
        }
        return false;
    }

    bool SQLizerBase::TryGenerateScopeReference(AENode* in_node, std::string& io_text)
    {
        const SQLizerClause clause = m_clauses.Top();
        if (!m_aliasManager->IsNameable(in_node))
        {
            return false;
        }
        if (((SQLIZER_CLAUSE_SELECT_LIST == clause) || (SQLIZER_CLAUSE_EXPOSED_COLUMNS == clause)) &&
            m_scopeManager->IsSelectItemOfCurrentScope(in_node))
        {
            return false;
        }
        if (m_scopeManager->IsRelationOfItsScope(in_node) && m_scopeManager->IsInCurrentScope(in_node) &&
            (SQLIZER_CLAUSE_FROM_ITEM == clause))
        {
            return false;
        }
        if (SQLIZER_CLAUSE_GROUP_BY == clause)
        {
            return false;
        }
        if ((SQLIZER_CLAUSE_ORDER_BY != clause) && m_analyzer->IsColumnOfJoinedSyntheticScope(in_node))
        {
            return false;
        }
        std::string name;
        if (!m_aliasManager->FindReferenceName(in_node, name))
        {
            return false;
        }
        QuoteCorrIdentifier(name);
        io_text += name;
        return true;
    }

    void SQLizerBase::AppendColumnAlias(AENode* in_node, std::string& io_text)
    {
        std::string name;
        const bool isRename = AE_NT_VX_RENAME == in_node->GetNodeType();
        if (m_aliasManager->FindAlias(in_node, name))
        {
            const AENode* parent = in_node->GetParent();
            const bool isSelectListItem = (nullptr != parent) && (AE_NT_VALUELIST == parent->GetNodeType()) &&
                                          (nullptr != parent->GetParent()) &&
                                          (AE_NT_RX_PROJECT == parent->GetParent()->GetNodeType());
            if (!((SQLIZER_CLAUSE_EXPOSED_COLUMNS == m_clauses.Top()) || isRename || isSelectListItem))
            {
                return;
            }
        }
        else if (isRename)
        {
            name = static_cast<const AERename*>(in_node)->GetName().GetAsUTF8();
        }
        else
        {
            return;
        }
        QuoteCorrIdentifier(name);
        io_text += " AS ";
        io_text += name;
    }

    void SQLizerBase::AppendCorrelationName(AENode* in_relation, std::string& io_text)
    {
        std::string name;
        if (!m_aliasManager->FindAlias(in_relation, name))
        {
            return;
        }
        QuoteCorrIdentifier(name);
        io_text += "  ";
        const AENodeType kind = in_relation->GetNodeType();
        if (((AE_NT_RX_SUBQUERY == kind) && m_options->IsEnabled(SQLIZER_OPT_AS_FOR_DERIVED_TABLE)) ||
            ((AE_NT_RX_TABLE == kind) && m_options->IsEnabled(SQLIZER_OPT_AS_FOR_TABLE)))
        {
            io_text += "AS ";
        }
        io_text += name;
    }
}
