#pragma once

#include <cstddef>

#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::SQLEngine
{
    /// Writes one DEBUG line per visited node: its log string indented four spaces per level,
    /// then " (Node=" and the node's address. The caller walks the tree and sets the level
    /// before each visit.
    class ETTreeLogVisitor : public ETNodeVisitor
    {
    public:
        /// The logger is borrowed.
        explicit ETTreeLogVisitor(Support::ILogger* in_log);

        void SetLevel(std::size_t in_level)
        {
            m_level = in_level;
        }

        /// An indentation that does not fit a 32-bit field width raises "NumberCastError".
        void DefaultVisit(ETNode& in_node) override;

        /// Logs a whole tree through a visitor on the logger.
        static void LogTree(Support::ILogger* in_log, ETNode* in_root);

    private:
        Support::ILogger* m_log;
        std::size_t m_level = 0;
    };
}
