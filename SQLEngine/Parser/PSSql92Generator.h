#pragma once

#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class PSParseNode;

    /// Writes a parse node back as SQL-92 text.
    class PSSql92Generator
    {
    public:
        PSSql92Generator() = delete;

        /// The texts of the leaves of the node's subtree in order, separated by single blanks
        /// (omitted elements write nothing); a leaf gives its own text.
        static Support::kelvo_wstring GenerateSql(const PSParseNode& in_node);
    };
}
