#include "E2EScript.h"

#include <charconv>
#include <fstream>
#include <mutex>

#include "Support/ErrorException.h"
#include "tools/AsciiCase.h"

namespace KelvoE2E
{
    namespace
    {
        using Kelvo::Support::kelvo_wstring;

        /// The keys the script reads from the connection string, next to the fixture file.
        constexpr const char* SCRIPT_KEYS[] = {"Required", "Optional", "Secret", "Password",
                                                   "BadPasswordState", "BadPasswordText", "TxnCapable",
                                                   "IgnoreTransactions", "ReadOnly", "CommitFailureState",
                                                   "CommitFailureText", "Journal"};

        std::vector<std::string> SplitList(const std::string& in_value)
        {
            std::vector<std::string> items;
            std::size_t start = 0;
            while (start <= in_value.size())
            {
                const std::size_t comma = std::min(in_value.find(',', start), in_value.size());
                if (comma > start)
                {
                    items.push_back(in_value.substr(start, comma - start));
                }
                start = comma + 1;
            }
            return items;
        }

        std::string Trimmed(const std::string& in_text)
        {
            const std::size_t first = in_text.find_first_not_of(" \t\r");
            if (std::string::npos == first)
            {
                return std::string();
            }
            return in_text.substr(first, in_text.find_last_not_of(" \t\r") - first + 1);
        }

        /// The setting's value as UTF-16 text, or nothing.
        bool FindText(const Kelvo::DSI::DSIConnSettingRequestMap& in_settings, const char* in_key,
                      std::string& out_value)
        {
            for (const auto& [key, value] : in_settings)
            {
                if (key.CaseInsensitiveEquals(kelvo_wstring::CreateFromUTF8(in_key)))
                {
                    out_value = value.GetWString().GetAsUTF8();
                    return true;
                }
            }
            return false;
        }
    }

    E2EScript E2EScript::Read(const Kelvo::DSI::DSIConnSettingRequestMap& in_settings)
    {
        E2EScript script;
        std::string fixture;
        if (FindText(in_settings, "Fixture", fixture) && !fixture.empty())
        {
            std::ifstream file(fixture);
            if (!file)
            {
                throw Kelvo::Support::ErrorException(
                    Kelvo::Support::DIAG_GENERAL_ERROR, Kelvo::Support::PREFORMATTED_MESSAGE, 0,
                    kelvo_wstring::CreateFromUTF8("The fixture file " + fixture + " does not open."));
            }
            std::string line;
            while (std::getline(file, line))
            {
                const std::string text = line;
                const std::size_t equals = text.find('=');
                if (text.empty() || ('#' == text[0]) || (std::string::npos == equals))
                {
                    continue;
                }
                script.Apply(Trimmed(text.substr(0, equals)), Trimmed(text.substr(equals + 1)));
            }
        }
        for (const char* key : SCRIPT_KEYS)
        {
            std::string value;
            if (FindText(in_settings, key, value))
            {
                script.Apply(key, value);
            }
        }
        return script;
    }

    void E2EScript::Apply(const std::string& in_key, const std::string& in_value)
    {
        const std::string keyText = in_key;
        const char* const key = keyText.c_str();
        const auto is = [key](const char* in_name) { return Kelvo::EqualsAsciiNoCase(key, in_name); };
        const std::string text = in_value;
        if (is("required"))
        {
            m_required = SplitList(in_value);
        }
        else if (is("optional"))
        {
            m_optional = SplitList(in_value);
        }
        else if (is("secret"))
        {
            m_secret = in_value;
        }
        else if (is("password"))
        {
            m_hasPassword = true;
            m_password = in_value;
        }
        else if (is("badpasswordstate"))
        {
            m_badPasswordState = text;
        }
        else if (is("badpasswordtext"))
        {
            m_badPasswordText = in_value;
        }
        else if (is("txncapable"))
        {
            std::from_chars(text.data(), text.data() + text.size(), m_txnCapable);
        }
        else if (is("ignoretransactions"))
        {
            m_ignoreTransactions = ("1" == text) || Kelvo::EqualsAsciiNoCase(text.c_str(), "true");
        }
        else if (is("readonly"))
        {
            m_readOnly = text;
        }
        else if (is("commitfailurestate"))
        {
            m_commitFailureState = text;
        }
        else if (is("commitfailuretext"))
        {
            m_commitFailureText = in_value;
        }
        else if (is("journal"))
        {
            m_journal = text;
        }
    }

    void E2EScript::Journal(const std::string& in_line) const
    {
        if (m_journal.empty())
        {
            return;
        }
        // Connections of several threads (and processes) append to one file: one write of a
        // whole line each, in append mode.
        static std::mutex* const s_lock = new std::mutex();
        std::lock_guard<std::mutex> lock(*s_lock);
        std::ofstream file(m_journal, std::ios::app | std::ios::binary);
        file << in_line << '\n';
    }
}
