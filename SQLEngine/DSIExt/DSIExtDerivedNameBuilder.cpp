#include "SQLEngine/DSIExt/DSIExtDerivedNameBuilder.h"

#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSSql92Generator.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        kelvo_wstring DerivedNameOfOperand(const PSParseNode& in_node)
        {
            if (PS_DT_PARENT == in_node.GetDataType())
            {
                // Applications see this text as a column name: a fresh generator each time,
                // row limits written as TOP.
                PSSql92Generator generator(false);
                return generator.GenerateSqlFragment(&in_node);
            }
            const kelvo_wstring& text = in_node.ToString();
            const std::u16string units = text.IsNull() ? std::u16string() : text.GetAsPlatformWString();
            if ((PS_DT_LITERAL == in_node.GetDataType()) && (PS_LITERAL_CHARSTR == in_node.GetLiteralType()) &&
                (units.size() > 1) && (u'\'' == units.front()) && (u'\'' == units.back()))
            {
                return kelvo_wstring(units.substr(1, units.size() - 2));
            }
            return text.IsNull() ? kelvo_wstring(u"") : text;
        }
    }

    DSIExtDerivedNameBuilder::~DSIExtDerivedNameBuilder() = default;

    kelvo_wstring DSIExtDerivedNameBuilder::BuildName(
        kelvo_wstring& out_name,
        const kelvo_wstring& in_qualifier,
        const kelvo_wstring& in_expressionName,
        const std::vector<const PSParseNode*>& in_operands)
    {
        out_name = in_expressionName;
        if (out_name.IsNull())
        {
            out_name = kelvo_wstring(u"");
            bool first = true;
            for (const PSParseNode* operand : in_operands)
            {
                KELVO_ASSERT(operand);
                if (!first)
                {
                    out_name += kelvo_wstring(u"_");
                }
                out_name += DerivedNameOfOperand(*operand);
                first = false;
            }
        }
        if (!in_qualifier.IsNull())
        {
            out_name += kelvo_wstring(u"_") + in_qualifier;
        }
        return out_name;
    }
}
