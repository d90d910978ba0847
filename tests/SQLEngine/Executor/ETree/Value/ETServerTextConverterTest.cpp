#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/Executor/ETree/Value/ETServerTextConverter.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETText.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        std::string Bytes(const std::vector<std::uint8_t>& in_bytes)
        {
            return std::string(in_bytes.begin(), in_bytes.end());
        }

        const std::string R = "\xEF\xBF\xBD"; // U+FFFD

        struct Form
        {
            const char* m_name;
            std::string m_bytes;
            /// As the server writes the text out.
            std::string m_written;
            /// As the server's UPPER and LOWER read it (UTF-8 of what they read).
            std::string m_read;
        };

        // Each invalid UTF-8 form, as the server writes it out and as its functions that
        // change characters read it: they differ for a surrogate alone.
        const std::vector<Form> FORMS = {
            {"surrogate", Bytes({0xED, 0xA0, 0x80}), R, R + R + R},
            {"last surrogate", Bytes({0xED, 0xBF, 0xBF}), R, R + R + R},
            {"surrogate cut short", Bytes({0xED, 0xA0}), R, R + R},
            {"two surrogates", Bytes({0xED, 0xA0, 0x80, 0xED, 0xB0, 0x80}), R + R, R + R + R + R + R + R},
            {"last before the surrogates", Bytes({0xED, 0x9F, 0xBF}), Bytes({0xED, 0x9F, 0xBF}), Bytes({0xED, 0x9F, 0xBF})},
            {"lone continuation", Bytes({0x80}), R, R},
            {"two continuations", Bytes({0x80, 0x80}), R + R, R + R},
            {"continuation then ASCII", Bytes({0xBF, 0x41}), R + "A", R + "A"},
            {"overlong of two", Bytes({0xC0, 0x80}), R + R, R + R},
            {"overlong of two, C1", Bytes({0xC1, 0xBF}), R + R, R + R},
            {"overlong of three", Bytes({0xE0, 0x80, 0x80}), R + R + R, R + R + R},
            {"overlong of four", Bytes({0xF0, 0x80, 0x80, 0x80}), R + R + R + R, R + R + R + R},
            {"overlong of four, 8F", Bytes({0xF0, 0x8F, 0x80, 0x80}), R + R + R + R, R + R + R + R},
            {"two-byte cut short", Bytes({0xC3}), R, R},
            {"three-byte cut short", Bytes({0xE2, 0x82}), R, R},
            {"four-byte cut short", Bytes({0xF0, 0x9F, 0x98}), R, R},
            {"three-byte cut by ASCII", Bytes({0xE2, 0x82, 0x41}), R + "A", R + "A"},
            {"beyond U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), R + R + R + R, R + R + R + R},
            {"lead F5", Bytes({0xF5, 0x80, 0x80, 0x80}), R + R + R + R, R + R + R + R},
            {"lead F8", Bytes({0xF8, 0x88, 0x80, 0x80}), R + R + R + R, R + R + R + R},
            {"FF", Bytes({0xFF}), R, R},
            {"valid around an invalid byte", Bytes({0xC3, 0xA9, 0xFF, 0x41}), "\xC3\xA9" + R + "A", "\xC3\xA9" + R + "A"},
            {"valid four bytes", Bytes({0xF0, 0x9F, 0x98, 0x80}), "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
            {"ASCII", "plain", "plain", "plain"},
        };

        TEST(ETServerTextConverterTest, InvalidUtf8IsWrittenAndReadAsTheServerDoes)
        {
            for (const Form& form : FORMS)
            {
                SCOPED_TRACE(form.m_name);
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(form.m_bytes.data());
                EXPECT_EQ(form.m_written, ETServerTextOfBytes(bytes, form.m_bytes.size()));
                EXPECT_EQ(form.m_read, ETText::Encode(ETReadBytesAsServerStrings(bytes, form.m_bytes.size()), Support::ENC_UTF8));
                // Text given back as it is, and that alone, is well-formed.
                EXPECT_EQ(form.m_written == form.m_bytes, ETIsWellFormedUtf8(bytes, form.m_bytes.size()));
            }
        }

        // The check of well-formed text reads ASCII 32 and eight bytes at a time: each form at
        // every place in a longer ASCII text (the first and last bytes of a word or of a block
        // of four, across two, cut short by the end) is still told apart, and the text is
        // written as the form alone is.
        TEST(ETServerTextConverterTest, AFormAnywhereInALongerTextIsToldApart)
        {
            for (const Form& form : FORMS)
            {
                SCOPED_TRACE(form.m_name);
                for (std::size_t before = 0; before <= 41; ++before)
                {
                    for (const std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{9}})
                    {
                        const std::string text = std::string(before, 'x') + form.m_bytes + std::string(after, 'y');
                        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
                        const std::string written = std::string(before, 'x') + form.m_written + std::string(after, 'y');
                        EXPECT_EQ(form.m_written == form.m_bytes, ETIsWellFormedUtf8(bytes, text.size())) << before << " " << after;
                        // A form cut short by the end is cut short no longer when ASCII follows it.
                        if (0 == after)
                        {
                            EXPECT_EQ(written, ETServerTextOfBytes(bytes, text.size())) << before;
                        }
                    }
                }
            }
            EXPECT_TRUE(ETIsWellFormedUtf8(nullptr, 0));
        }
    }
}
