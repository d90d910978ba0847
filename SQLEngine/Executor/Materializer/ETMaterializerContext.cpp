/*
 * Gathers memory consumers in a tree of scopes and turns that tree, from the innermost scope
 * outwards, into nested scope managers. The root owns the whole tree, while the stack holds
 * borrowed pointers to the open scopes, the current one last. Calls to PushMemScope and
 * PopMemScope must pair up before BuildETreeMemManager, which consumes the root, so one context
 * yields one memory manager.
 */
#include "SQLEngine/Executor/Materializer/ETMaterializerContext.h"

#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/Executor/ETree/MemManager/ETMemoryManager.h"
#include "SQLEngine/Executor/ETree/MemManager/MemScopeManager.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETMaterializerContext::Scope::Scope() = default;

    // Defined here, where MemScopeManager is a complete type, as destroying the unique_ptr to it
    // requires.
    ETMaterializerContext::Scope::~Scope() = default;

    ETMaterializerContext::ETMaterializerContext(DSIExtExecutorContext* in_executorContext) :
        m_executorContext(in_executorContext),
        m_root(std::make_unique<Scope>())
    {
        KELVO_ASSERT_MSG(nullptr != m_executorContext, "m_executorContext");
        m_scopeStack.push_back(m_root.get());
    }

    ETMaterializerContext::~ETMaterializerContext() = default;

    void ETMaterializerContext::PushMemScope()
    {
        KELVO_ASSERT_MSG(!m_scopeStack.empty(), "!m_scopeStack.empty()");
        Scope* parent = m_scopeStack.back();
        // Children are held by pointer, so growing this vector does not move a scope that the
        // stack points to.
        parent->m_children.push_back(std::make_unique<Scope>());
        m_scopeStack.push_back(parent->m_children.back().get());
    }

    MemScopeManager* ETMaterializerContext::PopMemScope()
    {
        // The root is closed only by building the memory manager.
        KELVO_ASSERT_MSG(1 < m_scopeStack.size(), "1 < m_scopeStack.size()");
        Scope* top = m_scopeStack.back();
        Finalize(*top);
        m_scopeStack.pop_back();
        // The scope is off the stack but still owned by its parent. When the parent later takes
        // the manager over, only the ownership moves, so the returned pointer stays valid.
        return top->m_manager.get();
    }

    void ETMaterializerContext::AddMemoryConsumer(MemConsumer* in_consumer)
    {
        KELVO_ASSERT_MSG(nullptr != in_consumer, "in_consumer");
        KELVO_ASSERT_MSG(!m_scopeStack.empty(), "!m_scopeStack.empty()");
        m_scopeStack.back()->m_consumers.push_back(in_consumer);
    }

    std::unique_ptr<ETMemoryManager> ETMaterializerContext::BuildETreeMemManager()
    {
        KELVO_ASSERT_MSG(1 == m_scopeStack.size(), "1 == m_scopeStack.size()");
        Finalize(*m_root);
        std::unique_ptr<MemScopeManager> rootManager = std::move(m_root->m_manager);
        // Leaves the stack empty, so a later push, registration or second build fails its
        // assertion.
        m_scopeStack.pop_back();
        return std::make_unique<ETMemoryManager>(m_executorContext, std::move(rootManager));
    }

    void ETMaterializerContext::Finalize(Scope& io_scope)
    {
        // A second pass would find the children's managers already moved out, so a finished scope
        // is left alone.
        if (io_scope.m_manager)
        {
            return;
        }
        std::vector<std::unique_ptr<MemScopeManager>> children;
        children.reserve(io_scope.m_children.size());
        for (const std::unique_ptr<Scope>& child : io_scope.m_children)
        {
            // Every child was finalized when it was closed.
            KELVO_ASSERT_MSG(child->m_manager, "child->m_manager");
            children.push_back(std::move(child->m_manager));
        }
        io_scope.m_manager = std::make_unique<MemScopeManager>(io_scope.m_consumers, std::move(children));
    }
}
