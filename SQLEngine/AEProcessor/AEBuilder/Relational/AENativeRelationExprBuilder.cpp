/*
 * Builds the relation for a native query from three parse-tree children: the text, the passing
 * clause and the column definitions. BuildNativeQuery checks the shape, collects the declared
 * columns and the bound parameters, asks the scope's data engine for a result set, and hands all
 * of it to one AENativeRelationalExpr. The order matters: the parameter names are needed to create
 * the result set, and the result set must exist before the parameter metadata can be completed.
 */
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AENativeRelationExprBuilder.h"

#include <memory>
#include <vector>

#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEBuilderUtilities.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENativeRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/DSIExt/DSIExtNativeResultSet.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* NATIVE_UNIT = "AENativeRelationExprBuilder.cpp";

        /// Children of a native query: text, passing clause, column definitions.
        enum : std::uint32_t
        {
            // The count is fixed at three: a clause that was not written still occupies its
            // position as a placeholder node.
            NATIVE_TEXT = 0,
            NATIVE_PASSING = 1,
            NATIVE_COLUMNS = 2,
            NATIVE_CHILD_COUNT = 3
        };

        /// The declared result columns in order; a name written twice is NonUniqueColRef.
        std::unique_ptr<DSI::DSIResultSetColumns> BuildDeclaredColumns(
            const PSParseNode& in_list,
            const SharedPtr<AEQueryScope>& in_scope)
        {
            // The caller has already dealt with the placeholder of an absent COLUMNS clause, so
            // another kind of node here is an invalid tree.
            if ((PS_DT_PARENT != in_list.GetDataType()) || (PS_NT_COLUMN_DEFINITION_LIST != in_list.GetNonTerminalType()))
            {
                PS_THROW_INVALID_PT(NATIVE_UNIT);
            }
            auto columns = std::make_unique<DSI::DSIResultSetColumns>(true);
            for (std::uint32_t i = 0; i < in_list.GetChildCount(); ++i)
            {
                const PSParseNode* definition = in_list.GetChild(i);
                // Child 0 is tested here because its quoting is read below to choose how names are
                // compared.
                if ((nullptr == definition) || (PS_DT_PARENT != definition->GetDataType()) ||
                    (PS_NT_COLUMN_DEFINITION != definition->GetNonTerminalType()) || (0 == definition->GetChildCount()) ||
                    (nullptr == definition->GetChild(0)))
                {
                    PS_THROW_INVALID_PT(NATIVE_UNIT);
                }
                std::unique_ptr<DSI::IColumn> column = CreateColumn(*definition, in_scope);
                const kelvo_wstring name = column->GetName();
                // Whether the new definition's name is quoted selects which of the scope's two
                // case rules applies to the comparison. If unquoted identifiers ignore case, an
                // unquoted ID after id is a duplicate.
                const bool caseSensitive = definition->GetChild(0)->IsQuoted() ? in_scope->IsQuotedIdentifierCaseSensitive()
                                                                                : in_scope->IsIdentifierCaseSensitive();
                // Each new name is compared with the columns accepted so far, and the column is
                // added only afterwards, so it never meets itself. The third definition is
                // compared with two names, the first with none.
                for (std::uint16_t j = 0; j < columns->GetColumnCount(); ++j)
                {
                    if (name.IsEqual(columns->GetColumn(j)->GetName(), caseSensitive))
                    {
                        SETHROW_SQL_ERROR(SESqlError(SE_ERR_NON_UNIQUE_COL_REF), AEMakeTextParams({name}));
                    }
                }
                columns->AddColumn(std::move(column));
            }
            // A COLUMNS clause that is present but empty is an error, unlike an absent one, for
            // which BuildNativeQuery passes on an empty column set.
            if (0 == columns->GetColumnCount())
            {
                PS_THROW_INVALID_PT(NATIVE_UNIT);
            }
            return columns;
        }
    }

    AENativeRelationExprBuilder::AENativeRelationExprBuilder(SharedPtr<AEQueryScope> in_scope) : m_scope(std::move(in_scope))
    {
        // The check reads the member because the parameter has been moved from.
        if (m_scope.IsNull())
        {
            PS_THROW_INVALID_ARG(NATIVE_UNIT);
        }
    }

    AERelationalExprPtr AENativeRelationExprBuilder::BuildNativeQuery(const PSParseNode& in_node)
    {
        if ((PS_DT_PARENT != in_node.GetDataType()) || (PS_NT_NATIVE_QUERY != in_node.GetNonTerminalType()) ||
            (NATIVE_CHILD_COUNT != in_node.GetChildCount()))
        {
            PS_THROW_INVALID_PT(NATIVE_UNIT);
        }
        const PSParseNode* text = in_node.GetChild(NATIVE_TEXT);
        const PSParseNode* passing = in_node.GetChild(NATIVE_PASSING);
        const PSParseNode* definitions = in_node.GetChild(NATIVE_COLUMNS);
        // The text must be a real literal. For the other two only a null pointer is refused here,
        // since a placeholder is the valid form of a clause left out.
        if ((nullptr == text) || (PS_DT_LITERAL != text->GetDataType()) || (nullptr == passing) || (nullptr == definitions))
        {
            PS_THROW_INVALID_PT(NATIVE_UNIT);
        }
        const kelvo_wstring nativeText = text->ToString();
        // Without a COLUMNS clause the relation receives a column set with no columns, not a null
        // pointer.
        std::unique_ptr<DSI::DSIResultSetColumns> columns =
            IsNull(definitions) ? std::make_unique<DSI::DSIResultSetColumns>(true) : BuildDeclaredColumns(*definitions, m_scope);

        // Comes before the engine call because the result set is created with the parameter names.
        // Errors in the passed values therefore surface before the engine sees the text.
        AENativeParameters parameters = BuildNativeParameters(*passing, m_scope);
        DSIExtDataEngineFrame* engine = m_scope->GetDataEngine();
        if (nullptr == engine)
        {
            PS_THROW_INVALID_ARG(NATIVE_UNIT);
        }
        // The text as written, the names beside it: the values are bound, never spliced in.
        const SharedPtr<DSIExtNativeResultSet> resultSet = engine->CreateNativeResultSet(nativeText, parameters.m_names);
        // An engine that returns no result set is reported here, before the pointer is used below.
        if (resultSet.IsNull())
        {
            PS_THROW_INVALID_ARG(NATIVE_UNIT);
        }
        // The result set gets the metadata first, because a type the passing clause leaves open
        // can come from it. Only then are the parameters described, and both steps must precede
        // the move into the node.
        resultSet->UpdateParameterMetadata(parameters.m_metadata, true);
        DescribePassedParameters(parameters);
        // The node takes over the parameters and the columns, while the result set is passed as a
        // shared pointer.
        return std::make_unique<AENativeRelationalExpr>(resultSet, std::move(parameters), std::move(columns));
    }
}
