#include "tools/LogText.h"

namespace
{
    bool IsEscapedByte(unsigned char in_byte)
    {
        return (in_byte < 0x20) || (0x7F == in_byte);
    }

    /// The bytes that make a backslash ahead of them read as an escape.
    bool FollowsAsEscape(unsigned char in_byte)
    {
        return IsEscapedByte(in_byte) || ('n' == in_byte) || ('r' == in_byte) || ('t' == in_byte) ||
               ('x' == in_byte) || ('\\' == in_byte);
    }
}

void AppendEscapedLogText(std::string_view in_text, std::string& io_line)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    io_line.reserve(io_line.size() + in_text.size());
    for (std::size_t i = 0; i < in_text.size(); ++i)
    {
        const auto byte = static_cast<unsigned char>(in_text[i]);
        switch (byte)
        {
            case '\n':
                io_line += "\\n";
                continue;
            case '\r':
                io_line += "\\r";
                continue;
            case '\t':
                io_line += "\\t";
                continue;
            case '\\':
                io_line += '\\';
                if ((i + 1 < in_text.size()) && FollowsAsEscape(static_cast<unsigned char>(in_text[i + 1])))
                {
                    io_line += '\\';
                }
                continue;
            default:
                break;
        }
        if (IsEscapedByte(byte))
        {
            io_line += "\\x";
            io_line += DIGITS[byte >> 4];
            io_line += DIGITS[byte & 0x0F];
            continue;
        }
        io_line += static_cast<char>(byte);
    }
}

std::string EscapeLogText(std::string_view in_text)
{
    std::string escaped;
    AppendEscapedLogText(in_text, escaped);
    return escaped;
}
