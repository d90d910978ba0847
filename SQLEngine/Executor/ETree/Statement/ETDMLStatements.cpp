/*
 * Defines the visitor entry point of the eight DML statement classes, all through one macro so
 * that their null check and dispatch stay alike.
 */
#include "SQLEngine/Executor/ETree/Statement/ETDMLStatements.h"

#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"

namespace Kelvo::SQLEngine
{
// The body is stamped out per class because the static type of *this selects the Visit overload;
// written once in the wrapper templates, it would pass the wrapper type instead.
#define ET_DML_STATEMENT_ACCEPT(in_class)                                                        \
    void in_class::AcceptVisitor(ETNodeVisitor* in_visitor)                                      \
    {                                                                                            \
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");                                   \
        in_visitor->Visit(*this);                                                                \
    }

    ET_DML_STATEMENT_ACCEPT(ETInsert)
    ET_DML_STATEMENT_ACCEPT(ETInsertModifiedRows)
    ET_DML_STATEMENT_ACCEPT(ETInsertDefaults)
    ET_DML_STATEMENT_ACCEPT(ETInsertDefaultsModifiedRows)
    ET_DML_STATEMENT_ACCEPT(ETSearchedDelete)
    ET_DML_STATEMENT_ACCEPT(ETSearchedDeleteModifiedRows)
    ET_DML_STATEMENT_ACCEPT(ETSearchedUpdate)
    ET_DML_STATEMENT_ACCEPT(ETSearchedUpdateModifiedRows)

#undef ET_DML_STATEMENT_ACCEPT
}
