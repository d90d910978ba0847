#pragma once

// The grammar's test corpus: statements with the parse-tree log each parses to, and the
// log's lines of a tree, and a way to run a call on a thread with a small stack.

#include <pthread.h>

#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "SQLEngine/Parser/PSParseNode.h"

namespace KelvoTest
{
    struct GoldenCase
    {
        const char* m_name;
        const char* m_sql;
        const char* m_tree;
    };

#include "PSGrammarGoldenCases.inc"

    /// The parse-tree log's lines of a tree: one per node, four blanks deeper per level.
    inline void AppendDump(const Kelvo::SQLEngine::PSParseNode* in_node, int in_level, std::string& io_out)
    {
        io_out.append(static_cast<std::size_t>(in_level) * 4, ' ');
        io_out += in_node->GetLogString().GetAsUTF8();
        io_out += '\n';
        for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            AppendDump(in_node->GetChild(i), in_level + 1, io_out);
        }
    }

    /// Runs the call on a new thread with the given stack size and waits for it.
    inline void RunWithStack(std::size_t in_stackBytes, const std::function<void()>& in_call)
    {
        pthread_attr_t attributes;
        ASSERT_EQ(0, pthread_attr_init(&attributes));
        ASSERT_EQ(0, pthread_attr_setstacksize(&attributes, in_stackBytes));
        pthread_t thread;
        auto body = [](void* in_call) -> void*
        {
            (*static_cast<const std::function<void()>*>(in_call))();
            return nullptr;
        };
        ASSERT_EQ(0, pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&in_call)));
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attributes);
    }
}
