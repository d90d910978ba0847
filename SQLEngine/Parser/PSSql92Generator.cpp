#include "SQLEngine/Parser/PSSql92Generator.h"

#include "SQLEngine/Parser/PSParseNode.h"

namespace Kelvo::SQLEngine
{
    Support::kelvo_wstring PSSql92Generator::GenerateSql(const PSParseNode& in_node)
    {
        if (PS_DT_PARENT != in_node.GetDataType())
        {
            const Support::kelvo_wstring& text = in_node.ToString();
            return text.IsNull() ? Support::kelvo_wstring(u"") : text;
        }
        Support::kelvo_wstring text(u"");
        bool first = true;
        const std::uint32_t count = in_node.GetChildCount();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const PSParseNode* child = in_node.GetChild(i);
            // An omitted optional element writes nothing.
            if ((nullptr == child) || (PS_DT_NULL == child->GetDataType()))
            {
                continue;
            }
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
