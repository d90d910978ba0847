/*
 * Turns statement nodes into SQL text by appending to one caller-owned string, so the order of the
 * calls is the order of the words. Each method writes its own keywords and passes its child nodes
 * on to AppendNode or HandleTable. The methods share the clause stack m_clauses, whose top tells
 * HandleColumn how to write a column met further down.
 */
#include "SQLizer/SQLizerBase.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "SQLizer/SQLizerAETreeAnalyzer.h"
#include "SQLizer/SQLizerAETreeVisitor.h"
#include "SQLizer/SQLizerAliasManager.h"
#include "SQLizer/SQLizerBaseDetail.h"
#include "SQLizer/SQLizerNodes.h"
#include "SQLizer/SQLizerOptions.h"
#include "SQLizer/SQLizerQueryScopeManager.h"
#include "Support/KelvoStringUtils.h"
#include "Support/KelvoTextEscapes.h"
#include "Support/ShortStack.h"
#include "Support/ThreadKept.h"
#include "Support/TypedDataWrapper/AsciiWidening.h"

#include <unicode/unistr.h>

// SQLizerBase: DELETE, UPDATE and its SET list, CREATE TABLE AS SELECT, the query root and the
// refusal of kinds without text.

namespace Kelvo::SQLizer
{
    using namespace Kelvo::SQLEngine;
    using namespace SQLizerBaseDetail;

    namespace
    {
        /// A statement without WHERE arrives with the condition TRUE; it writes no WHERE.
        bool HasRealCondition(const AENode* in_condition)
        {
            // Only the root node is tested: a TRUE nested below another operator is still written
            // out. The null test must come first, as the kind is read through the pointer.
            return (nullptr != in_condition) && (AE_NT_BX_BOOLEAN_TRUE != in_condition->GetNodeType());
        }
    }

    // Statements.

    void SQLizerBase::HandleSearchedDelete(AESearchedDelete* in_node, std::string& out_text)
    {
        // Held until the method returns, so the condition is entered under this clause too, where
        // HandleColumn leaves out the qualifier it would otherwise look up.
        SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_TARGET);
        AppendText(out_text, "DELETE FROM ");
        HandleTable(in_node->GetTable(), out_text);
        if (HasRealCondition(in_node->GetCondition()))
        {
            AppendText(out_text, " WHERE ");
            AppendNode(in_node->GetCondition(), out_text);
        }
    }

    void SQLizerBase::HandleSearchedUpdate(AESearchedUpdate* in_node, std::string& out_text)
    {
        SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_TARGET);
        AppendText(out_text, "UPDATE ");
        HandleTable(in_node->GetTable(), out_text);
        AppendText(out_text, ' ');
        AppendNode(in_node->GetSetClauses(), out_text);
        if (HasRealCondition(in_node->GetCondition()))
        {
            AppendText(out_text, " WHERE ");
            AppendNode(in_node->GetCondition(), out_text);
        }
    }

    void SQLizerBase::HandleSetClauseList(AESetClauseList* in_node, std::string& out_text)
    {
        // Lies on top of the UPDATE's target clause and is popped on return, so the WHERE that
        // follows is written under the target clause again.
        SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_SET_LIST);
        for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            // Two clauses give " SET a = 1, b = 2"; an empty list writes nothing, not even the
            // keyword.
            AppendText(out_text, (0 == i) ? " SET " : ", ");
            AppendNode(in_node->GetChild(i), out_text);
        }
    }

    void SQLizerBase::HandleSetClause(AESetClause* in_node, std::string& out_text)
    {
        AppendNode(in_node->GetColumn(), out_text);
        AppendText(out_text, " = ");
        AppendNode(in_node->GetValue(), out_text);
    }

    void SQLizerBase::HandleCreateTableAsSelect(AECreateTableAsSelect* in_node, std::string& out_text)
    {
        std::string name = ToUTF8(in_node->GetTableName());
        QuoteIdentifier(name);
        std::string schema = ToUTF8(in_node->GetSchemaName());
        if (!schema.empty())
        {
            // Each part is quoted before the join, so the dot stays a separator outside the
            // quotes. With an empty schema the table name stands alone.
            QuoteIdentifier(schema);
            name = schema + "." + name;
        }
        AppendText(out_text, "CREATE TABLE ");
        AppendText(out_text, name);
        AppendText(out_text, " AS ");
        AppendNode(in_node->GetChild(0), out_text);
    }

    void SQLizerBase::HandleQuery(AEQuery* in_node, std::string& out_text)
    {
        AppendNode(in_node->GetChild(0), out_text);
    }

    void SQLizerBase::DefaultHandle(AENode* /* in_node */, std::string& /* out_text */)
    {
        // Must not return: AppendDefiningExpression and HandleProxyColumn call it on a null
        // pointer and go straight on to use that pointer.
        PS_THROW_INVALID_OPR("SQLizerBase::DefaultHandle", SQLIZER_BASE_UNIT);
    }
}
