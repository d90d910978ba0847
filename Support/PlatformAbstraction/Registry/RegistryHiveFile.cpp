#include "Support/PlatformAbstraction/Registry/RegistryHiveFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Support/KelvoStringUtils.h"
#include "tools/PrintBuffer.h"

namespace Kelvo::Support
{
    namespace
    {
        constexpr char16_t PATH_SEPARATOR = u'\\';

        /// A malformed line; caught by Parse, which adds the file and line.
        class ParseError : public std::runtime_error
        {
        public:
            using std::runtime_error::runtime_error;
        };

        std::string Trimmed(const std::string& in_text)
        {
            std::string text(in_text);
            TrimLeft(text);
            TrimRight(text);
            return text;
        }

        bool IsControl(char in_char)
        {
            const auto byte = static_cast<unsigned char>(in_char);
            return (byte < 0x20) || (0x7F == byte);
        }

        bool EqualNames(const kelvo_wstring& in_left, const kelvo_wstring& in_right)
        {
            // NULL and empty both mean the default value.
            if (in_left.IsNull() || in_right.IsNull())
            {
                return (0 == in_left.GetLength()) && (0 == in_right.GetLength());
            }
            return 0 == in_left.DoCaseInsensitiveCompare(in_right, CASE_COMPARE_FOLDED);
        }

        int HexDigit(char in_char)
        {
            if ((in_char >= '0') && (in_char <= '9'))
            {
                return in_char - '0';
            }
            if ((in_char >= 'a') && (in_char <= 'f'))
            {
                return in_char - 'a' + 10;
            }
            if ((in_char >= 'A') && (in_char <= 'F'))
            {
                return in_char - 'A' + 10;
            }
            return -1;
        }

        /// The quoted text starting at io_position (on the opening quote); io_position ends
        /// after the closing quote.
        std::string ParseQuoted(const std::string& in_text, std::size_t& io_position)
        {
            std::string result;
            std::size_t i = io_position + 1;
            while (i < in_text.size())
            {
                const char c = in_text[i];
                if ('"' == c)
                {
                    io_position = i + 1;
                    return result;
                }
                if ('\\' != c)
                {
                    result.push_back(c);
                    ++i;
                    continue;
                }
                if (i + 1 >= in_text.size())
                {
                    break;
                }
                const char escaped = in_text[i + 1];
                i += 2;
                switch (escaped)
                {
                    case '\\':
                    case '"':
                        result.push_back(escaped);
                        break;
                    case 'n':
                        result.push_back('\n');
                        break;
                    case 'r':
                        result.push_back('\r');
                        break;
                    case 't':
                        result.push_back('\t');
                        break;
                    case 'x':
                    {
                        const int high = (i < in_text.size()) ? HexDigit(in_text[i]) : -1;
                        const int low = (i + 1 < in_text.size()) ? HexDigit(in_text[i + 1]) : -1;
                        if ((high < 0) || (low < 0))
                        {
                            throw ParseError("\\x needs two hexadecimal digits");
                        }
                        result.push_back(static_cast<char>((high << 4) | low));
                        i += 2;
                        break;
                    }
                    default:
                        throw ParseError(FormatString("unknown escape \\%c", escaped));
                }
            }
            throw ParseError("quoted text without closing quote");
        }

