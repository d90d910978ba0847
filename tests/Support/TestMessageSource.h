/*
 * Lets tests run code that loads messages against texts they registered themselves. Both loads and
 * the error code query go through one lookup, keyed by component and the key's UTF-8 form, so a
 * test registers each message it expects before the code under test asks for it. Loads also leave
 * a count and the last locale behind for the test to check; the locale plays no part in choosing
 * the text.
 */
#pragma once

// A message source for tests: messages are registered by component and key; numbered
// placeholders (%1%, %2%, ...) are replaced by the parameters; an unknown key throws.

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Support/IMessageSource.h"

namespace Kelvo::Support::TestHelpers
{
    class TestMessageSource : public IMessageSource
    {
    public:
        void Add(std::int32_t in_componentId, const std::string& in_key, const std::u16string& in_text, std::int32_t in_code)
        {
            // Registering the same component and key again replaces the earlier text and code.
            m_messages[{in_componentId, in_key}] = {in_text, in_code};
        }

        std::int32_t GetNativeErrorCode(const kelvo_wstring& in_messageKey, std::int32_t in_componentId) override
        {
            return Find(in_messageKey, in_componentId).second;
        }

        void LoadMessage(
            const kelvo_string& in_locale,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_componentId,
            const std::vector<kelvo_wstring>& in_parameters,
            kelvo_wstring& out_message,
            std::int32_t& out_nativeErrorCode) override
        {
            // Counted before the lookup, so a load that throws for an unknown key still counts and
            // still sets the locale, while the out parameters keep their old values.
            ++m_loads;
            m_lastLocale = in_locale;
            const auto& [text, code] = Find(in_messageKey, in_componentId);
            // Placeholders are replaced in a copy; the text bound above is the registered one and
            // must serve later loads unchanged.
            std::u16string result = text;
            for (std::size_t i = 0; i < in_parameters.size(); ++i)
            {
                // Parameters are numbered from 1, and the closing percent sign keeps %1% from
                // matching inside %10%.
                const std::u16string placeholder = u"%" + Number(i + 1) + u"%";
                for (std::size_t at = result.find(placeholder); std::u16string::npos != at; at = result.find(placeholder, at))
                {
                    const std::u16string value = in_parameters[i].GetAsPlatformWString();
                    result.replace(at, placeholder.size(), value);
                    // Steps over the inserted value: a first parameter that itself reads "%1%"
                    // would otherwise be found again without end.
                    at += value.size();
                }
            }
            out_message = kelvo_wstring(result);
            out_nativeErrorCode = code;
        }

        void LoadMessage(
            const kelvo_string& in_locale,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_componentId,
            kelvo_wstring& out_message,
            std::int32_t& out_nativeErrorCode) override
        {
            ++m_loads;
            m_lastLocale = in_locale;
            const auto& [text, code] = Find(in_messageKey, in_componentId);
            // Without parameters the text goes out as registered, placeholders included.
            out_message = kelvo_wstring(text);
            out_nativeErrorCode = code;
        }

        int m_loads = 0;
        kelvo_string m_lastLocale;

    private:
        static std::u16string Number(std::size_t in_value)
        {
            const std::string digits = std::to_string(in_value);
            // Decimal digits are ASCII, so widening them one by one gives valid UTF-16.
            return std::u16string(digits.begin(), digits.end());
        }

        // The reference points into the map, so callers copy what they want to change.
        const std::pair<std::u16string, std::int32_t>& Find(const kelvo_wstring& in_key, std::int32_t in_componentId) const
        {
            const auto it = m_messages.find({in_componentId, in_key.GetAsUTF8()});
            if (m_messages.end() == it)
            {
                throw std::out_of_range("no message " + in_key.GetAsUTF8());
            }
            return it->second;
        }

        std::map<std::pair<std::int32_t, std::string>, std::pair<std::u16string, std::int32_t>> m_messages;
    };
}
