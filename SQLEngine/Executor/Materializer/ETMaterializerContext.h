#pragma once

#include <deque>
#include <memory>
#include <vector>

namespace Kelvo::SQLEngine
{
    class DSIExtExecutorContext;
    class ETMemoryManager;
    class MemConsumer;
    class MemScopeManager;

    /// What one materialization collects besides the tree: per subquery nesting level the
    /// memory consumers of the operators built at that level. At the end the levels become
    /// the statement's memory manager, nested like the subqueries.
    class ETMaterializerContext
    {
    public:
        /// Starts with the root scope open; the executor context is borrowed and must
        /// outlive the memory manager built from it.
        explicit ETMaterializerContext(DSIExtExecutorContext* in_executorContext);

        ETMaterializerContext(const ETMaterializerContext&) = delete;
        ETMaterializerContext& operator=(const ETMaterializerContext&) = delete;

        ~ETMaterializerContext();

        /// Opens a scope under the current one, before a subquery's body is materialized.
        void PushMemScope();

        /// Closes the current scope and returns its manager, which stays owned by the scope
        /// until the parent scope is closed or the memory manager is built; the caller hands
        /// it to the subquery node it builds. Closing the root here is an assertion failure.
        MemScopeManager* PopMemScope();

        /// Registers a consumer (borrowed) in the current scope.
        void AddMemoryConsumer(MemConsumer* in_consumer);

        /// The statement's memory manager over the root scope and everything below it. Every
        /// subquery scope must have been closed ("1 == m_scopeStack.size()"); afterwards no
        /// scope is open.
        std::unique_ptr<ETMemoryManager> BuildETreeMemManager();

        /// The number of open scopes, the root included.
        std::size_t GetScopeDepth() const
        {
            return m_scopeStack.size();
        }

    private:
        struct Scope
        {
            Scope();
            ~Scope();

            std::vector<MemConsumer*> m_consumers;
            std::vector<std::unique_ptr<Scope>> m_children;
            std::unique_ptr<MemScopeManager> m_manager;
        };

        /// Builds the scope's manager from its consumers and its children's managers, once.
        static void Finalize(Scope& io_scope);

        DSIExtExecutorContext* m_executorContext;
        std::unique_ptr<Scope> m_root;
        std::deque<Scope*> m_scopeStack;
    };
}
