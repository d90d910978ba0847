#pragma once

#include <string>

#include "SQLEngine/AEProcessor/AETree/AENodeType.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

namespace Kelvo::SQLizer
{
    class SQLizerBase;
    class SQLizerQueryScopeManager;

    /// Sends every node through one dispatch: query scopes, scope references, the node's
    /// operation on the generator, then its alias or correlation name.
    class SQLizerAETreeVisitor : public SQLEngine::AENodeVisitor
    {
    public:
        SQLizerAETreeVisitor(SQLizerBase* in_generator, SQLizerQueryScopeManager* in_scopeManager);

        /// Every Visit operation ends here (the base forwards each kind to it).
        void DefaultVisit(SQLEngine::AENode* in_node) override;

        /// Visits the node, appending its text to io_text. Every operation of the generator
        /// appends to the text it is given, so the statement's text is written once, into
        /// one string, however deep the tree.
        void Write(SQLEngine::AENode* in_node, std::string& io_text);

        /// Writes the chain of links (SQLizerBase::IsChainLink) whose top link in_node is
        /// being visited: its parts, its operands, and each link below it with everything a
        /// visit of it does, from a list of frames instead of a visit per link.
        void WriteChain(SQLEngine::AENode* in_node, std::string& io_text);

        /// Whether the node is the select item being visited whose alias is still to follow
        /// its text; if so, its operation writes the alias with its text, and the visit after
        /// it no longer does.
        /// The visitor as made, for the generator to be bound to another statement.
        void Reset()
        {
            m_output = nullptr;
            m_pendingAliasItem = nullptr;
        }

        bool TakePendingAlias(const SQLEngine::AENode* in_node)
        {
            if (in_node != m_pendingAliasItem)
            {
                return false;
            }
            m_pendingAliasItem = nullptr;
            return true;
        }

        /// Whether the node is the select item whose alias is still to follow its text (what
        /// TakePendingAlias takes).
        bool IsAliasPending(const SQLEngine::AENode* in_node) const
        {
            return in_node == m_pendingAliasItem;
        }

        /// The text as it stood before a node was written: what the node's operations may only
        /// append to.
        struct WrittenBefore
        {
            explicit WrittenBefore(const std::string& in_text) :
                m_length(in_text.size()),
                m_last((0 == m_length) ? '\0' : in_text[m_length - 1])
            {
            }

            /// Refuses the statement ("InvalidOperation") when the text before the node was
            /// cut or rewritten (an operation that assigned its text instead of appending
            /// it): the text would be wrong without a sign. Looks at the length and the last
            /// character only, so the check costs nothing per node.
            [[gnu::always_inline]] void Check(const std::string& in_text) const
            {
                if ((in_text.size() < m_length) || ((0 != m_length) && (in_text[m_length - 1] != m_last)))
                {
                    Refuse();
                }
            }

            /// The refusal, out of the way of the check made for every node.
            [[noreturn, gnu::noinline]] static void Refuse();

            std::size_t m_length;
            char m_last;
        };

    private:
        struct ChainFrame;

        /// A visit of the node, writing into the text (DefaultVisit's work). Made in line in
        /// Write, as the node's operation is in it: a node's visit is one call deep, not three.
        [[gnu::always_inline]] inline void VisitNode(SQLEngine::AENode* in_node, std::string& io_text);

        /// The node's operation on the generator, by its kind (in_kind, the node's).
        [[gnu::always_inline]] inline void Dispatch(SQLEngine::AENode* in_node,
                                                    SQLEngine::AENodeType in_kind,
                                                    std::string& out_text);

        /// What a visit does after the node's operation: checks the text before the node,
        /// appends the node's alias or correlation name, leaves its scope.
        void FinishVisit(SQLEngine::AENode* in_node, const WrittenBefore& in_before, std::string& io_text);

        /// Whether the node is an item of the current level in the select list being written.
        bool IsListedSelectItem(const SQLEngine::AENode* in_node) const;

        /// Whether a select list (or the list of exposed columns) is being written.
        bool IsWritingSelectList() const;

        /// Appends the alias of a select item of the current level written in its select list;
        /// false, appending nothing, when the node is none.
        bool AppendSelectItemAlias(SQLEngine::AENode* in_node, std::string& io_text);

        /// What a visit does before the link's operation (its derived table, its scope
        /// reference, its scope entered); false when that wrote the link whole.
        bool BeginLink(ChainFrame& io_frame, std::string& io_text);

        /// The text the visited node appends to; set by Write for the node's visit.
        std::string* m_output = nullptr;
        SQLizerBase* m_generator;
        SQLizerQueryScopeManager* m_scopeManager;
        /// The select item being visited whose alias is still to be written (see
        /// TakePendingAlias); null when there is none.
        const SQLEngine::AENode* m_pendingAliasItem = nullptr;
    };
}
