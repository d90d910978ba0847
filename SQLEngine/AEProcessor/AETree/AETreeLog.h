#pragma once

#include <cstdint>
#include <string>

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/Parser/ParseTreeLog.h"

namespace Kelvo::SQLEngine
{
    class AENode;

    /// The text dump of algebraic trees ("AETree.log"): one line per node, its log string
    /// indented four blanks a level, written bare at debug level; header lines keep the usual
    /// prefix. It shares the tree-dump log's line format and its process-wide lock, held from
    /// construction to destruction, so dumps of concurrent statements never interleave.
    class AETreeLog : public ParseTreeLog
    {
    public:
        explicit AETreeLog(const Support::kelvo_wstring& in_fileName);

        /// Writes the tree under in_root in pre-order, without recursion.
        void LogTree(AENode* in_root);
    };

    /// Writes each node it visits to the tree log at the current level.
    class AETreeLogVisitor : public AENodeVisitor
    {
    public:
        explicit AETreeLogVisitor(AETreeLog* in_log);

        void SetLevel(std::uint32_t in_level)
        {
            m_level = in_level;
        }

        void DefaultVisit(AENode* in_node) override;

    private:
        AETreeLog* m_log;
        std::uint32_t m_level = 0;
    };

    /// Writes the dumps of one stage: a header line with in_stageText and the text dump to
    /// "AETree.log", and with in_withGraph the GraphViz file in_dotFileName, both in the log
    /// folder. Nothing is written while no LogPath is configured (the dumps would otherwise
    /// land in the application's working directory). A dump never fails the statement: its
    /// own errors are logged at WARNING and swallowed.
    void AEDumpTreeStage(const AENode& in_root, const char* in_stageText, const char* in_dotFileName, bool in_withGraph) noexcept;
}