        std::string Quote(const std::string& in_text)
        {
            std::string result("\"");
            for (const char c : in_text)
            {
                switch (c)
                {
                    case '\\':
                        result += "\\\\";
                        break;
                    case '"':
                        result += "\\\"";
                        break;
                    case '\n':
                        result += "\\n";
                        break;
                    case '\r':
                        result += "\\r";
                        break;
                    case '\t':
                        result += "\\t";
                        break;
                    default:
                        if (IsControl(c))
                        {
                            result += FormatString("\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
                        }
                        else
                        {
                            result.push_back(c);
                        }
                }
            }
            result.push_back('"');
            return result;
        }

        template <typename T>
        T ParseNumber(const std::string& in_text)
        {
            const std::string text = Trimmed(in_text);
            const char* begin = text.data();
            const char* end = text.data() + text.size();
            int base = 10;
            if ((text.size() > 2) && ('0' == text[0]) && (('x' == text[1]) || ('X' == text[1])))
            {
                begin += 2;
                base = 16;
            }
            T number = 0;
            const auto [last, error] = std::from_chars(begin, end, number, base);
            if ((begin == end) || (std::errc() != error) || (last != end))
            {
                throw ParseError(FormatString("\"%s\" is not a number of %zu bytes", text.c_str(), sizeof(T)));
            }
            return number;
        }

        std::vector<std::uint8_t> ParseBytes(const std::string& in_text)
        {
            std::vector<std::uint8_t> bytes;
            const std::string text = Trimmed(in_text);
            if (text.empty())
            {
                return bytes;
            }
            std::vector<kelvo_string> fields;
            SplitString(text, ',', fields);
            for (const kelvo_string& field : fields)
            {
                const std::string digits = Trimmed(field);
                if (digits.empty() || (digits.size() > 2))
                {
                    throw ParseError(FormatString("\"%s\" is not a hexadecimal byte", digits.c_str()));
                }
                int byte = 0;
                for (const char c : digits)
                {
                    const int digit = HexDigit(c);
                    if (digit < 0)
                    {
                        throw ParseError(FormatString("\"%s\" is not a hexadecimal byte", digits.c_str()));
                    }
                    byte = (byte << 4) | digit;
                }
                bytes.push_back(static_cast<std::uint8_t>(byte));
            }
            return bytes;
        }

        bool HasTypePrefix(const std::string& in_text)
        {
            return StartsWithNoCase(in_text, "dword:") || StartsWithNoCase(in_text, "qword:") ||
                   StartsWithNoCase(in_text, "hex:") || StartsWithNoCase(in_text, "hex(");
        }

        /// Parses the data part of a value line into the value's type and bytes.
        void ParseData(const std::string& in_text, RegistryValue& io_value)
        {
            if (!in_text.empty() && ('"' == in_text[0]))
            {
                std::size_t position = 0;
                const std::string text = ParseQuoted(in_text, position);
                if (!Trimmed(in_text.substr(position)).empty())
                {
                    throw ParseError("text after the closing quote");
                }
                io_value = RegistryValue::MakeString(io_value.m_name, kelvo_wstring::CreateFromUTF8(text));
                return;
            }
            if (StartsWithNoCase(in_text, "dword:"))
            {
                io_value = RegistryValue::MakeDWord(io_value.m_name, ParseNumber<std::uint32_t>(in_text.substr(6)));
                return;
            }
            if (StartsWithNoCase(in_text, "qword:"))
            {
                io_value = RegistryValue::MakeQWord(io_value.m_name, ParseNumber<std::uint64_t>(in_text.substr(6)));
                return;
            }
            if (StartsWithNoCase(in_text, "hex:"))
            {
                io_value.m_type = REGTYPE_BINARY;
                io_value.m_data = ParseBytes(in_text.substr(4));
                return;
            }
            if (StartsWithNoCase(in_text, "hex("))
            {
                const std::size_t close = in_text.find("):", 4);
                if (std::string::npos == close)
                {
                    throw ParseError("hex( needs a type and \"):\"");
                }
                io_value.m_type = ParseNumber<std::uint32_t>("0x" + in_text.substr(4, close - 4));
                io_value.m_data = ParseBytes(in_text.substr(close + 2));
                return;
            }
            io_value = RegistryValue::MakeString(io_value.m_name, kelvo_wstring::CreateFromUTF8(in_text));
        }

        /// The UTF-8 text of a well-formed string value (even length, one final U+0000 and
        /// no other); false otherwise.
        bool GetStoredText(const RegistryValue& in_value, std::string& out_text)
        {
            const std::vector<std::uint8_t>& data = in_value.m_data;
            if ((REGTYPE_SZ != in_value.m_type) || (data.size() < 2) || (0 != data.size() % 2))
            {
                return false;
            }
            std::u16string units = in_value.GetUnits();
            // Text lines cannot carry U+0000: only the final one may be there.
            if (units.find(u'\0') != units.size() - 1)
            {
                return false;
            }
            units.pop_back();
            out_text = kelvo_wstring(units).GetAsUTF8();
            return true;
        }

        bool CanBeBare(const std::string& in_text)
        {
            if (in_text.empty() || IsBlank(in_text.front()) || IsBlank(in_text.back()) || ('"' == in_text.front()))
            {
                return false;
            }
            return std::none_of(in_text.begin(), in_text.end(), IsControl);
        }

        std::string SerializeName(const kelvo_wstring& in_name)
        {
            if (0 == in_name.GetLength())
            {
                return "@";
            }
            const std::string name = in_name.GetAsUTF8();
            const char first = name.front();
            if (CanBeBare(name) && ('[' != first) && (';' != first) && ('#' != first) && ('@' != first) &&
                (std::string::npos == name.find('=')))
            {
                return name;
            }
            return Quote(name);
        }

        std::string SerializeData(const RegistryValue& in_value)
        {
            std::string text;
            if (GetStoredText(in_value, text))
            {
                return (CanBeBare(text) && !HasTypePrefix(text)) ? text : Quote(text);
            }
            const std::vector<std::uint8_t>& data = in_value.m_data;
            if ((REGTYPE_DWORD == in_value.m_type) && (4 == data.size()))
            {
                std::uint32_t number = 0;
                for (std::size_t i = 0; i < 4; ++i)
                {
                    number |= static_cast<std::uint32_t>(data[i]) << (8 * i);
                }
                return "dword:" + std::to_string(number);
            }
            if ((REGTYPE_QWORD == in_value.m_type) && (8 == data.size()))
            {
                std::uint64_t number = 0;
                for (std::size_t i = 0; i < 8; ++i)
                {
                    number |= static_cast<std::uint64_t>(data[i]) << (8 * i);
                }
                return "qword:" + std::to_string(number);
            }
            std::string result =
                (REGTYPE_BINARY == in_value.m_type) ? std::string("hex:") : FormatString("hex(%x):", in_value.m_type);
            for (std::size_t i = 0; i < data.size(); ++i)
            {
                result += FormatString((0 == i) ? "%02x" : ",%02x", static_cast<unsigned>(data[i]));
            }
            return result;
        }

        RegistryResult CheckStorable(const kelvo_wstring& in_path)
        {
            const std::string path = in_path.GetAsUTF8();
            if (path.empty())
            {
                return RegistryResult::Make(RegistryStatus::FAILED, "A key needs a path");
            }
            if (std::any_of(path.begin(), path.end(), IsControl))
            {
                return RegistryResult::Make(
                    RegistryStatus::FAILED, "A key path cannot hold control characters: \"" + path + "\"");
            }
            return RegistryResult::Success();
        }

        RegistryResult SystemFailure(const char* in_operation, const kelvo_string& in_path, int in_error)
        {
            return RegistryResult::Make(
                GetRegistryStatusOfError(in_error),
                FormatString("%s(\"%s\"): %s", in_operation, in_path.c_str(), kelvo_strerror(in_error).c_str()));
        }
    }

