#include "SQLEngine/Parser/PSSql92Generator.h"

#include <memory>

#include "SQLEngine/Parser/PSParseNode.h"

namespace Kelvo::SQLEngine
{
    Support::kelvo_wstring PSSql92Generator::GenerateSql(const PSParseNode& in_node)
    {
        if (!in_node.HasChildren())
        {
            return in_node.GetText().IsNull() ? Support::kelvo_wstring(u"") : in_node.GetText();
        }
        Support::kelvo_wstring text(u"");
        bool first = true;
        for (const std::unique_ptr<PSParseNode>& child : in_node.GetChildren())
        {
            if (!first)
            {
                text += Support::kelvo_wstring(u" ");
            }
            text += GenerateSql(*child);
            first = false;
        }
        return text;
    }
}
