/*
 * Turns the parse tree of a VALUES list into one relational tree, with a value list under each
 * row. The shape of the whole list is checked first; then each row goes through the row builder,
 * gets names for its unnamed values if a naming scope was passed, is wrapped in a table
 * constructor and joined to the tree built so far. Values are built in the query scope, while
 * generated names come from the separate naming scope, which may be null.
 */
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AETableConstructorListBuilder.h"

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AERelationalExprBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETableConstructor.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEUnion.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* CONSTRUCTOR_UNIT = "AETableConstructorListBuilder.cpp";
    }

    std::unique_ptr<AEValueList> AERowValueListBuilder::Build(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        // An empty row is refused here, so the returned list holds at least one value.
        if ((PS_NT_ROW_VALUE_LIST != in_node.GetNonTerminalType()) || (0 == in_node.GetChildCount()))
        {
            PS_THROW_INVALID_PT(CONSTRUCTOR_UNIT);
        }
        std::unique_ptr<AEValueList> list = AEValueList::MakeWithRoom(in_node.GetChildCount());
        for (std::uint32_t i = 0; i < in_node.GetChildCount(); ++i)
        {
            list->AddValue(AEValueExprBuilder(in_scope).BuildListValue(in_node.GetChild(i)));
        }
        return list;
    }

    AERelationalExprPtr AETableConstructorListBuilder::Build(
        const PSParseNode& in_node,
        const SharedPtr<AEQueryScope>& in_scope,
        AEQueryScope* io_names)
    {
        if (in_scope.IsNull())
        {
            PS_THROW_INVALID_ARG(CONSTRUCTOR_UNIT);
        }
        if ((PS_NT_TABLE_VALUE_LIST != in_node.GetNonTerminalType()) || (0 == in_node.GetChildCount()))
        {
            PS_THROW_INVALID_PT(CONSTRUCTOR_UNIT);
        }
        // The first row sets the width for all. For (1, 2), (3, 4), (5) the width is 2 and the row
        // at index 2, with one value, throws.
        const std::uint32_t width = in_node.GetChild(0)->GetChildCount();
        for (std::uint32_t i = 1; i < in_node.GetChildCount(); ++i)
        {
            if (width != in_node.GetChild(i)->GetChildCount())
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_TABLE_VALUE_CONSTRUCTOR_ROWS_INCONSISTENT_CARDINALITY));
            }
        }
        ICoercionHandler& coercion = GetScopeCoercionHandler(*in_scope);
        AERelationalExprPtr result;
        for (std::uint32_t i = 0; i < in_node.GetChildCount(); ++i)
        {
            std::unique_ptr<AEValueList> values = AERowValueListBuilder::Build(*in_node.GetChild(i), in_scope);
            // Without a naming scope the condition fails at once and the values stay as built.
            for (std::uint16_t column = 0; (nullptr != io_names) && (column < values->GetColumnCount()); ++column)
            {
                // An entry that is no AEValueExpr gives null here and is passed over, as is a
                // value that already has a name.
                auto* value = dynamic_cast<AEValueExpr*>(values->GetColumn(column));
                if ((nullptr != value) && value->IsUnnamed())
                {
                    value->SetName(io_names->GenerateExprName());
                }
            }
            AERelationalExprPtr row = std::make_unique<AETableConstructor>(std::move(values));
            // The result is empty only at the first row, which becomes the tree itself. So one row
            // comes back as a bare table constructor, and n rows make n - 1 unions that share one
            // coercion handler.
            result =
                result ? std::make_unique<AEUnion>(&coercion, std::move(result), std::move(row), true) : std::move(row);
        }
        return result;
    }
}
