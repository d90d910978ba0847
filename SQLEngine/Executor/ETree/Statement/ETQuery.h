#pragma once

#include <memory>

#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Statement/ETStatement.h"

namespace Kelvo::SQLEngine
{
    class ETMemoryManager;

    /// A SELECT run locally: the root operator and the memory manager of the execution.
    class ETQuery : public ETStatement
    {
    public:
        /// Takes both; a null operator, then a null memory manager, raises
        /// SEInvalidArgumentException.
        ETQuery(std::unique_ptr<ETRelationalExpr> in_relationalExpr, std::unique_ptr<ETMemoryManager> in_memManager);

        /// The memory manager goes first, then the operator tree.
        ~ETQuery() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_QUERY;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETQuery");
        }

        /// Index 0 is the root operator; others raise SEInvalidArgumentException.
        ETNode* GetChild(std::size_t in_index) override;

        ETQuery* GetAsQuery() override
        {
            return this;
        }

        ETRelationalExpr* GetRelationalExpr() const;

        virtual ETMemoryManager* GetMemoryManager() const
        {
            return m_memManager.get();
        }

    private:
        std::unique_ptr<ETRelationalExpr> m_relationalExpr;
        std::unique_ptr<ETMemoryManager> m_memManager;
    };
}
