#pragma once

#include <memory>

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/Executor/ETree/Statement/ETSetClause.h"

namespace Kelvo::SQLEngine
{
    class AERowCountStatement;
    class AESearchedSetStatement;
    class AEValueList;
    class ETMaterializer;
    class ETStatement;

    /// Turns an algebraic INSERT, INSERT DEFAULT VALUES, DELETE, UPDATE or UPSERT (optionally
    /// under a node returning the changed rows) into its execution statement, and a SET clause
    /// into its execution node. One object serves one statement.
    class ETDmlMaterializer : public AENodeVisitor
    {
    public:
        /// The materializer is borrowed; null raises SEInvalidArgumentException.
        explicit ETDmlMaterializer(ETMaterializer* in_materializer);
        ~ETDmlMaterializer() override;

        /// The statement returning the rows it changes.
        std::unique_ptr<ETStatement> Materialize(AEModifiedRows* in_node);

        /// The statement reporting row counts.
        std::unique_ptr<ETStatement> Materialize(AERowCountStatement* in_node);

        /// The clause's value converted to its column's type.
        ETSetClausePtr Materialize(AESetClause* in_node);

        void VisitInsert(AEInsert* in_node) override;
        void VisitInsertDefaults(AEInsertDefaults* in_node) override;
        void VisitSearchedDelete(AESearchedDelete* in_node) override;
        void VisitSearchedUpdate(AESearchedUpdate* in_node) override;
        void VisitSearchedUpsert(AESearchedUpsert* in_node) override;

        /// UPDATE and UPSERT alike.
        void MaterializeETSearchedUpdate(AESearchedSetStatement* in_node, bool in_isUpsert);

    private:
        std::unique_ptr<ETStatement> TakeStatement();

        ETMaterializer* m_materializer;
        std::unique_ptr<ETStatement> m_etDmlStatement;
        /// The columns to return, while a returning statement is materialized (borrowed).
        AEValueList* m_returnedColumns = nullptr;
    };
}
