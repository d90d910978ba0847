#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "Support/Assertions.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    /// An ordered list node over shared elements (value lists, set-clause lists); the
    /// elements are its children, in order.
    template <typename TBase, typename TElement>
    class ETNodeListT : public TBase
    {
    public:
        /// SEInvalidArgumentException for a null element.
        void AddNode(Support::SharedPtr<TElement> in_node)
        {
            if (in_node.IsNull())
            {
                SETHROW_INVALID_ARG();
            }
            m_nodes.push_back(std::move(in_node));
        }

        std::size_t GetChildCount() const override
        {
            return m_nodes.size();
        }

        /// An index at or above the size is an assertion failure "in_index < m_nodes.size()".
        TBase* GetChild(std::size_t in_index) override
        {
            KELVO_ASSERT(in_index < m_nodes.size());
            return m_nodes[in_index].Get();
        }

        bool IsEmpty() const
        {
            return m_nodes.empty();
        }

        /// Opens the elements in order; when one fails, the ones already opened are closed
        /// again, latest first, and the error goes on.
        void Open()
        {
            std::size_t opened = 0;
            try
            {
                for (; opened < m_nodes.size(); ++opened)
                {
                    m_nodes[opened]->Open();
                }
            }
            catch (...)
            {
                while (0 != opened)
                {
                    --opened;
                    m_nodes[opened]->Close();
                }
                throw;
            }
        }

        /// Closes every element that is open, in order.
        void Close()
        {
            for (const Support::SharedPtr<TElement>& node : m_nodes)
            {
                if (node->IsOpen())
                {
                    node->Close();
                }
            }
        }

    protected:
        ETNodeListT() = default;

        /// SEInvalidArgumentException for a null element.
        explicit ETNodeListT(std::vector<Support::SharedPtr<TElement>> in_nodes)
        {
            m_nodes.reserve(in_nodes.size());
            for (Support::SharedPtr<TElement>& node : in_nodes)
            {
                AddNode(std::move(node));
            }
        }

        std::vector<Support::SharedPtr<TElement>> m_nodes;
    };
}
