#pragma once

#include <concepts>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    /// The text argument of the interval classes' text constructors: a kelvo_wstring and
    /// nothing that merely converts to one. kelvo_wstring takes a character pointer, so a
    /// literal 0 would convert to it and TDWYearMonthInterval(0, 11, false) would be
    /// ambiguous between the fields and a text.
    class TDWValueText
    {
    public:
        template <typename Text>
            requires std::same_as<Text, kelvo_wstring>
        TDWValueText(const Text& in_text) : m_text(in_text)
        {
        }

        operator const kelvo_wstring&() const
        {
            return m_text;
        }

    private:
        /// Lives as long as the constructor call that takes it.
        const kelvo_wstring& m_text;
    };
}
