#include "SQLEngine/Parser/PSParser.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "SQLEngine/Parser/PSGrammarActions.h"
#include "SQLEngine/Parser/PSLimitChecker.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParseTreeBuilder.h"
#include "SQLEngine/Parser/PSParserException.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageComponents.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// Stack the stages after the parser (builder, optimizer, generators) use per level of
        /// the nesting they walk recursively: a query inside a query (subqueries, derived
        /// tables). Chains of operators, joins and lists are walked in loops and cost no
        /// stack per element. Measured: at most about 1 KiB per level of nested
        /// IN (SELECT ...) or derived tables.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // Instrumented frames are several times larger.
        constexpr std::size_t PS_STACK_BYTES_PER_NESTING = 4 * 1536;
#else
        constexpr std::size_t PS_STACK_BYTES_PER_NESTING = 1536;
#endif

        /// Stack kept for what runs around and below the deepest level (the driver's calls
        /// above the engine, logging, the server call of a prepare).
        constexpr std::size_t PS_STACK_RESERVE_BYTES = 64 * 1024;

        /// Whether later stages recurse into a node of this kind.
        bool PSIsNesting(std::int32_t in_type)
        {
            switch (in_type)
            {
                case PS_NT_SELECT_STATEMENT:
                case PS_NT_SORTED_SELECT_STATEMENT:
                case PS_NT_QUERY_SPEC_WITH_WITH_CLAUSE:
                    return true;
                default:
                    return false;
            }
        }

        /// The most nesting nodes on one path from the top (walked in a loop), stopping once
        /// in_stopAbove is passed.
        std::size_t PSNestingDepth(const PSParseNode* in_top, std::size_t in_stopAbove)
        {
            std::size_t deepest = 0;
            std::vector<std::pair<const PSParseNode*, std::size_t>> pending;
            if (nullptr != in_top)
            {
                pending.emplace_back(in_top, 0);
            }
            while (!pending.empty())
            {
                const auto [node, above] = pending.back();
                pending.pop_back();
                const bool isNesting = (PS_DT_PARENT == node->GetDataType()) && PSIsNesting(node->GetNonTerminalType());
                const std::size_t depth = above + (isNesting ? 1 : 0);
                deepest = std::max(deepest, depth);
                if (deepest > in_stopAbove)
                {
                    break;
                }
                for (std::uint32_t i = 0; i < node->GetChildCount(); ++i)
                {
                    if (nullptr != node->GetChild(i))
                    {
                        pending.emplace_back(node->GetChild(i), depth);
                    }
                }
            }
            return deepest;
        }

        /// The lowest address and size of this thread's stack; a size of 0 when unknown. Asked
        /// once per thread: for the main thread the C library reads the process's memory map,
        /// which costs more than parsing a short statement.
        struct PSThreadStack
        {
            std::uintptr_t m_lowest = 0;
            std::size_t m_size = 0;
        };

        const PSThreadStack& PSGetThreadStack()
        {
            thread_local const PSThreadStack s_stack = [] {
                PSThreadStack stack;
                pthread_attr_t attributes;
                if (0 != pthread_getattr_np(pthread_self(), &attributes))
                {
                    return stack;
                }
                void* lowest = nullptr;
                std::size_t size = 0;
                if (0 == pthread_attr_getstack(&attributes, &lowest, &size))
                {
                    stack.m_lowest = reinterpret_cast<std::uintptr_t>(lowest);
                    stack.m_size = size;
                }
                pthread_attr_destroy(&attributes);
                return stack;
            }();
            return s_stack;
        }

        /// The nesting levels the stack left on this thread lets the later stages walk; none
        /// counted when the thread's stack is unknown.
        std::size_t PSNestingTheStackAllows()
        {
            const PSThreadStack& stack = PSGetThreadStack();
            const char here = 0;
            const auto position = reinterpret_cast<std::uintptr_t>(&here);
            if ((0 == stack.m_size) || (position <= stack.m_lowest) || (position - stack.m_lowest > stack.m_size))
            {
                return SIZE_MAX;
            }
            // The stack grows down: what is left lies between here and its lowest address.
            const std::size_t left = position - stack.m_lowest;
            return (left <= PS_STACK_RESERVE_BYTES) ? 0 : (left - PS_STACK_RESERVE_BYTES) / PS_STACK_BYTES_PER_NESTING;
        }
    }

    std::unique_ptr<PSRootParseNode> PSParser::Parse(
        DSI::IConnection* in_connection,
        const Support::kelvo_wstring& in_sqlText,
        bool in_skipLimits)
    {
        PSLimitChecker checker(in_connection, true, in_skipLimits);
        PSParseTreeBuilder builder(in_connection, checker, in_sqlText);
        std::unique_ptr<PSRootParseNode> root = builder.Build();
        const std::uint32_t depth = root ? PSParseTreeDepth(root->GetRootNode(), PS_MAX_PARSE_TREE_DEPTH) : 0;
        // The limit named is the one the tree passed: the engine's own depth, or the nesting
        // the stack of this thread allows.
        std::size_t allowed = PS_MAX_PARSE_TREE_DEPTH;
        bool isTooDeep = depth > PS_MAX_PARSE_TREE_DEPTH;
        if (root && !isTooDeep)
        {
            allowed = PSNestingTheStackAllows();
            isTooDeep = (SIZE_MAX != allowed) && (PSNestingDepth(root->GetRootNode(), allowed) > allowed);
        }
        if (isTooDeep)
        {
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
                 Support::LocalizableString(PSAbstractParseTreeBuilder::MarkErrorPosition(builder.GetSqlText(), 1))}));
        }
        return root;
    }
}