    RegistryResult RegistryHiveFile::Load(const kelvo_string& in_filePath)
    {
        m_keys.clear();
        // Without blocking: a pipe planted under the file's name must not hang the reader.
        const int fd = ::open(in_filePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
        {
            return SystemFailure("open", in_filePath, errno);
        }
        struct stat info = {};
        if ((0 != ::fstat(fd, &info)) || !S_ISREG(info.st_mode))
        {
            ::close(fd);
            return SystemFailure("open", in_filePath, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        }
        std::string text;
        char buffer[8192];
        for (;;)
        {
            const ssize_t count = ::read(fd, buffer, sizeof(buffer));
            if (count < 0)
            {
                if (EINTR == errno)
                {
                    continue;
                }
                const int error = errno;
                ::close(fd);
                return SystemFailure("read", in_filePath, (ENOENT == error) ? EIO : error);
            }
            if (0 == count)
            {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(count));
        }
        ::close(fd);
        return Parse(text, in_filePath);
    }

    RegistryResult RegistryHiveFile::Parse(const std::string& in_text, const kelvo_string& in_sourceName)
    {
        m_keys.clear();
        std::size_t start = 0;
        // A byte-order mark written by an editor is not part of the first line.
        if (0 == in_text.compare(0, 3, "\xEF\xBB\xBF"))
        {
            start = 3;
        }
        std::uint64_t lineNumber = 0;
        Key* current = nullptr;
        try
        {
            while (start < in_text.size())
            {
                std::size_t end = in_text.find('\n', start);
                if (std::string::npos == end)
                {
                    end = in_text.size();
                }
                const std::string line = Trimmed(in_text.substr(start, end - start));
                start = end + 1;
                ++lineNumber;

                if (line.empty() || (';' == line[0]) || ('#' == line[0]))
                {
                    continue;
                }
                if ('[' == line[0])
                {
                    if (']' != line.back())
                    {
                        throw ParseError("a key header must end with ']'");
                    }
                    const kelvo_wstring path =
                        NormalizePath(kelvo_wstring::CreateFromUTF8(line.substr(1, line.size() - 2)));
                    current = &FindOrAddKey(path);
                    continue;
                }
                if (nullptr == current)
                {
                    throw ParseError("a value before the first key header");
                }

                RegistryValue value;
                std::size_t equals = 0;
                if ('"' == line[0])
                {
                    std::size_t position = 0;
                    value.m_name = kelvo_wstring::CreateFromUTF8(ParseQuoted(line, position));
                    while ((position < line.size()) && IsBlank(line[position]))
                    {
                        ++position;
                    }
                    if ((position >= line.size()) || ('=' != line[position]))
                    {
                        throw ParseError("a quoted name must be followed by '='");
                    }
                    equals = position;
                }
                else
                {
                    equals = line.find('=');
                    if (std::string::npos == equals)
                    {
                        throw ParseError("a value line needs '='");
                    }
                    const std::string name = Trimmed(line.substr(0, equals));
                    if (name.empty())
                    {
                        throw ParseError("a value needs a name (\"@\" for the default value)");
                    }
                    value.m_name = ("@" == name) ? kelvo_wstring::GetEmptyString() : kelvo_wstring::CreateFromUTF8(name);
                }
                ParseData(Trimmed(line.substr(equals + 1)), value);
                PutValue(*current, value);
            }
        }
        catch (const ParseError& e)
        {
            m_keys.clear();
            return RegistryResult::Make(
                RegistryStatus::FAILED,
                FormatString("%s:%llu: %s", in_sourceName.c_str(), static_cast<unsigned long long>(lineNumber), e.what()));
        }
        return RegistryResult::Success();
    }

    std::string RegistryHiveFile::Serialize() const
    {
        std::string text;
        for (const Key& key : m_keys)
        {
            if (!text.empty())
            {
                text += "\n";
            }
            text += "[" + key.m_path.GetAsUTF8() + "]\n";
            for (const RegistryValue& value : key.m_values)
            {
                text += SerializeName(value.m_name) + "=" + SerializeData(value) + "\n";
            }
        }
        return text;
    }

    RegistryResult RegistryHiveFile::Save(const kelvo_string& in_filePath, mode_t in_mode) const
    {
        const std::string text = Serialize();
        std::string tempPath = in_filePath + ".XXXXXX";
        const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
        if (fd < 0)
        {
            return SystemFailure("mkostemp", tempPath, errno);
        }
        int error = 0;
        std::size_t written = 0;
        while ((0 == error) && (written < text.size()))
        {
            const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
            if (count < 0)
            {
                if (EINTR != errno)
                {
                    error = errno;
                }
                continue;
            }
            written += static_cast<std::size_t>(count);
        }
        const char* operation = "write";
        if ((0 == error) && (0 != ::fchmod(fd, in_mode)))
        {
            error = errno;
            operation = "fchmod";
        }
        if ((0 == error) && (0 != ::fsync(fd)))
        {
            error = errno;
            operation = "fsync";
        }
        if ((0 != ::close(fd)) && (0 == error))
        {
            error = errno;
            operation = "close";
        }
        if ((0 == error) && (0 != ::rename(tempPath.c_str(), in_filePath.c_str())))
        {
            error = errno;
            operation = "rename";
        }
        if (0 != error)
        {
            ::unlink(tempPath.c_str());
            RegistryResult result = SystemFailure(operation, in_filePath, error);
            result.m_status = RegistryStatus::FAILED;
            return result;
        }
        return RegistryResult::Success();
    }

    const RegistryHiveFile::Key* RegistryHiveFile::FindKey(const kelvo_wstring& in_path) const
    {
        return const_cast<RegistryHiveFile*>(this)->FindKeyMutable(in_path);
    }

    bool RegistryHiveFile::HasKey(const kelvo_wstring& in_path) const
    {
        const kelvo_wstring path = NormalizePath(in_path);
        if (nullptr != FindKey(path))
        {
            return true;
        }
        const kelvo_wstring prefix = (path + kelvo_wstring(u"\\")).GetCaseFoldedCopy(KELVO_INT32_MAX);
        return std::any_of(m_keys.begin(), m_keys.end(), [&prefix](const Key& in_key) {
            return in_key.m_path.GetCaseFoldedCopy(KELVO_INT32_MAX).StartsWith(prefix);
        });
    }

    RegistryResult RegistryHiveFile::CreateKey(const kelvo_wstring& in_path)
    {
        const kelvo_wstring path = NormalizePath(in_path);
        RegistryResult result = CheckStorable(path);
        if (result.IsSuccess())
        {
            FindOrAddKey(path);
        }
        return result;
    }

    RegistryResult RegistryHiveFile::SetValue(const kelvo_wstring& in_path, const RegistryValue& in_value)
    {
        const kelvo_wstring path = NormalizePath(in_path);
        RegistryResult result = CheckStorable(path);
        if (!result.IsSuccess())
        {
            return result;
        }
        const std::u16string name = in_value.m_name.GetAsPlatformWString();
        if (std::u16string::npos != name.find(u'\0'))
        {
            return RegistryResult::Make(RegistryStatus::FAILED, "A value name cannot hold U+0000");
        }
        PutValue(FindOrAddKey(path), in_value);
        return result;
    }

    bool RegistryHiveFile::DeleteValue(const kelvo_wstring& in_path, const kelvo_wstring& in_name)
    {
        Key* key = FindKeyMutable(in_path);
        if (nullptr == key)
        {
            return false;
        }
        const auto it = std::find_if(key->m_values.begin(), key->m_values.end(), [&in_name](const RegistryValue& in_value) {
            return EqualNames(in_value.m_name, in_name);
        });
        if (key->m_values.end() == it)
        {
            return false;
        }
        key->m_values.erase(it);
        return true;
    }

    bool RegistryHiveFile::DeleteKey(const kelvo_wstring& in_path)
    {
        const kelvo_wstring path = NormalizePath(in_path);
        const kelvo_wstring prefix = (path + kelvo_wstring(u"\\")).GetCaseFoldedCopy(KELVO_INT32_MAX);
        const std::size_t before = m_keys.size();
        std::erase_if(m_keys, [&path, &prefix](const Key& in_key) {
            return (0 == in_key.m_path.DoCaseInsensitiveCompare(path, CASE_COMPARE_FOLDED)) ||
                   in_key.m_path.GetCaseFoldedCopy(KELVO_INT32_MAX).StartsWith(prefix);
        });
        return m_keys.size() != before;
    }

    kelvo_wstring RegistryHiveFile::NormalizePath(const kelvo_wstring& in_path)
    {
        std::u16string normalized;
        const std::int32_t length = in_path.GetLength();
        const char16_t* units = in_path.GetConstBuffer();
        for (std::int32_t i = 0; i < length; ++i)
        {
            if ((PATH_SEPARATOR == units[i]) && (normalized.empty() || (PATH_SEPARATOR == normalized.back())))
            {
                continue;
            }
            normalized.push_back(units[i]);
        }
        if (!normalized.empty() && (PATH_SEPARATOR == normalized.back()))
        {
            normalized.pop_back();
        }
        return kelvo_wstring(normalized);
    }

    RegistryHiveFile::Key* RegistryHiveFile::FindKeyMutable(const kelvo_wstring& in_path)
    {
        const kelvo_wstring path = NormalizePath(in_path);
        const auto it = std::find_if(m_keys.begin(), m_keys.end(), [&path](const Key& in_key) {
            return 0 == in_key.m_path.DoCaseInsensitiveCompare(path, CASE_COMPARE_FOLDED);
        });
        return (m_keys.end() == it) ? nullptr : &*it;
    }

    RegistryHiveFile::Key& RegistryHiveFile::FindOrAddKey(const kelvo_wstring& in_normalizedPath)
    {
        Key* key = FindKeyMutable(in_normalizedPath);
        if (nullptr != key)
        {
            return *key;
        }
        m_keys.push_back(Key{in_normalizedPath, {}});
        return m_keys.back();
    }

    void RegistryHiveFile::PutValue(Key& io_key, const RegistryValue& in_value)
    {
        for (RegistryValue& value : io_key.m_values)
        {
            if (EqualNames(value.m_name, in_value.m_name))
            {
                // The stored name keeps its spelling, as the registry does.
                value.m_type = in_value.m_type;
                value.m_data = in_value.m_data;
                return;
            }
        }
        io_key.m_values.push_back(in_value);
        if (io_key.m_values.back().m_name.IsNull())
        {
            io_key.m_values.back().m_name = kelvo_wstring::GetEmptyString();
        }
    }
}
