#pragma once

#include <string>

namespace Kelvo::SQLEngine
{
    class AEStatement;

    /// Writes an algebraic tree as GraphViz digraph text.
    class AEGraphVizLog
    {
    public:
        AEGraphVizLog() = delete;

        /// Replaces the file at the path with the digraph of the tree. The file is the current
        /// user's alone and is never reached through a symbolic link. False when it cannot be
        /// written.
        static bool DumpToLog(const AEStatement& in_statement, const std::string& in_path);
    };
}
