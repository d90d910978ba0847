#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "Support/SharedPtr.h"

namespace Kelvo::DSI
{
    struct DynamicFunction;
}

namespace Kelvo::SQLEngine
{
    class AEInsertTarget;
    class AERowCountStatement;

    // The casts from a statement to each statement kind. The kinds without a node class
    // (ALTER TABLE, CREATE VIEW, DROP VIEW, GRANT, REVOKE, SET CATALOG, SET SCHEMA) always throw.
    class AEAlterTable;
    class AECreateView;
    class AEDropView;
    class AEGrant;
    class AERevoke;
    class AESetCatalog;
    class AESetSchema;

#define AE_STATEMENT_CASTS(X)                                                                    \
    X(AlterTable)                                                                                \
    X(CreateIndex)                                                                               \
    X(CreateTable)                                                                               \
    X(CreateTableAsSelect)                                                                       \
    X(CreateView)                                                                                \
    X(DropIndex)                                                                                 \
    X(DropTable)                                                                                 \
    X(DropView)                                                                                  \
    X(Grant)                                                                                     \
    X(Insert)                                                                                    \
    X(InsertDefaults)                                                                            \
    X(Merge)                                                                                     \
    X(ModifiedRows)                                                                              \
    X(ProcedureCall)                                                                             \
    X(Query)                                                                                     \
    X(Revoke)                                                                                    \
    X(RowCountStatement)                                                                         \
    X(SearchedDelete)                                                                            \
    X(SearchedUpdate)                                                                            \
    X(SearchedUpsert)                                                                            \
    X(SetCatalog)                                                                                \
    X(SetSchema)

    /// The root of the algebraic tree of one statement. Besides the tree it holds what the
    /// materializer and the executor attach to it for the statement's lifetime: nodes made
    /// while the execution tree was built, value expressions taken out of the tree that
    /// execution nodes still read, and the relations whose columns must be fetched.
    class AEStatement : public AENode
    {
    public:
        ~AEStatement() override;

        bool IsStatement() const override
        {
            return true;
        }

        AE_OVERRIDE_CAST(Statement)

        AE_STATEMENT_CASTS(AE_DECLARE_CAST)

        /// The INSERT statements answer; SEInvalidOperationException ("GetAsInsertTarget")
        /// elsewhere.
        virtual const AEInsertTarget* GetAsInsertTarget() const;

        /// The process-wide record that names the statement's kind in diagnostics (shared,
        /// never freed by the caller).
        virtual const DSI::DynamicFunction* GetExecutedSQLInfo() const = 0;

        /// The class name of the node's kind, as the tree dumps print it.
        virtual const char* GetNodeName() const;

        /// Keeps a node the materializer made until the statement dies or is reset; null is
        /// ignored.
        void AddOwnedNode(std::unique_ptr<AENode> in_node);

        /// Keeps one more reference to a value expression that execution nodes still read.
        void RetainValueExpr(const Support::SharedPtr<AEValueExpr>& in_expr);

        /// The named relations of the tree with registered columns, rebuilt by every call;
        /// valid until the next call or until the tree changes.
        std::vector<AENamedRelationalExpr*>& GetDataNeededRelations();

        /// Returns the statement to its state after preparation: owned nodes and retained
        /// expressions dropped, every execution link of the tree cleared.
        void ResetForExecution();

    protected:
        AEStatement();

        /// A copy starts with nothing attached: owned nodes and retained expressions stay
        /// with the source.
        AEStatement(const AEStatement& in_other);

    private:
        std::vector<std::unique_ptr<AENode>> m_ownedNodes;
        std::vector<Support::SharedPtr<AEValueExpr>> m_retainedExprs;
        std::vector<AENamedRelationalExpr*> m_dataNeededRelations;
    };
}
