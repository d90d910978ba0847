#pragma once

#include <memory>

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

namespace Kelvo::SQLEngine
{
    class AEStatement;
    class ETMaterializer;
    class ETStatement;

    /// Picks the materializer's entry for a statement's kind; builds nothing itself. Used
    /// for one statement, then discarded.
    class ETStatementMaterializer : public AENodeVisitor
    {
    public:
        /// A null materializer raises SEInvalidArgumentException.
        explicit ETStatementMaterializer(ETMaterializer* in_materializer);

        ~ETStatementMaterializer() override;

        /// The execution statement, the caller's. The executor context names the statement
        /// as being materialized during the visit only, also when the visit throws.
        std::unique_ptr<ETStatement> Materialize(AEStatement* in_statement);

        void VisitModifiedRows(AEModifiedRows* in_node) override;
        void VisitCreateIndex(AECreateIndex* in_node) override;
        void VisitCreateTable(AECreateTable* in_node) override;
        void VisitCreateTableAsSelect(AECreateTableAsSelect* in_node) override;
        void VisitDropIndex(AEDropIndex* in_node) override;
        void VisitDropTable(AEDropTable* in_node) override;
        void VisitInsert(AEInsert* in_node) override;
        void VisitInsertDefaults(AEInsertDefaults* in_node) override;
        /// Not executable here: SEInvalidOperationException ("VisitMerge").
        void VisitMerge(AEMerge* in_node) override;
        void VisitQuery(AEQuery* in_node) override;
        void VisitSearchedDelete(AESearchedDelete* in_node) override;
        void VisitSearchedUpdate(AESearchedUpdate* in_node) override;
        void VisitSearchedUpsert(AESearchedUpsert* in_node) override;
        void VisitProcedureCall(AEProcedureCall* in_node) override;

    private:
        ETMaterializer* m_materializer;
        std::unique_ptr<ETStatement> m_etStatement;
    };
}
