#pragma once

// The grammar's test corpus: statements with the parse-tree log each parses to, and the
// log's lines of a tree.

#include <cstdint>
#include <string>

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
}
