#pragma once

#include <string>

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

namespace Kelvo::SQLEngine
{
    class AENode;

    /// Writes an algebraic tree as a GraphViz digraph: for each node, in pre-order, an edge
    /// line and a label line per child in child order. A node is named by its log string and
    /// its address in decimal.
    class AEGraphVizLog
    {
    public:
        AEGraphVizLog() = delete;

        /// Replaces the file at the path with the digraph of the tree. The text is made before
        /// the file is touched, so a node that cannot describe itself leaves the file as it
        /// was; one dump at a time in the process. The file is the current user's alone and is
        /// never reached through a symbolic link. False when the text or the file cannot be
        /// made.
        static bool DumpToLog(AENode& in_root, const std::string& in_path);
    };

    /// Appends the edge and label lines of each visited node's children.
    class AEGraphVizLogVisitor : public AENodeVisitor
    {
    public:
        explicit AEGraphVizLogVisitor(std::string& io_text);

        void DefaultVisit(AENode* in_node) override;

    private:
        std::string& m_text;
    };
}
