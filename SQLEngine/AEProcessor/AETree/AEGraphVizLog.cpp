#include "SQLEngine/AEProcessor/AETree/AEGraphVizLog.h"

#include <fcntl.h>
#include <unistd.h>

#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "tools/CurrentUserFile.h"

namespace Kelvo::SQLEngine
{
    bool AEGraphVizLog::DumpToLog(const AEStatement& in_statement, const std::string& in_path)
    {
        const int fd = OpenForCurrentUser(in_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        if (fd < 0)
        {
            return false;
        }
        const std::string text =
            std::string("digraph AETree {\n  n0 [label=\"") + in_statement.GetNodeName() + "\"];\n}\n";
        std::size_t written = 0;
        bool ok = true;
        while (written < text.size())
        {
            const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
            if (count <= 0)
            {
                ok = false;
                break;
            }
            written += static_cast<std::size_t>(count);
        }
        ::close(fd);
        return ok;
    }
}
