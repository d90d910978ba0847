/*
 * Turns an algebraic tree into GraphViz text in memory, then writes that text to a file. The
 * walker hands out the nodes one after another, and the visitor appends the lines for each node's
 * children to a string that DumpToLog owns. The process-wide lock is taken only once the text is
 * complete, so walking a tree never waits for another dump's file work.
 */
#include "SQLEngine/AEProcessor/AETree/AEGraphVizLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>

#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "Support/Assertions.h"
#include "tools/CurrentUserFile.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// One dump at a time in the process, so concurrent prepares never truncate a file
        /// another is writing; never destroyed, so a dump during exit is safe.
        std::mutex& DumpMutex()
        {
            static std::mutex* const s_mutex = new std::mutex();
            return *s_mutex;
        }

        // The decimal address keeps two nodes with the same log string apart in the drawing. Edge
        // and label lines must both name nodes through here, or a label would attach to a node
        // that no edge reaches.
        std::string Identity(const AENode& in_node)
        {
            return in_node.GetLogString().GetAsAnsiString() + std::to_string(reinterpret_cast<std::uintptr_t>(&in_node));
        }

        bool WriteAll(int in_fd, const std::string& in_text)
        {
            std::size_t written = 0;
            while (written < in_text.size())
            {
                const ssize_t count = ::write(in_fd, in_text.data() + written, in_text.size() - written);
                // A write may take only part of the text, so the loop goes on from the offset
                // reached: after 4096 of 10000 bytes the next call offers the last 5904. A count
                // of zero also ends it as a failure, so the loop cannot spin.
                if (count <= 0)
                {
                    return false;
                }
                written += static_cast<std::size_t>(count);
            }
            return true;
        }
    }

    bool AEGraphVizLog::DumpToLog(AENode& in_root, const std::string& in_path)
    {
        std::string text = "digraph query {\n";
        try
        {
            AEGraphVizLogVisitor visitor(text);
            AETreeWalker walker(&in_root);
            while (walker.HasMore())
            {
                walker.GetNext()->AcceptVisitor(visitor);
            }
        }
        catch (...)
        {
            // A diagnostic drawing only: false tells the caller that none was made.
            return false;
        }
        text += "}\n";

        const std::lock_guard<std::mutex> lock(DumpMutex());
        const int fd = OpenForCurrentUser(in_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        if (fd < 0)
        {
            return false;
        }
        // The result is held until the descriptor is closed, so a failed write does not leak it.
        const bool ok = WriteAll(fd, text);
        ::close(fd);
        return ok;
    }

    // Only a reference is kept, so the string must outlive the visitor.
    AEGraphVizLogVisitor::AEGraphVizLogVisitor(std::string& io_text) : m_text(io_text)
    {
    }

    void AEGraphVizLogVisitor::DefaultVisit(AENode* in_node)
    {
        const std::string self = Identity(*in_node);
        for (std::uint32_t index = 0; index < in_node->GetChildCount(); ++index)
        {
            const AENode* child = in_node->GetChild(index);
            if (nullptr == child)
            {
                continue;
            }
            const std::string other = Identity(*child);
            m_text += "\"" + self + "\" -> \"" + other + "\"\n";
            m_text += "\"" + other + "\"[label = \"" + child->GetLogString().GetAsAnsiString() + "\"]\n";
        }
    }
}
