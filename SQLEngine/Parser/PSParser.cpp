#include "SQLEngine/Parser/PSParser.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "SQLEngine/Parser/PSGrammarActions.h"
#include "SQLEngine/Parser/PSLimitChecker.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParseTreeBuilder.h"
#include "SQLEngine/Parser/PSParserException.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/Threading/StackRoom.h"
#include "Support/ThreadKept.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// Stack the stages after the parser (builder, optimizer, generators, the tree's
        /// release) use per node of the parse tree on the deepest path, by the way they walk
        /// it. A query inside a query (subqueries, derived tables) costs the most. Any other
        /// node they recurse into (a function call, a CASE in an ELSE, a NOT) costs less,
        /// and a link of a chain (a join, set operation, AND, OR or arithmetic operation
        /// under one of its own family) least: chains are written in loops, and what is left
        /// per link is the release of a value chain's nodes. Each figure is above what was
        /// measured on the deepest path of statements of those shapes.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // Instrumented frames are larger, and not by one factor (redzones go around the
        // locals whose address is taken). Measured under AddressSanitizer on the whole road
        // (prepare, two executions, the read, the release; the tests that run each shape at
        // two depths): 8,430 bytes per level of nested IN (SELECT ...) on the engine's own
        // road (5,503 where the text is written for the server), 2,719 per derived table,
        // 4,016 per nested function call (three nodes), 2,446 per CASE in an ELSE (two),
        // 4,896 per UNION arm, 1,984 per parenthesised arm, 7,248 per join.
        constexpr std::size_t PS_STACK_BYTES_PER_NESTING = 3072;
        constexpr std::size_t PS_STACK_BYTES_PER_NODE = 1400;
        constexpr std::size_t PS_STACK_BYTES_PER_VALUE_LINK = 320;
        constexpr std::size_t PS_STACK_BYTES_PER_LINK = 32;
        constexpr std::size_t PS_STACK_BYTES_PER_RELATIONAL_NESTING = 6144;
        constexpr std::size_t PS_STACK_BYTES_PER_RELATIONAL_LINK = 7680;
        constexpr std::size_t PS_STACK_BYTES_PER_RELATIONAL_VALUE_LINK = 2560;
#else
        // Measured on the whole road as above: 2,208 bytes per level of nested IN (SELECT ...)
        // on the engine's own road (925 where the text is written for the server), 896 per
        // derived table, 796 per nested function call (three nodes), 672 per CASE in an ELSE
        // (two), 40 per NOT, 112 per link of an arithmetic chain, 1,280 per UNION arm, 832 per
        // parenthesised arm, 1,760 per join.
        constexpr std::size_t PS_STACK_BYTES_PER_NESTING = 1536;
        constexpr std::size_t PS_STACK_BYTES_PER_NODE = 384;
        constexpr std::size_t PS_STACK_BYTES_PER_VALUE_LINK = 128;
        constexpr std::size_t PS_STACK_BYTES_PER_LINK = 32;
        constexpr std::size_t PS_STACK_BYTES_PER_RELATIONAL_NESTING = 1792;
        constexpr std::size_t PS_STACK_BYTES_PER_RELATIONAL_LINK = 1920;
        // The materializer and the execution tree recurse once per link of an AND, OR or
        // arithmetic chain (measured: 256 bytes per OR link, 416 per + link in the materializer).
        constexpr std::size_t PS_STACK_BYTES_PER_RELATIONAL_VALUE_LINK = 768;
