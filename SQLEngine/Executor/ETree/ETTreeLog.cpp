#include "SQLEngine/Executor/ETree/ETTreeLog.h"

#include <vector>

#include "SQLEngine/Executor/ETree/ETNode.h"
#include "SQLEngine/Executor/ETree/ETTreeWalker.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    std::size_t ETTreeLog::CountNodes(ETNode* in_root)
    {
        KELVO_ASSERT(in_root);
        std::size_t count = 0;
        for (ETTreeWalker walker(in_root); walker.HasMore(); walker.GetNext())
        {
            ++count;
        }
        return count;
    }

    Support::kelvo_wstring ETTreeLog::GetTreeLog(ETNode* in_root)
    {
        std::vector<Support::kelvo_wstring> lines;
        lines.reserve(CountNodes(in_root));
        const Support::kelvo_wstring indentUnit("    ");
        for (ETTreeWalker walker(in_root); walker.HasMore();)
        {
            const std::size_t level = walker.GetNextLevel();
            ETNode* node = walker.GetNext();
            Support::kelvo_wstring line;
            for (std::size_t i = 0; i < level; ++i)
            {
                line += indentUnit;
            }
            line += node->GetLogString();
            lines.push_back(std::move(line));
        }

        Support::kelvo_wstring result;
        for (std::size_t i = 0; i < lines.size(); ++i)
        {
            if (0 != i)
            {
                result += Support::kelvo_wstring("\n");
            }
            result += lines[i];
        }
        return result;
    }
}
