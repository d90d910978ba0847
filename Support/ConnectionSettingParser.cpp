/*
 * Reads ODBC connection strings into maps and writes maps back as connection strings or
 * browse-connect responses. Parsing turns the text into UTF-8 and lets a scanner take key and
 * value in turns, keeping each value both unescaped and as written. EscapeValue is the counterpart
 * of the scanner's brace handling, so the two must change together. Key comparisons use the maps'
 * own ordering, so that they agree with map lookups.
 */
#include "Support/ConnectionSettingParser.h"

#include <cstring>
#include <string>

#include "Support/Exceptions/SupportException.h"
#include "Support/KelvoStringUtils.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        [[noreturn]] void ThrowMalformed()
        {
            KELVO_THROW(SupportException(SupportError(KV_ERR_PARSE_CONN_STR)));
        }

        /// Walks the UTF-8 bytes of one connection string.
        class Scanner
        {
        public:
            explicit Scanner(const kelvo_string& in_text) :
                m_text(in_text)
            {
                // Keys and values are collected one at a time in this one buffer.
                m_buffer.reserve(in_text.size());
            }

            bool AtEnd() const
            {
                return m_position >= m_text.size();
            }

            char Peek() const
            {
                // Does no bounds check; callers test AtEnd() first.
                return m_text[m_position];
            }

            void SkipBlanks()
            {
                while (!AtEnd() && IsBlank(Peek()))
                {
                    ++m_position;
                }
            }

            /// Steps over a ';' at the current position; false when there is none.
            bool SkipSemicolon()
            {
                if (!AtEnd() && (';' == Peek()))
                {
                    ++m_position;
                    return true;
                }
                return false;
            }

            /// The key up to the next '=' (which is passed), trimmed.
            kelvo_wstring ReadKey()
            {
                const std::size_t equals = m_text.find('=', m_position);
                // Text without a further '=' and a pair that starts with '=' are both malformed.
                if ((kelvo_string::npos == equals) || (equals == m_position))
                {
                    ThrowMalformed();
                }
                m_buffer.assign(m_text, m_position, equals - m_position);
                m_position = equals + 1;
                kelvo_wstring key = kelvo_wstring::CreateFromUTF8(m_buffer);
                key.Trim();
                // Trimming can leave nothing of a key that did have bytes, so emptiness is tested
                // again.
                if (0 == key.GetLength())
                {
                    ThrowMalformed();
                }
                return key;
            }

            /// The value after '=' into out_value (unescaped) and out_raw (as written).
            void ReadValue(kelvo_wstring& out_value, kelvo_wstring& out_raw)
            {
                // Blanks after '=' are passed before start is taken, so they appear in neither
                // output.
                SkipBlanks();
                const std::size_t start = m_position;
                m_buffer.clear();
                // Inside braces a ';' is plain data, "}}" stands for one '}' and a single '}' ends
                // the value. The text {a}}b} gives the value a}b and the raw text {a}}b}. Reaching
                // the end before the closing brace is malformed.
                if (!AtEnd() && ('{' == Peek()))
                {
                    ++m_position;
                    for (;;)
                    {
                        if (AtEnd())
                        {
                            ThrowMalformed();
                        }
                        // The position moves past the byte at once, so the Peek() below looks at
                        // the one after it.
                        const char byte = m_text[m_position++];
                        if ('}' != byte)
                        {
                            m_buffer.push_back(byte);
                            continue;
                        }
                        if (!AtEnd() && ('}' == Peek()))
                        {
                            m_buffer.push_back('}');
                            ++m_position;
                            continue;
                        }
                        break;
                    }
                }
                else
                {
                    // An unbraced value runs to the next ';' or the end of the text, and blanks
                    // before the ';' stay in it. The ';' itself is left for the caller to skip.
                    const std::size_t semicolon = m_text.find(';', m_position);
                    m_position = (kelvo_string::npos == semicolon) ? m_text.size() : semicolon;
                    m_buffer.assign(m_text, start, m_position - start);
                }
                out_value = kelvo_wstring::CreateFromUTF8(m_buffer);
                // The buffer can be reused for the raw text only now that out_value has been built
                // from it.
                m_buffer.assign(m_text, start, m_position - start);
                out_raw = kelvo_wstring::CreateFromUTF8(m_buffer);
            }

        private:
            // Held by reference, so the string must outlive the scanner.
            const kelvo_string& m_text;
            std::size_t m_position = 0;
            kelvo_string m_buffer;
        };

        const kelvo_wstring& DriverKey()
        {
            // Allocated on first use and never deleted, so the reference stays usable even while
            // other static objects are being destroyed.
            static const kelvo_wstring* const s_key = new kelvo_wstring(u"DRIVER");
            return *s_key;
        }

        const kelvo_wstring& DsnKey()
        {
            static const kelvo_wstring* const s_key = new kelvo_wstring(u"DSN");
            return *s_key;
        }

        bool KeysEqual(const WStringCaseInsensitiveLess& in_less, const kelvo_wstring& in_left,
                       const kelvo_wstring& in_right)
        {
            // Two keys are equal when neither sorts before the other, which is the rule std::map
            // applies.
            return !in_less(in_left, in_right) && !in_less(in_right, in_left);
        }

        /// Reserved characters of ODBC connection strings: a value holding one is braced.
        bool IsReserved(char in_byte)
        {
            // std::strchr also finds the terminator of its string, so a zero byte has to be
            // excluded separately.
            return (nullptr != std::strchr("!()*,;=?@[]{}", in_byte)) && ('\0' != in_byte);
        }
    }

    // Returns true when DRIVER occurs before any DSN. "DSN=a;DRIVER=b" gives false, and so does a
    // string with neither key.
    bool ConnectionSettingParser::ParseConnectionString(
        const kelvo_wstring& in_connectionString,
        ConnectionSettingMap& out_values,
        ConnectionSettingMap& out_rawValues)
    {
        if (in_connectionString.IsNull())
        {
            ThrowMalformed();
        }
        // Searching bytes is sound in UTF-8, because the ASCII delimiters never occur inside a
        // multi-byte character.
        const kelvo_string text = in_connectionString.GetAsUTF8();
        const WStringCaseInsensitiveLess less = out_values.key_comp();
        bool driverFirst = false;
        bool decided = false;

        Scanner scanner(text);
        while (!scanner.AtEnd())
        {
            // Empty segments: ";" alone, or blanks and ";".
            scanner.SkipBlanks();
            if (scanner.SkipSemicolon())
            {
                continue;
            }
            if (scanner.AtEnd())
            {
                // Only blanks where a pair must begin.
                ThrowMalformed();
            }

            kelvo_wstring key = scanner.ReadKey();
            kelvo_wstring value;
            kelvo_wstring raw;
            scanner.ReadValue(value, raw);

            // Whichever of the two keys comes first settles the result; later ones no longer
            // count.
            if (!decided)
            {
                if (KeysEqual(less, key, DriverKey()))
                {
                    driverFirst = true;
                    decided = true;
                }
                else if (KeysEqual(less, key, DsnKey()))
                {
                    decided = true;
                }
            }

            // The first occurrence of a key wins: "UID=a;uid=b" keeps a. Entries already in
            // out_values when the call starts are kept as well.
            if (out_values.find(key) == out_values.end())
            {
                // The raw entry copies the key and must come first, since the next statement moves
                // the key away.
                out_rawValues.insert_or_assign(key, Variant(std::move(raw)));
                out_values.emplace(std::move(key), Variant(std::move(value)));
            }

            scanner.SkipBlanks();
            scanner.SkipSemicolon();
            // Passing trailing blanks here lets "A=1;  " end the loop; otherwise the next round
            // would find only blanks and throw.
            scanner.SkipBlanks();
        }
        return driverFirst;
    }

    // Writes one segment per setting in map order. A required key LANG labelled Language, with
    // values en and fr, becomes "LANG:Language={en,fr};", and an optional one gets a '*' in front.
    kelvo_wstring ConnectionSettingParser::ToBrowseString(const ConnectionSettingResponseMap& in_settings)
    {
        std::u16string result;
        for (const auto& [key, setting] : in_settings)
        {
            if (setting.IsOptional())
            {
                result += u'*';
            }
            result += key.GetAsPlatformWString();
            const kelvo_wstring label = setting.GetLabel();
            if (label.GetLength() > 0)
            {
                result += u':';
                result += label.GetAsPlatformWString();
            }
            result += u'=';
            const std::vector<Variant>& values = setting.GetValues();
            // A single value is written without braces; with no values the result is "{}".
            if (1 == values.size())
            {
                result += values.front().GetWString().GetAsPlatformWString();
            }
            else
            {
                result += u'{';
                for (std::size_t i = 0; i < values.size(); ++i)
                {
                    if (i > 0)
                    {
                        result += u',';
                    }
                    result += values[i].GetWString().GetAsPlatformWString();
                }
                result += u'}';
            }
            result += u';';
        }
        return kelvo_wstring(result);
    }

    // Map order would otherwise decide which of DRIVER and DSN comes first, and the parser draws
    // its result from that. With in_driverFirst false, the entries DRIVER=x and DSN=y give
    // "DSN=y;DRIVER=x;". If the leading key is absent, map order stands.
    kelvo_wstring ConnectionSettingParser::ToConnectionString(const ConnectionSettingMap& in_settings,
                                                              bool in_driverFirst)
    {
        const kelvo_wstring& leadingKey = in_driverFirst ? DriverKey() : DsnKey();
        const WStringCaseInsensitiveLess less = in_settings.key_comp();
        std::u16string result;
        bool leaderFound = false;
        for (const auto& [key, value] : in_settings)
        {
            std::u16string pair = key.GetAsPlatformWString();
            pair += u'=';
            pair += EscapeValue(value.GetWString()).GetAsPlatformWString();
            pair += u';';
            if (!leaderFound && KeysEqual(less, key, leadingKey))
            {
                leaderFound = true;
                // Inserting at the front pushes back the pairs already written. Map keys are
                // unique, so this happens at most once.
                result.insert(0, pair);
            }
            else
            {
                result += pair;
            }
        }
        return kelvo_wstring(result);
    }

    kelvo_wstring ConnectionSettingParser::EscapeValue(const kelvo_wstring& in_value)
    {
        const kelvo_string text = in_value.GetAsUTF8();
        // A leading blank forces braces, because ReadValue would skip it in an unbraced value.
        bool mustBrace = !text.empty() && IsBlank(text.front());
        for (const char byte : text)
        {
            // Testing before the assignment keeps an earlier true from being overwritten by the
            // next byte.
            if (mustBrace)
            {
                break;
            }
            mustBrace = IsReserved(byte);
        }
        if (!mustBrace)
        {
            return in_value;
        }
        kelvo_string braced;
        braced.reserve(text.size() + 2);
        braced.push_back('{');
        for (const char byte : text)
        {
            braced.push_back(byte);
            // Only '}' is doubled, as an inner '{' has no special meaning to ReadValue: a}b
            // becomes {a}}b}.
            if ('}' == byte)
            {
                braced.push_back('}');
            }
        }
        braced.push_back('}');
        return kelvo_wstring::CreateFromUTF8(braced);
    }
}
