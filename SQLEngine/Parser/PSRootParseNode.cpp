#include "SQLEngine/Parser/PSRootParseNode.h"

#include <algorithm>
#include <iterator>

#include "SQLEngine/Parser/PSThreadKept.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        template <typename TNodes>
        bool IsHeld(const PSParseNode& in_rootNode, const TNodes& in_nodes)
        {
            return in_nodes.end() !=
                   std::find_if(in_nodes.begin(), in_nodes.end(),
                                [&in_rootNode](const std::unique_ptr<PSParseNode>& in_node)
                                { return in_node.get() == &in_rootNode; });
        }

        /// Every node of the collection, which is left empty; the top node must be one.
        template <typename TNodes>
        std::vector<std::unique_ptr<PSParseNode>> TakeAll(const PSParseNode& in_rootNode, TNodes& io_nodes)
        {
            KELVO_ASSERT(IsHeld(in_rootNode, io_nodes));
            std::vector<std::unique_ptr<PSParseNode>> nodes(
                std::make_move_iterator(io_nodes.begin()), std::make_move_iterator(io_nodes.end()));
            io_nodes.clear();
            return nodes;
        }
    }

    PSRootParseNode::PSRootParseNode(PSParseNode& in_rootNode, PSParseNodeList& in_parseNodeCollection) :
        m_rootNode(&in_rootNode),
        m_heapNodes(TakeAll(in_rootNode, in_parseNodeCollection))
    {
    }

    PSRootParseNode::PSRootParseNode(
        PSParseNode& in_rootNode,
        std::vector<std::unique_ptr<PSParseNode>>& in_parseNodeCollection) :
        m_rootNode(&in_rootNode),
        m_heapNodes(TakeAll(in_rootNode, in_parseNodeCollection))
    {
    }

    std::unique_ptr<PSRootParseNode> PSRootParseNode::MakeOnHeap(PSParseNode& in_rootNode, PSNodeArena&& in_arena)
    {
        return std::make_unique<PSRootParseNode>(in_rootNode, std::move(in_arena));
    }

    void* PSRootParseNode::operator new(std::size_t in_size)
    {
        return ::operator new(in_size);
    }

    void PSRootParseNode::operator delete(PSRootParseNode* in_root, std::destroying_delete_t) noexcept
    {
        // The usual statement's root: in its arena's one first block, with no node made by
        // hand, while the thread has room to keep that block. What the arena's teardown does
        // is then done here in few steps: its nodes that hold something are destroyed and the
        // block is kept for the next parse. Nothing of the root (which lies in the block) is
        // read after that, and its other members, all empty, have nothing to release.
        if (in_root->m_isInOwnArena && (nullptr == in_root->m_heapNodes.data())) [[likely]]
        {
            PSNodeArena::Block* const block = in_root->m_arena.m_block;
            const bool isSoleFirstBlock = (nullptr == block->m_previous) && (PSNodeArena::FIRST_BLOCK_SIZE == block->m_size);
            PSThreadKept* const kept = isSoleFirstBlock ? PSGetThreadKept() : nullptr;
            if ((nullptr != kept) && (PSThreadKept::KEPT_BLOCKS != kept->m_blockCount)) [[likely]]
            {
                for (PSNodeArena::Slot* slot = block->m_lastSlot; nullptr != slot; slot = slot->m_previous)
                {
                    reinterpret_cast<PSParseNode*>(slot + 1)->~PSParseNode();
                }
                kept->m_blocks[kept->m_blockCount++] = block;
                return;
            }
        }
        DeleteRoot(in_root);
    }

    void PSRootParseNode::DeleteRoot(PSRootParseNode* in_root) noexcept
    {
        if (!in_root->m_isInOwnArena)
        {
            in_root->~PSRootParseNode();
            ::operator delete(in_root, sizeof(PSRootParseNode));
            return;
        }
        // The blocks are taken out first: the root's own memory is freed with them, once it
        // is destroyed (its nodes made by hand first, then the arena's, as a root on the heap).
        PSNodeArena blocks(std::move(in_root->m_arena));
        in_root->~PSRootParseNode();
    }
}