#endif
        // The engine's own road (the optimizer, the materializer and the execution tree of a
        // statement the driver runs itself) recurses once per join and set operation, and once
        // per link of an AND, OR or arithmetic chain, where the generators write those chains
        // in loops, and spends more per nested query: what a link and a nesting cost there is
        // summed apart (PS_STACK_BYTES_PER_RELATIONAL_LINK in place of PS_STACK_BYTES_PER_LINK,
        // PS_STACK_BYTES_PER_RELATIONAL_VALUE_LINK in place of the value chains' link costs,
        // PS_STACK_BYTES_PER_RELATIONAL_NESTING in place of PS_STACK_BYTES_PER_NESTING). Tables
        // named with commas and the rows of VALUES are lists in the parse tree, but chains of
        // cross joins and of UNION ALL on that road: each element past the first costs a link
        // there. The parse refuses by the generators' sum against the stack
        // this thread leaves; every stage after the parse, at prepare and in any later call on
        // the statement from any thread, runs with the room the larger sum asks for
        // (Support::RunWithStackRoom).

        /// Stack kept for what runs around and below the deepest level (the driver's calls
        /// above the engine, logging, the server call of a prepare).
        constexpr std::size_t PS_STACK_RESERVE_BYTES = 64 * 1024;

        /// The families of chains the later stages walk in loops; PS_CHAIN_NONE for a node of
        /// no chain.
        enum PSChainFamily
        {
            PS_CHAIN_NONE,
            PS_CHAIN_AND,
            PS_CHAIN_OR,
            PS_CHAIN_ARITHMETIC,
            PS_CHAIN_JOIN,
            PS_CHAIN_SET_OPERATION
        };

        constexpr PSChainFamily PSChainFamilyOf(std::int32_t in_type)
        {
            switch (in_type)
            {
                case PS_NT_AND:
                    return PS_CHAIN_AND;
                case PS_NT_OR:
                    return PS_CHAIN_OR;
                case PS_NT_BINARY_PLUS_SIGN:
                case PS_NT_BINARY_MINUS_SIGN:
                case PS_NT_MULTIPLICATION_SIGN:
                case PS_NT_DIVISION_SIGN:
                case PS_NT_CONCAT_SIGN:
                    return PS_CHAIN_ARITHMETIC;
                case PS_NT_CROSS_JOIN:
                case PS_NT_INNER_JOIN:
                case PS_NT_LEFT_OUTER_JOIN:
                case PS_NT_OUTER_JOIN:
                case PS_NT_FULL_OUTER_JOIN:
                    return PS_CHAIN_JOIN;
                case PS_NT_UNION:
                case PS_NT_UNION_ALL:
                case PS_NT_EXCEPT:
                case PS_NT_EXCEPT_ALL:
                case PS_NT_INTERSECT:
                case PS_NT_INTERSECT_ALL:
                    return PS_CHAIN_SET_OPERATION;
                default:
                    return PS_CHAIN_NONE;
            }
        }

        constexpr bool PSIsNesting(std::int32_t in_type)
        {
            return (PS_NT_SELECT_STATEMENT == in_type) || (PS_NT_SORTED_SELECT_STATEMENT == in_type) ||
                   (PS_NT_QUERY_SPEC_WITH_WITH_CLAUSE == in_type);
        }

        /// Per kind, what the walk reads of it: its family in the low bits, whether it is a
        /// query nested in a query, and whether it is a list the engine's own road turns into a
        /// chain. One table read instead of three switches per node.
        constexpr std::uint8_t PS_KIND_NESTING_BIT = 0x80;
        constexpr std::uint8_t PS_KIND_CHAINED_LIST_BIT = 0x40;
        constexpr std::uint8_t PS_KIND_FAMILY_MASK = 0x3F;

        constexpr bool PSIsChainedList(std::int32_t in_type)
        {
            return (PS_NT_TABLE_REFERENCE_LIST == in_type) || (PS_NT_TABLE_VALUE_LIST == in_type);
        }

        constexpr auto PS_KIND_TRAITS = [] {
            std::array<std::uint8_t, PS_NT_COUNT_OF_KINDS> traits{};
            for (std::int32_t type = 0; type < PS_NT_COUNT_OF_KINDS; ++type)
            {
                traits[static_cast<std::size_t>(type)] = static_cast<std::uint8_t>(
                    PSChainFamilyOf(type) | (PSIsNesting(type) ? PS_KIND_NESTING_BIT : 0) |
                    (PSIsChainedList(type) ? PS_KIND_CHAINED_LIST_BIT : 0));
            }
            return traits;
        }();

        /// The stack a node of the kind (its traits) costs under a parent of the family, on the
        /// generators' road and (*out_relational) on the engine's own.
        std::size_t PSStackBytesOf(std::uint8_t in_traits, PSChainFamily in_parentFamily, std::size_t* out_relational)
        {
            *out_relational = 0;
            if (0 != (in_traits & PS_KIND_NESTING_BIT))
            {
                *out_relational = PS_STACK_BYTES_PER_RELATIONAL_NESTING - PS_STACK_BYTES_PER_NESTING;
                return PS_STACK_BYTES_PER_NESTING;
            }
            const auto family = static_cast<PSChainFamily>(in_traits & PS_KIND_FAMILY_MASK);
            if ((PS_CHAIN_NONE == family) || (family != in_parentFamily))
            {
                return PS_STACK_BYTES_PER_NODE;
            }
            if ((PS_CHAIN_JOIN == family) || (PS_CHAIN_SET_OPERATION == family))
            {
                *out_relational = PS_STACK_BYTES_PER_RELATIONAL_LINK - PS_STACK_BYTES_PER_LINK;
                return PS_STACK_BYTES_PER_LINK;
            }
            const std::size_t link = (PS_CHAIN_ARITHMETIC == family) ? PS_STACK_BYTES_PER_VALUE_LINK : PS_STACK_BYTES_PER_LINK;
            *out_relational = PS_STACK_BYTES_PER_RELATIONAL_VALUE_LINK - link;
            return link;
        }

        /// What one walk of the tree finds: the most nodes on one path from the top, the most
        /// stack the interior nodes on one path cost on the generators' road, and on the
        /// engine's own (m_relationalStackBytes, at least m_stackBytes).
        struct PSTreeReach
        {
            std::uint32_t m_depth = 0;
            std::size_t m_stackBytes = 0;
            std::size_t m_relationalStackBytes = 0;
        };

        /// An interior node the walk has still to visit.
        struct PSPendingNode
        {
            const PSNonTerminalParseNode* m_node;
            std::uint32_t m_depth;
            PSChainFamily m_parentFamily;
            std::size_t m_above;
            std::size_t m_relationalAbove;
        };

        /// The walk's list of pending nodes, kept by the thread between statements (a list
        /// made per statement costs an allocation); a large tree's is not kept.
        constexpr std::size_t PS_KEPT_WALK_CAPACITY = 4096;

        /// Walks the tree once, in a loop. The walk stops once the depth passes in_depthAbove;
        /// the stack is no longer summed once it passes in_stackAbove (the depth is still
        /// followed: a tree too deep for the engine is named so, whatever its stack). Only
        /// interior nodes are queued: a leaf adds one level below its parent and nothing else.
        PSTreeReach PSMeasureTree(const PSParseNode* in_top, std::uint32_t in_depthAbove, std::size_t in_stackAbove)
        {
            PSTreeReach reach;
            if (nullptr == in_top)
            {
                return reach;
            }
            reach.m_depth = 1;
            if (!in_top->IsInterior())
            {
                return reach;
            }
            // In a thread's exit, once its kept list is gone, the walk has one of its own.
            std::vector<PSPendingNode> own;
            std::vector<PSPendingNode>* const kept = Support::ThreadKept<std::vector<PSPendingNode>>::Get();
            std::vector<PSPendingNode>& pending = (nullptr != kept) ? *kept : own;
            pending.clear();
            pending.reserve(PS_TREE_WALK_RESERVE);
            pending.push_back(PSPendingNode{static_cast<const PSNonTerminalParseNode*>(in_top), 1, PS_CHAIN_NONE, 0, 0});
            bool isStackPassed = false;
            while (!pending.empty())
            {
                const PSPendingNode next = pending.back();
                pending.pop_back();
                if (next.m_depth > reach.m_depth)
                {
                    reach.m_depth = next.m_depth;
                    if (reach.m_depth > in_depthAbove)
                    {
                        break;
                    }
                }
                const PSNonTerminalParseNode* parent = next.m_node;
                std::size_t cost = 0;
                std::size_t relationalCost = 0;
                PSChainFamily family = PS_CHAIN_NONE;
                if (!isStackPassed)
                {
                    const std::uint8_t traits = PS_KIND_TRAITS[static_cast<std::size_t>(parent->GetNonTerminalType())];
                    std::size_t relationalExtra = 0;
                    const std::size_t own = PSStackBytesOf(traits, next.m_parentFamily, &relationalExtra);
                    if ((0 != (traits & PS_KIND_CHAINED_LIST_BIT)) && (parent->GetChildCount() > 1))
                    {
                        relationalExtra += (parent->GetChildCount() - 1) * PS_STACK_BYTES_PER_RELATIONAL_LINK;
                    }
                    cost = next.m_above + own;
                    relationalCost = next.m_relationalAbove + own + relationalExtra;
                    reach.m_stackBytes = std::max(reach.m_stackBytes, cost);
                    reach.m_relationalStackBytes = std::max(reach.m_relationalStackBytes, relationalCost);
                    isStackPassed = reach.m_stackBytes > in_stackAbove;
                    family = static_cast<PSChainFamily>(traits & PS_KIND_FAMILY_MASK);
                }
                const std::uint32_t childDepth = next.m_depth + 1;
                bool hasLeaf = false;
                const std::uint32_t count = parent->GetChildCount();
                PSParseNode* const* children = parent->GetChildren();
                for (std::uint32_t i = 0; i < count; ++i)
                {
                    const PSParseNode* child = children[i];
                    if (nullptr == child)
                    {
                        continue;
                    }
                    if (child->IsInterior())
                    {
                        pending.push_back(
                            PSPendingNode{static_cast<const PSNonTerminalParseNode*>(child), childDepth, family, cost, relationalCost});
                    }
                    else
                    {
                        hasLeaf = true;
                    }
                }
                if (hasLeaf && (childDepth > reach.m_depth))
                {
                    reach.m_depth = childDepth;
                    if (reach.m_depth > in_depthAbove)
                    {
                        break;
                    }
                }
            }
            if (pending.capacity() > PS_KEPT_WALK_CAPACITY)
            {
                std::vector<PSPendingNode>().swap(pending);
            }
            return reach;
        }

        /// The stack left on this thread for the later stages; SIZE_MAX when the thread's
        /// stack is unknown.
        std::size_t PSStackTheThreadLeaves()
        {
            const std::size_t left = Support::StackLeftOnThisThread();
            if (SIZE_MAX == left)
            {
                return SIZE_MAX;
            }
            return (left <= PS_STACK_RESERVE_BYTES) ? 0 : (left - PS_STACK_RESERVE_BYTES);
        }

        /// The most stack any node costs on either road: a bound for a tree not walked.
        constexpr std::size_t PS_STACK_BYTES_MOST =
            std::max(PS_STACK_BYTES_PER_RELATIONAL_NESTING, PS_STACK_BYTES_PER_RELATIONAL_LINK);

        static_assert((PS_STACK_BYTES_PER_NESTING >= PS_STACK_BYTES_PER_NODE) &&
                          (PS_STACK_BYTES_PER_NESTING >= PS_STACK_BYTES_PER_VALUE_LINK) &&
                          (PS_STACK_BYTES_PER_NESTING >= PS_STACK_BYTES_PER_LINK) &&
                          (PS_STACK_BYTES_PER_RELATIONAL_NESTING >= PS_STACK_BYTES_PER_NESTING) &&
                          (PS_STACK_BYTES_PER_RELATIONAL_LINK >= PS_STACK_BYTES_PER_LINK) &&
                          (PS_STACK_BYTES_PER_RELATIONAL_LINK >= PS_STACK_BYTES_PER_RELATIONAL_VALUE_LINK) &&
                          (PS_STACK_BYTES_PER_RELATIONAL_VALUE_LINK >= PS_STACK_BYTES_PER_VALUE_LINK),
                      "a nesting costs the most stack of any node on the generators' road, and the "
                      "engine's own road no less than theirs");

        /// The stack below which the later stages' need is taken from the tree's node count
        /// alone (a nesting per node), without a walk: what any application thread of 128 KiB
        /// still has at the driver's entries, so that such a statement never leaves the
        /// thread it is run on.
        constexpr std::size_t PS_STACK_BYTES_WITHOUT_WALK = 32 * 1024;

        /// Whether a tree of at most in_nodes nodes passes both limits whatever its shape: no
        /// path holds more nodes than the tree (one more for a leaf shared by the whole tree),
        /// and none costs more than the costliest node per node. A usual statement is known to pass
        /// without a walk over its tree.
        bool PSIsSurelyShallow(std::size_t in_nodes, std::size_t in_stackLeft)
        {
            const std::size_t pathNodes = in_nodes + 1;
            return (pathNodes <= PS_MAX_PARSE_TREE_DEPTH) &&
                   ((SIZE_MAX == in_stackLeft) || (pathNodes * PS_STACK_BYTES_MOST <= in_stackLeft));
        }
    }

    namespace
    {
        /// The tree's walk, for a tree not surely shallow: a deeper tree than the engine's
        /// depth, or than in_stackLeft allows, is refused (PSNestingTooDeepException);
        /// otherwise returns the stack the later stages need for it (the engine's own road's
        /// sum). Out of line: a usual statement's parse runs none of it.
        [[gnu::noinline]] std::size_t PSRefuseTooDeep(const PSRootParseNode& in_root, std::size_t in_stackLeft, const std::string& in_sqlText)
        {
            // The limit named is the one the tree passed: the engine's own depth first, else
            // the nesting the stack of this thread allows.
            std::size_t allowed = PS_MAX_PARSE_TREE_DEPTH;
            const PSTreeReach reach = PSMeasureTree(in_root.GetRootNode(), PS_MAX_PARSE_TREE_DEPTH, in_stackLeft);
            bool isTooDeep = reach.m_depth > PS_MAX_PARSE_TREE_DEPTH;
            if (!isTooDeep)
            {
                isTooDeep = (SIZE_MAX != in_stackLeft) && (reach.m_stackBytes > in_stackLeft);
                // Named in levels of queries nested in queries, what the stack mostly goes to.
                allowed = in_stackLeft / PS_STACK_BYTES_PER_NESTING;
            }
            if (!isTooDeep)
            {
                return reach.m_relationalStackBytes;
            }
            // Every later stage walks the tree recursively: a deeper tree is refused here
            // (a syntax error of its own kind, which reaches the application).
            PSParserErrorData error;
            error.m_hasError = true;
            error.m_message = Support::kelvo_wstring(
                ("The statement nests deeper than " + std::to_string(allowed) + " levels").c_str());
            error.m_errorPosition = 1;
            KELVO_THROW(PSNestingTooDeepException(
                error,
                Support::kelvo_wstring(u"ParsingFailure"),
                {Support::LocalizableString(error.m_message),
                 Support::LocalizableString(PSAbstractParseTreeBuilder::MarkErrorPosition(in_sqlText, 1))}));
        }
    }

    std::uint32_t PSParseTreeDepth(const PSParseNode* in_top, std::uint32_t in_stopAbove)
    {
        // The parser's own walk, with no bound on the stack it sums.
        return PSMeasureTree(in_top, in_stopAbove, SIZE_MAX).m_depth;
    }

    std::unique_ptr<PSRootParseNode> PSParser::Parse(
        DSI::IConnection* in_connection,
        const Support::kelvo_wstring& in_sqlText,
        bool in_skipLimits)
    {
        return Parse(in_connection, in_sqlText, std::string(), in_skipLimits);
    }

    std::unique_ptr<PSRootParseNode> PSParser::Parse(
        DSI::IConnection* in_connection,
        const Support::kelvo_wstring& in_sqlText,
        std::string&& in_utf8Text,
        bool in_skipLimits)
    {
        PSLimitChecker checker(in_connection, true, in_skipLimits);
        PSParseTreeBuilder builder(in_connection, checker, in_sqlText, std::move(in_utf8Text));
        std::unique_ptr<PSRootParseNode> root = builder.Build();
        if (root)
        {
            // The later stages may run on another thread (an execute, a fetch, the release):
            // the tree keeps what they need, for them to find the room for it
            // (Support::RunWithStackRoom). A tree small enough to need no more than any
            // thread has is not walked.
            const std::size_t left = PSStackTheThreadLeaves();
            const std::size_t nodes = root->GetNodeCount();
            if (PSIsSurelyShallow(nodes, std::min(left, PS_STACK_BYTES_WITHOUT_WALK))) [[likely]]
            {
                root->SetLaterStackBytes((nodes + 1) * PS_STACK_BYTES_MOST);
            }
            else
            {
                root->SetLaterStackBytes(PSRefuseTooDeep(*root, left, builder.GetSqlText()));
            }
        }
        return root;
    }
}
