#pragma once

#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class ETNode;

    /// The text form of an execution tree.
    class ETTreeLog
    {
    public:
        /// One line per node in pre-order, indented four spaces per level, lines joined by
        /// "\n" with none after the last. A null root is an assertion failure "in_root".
        static Support::kelvo_wstring GetTreeLog(ETNode* in_root);

    private:
        static std::size_t CountNodes(ETNode* in_root);
    };
}
