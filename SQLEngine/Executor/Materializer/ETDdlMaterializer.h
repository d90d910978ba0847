#pragma once

#include <memory>

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

namespace Kelvo::SQLEngine
{
    class AEStatement;
    class ETMaterializer;
    class ETStatement;

    /// Turns an algebraic CREATE INDEX, CREATE TABLE, CREATE TABLE AS SELECT, DROP INDEX or
    /// DROP TABLE into its execution statement.
    class ETDdlMaterializer : public AENodeVisitor
    {
    public:
        /// The materializer is borrowed; null raises SEInvalidArgumentException.
        explicit ETDdlMaterializer(ETMaterializer* in_materializer);
        ~ETDdlMaterializer() override;

        std::unique_ptr<ETStatement> Materialize(AEStatement* in_node);

        void VisitCreateIndex(AECreateIndex* in_node) override;
        void VisitCreateTable(AECreateTable* in_node) override;
        void VisitCreateTableAsSelect(AECreateTableAsSelect* in_node) override;
        void VisitDropIndex(AEDropIndex* in_node) override;
        void VisitDropTable(AEDropTable* in_node) override;

    private:
        ETMaterializer* m_materializer;
        std::unique_ptr<ETStatement> m_etDdlStatement;
    };
}
