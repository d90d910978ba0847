#pragma once

// Helpers the files writing SQLizerBase's clauses share; the ones a single file uses stay
// in that file.

#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "SQLEngine/AEProcessor/AETree/AENodeType.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"

namespace Kelvo::SQLizer::SQLizerBaseDetail
{
    using namespace Kelvo::SQLEngine;

    inline constexpr const char* SQLIZER_BASE_UNIT = "SQLizer/SQLizerBase";

    inline bool HasParentOfKind(const AENode* in_node, AENodeType in_kind)
    {
        return (nullptr != in_node->GetParent()) && (in_kind == in_node->GetParent()->GetNodeType());
    }

    /// The select list that defines a relation's output columns: down unary operators
    /// and the left branch of set operations to the first projection; null when none.
    inline AEValueList* DefiningSelectList(AENode* in_relation)
    {
        for (AENode* node = in_relation; (nullptr != node) && node->IsRelationalExpr(); node = node->GetChild(0))
        {
            if (AE_NT_RX_PROJECT == node->GetNodeType())
            {
                return static_cast<AEProject*>(node)->GetProjectionList();
            }
            if (AE_NT_RX_TABLE_CONSTRUCTOR == node->GetNodeType())
            {
                // A VALUES row: its values define the columns.
                AENode* row = node->GetChild(0);
                return (AE_NT_VALUELIST == row->GetNodeType()) ? static_cast<AEValueList*>(row) : nullptr;
            }
            if (0 == node->GetChildCount())
            {
                break;
            }
        }
        return nullptr;
    }

    /// Whether the relation is a derived table whose columns a VALUES row defines (its query,
    /// or the first branch of its set operations, is a row). The values of a row name no
    /// column: the table's columns are named in its correlation clause and read by name.
    inline bool IsDerivedTableOfRows(AENode* in_relation)
    {
        if ((nullptr == in_relation) || (AE_NT_RX_SUBQUERY != in_relation->GetNodeType()))
        {
            return false;
        }
        const AEValueList* list = DefiningSelectList(in_relation->GetChild(0));
        return (nullptr != list) && HasParentOfKind(list, AE_NT_RX_TABLE_CONSTRUCTOR);
    }
}
