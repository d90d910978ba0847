#include "shared-driversupport/Source/GeneralUtils/DSJSONUtils.h"

#include <iterator>

namespace Kelvo::DriverSupport
{
    namespace
    {
        /// By parse error code, 0 to 17 in the order of the parser's error enumeration, then
        /// the codes of our own.
        constexpr const char16_t* const JSON_PARSE_ERROR_KEYS[] = {
            u"DSkParseErrorNone",
            u"DSkParseErrorDocumentEmpty",
            u"DSkParseErrorDocumentRootNotSingular",
            u"DSkParseErrorValueInvalid",
            u"DSkParseErrorObjectMissName",
            u"DSkParseErrorObjectMissColon",
            u"DSkParseErrorObjectMissCommaOrCurlyBracket",
            u"DSkParseErrorArrayMissCommaOrSquareBracket",
            u"DSkParseErrorStringUnicodeEscapeInvalidHex",
            u"DSkParseErrorStringUnicodeSurrogateInvalid",
            u"DSkParseErrorStringEscapeInvalid",
            u"DSkParseErrorStringMissQuotationMark",
            u"DSkParseErrorStringInvalidEncoding",
            u"DSkParseErrorNumberTooBig",
            u"DSkParseErrorNumberMissFraction",
            u"DSkParseErrorNumberMissExponent",
            u"DSkParseErrorTermination",
            u"DSkParseErrorUnspecificSyntaxError",
            u"DSkParseErrorNestingTooDeep",
        };
        static_assert(DSJSONUtils::PARSE_ERROR_NESTING_TOO_DEEP + 1 == std::size(JSON_PARSE_ERROR_KEYS));
        static_assert(rapidjson::kParseErrorUnspecificSyntaxError + 1 == DSJSONUtils::PARSE_ERROR_NESTING_TOO_DEEP);

        /// True when an array or object of the text opens more than MAX_NESTING_DEPTH levels
        /// deep. Brackets inside strings do not count. Up to the parser's first error the
        /// text is a valid prefix, where this count and the parser agree.
        bool IsNestedTooDeep(const char* in_text, std::size_t in_length)
        {
            std::size_t depth = 0;
            bool inString = false;
            bool escaped = false;
            for (std::size_t i = 0; i < in_length; ++i)
            {
                const char character = in_text[i];
                if (inString)
                {
                    if (escaped)
                    {
                        escaped = false;
                    }
                    else if ('\\' == character)
                    {
                        escaped = true;
                    }
                    else if ('"' == character)
                    {
                        inString = false;
                    }
                    continue;
                }
                switch (character)
                {
                case '"': inString = true; break;
                case '[':
                case '{':
                    if (++depth > DSJSONUtils::MAX_NESTING_DEPTH)
                    {
                        return true;
                    }
                    break;
                case ']':
                case '}': depth -= (0 == depth) ? 0 : 1; break;
                default: break;
                }
            }
            return false;
        }
    }

    Support::kelvo_wstring DSJSONUtils::GetParseErrorMessageKey(int in_parseErrorCode)
    {
        const bool known = (0 <= in_parseErrorCode) &&
                           (in_parseErrorCode < static_cast<int>(std::size(JSON_PARSE_ERROR_KEYS)));
        return Support::kelvo_wstring(JSON_PARSE_ERROR_KEYS[known ? in_parseErrorCode : 0]);
    }

    int DSJSONUtils::Parse(const char* in_text, std::size_t in_length, rapidjson::Document& out_document)
    {
        if (IsNestedTooDeep(in_text, in_length))
        {
            out_document.SetNull();
            return PARSE_ERROR_NESTING_TOO_DEEP;
        }
        // Within the limit the parser's recursion stays shallow, and its error codes are those
        // callers and users know.
        out_document.Parse(in_text, in_length);
        return out_document.HasParseError() ? static_cast<int>(out_document.GetParseError()) : 0;
    }

    const rapidjson::Value* DSJSONUtils::FindMember(const rapidjson::Value& in_object, const char* in_name)
    {
        if (!in_object.IsObject())
        {
            return nullptr;
        }
        const auto member = in_object.FindMember(in_name);
        return (in_object.MemberEnd() == member) ? nullptr : &member->value;
    }
}
