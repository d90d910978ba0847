#pragma once

#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AENode;
    class AENamedRelationalExpr;
    class AERelationalExpr;
    class AETable;

    /// AESubQuery or AEValueSubQuery (not null: assertion).
    bool IsSubQuery(const AENode* in_node);

    /// The nearest sub-query at or above in_node, or the root of the tree without one: the
    /// query block a rewrite of in_node is confined to.
    AENode* AEFindQueryRoot(AENode* in_node);

    /// The node as a table; SEInvalidArgumentException for any other kind.
    AETable* AEGetAsTable(AERelationalExpr* in_node);

    /// The left or right operand of a binary relational node as a table (as AEGetAsTable).
    AETable* AEGetLeftOperandAsTable(AERelationalExpr* in_node);
    AETable* AEGetRightOperandAsTable(AERelationalExpr* in_node);

    /// The data-engine table of that operand.
    Support::SharedPtr<DSIExtResultSet> AEGetLeftOperandTable(AERelationalExpr* in_node);
    Support::SharedPtr<DSIExtResultSet> AEGetRightOperandTable(AERelationalExpr* in_node);

    /// In the query block of in_oldRelation, outside its own subtree: every proxy column that
    /// reads in_oldRelation becomes a column of in_newRelation with the same column number.
    void AEReplaceProxyColumns(AERelationalExpr* in_oldRelation, AENamedRelationalExpr* in_newRelation);

    /// In the query block of in_oldRelation, outside its own subtree: every column that names
    /// in_oldRelation names in_newRelation instead, at the same column number (the new
    /// relation has the old one's columns in the same places).
    void AEUpdateColumns(AENamedRelationalExpr* in_oldRelation, AENamedRelationalExpr* in_newRelation);
}
