/*
 * Turns constant tables of char16_t texts into arrays of shared strings and hands out references
 * to their elements by index. Each getter keeps its array in a function-local static, so the first
 * call builds it under the language's guarded initialisation and later calls only check the index
 * and read.
 */
#include "SQLEngine/Parser/PSSharedTexts.h"

#include <array>

#include "SQLEngine/Parser/PSParseTypes.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        /// One shared string per row of a table, made once and never destroyed.
        template <std::size_t N, typename TRow, typename TPick>
        const std::array<kelvo_wstring, N>& MakeSharedTexts(const TRow (&in_rows)[N], TPick in_pick)
        {
            // No code deletes the array, so references handed out earlier still hold while other
            // statics are torn down.
            auto* texts = new std::array<kelvo_wstring, N>();
            for (std::size_t i = 0; i < N; ++i)
            {
                // The picker chooses one column of the row. A null text leaves the
                // default-constructed element, which is the NULL string a caller sees for a row
                // without text.
                const char16_t* text = in_pick(in_rows[i]);
                if (nullptr != text)
                {
                    (*texts)[i] = kelvo_wstring(text);
                }
            }
            return *texts;
        }

        template <std::size_t N>
        const kelvo_wstring& PickShared(const std::array<kelvo_wstring, N>& in_texts, std::int32_t in_index)
        {
            // The sign is tested before the cast, which would turn -1 into a huge index.
            KELVO_ASSERT((0 <= in_index) && (static_cast<std::size_t>(in_index) < N));
            return in_texts[static_cast<std::size_t>(in_index)];
        }
    }

    const kelvo_wstring& PSGetNonTerminalLogName(std::int32_t in_kind)
    {
        // The kind is used as the row number, so the table's rows must stay in the order of the
        // kind values.
        static const auto& s_texts =
            MakeSharedTexts(PS_NON_TERMINAL_TEXTS, [](const PSNonTerminalText& in_row) { return in_row.m_logName; });
        return PickShared(s_texts, in_kind);
    }

    const kelvo_wstring& PSGetNonTerminalSqlText(std::int32_t in_kind)
    {
        static const auto& s_texts =
            MakeSharedTexts(PS_NON_TERMINAL_TEXTS, [](const PSNonTerminalText& in_row) { return in_row.m_sqlText; });
        return PickShared(s_texts, in_kind);
    }

    const kelvo_wstring& PSGetFlagSqlText(std::int32_t in_flag)
    {
        static const auto& s_texts =
            MakeSharedTexts(PS_FLAG_TEXTS, [](const PSFlagText& in_row) { return in_row.m_sqlText; });
        return PickShared(s_texts, in_flag);
    }

    const kelvo_wstring& PSGetFlagName(std::int32_t in_flag)
    {
        static const auto& s_texts =
            MakeSharedTexts(PS_FLAG_TEXTS, [](const PSFlagText& in_row) { return in_row.m_name; });
        return PickShared(s_texts, in_flag);
    }

    const kelvo_wstring& PSGetDataTypeName(std::int32_t in_dataType)
    {
        static const auto& s_texts =
            MakeSharedTexts(PS_DATA_TYPE_NAMES, [](const char16_t* in_row) { return in_row; });
        return PickShared(s_texts, in_dataType);
    }

    const kelvo_wstring& PSGetNullText()
    {
        // A pointer is kept instead of a string object, so no destructor is registered for program
        // exit.
        static const kelvo_wstring* const s_text = new kelvo_wstring(PS_NULL_TEXT);
        return *s_text;
    }

    const kelvo_wstring& PSGetParameterText()
    {
        static const kelvo_wstring* const s_text = new kelvo_wstring(PS_PARAMETER_TEXT);
        return *s_text;
    }
}
