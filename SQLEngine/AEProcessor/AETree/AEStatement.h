#pragma once

#include <cstdint>
#include <map>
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
    class AEQueryScopeRegistry;
    class AERowCountStatement;
    class ETParameterData;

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
        // In line: a statement's class folds it into its own deleting destructor, and a
        // statement without attachments (the common one) looks at nothing else.
        ~AEStatement() override
        {
            if (nullptr != m_attachments)
            {
                ReleaseAttachments();
            }
        }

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

        /// Keeps the query scopes the statement was built in for as long as the statement (and
        /// its copies) live; they are let go, links broken, with the last of them.
        void RetainScopeRegistry(std::shared_ptr<AEQueryScopeRegistry> in_registry)
        {
            m_scopeRegistry = std::move(in_registry);
        }

        /// The named relations of the tree with registered columns, rebuilt by every call;
        /// valid until the next call or until the tree changes.
        std::vector<AENamedRelationalExpr*>& GetDataNeededRelations();

        /// Returns the statement to its state after preparation: owned nodes and retained
        /// expressions dropped, every execution link of the tree cleared.
        void ResetForExecution();

        /// The one execution datum of the parameter number, made on the first request (NULL,
        /// not default, until the executor gives it the value of an execution) and shared by
        /// every execution parameter of that number. SEInvalidArgumentException for 0 and for
        /// the default-value placeholder number (65535), which have no datum.
        Support::SharedPtr<ETParameterData> GetOrCreateParameterData(std::uint16_t in_paramNumber);

        /// The datums made so far, by parameter number (read after materialization to pour
        /// in the values of further parameter sets).
        const std::map<std::uint16_t, Support::SharedPtr<ETParameterData>>& GetParameterData() const;

    protected:
        // In line: each statement's constructor folds it into its own.
        AEStatement() = default;

        /// A copy starts with nothing attached: owned nodes and retained expressions stay
        /// with the source, and it has no parameter data (its tree is materialized on its own,
        /// and the listeners of one tree must never be registered with the datums of another).
        AEStatement(const AEStatement& in_other);

    private:
        /// What the materializer and the executor attach to the statement. Most statements
        /// get none of it before they die (a query pushed down whole): the record is made by
        /// the first attachment, and a statement without one is torn down without a look at it.
        struct Attachments
        {
            KELVO_AE_NODE_ALLOCATION

            std::vector<std::unique_ptr<AENode>> m_ownedNodes;
            std::vector<Support::SharedPtr<AEValueExpr>> m_retainedExprs;
            std::vector<AENamedRelationalExpr*> m_dataNeededRelations;
            std::map<std::uint16_t, Support::SharedPtr<ETParameterData>> m_parameterData;
        };

        Attachments& Attached();

        /// The teardown of a statement with attachments: they go in the order they always
        /// went, the scope registry between the owned nodes and the parameter data.
        [[gnu::noinline]] void ReleaseAttachments() noexcept;

        // Owned; a plain pointer, so that the destructor in line needs not the attachments'
        // members complete.
        Attachments* m_attachments = nullptr;
        std::shared_ptr<AEQueryScopeRegistry> m_scopeRegistry;
    };
}
