#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-thriftextension/Source/Utils/TESettingKeys.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string_view>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <rapidjson/document.h>
#include <thrift/TOutput.h>
#include <thrift/transport/TTransportException.h>

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/SharedLibrary.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSJSONUtils.h"
#include "shared-thriftextension/Source/Utils/TETSSLException.h"
#include "shared-driversupport/Source/Core/IDSKerberosTokenFactory.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace Kelvo::ThriftExtension
{
    using apache::thrift::transport::TETSSLException;
    using apache::thrift::transport::TTransportException;

    namespace
    {
        constexpr const char* TE_UTILS_CLASS = "TEUtils";

        /// Names of the HTTP date, fixed in English: a signed request must not depend on the
        /// process's locale.
        constexpr const char* const HTTP_DATE_DAY_NAMES[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        constexpr const char* const HTTP_DATE_MONTH_NAMES[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

        /// Margin before the expiry from which a token counts as expired.
        constexpr std::int64_t JWT_EXPIRY_MARGIN_MS = 30000;

        int UrlHexValue(char in_char)
        {
            if (('0' <= in_char) && (in_char <= '9'))
            {
                return in_char - '0';
            }
            if (('A' <= in_char) && (in_char <= 'F'))
            {
                return in_char - 'A' + 10;
            }
            return -1;
        }

        void ThriftOutputToDriverLog(const char* in_message) noexcept
        {
            try
            {
                KELVO_LOG_DEBUG(&Support::ILogger::GetGlobalLogger(), TE_NAMESPACE, TE_UTILS_CLASS, "Thrift: %s",
                                (nullptr == in_message) ? "" : in_message);
            }
            catch (...)
            {
                // The runtime's diagnostics must never end the call that produced them.
            }
        }
    }

    namespace
    {
        /// The bytes one character of a qualifier name accepts.
        using QualifierNameCharacter = std::bitset<256>;

        [[noreturn]] void ThrowUnsupportedNameFragment(std::string_view in_fragment)
        {
            throw std::invalid_argument("qualifier name \"" + kelvo_string(in_fragment) +
                                        "\": only characters, backslash-escaped punctuation and [...] classes");
        }

        /// The name fragment, one set of bytes per character: literal characters, a backslash
        /// before punctuation, and bracketed classes of characters and ranges ("[Tt]",
        /// "[a-z]"). Any other form raises std::invalid_argument: the callers pass constants.
        std::vector<QualifierNameCharacter> CompileQualifierName(std::string_view in_fragment)
        {
            constexpr std::string_view special = "\\^$.|?*+()[]{}";
            const std::size_t size = in_fragment.size();
            std::vector<QualifierNameCharacter> name;
            std::size_t i = 0;
            while (i < size)
            {
                const unsigned char character = static_cast<unsigned char>(in_fragment[i]);
                QualifierNameCharacter accepted;
                if ('\\' == character)
                {
                    // A backslash before a letter or digit names a class ("\\s", "\\d"): refused.
                    const char escaped = (i + 1 < size) ? in_fragment[i + 1] : '\0';
                    if (('\0' == escaped) || (('0' <= escaped) && (escaped <= '9')) ||
                        (('A' <= (escaped & ~0x20)) && ((escaped & ~0x20) <= 'Z')))
                    {
                        ThrowUnsupportedNameFragment(in_fragment);
                    }
                    accepted.set(static_cast<unsigned char>(in_fragment[i + 1]));
                    i += 2;
                }
                else if ('[' == character)
                {
                    ++i;
                    while ((i < size) && (']' != in_fragment[i]))
                    {
                        const unsigned char low = static_cast<unsigned char>(in_fragment[i]);
                        if (('\\' == low) || ('^' == low) || ('[' == low))
                        {
                            ThrowUnsupportedNameFragment(in_fragment);
                        }
                        unsigned char high = low;
                        if ((i + 2 < size) && ('-' == in_fragment[i + 1]) && (']' != in_fragment[i + 2]))
                        {
                            high = static_cast<unsigned char>(in_fragment[i + 2]);
                            i += 2;
                        }
                        if (high < low)
                        {
                            ThrowUnsupportedNameFragment(in_fragment);
                        }
                        for (unsigned int byte = low; byte <= high; ++byte)
                        {
                            accepted.set(byte);
                        }
                        ++i;
                    }
                    if ((i >= size) || accepted.none())
                    {
                        ThrowUnsupportedNameFragment(in_fragment);
                    }
                    ++i;
                }
                else if (std::string_view::npos != special.find(static_cast<char>(character)))
                {
                    ThrowUnsupportedNameFragment(in_fragment);
                }
                else
                {
                    accepted.set(character);
                    ++i;
                }
                name.push_back(accepted);
            }
            return name;
        }

        /// What a qualifier may follow, and what stays of it when the qualifier goes.
        enum class QualifierPrefix : std::uint8_t
        {
            NONE,
            /// The blank stays as it is: a line break stays a line break.
            BLANK,
            /// " (" stays.
            PARENTHESIS,
            /// The period stays; only where qualifiers between two periods go.
            PERIOD
        };

        /// The prefix kind of each byte.
        const std::array<QualifierPrefix, 256>& QualifierPrefixes()
        {
            static const std::array<QualifierPrefix, 256> s_prefixes = [] {
                std::array<QualifierPrefix, 256> prefixes{};
                for (unsigned int byte = 1; byte < prefixes.size(); ++byte)
                {
                    if (Support::IsBlank(static_cast<char>(byte)))
                    {
                        prefixes[byte] = QualifierPrefix::BLANK;
                    }
                }
                prefixes['('] = QualifierPrefix::PARENTHESIS;
                prefixes['.'] = QualifierPrefix::PERIOD;
                return prefixes;
            }();
            return s_prefixes;
        }

        /// The length of the qualifier at in_position, 0 when none stands there: the name,
        /// bare or in backquotes, double quotation marks or brackets, and a period.
        std::size_t QualifierLength(
            std::string_view in_text,
            std::size_t in_position,
            const std::vector<QualifierNameCharacter>& in_name)
        {
            const std::size_t size = in_text.size();
            // The position after the name that begins at in_from; npos when it does not.
            const auto nameEnd = [&](std::size_t in_from) {
                if (size - in_from < in_name.size())
                {
                    return std::string_view::npos;
                }
                for (std::size_t k = 0; k < in_name.size(); ++k)
                {
                    if (!in_name[k].test(static_cast<unsigned char>(in_text[in_from + k])))
                    {
                        return std::string_view::npos;
                    }
                }
                return in_from + in_name.size();
            };
            // The forms in the order they are tried; the last, the bare name, has no marks.
            constexpr std::array<std::pair<char, char>, 4> forms = {
                {{'`', '`'}, {'"', '"'}, {'[', ']'}, {'\0', '\0'}}};
            for (const auto& [open, close] : forms)
            {
                const bool isEnclosed = ('\0' != open);
                if (isEnclosed && ((in_position >= size) || (open != in_text[in_position])))
                {
                    continue;
                }
                std::size_t end = nameEnd(in_position + (isEnclosed ? 1 : 0));
                if ((std::string_view::npos != end) && isEnclosed)
                {
                    end = ((end < size) && (close == in_text[end])) ? end + 1 : std::string_view::npos;
                }
                if ((std::string_view::npos != end) && (end < size) && ('.' == in_text[end]))
                {
                    return end + 1 - in_position;
                }
            }
            return 0;
        }

        /// The end of the literal in quotation marks that begins at in_position: after its
        /// closing mark, or the end of the text when it is not closed. With in_isEscaping a
        /// backslash takes the character after it into the literal.
        std::size_t EndOfQuoted(std::string_view in_text, std::size_t in_position, char in_mark, bool in_isEscaping)
        {
            const std::size_t size = in_text.size();
            // Most literals are short: their characters are looked at one by one, which costs
            // less than a search call per literal.
            constexpr std::size_t shortLiteral = 64;
            const std::size_t shortEnd = std::min(size, in_position + 1 + shortLiteral);
            std::size_t from = in_position + 1;
            for (; from < shortEnd; ++from)
            {
                if (in_mark == in_text[from])
                {
                    return from + 1;
                }
                if (in_isEscaping && ('\\' == in_text[from]))
                {
                    ++from;
                }
            }
            // A longer one: the mark is searched for ever further on, and escapes only before
            // the mark found, so each character is looked at twice at the most, however many
            // escapes the literal holds.
            std::size_t mark = (from < size) ? in_text.find(in_mark, from) : std::string_view::npos;
            while (std::string_view::npos != mark)
            {
                const void* const escape =
                    in_isEscaping ? std::memchr(in_text.data() + from, '\\', mark - from) : nullptr;
                if (nullptr == escape)
                {
                    return mark + 1;
                }
                from = static_cast<std::size_t>(static_cast<const char*>(escape) - in_text.data()) + 2;
                if (from > mark)
                {
                    mark = (from < size) ? in_text.find(in_mark, from) : std::string_view::npos;
                }
            }
            return size;
        }

        /// The end of the literal, quoted name or comment that begins at in_position; in_position
        /// when none begins there. Literals in single or double quotation marks take backslash
        /// escapes, backquoted names do not (a doubled mark reads as two names); a line comment
        /// ends before its line break, a block comment after the "*/" that closes it (they
        /// nest); an unclosed one runs to the end of the text.
        std::size_t EndOfQuotedOrComment(std::string_view in_text, std::size_t in_position)
        {
            const std::size_t size = in_text.size();
            const char character = in_text[in_position];
            const char next = (in_position + 1 < size) ? in_text[in_position + 1] : '\0';
            if (('\'' == character) || ('"' == character))
            {
                return EndOfQuoted(in_text, in_position, character, true);
            }
            if ('`' == character)
            {
                return EndOfQuoted(in_text, in_position, character, false);
            }
            if (('-' == character) && ('-' == next))
            {
                const std::size_t lineBreak = in_text.find('\n', in_position + 2);
                return (std::string_view::npos == lineBreak) ? size : lineBreak;
            }
            if (('/' == character) && ('*' == next))
            {
                std::size_t depth = 1;
                std::size_t i = in_position + 2;
                while ((i < size) && (0 != depth))
                {
                    const char pairEnd = (i + 1 < size) ? in_text[i + 1] : '\0';
                    if (('*' == in_text[i]) && ('/' == pairEnd))
                    {
                        --depth;
                        i += 2;
                    }
                    else if (('/' == in_text[i]) && ('*' == pairEnd))
                    {
                        ++depth;
                        i += 2;
                    }
                    else
                    {
                        ++i;
                    }
                }
                return std::min(i, size);
            }
            return in_position;
        }

        /// Writes at io_write what stays of the prefix in_prefix when the qualifier after it goes
        /// (never longer than the prefix, the name and its period), and returns the prefix kind of
        /// its last character. A blank stays the character it was: were a line break that ends a
        /// line comment to become a space, the next line would join the comment.
        QualifierPrefix WriteReplacement(char* io_data, std::size_t& io_write, char in_prefix)
        {
            const QualifierPrefix prefix = QualifierPrefixes()[static_cast<unsigned char>(in_prefix)];
            if (QualifierPrefix::PARENTHESIS == prefix)
            {
                io_data[io_write++] = ' ';
            }
            io_data[io_write++] = in_prefix;
            return prefix;
        }

        /// Moves the kept characters from io_read to in_end to io_write, which is never after io_read.
        void MoveKept(char* io_data, std::size_t& io_read, std::size_t& io_write, std::size_t in_end)
        {
            if (io_write != io_read)
            {
                std::memmove(io_data + io_write, io_data + io_read, in_end - io_read);
            }
            io_write += in_end - io_read;
            io_read = in_end;
        }

        /// The first position from in_at on whose byte stops the scan; in_size when none does.
        [[gnu::always_inline]] inline std::size_t NextStop(
            const unsigned char* in_bytes,
            std::size_t in_at,
            std::size_t in_size,
            const std::array<std::uint8_t, 256>& in_stops)
        {
            // Four bytes a step over the characters that stop nothing, most of the text.
            while ((in_at + 4 <= in_size) && (0 == (in_stops[in_bytes[in_at]] | in_stops[in_bytes[in_at + 1]] |
                                                    in_stops[in_bytes[in_at + 2]] | in_stops[in_bytes[in_at + 3]])))
            {
                in_at += 4;
            }
            while ((in_at < in_size) && (0 == in_stops[in_bytes[in_at]]))
            {
                ++in_at;
            }
            return in_at;
        }

        /// Marks where a qualifier may begin at the opening of a quoted name (in_mayBegin) and,
        /// with in_mayOpenQuoted not 0, where a literal, quoted name or comment may begin.
        void MarkQuotedStops(std::array<std::uint8_t, 256>& io_stops, std::uint8_t in_mayBegin,
                             std::uint8_t in_mayOpenQuoted)
        {
            for (const char opening : std::string_view("`\"["))
            {
                io_stops[static_cast<unsigned char>(opening)] |= in_mayBegin;
            }
            if (0 != in_mayOpenQuoted)
            {
                for (const char opening : std::string_view("'\"`-/"))
                {
                    io_stops[static_cast<unsigned char>(opening)] |= in_mayOpenQuoted;
                }
            }
        }

        /// One pass over a text in place, which only shrinks: what is kept moves towards the
        /// front behind the reading position. in_atStop(at, stop, read, write) runs at every
        /// position whose byte in_stops marks; everything before read is settled (kept, moved
        /// to before write, or removed). Where it removed a qualifier, having settled the text
        /// up to the position it answers, the scan goes on from there; where it answers npos, a
        /// literal, quoted name or comment that a stop of in_mayOpenQuoted opens is passed over
        /// whole. Then the rest is kept and the text cut to what is kept.
        template <typename AtStop>
        void ScanInPlace(kelvo_string& io_text, const std::array<std::uint8_t, 256>& in_stops,
                         std::uint8_t in_mayOpenQuoted, const AtStop& in_atStop)
        {
            const std::size_t size = io_text.size();
            char* const data = io_text.data();
            const std::string_view text(data, size);
            std::size_t read = 0;
            std::size_t write = 0;
            const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(data);
            std::size_t at = 0;
            while (at < size)
            {
                at = NextStop(bytes, at, size, in_stops);
                if (at == size)
                {
                    break;
                }
                const std::uint8_t stop = in_stops[bytes[at]];
                const std::size_t next = in_atStop(at, stop, read, write);
                if (std::string_view::npos != next)
                {
                    at = next;
                    continue;
                }
                const std::size_t end = (0 != (stop & in_mayOpenQuoted)) ? EndOfQuotedOrComment(text, at) : at;
                at = (end == at) ? at + 1 : end;
            }
            MoveKept(data, read, write, size);
            io_text.resize(write);
        }

        /// Whether one scan may run both removals where both names are such: the name is not
        /// empty and none of its characters is a blank, a parenthesis, a period, a quotation
        /// mark, a bracket, a backslash or one that opens a comment. Then the first removal
        /// neither makes nor unmakes a qualifier of the second, nor moves where a literal,
        /// quoted name or comment begins or ends.
        bool IsSeparableName(const std::vector<QualifierNameCharacter>& in_name)
        {
            if (in_name.empty())
            {
                return false;
            }
            const std::array<QualifierPrefix, 256>& prefixes = QualifierPrefixes();
            QualifierNameCharacter refused;
            for (unsigned int byte = 0; byte < prefixes.size(); ++byte)
            {
                refused[byte] = (QualifierPrefix::NONE != prefixes[byte]);
            }
            for (const char character : std::string_view("'\"`[]-/*\\"))
            {
                refused.set(static_cast<unsigned char>(character));
            }
            for (const QualifierNameCharacter& character : in_name)
            {
                if ((character & refused).any())
                {
                    return false;
                }
            }
            return true;
        }

        /// A name fragment compiled, with what the removals ask of it beyond its characters.
        struct CompiledQualifierName
        {
            kelvo_string m_fragment;
            std::vector<QualifierNameCharacter> m_name;
            bool m_isSeparable = false;
            /// 1 for each byte a qualifier of the name may begin with, the period for an empty name.
            std::array<std::uint8_t, 256> m_mayBegin{};
            /// The entry kept before this one; nullptr for the first.
            const CompiledQualifierName* m_next = nullptr;
        };

        /// The compiled fragment: compiled on its first use and kept for the process, since
        /// every statement's preparation names the same constants. Readers walk the kept
        /// entries without a lock: an entry is complete before it is published and then never
        /// changes nor goes. A fragment of another form raises std::invalid_argument each time
        /// and is not kept. Past a few distinct fragments, a further one is compiled for this
        /// call alone into io_uncached, so no caller can grow the list without end.
        const CompiledQualifierName& FindQualifierName(
            std::string_view in_fragment,
            std::unique_ptr<const CompiledQualifierName>& io_uncached)
        {
            constexpr std::size_t maxKept = 32;
            static std::atomic<const CompiledQualifierName*> s_kept{nullptr};
            for (const CompiledQualifierName* entry = s_kept.load(std::memory_order_acquire); nullptr != entry;
                 entry = entry->m_next)
            {
                if (entry->m_fragment == in_fragment)
                {
                    return *entry;
                }
            }
            static std::mutex* const s_lock = new std::mutex();
            const std::lock_guard<std::mutex> guard(*s_lock);
            // Another thread may have kept it since.
            std::size_t count = 0;
            const CompiledQualifierName* const first = s_kept.load(std::memory_order_relaxed);
            for (const CompiledQualifierName* entry = first; nullptr != entry; entry = entry->m_next, ++count)
            {
                if (entry->m_fragment == in_fragment)
                {
                    return *entry;
                }
            }
            auto compiled = std::make_unique<CompiledQualifierName>();
            compiled->m_name = CompileQualifierName(in_fragment);
            compiled->m_fragment = in_fragment;
            compiled->m_isSeparable = IsSeparableName(compiled->m_name);
            if (compiled->m_name.empty())
            {
                compiled->m_mayBegin['.'] = 1;
            }
            else
            {
                for (unsigned int byte = 0; byte < compiled->m_mayBegin.size(); ++byte)
                {
                    compiled->m_mayBegin[byte] = compiled->m_name.front().test(byte) ? 1 : 0;
                }
            }
            if (count >= maxKept)
            {
                io_uncached = std::move(compiled);
                return *io_uncached;
            }
            compiled->m_next = first;
            const CompiledQualifierName* const kept = compiled.release();
            s_kept.store(kept, std::memory_order_release);
            return *kept;
        }

        /// Whether a qualifier of one of the names may stand in the text; when not, neither
        /// removal changes it, so it need not be scanned. Exact in that direction: a qualifier
        /// is removed only where QualifierLength finds one, and it finds one only where the
        /// name matches and a period follows, right after it (the bare form) or after the
        /// closing backquote, quotation mark or bracket (the enclosed forms), whatever the
        /// prefix and whether or not the place is inside a literal, quoted name or comment
        /// (which only keeps more). The scans read the text as it came from the scan position
        /// on, so a text without such a place has none for either name, in one scan or in
        /// two: the first removal, removing nothing, leaves the text for the second as it was.
        bool MayHoldQualifier(
            std::string_view in_text,
            std::initializer_list<const std::vector<QualifierNameCharacter>*> in_names)
        {
            const char* const data = in_text.data();
            const std::size_t size = in_text.size();
            const auto isNameEndingAt = [&](const std::vector<QualifierNameCharacter>& in_name, std::size_t in_end) {
                if (in_end < in_name.size())
                {
                    return false;
                }
                const std::size_t begin = in_end - in_name.size();
                for (std::size_t k = 0; k < in_name.size(); ++k)
                {
                    if (!in_name[k].test(static_cast<unsigned char>(data[begin + k])))
                    {
                        return false;
                    }
                }
                return true;
            };
            for (const void* found = std::memchr(data, '.', size); nullptr != found;)
            {
                const std::size_t period = static_cast<std::size_t>(static_cast<const char*>(found) - data);
                const char before = (0 != period) ? data[period - 1] : '\0';
                const bool isAfterClosing = ('`' == before) || ('"' == before) || (']' == before);
                for (const std::vector<QualifierNameCharacter>* name : in_names)
                {
                    if (isNameEndingAt(*name, period) || (isAfterClosing && isNameEndingAt(*name, period - 1)))
                    {
                        return true;
                    }
                }
                found = (period + 1 < size) ? std::memchr(data + period + 1, '.', size - period - 1) : nullptr;
            }
            return false;
        }

        /// Removes every qualifier of the name, in place and in one pass: after a blank it
        /// leaves that blank, after an opening parenthesis " (", after a period (only with
        /// in_removeMiddle) the period. With in_isSkippingQuoted, literals, quoted names and
        /// comments are kept as they stand.
        void RemoveQualifiers(
            const CompiledQualifierName& in_compiled,
            kelvo_string& io_text,
            bool in_removeMiddle,
            bool in_isSkippingQuoted)
        {
            // The scan stops only where a qualifier or a literal, quoted name or comment may
            // begin, and looks back one character for what the qualifier follows: far fewer
            // stops than at every blank.
            constexpr std::uint8_t mayBeginQualifier = 1;
            constexpr std::uint8_t mayOpenQuoted = 2;
            std::array<std::uint8_t, 256> stops = in_compiled.m_mayBegin;
            MarkQuotedStops(stops, mayBeginQualifier, in_isSkippingQuoted ? mayOpenQuoted : 0);
            const std::array<QualifierPrefix, 256>& prefixes = QualifierPrefixes();

            char* const data = io_text.data();
            const std::string_view text(data, io_text.size());
            ScanInPlace(io_text, stops, mayOpenQuoted,
                        [&](std::size_t at, std::uint8_t stop, std::size_t& read, std::size_t& write) {
                // The character before must still be there: not part of a removed qualifier.
                const QualifierPrefix prefix =
                    (at > read) ? prefixes[static_cast<unsigned char>(text[at - 1])] : QualifierPrefix::NONE;
                if ((0 != (stop & mayBeginQualifier)) && (QualifierPrefix::NONE != prefix) &&
                    ((QualifierPrefix::PERIOD != prefix) || in_removeMiddle))
                {
                    const std::size_t length = QualifierLength(text, at, in_compiled.m_name);
                    if (0 != length)
                    {
                        const char prefixCharacter = text[at - 1];
                        MoveKept(data, read, write, at - 1);
                        // The prefix, the name and its period are never shorter than the
                        // replacement, so nothing unread is overwritten.
                        WriteReplacement(data, write, prefixCharacter);
                        read = at + length;
                        return read;
                    }
                }
                return std::string_view::npos;
            });
        }

        /// The qualifiers of in_first (between two periods too), then those of in_second (not
        /// there), with the results of RemoveQualifiers for the one and then the other, in one
        /// scan, in place; both names are IsSeparableName. The second removal reads what the
        /// first leaves: after a qualifier the first removes, the last character of what the
        /// first writes is what the second looks back at; and where the first takes as its
        /// prefix the period that ended a qualifier the second has just removed, that period
        /// stays removed.
        void RemoveQualifiersOfBoth(
            const CompiledQualifierName& in_first,
            const CompiledQualifierName& in_second,
            kelvo_string& io_text)
        {
            constexpr std::uint8_t mayBeginFirst = 1;
            constexpr std::uint8_t mayBeginSecond = 2;
            constexpr std::uint8_t mayOpenQuoted = 4;
            std::array<std::uint8_t, 256> stops{};
            for (std::size_t byte = 0; byte < stops.size(); ++byte)
            {
                stops[byte] = static_cast<std::uint8_t>((in_first.m_mayBegin[byte] * mayBeginFirst) |
                                                        (in_second.m_mayBegin[byte] * mayBeginSecond));
            }
            MarkQuotedStops(stops, mayBeginFirst | mayBeginSecond, mayOpenQuoted);
            const std::array<QualifierPrefix, 256>& prefixes = QualifierPrefixes();

            // The characters from read to the scan position are kept by both removals and not
            // moved yet. What either removal writes is never longer than what it reads, so
            // write never passes read and nothing unread, nor the character before the scan
            // position, is overwritten.
            char* const data = io_text.data();
            const std::string_view text(data, io_text.size());
            // The first removal looks back only at characters after its last qualifier.
            std::size_t firstRead = 0;
            // What the second removal looks back at when no kept character is pending: the last
            // character the first removal wrote, or nothing right after the second's own qualifier.
            QualifierPrefix secondPrefixAtRead = QualifierPrefix::NONE;
            ScanInPlace(io_text, stops, mayOpenQuoted,
                        [&](std::size_t at, std::uint8_t stop, std::size_t& read, std::size_t& write) {
                if (0 != (stop & mayBeginFirst))
                {
                    const QualifierPrefix prefix =
                        (at > firstRead) ? prefixes[static_cast<unsigned char>(text[at - 1])] : QualifierPrefix::NONE;
                    const std::size_t length =
                        (QualifierPrefix::NONE != prefix) ? QualifierLength(text, at, in_first.m_name) : 0;
                    if (0 != length)
                    {
                        // With nothing pending the prefix is the period the second removal took.
                        if (at > read)
                        {
                            const char prefixCharacter = text[at - 1];
                            MoveKept(data, read, write, at - 1);
                            secondPrefixAtRead = WriteReplacement(data, write, prefixCharacter);
                        }
                        read = at + length;
                        firstRead = read;
                        return read;
                    }
                }
                if (0 != (stop & mayBeginSecond))
                {
                    const QualifierPrefix prefix =
                        (at > read) ? prefixes[static_cast<unsigned char>(text[at - 1])] : secondPrefixAtRead;
                    const std::size_t length =
                        ((QualifierPrefix::NONE != prefix) && (QualifierPrefix::PERIOD != prefix))
                            ? QualifierLength(text, at, in_second.m_name)
                            : 0;
                    if (0 != length)
                    {
                        // The prefix goes: a pending character, or the last one the first wrote.
                        char prefixCharacter = '\0';
                        if (at > read)
                        {
                            prefixCharacter = text[at - 1];
                            MoveKept(data, read, write, at - 1);
                        }
                        else
                        {
                            prefixCharacter = data[--write];
                        }
                        WriteReplacement(data, write, prefixCharacter);
                        secondPrefixAtRead = QualifierPrefix::NONE;
                        read = at + length;
                        return read;
                    }
                }
                return std::string_view::npos;
            });
        }
    }

    // TEAutoRSASignCtx ---------------------------------------------------------------------------

    TEAutoRSASignCtx::TEAutoRSASignCtx() : m_context(EVP_MD_CTX_new())
    {
    }

    TEAutoRSASignCtx::~TEAutoRSASignCtx()
    {
        EVP_MD_CTX_free(m_context);
    }

    // Transport errors ---------------------------------------------------------------------------

    void TEUtils::HandleTransportException(
        const TTransportException& in_exception,
        const TESettings& in_settings,
        std::int32_t in_transportMode)
    {
        const kelvo_string text = in_exception.what();
        if (TTransportException::TIMED_OUT == in_exception.getType())
        {
            if (2 == in_transportMode)
            {
                ThrowTEError(u"TEHTTPClientToNonHTTPServer", {text});
            }
            if (1 == in_transportMode)
            {
                HandleSaslOrSslMismatch(in_exception, true, in_settings);
                return;
            }
            ThrowTEError(u"TEBinaryClientToNonBinaryServer", {text});
        }
        if (2 != in_transportMode)
        {
            HandleSaslOrSslMismatch(in_exception, 1 == in_transportMode, in_settings);
            return;
        }
        if ("Default TException." == text)
        {
            HandleSaslOrSslMismatch(in_exception, false, in_settings);
            return;
        }
        ThrowTEError(u"TEHTTPClientDetailedException", {text});
    }

    void TEUtils::HandleSaslOrSslMismatch(
        const TTransportException& in_exception,
        bool in_isSaslUsed,
        const TESettings& in_settings)
    {
        const kelvo_string text = in_exception.what();
        if (TTransportException::TIMED_OUT == in_exception.getType())
        {
            ThrowTEError(in_isSaslUsed ? u"TESASLClientToNOSASLServer" : u"TENOSASLClientToSASLServer", {text});
        }
        if (in_settings.m_sslSettings.m_enableErrorMessageStandardization)
        {
            DriverSupport::ThrowDSError(in_settings.m_sslSettings.m_enableSSL ? u"DSWrongServerError" : u"DSCurlRecvError");
        }
        if (in_settings.m_sslSettings.m_enableSSL)
        {
            return;
        }
        ThrowTEError(u"TENonSSLCxnToSSLServerError", {text});
    }

    void TEUtils::HandleSSLTransportException(const TETSSLException& in_exception, bool in_isSaslUsed)
    {
        if (nullptr != in_exception.GetDetail())
        {
            Support::ThrowErrorException(*in_exception.GetDetail());
        }
        const kelvo_string text = in_exception.what();
        if (kelvo_string::npos != text.find("SSL_read:"))
        {
            ThrowTEError(in_isSaslUsed ? u"TESASLClientToNOSASLServer" : u"TENOSASLClientToSASLServer", {text});
        }
        if ((kelvo_string::npos != text.find("SSL_connect: errno =")) ||
            (kelvo_string::npos != text.find("SSL_connect: error code:")) ||
            ("SSL_connect: Resource temporarily unavailable" == text))
        {
            ThrowTEError(u"TESSLCxnToNonSSLServerError", {text});
        }
    }

    void TEUtils::ThrowSaslError(const std::exception& in_exception)
    {
        ThrowTEError(u"TESaslError", {in_exception.what()}, Support::DIAG_INVALID_AUTH_SPEC);
    }

    void TEUtils::ThrowSSLException(
        const kelvo_string& in_message,
        const kelvo_string& in_messageKey,
        const TESettings& in_settings,
        const std::vector<kelvo_string>& in_parameters)
    {
        Support::ErrorException* detail = nullptr;
        if (in_settings.m_sslSettings.m_enableErrorMessageStandardization)
        {
            std::vector<Support::LocalizableString> parameters;
            for (const kelvo_string& parameter : in_parameters)
            {
                parameters.emplace_back(Support::kelvo_wstring::CreateFromUTF8(parameter));
            }
            detail = new Support::ErrorException(Support::DIAG_GENERAL_ERROR, DriverSupport::DS_ERROR,
                                                 Support::kelvo_wstring::CreateFromUTF8(in_messageKey), parameters);
        }
        throw TETSSLException(in_message, detail);
    }

    // Text ---------------------------------------------------------------------------------------

    void TEUtils::RemoveCatalogOrTempSchemaFromQueryString(
        std::string_view in_nameFragment,
        kelvo_string& io_query,
        bool in_removeMiddle,
        Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, TE_UTILS_CLASS);
        std::unique_ptr<const CompiledQualifierName> uncached;
        const CompiledQualifierName& compiled = FindQualifierName(in_nameFragment, uncached);
        if (MayHoldQualifier(io_query, {&compiled.m_name}))
        {
            RemoveQualifiers(compiled, io_query, in_removeMiddle, true);
        }
    }

    std::size_t TEUtils::EndOfLiteralOrComment(std::string_view in_text, std::size_t in_position)
    {
        return (in_position < in_text.size()) ? EndOfQuotedOrComment(in_text, in_position) : in_position;
    }

    void TEUtils::RemoveCatalogOrTempSchemaFromQueryStringInternal(
        std::string_view in_nameFragment,
        kelvo_string& io_query,
        bool in_removeMiddle,
        Support::ILogger* /* in_logger */)
    {
        std::unique_ptr<const CompiledQualifierName> uncached;
        const CompiledQualifierName& compiled = FindQualifierName(in_nameFragment, uncached);
        if (MayHoldQualifier(io_query, {&compiled.m_name}))
        {
            RemoveQualifiers(compiled, io_query, in_removeMiddle, false);
        }
    }

    void TEUtils::RemoveTempSchemaAndCatalogFromQueryString(
        std::string_view in_tempSchemaFragment,
        std::string_view in_catalogFragment,
        kelvo_string& io_query,
        Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, TE_UTILS_CLASS);
        std::unique_ptr<const CompiledQualifierName> uncachedTempSchema;
        std::unique_ptr<const CompiledQualifierName> uncachedCatalog;
        const CompiledQualifierName& tempSchema = FindQualifierName(in_tempSchemaFragment, uncachedTempSchema);
        const CompiledQualifierName& catalog = FindQualifierName(in_catalogFragment, uncachedCatalog);
        if (!MayHoldQualifier(io_query, {&tempSchema.m_name, &catalog.m_name}))
        {
            return;
        }
        if (tempSchema.m_isSeparable && catalog.m_isSeparable)
        {
            RemoveQualifiersOfBoth(tempSchema, catalog, io_query);
            return;
        }
        RemoveQualifiers(tempSchema, io_query, true, true);
        RemoveQualifiers(catalog, io_query, false, true);
    }

    kelvo_string TEUtils::DeriveKerberosHostFQDN(
        const kelvo_string& in_host,
        const kelvo_string& in_configuredFqdn,
        Support::ILogger* in_logger)
    {
        kelvo_string result = in_configuredFqdn;
        if ("_HOST" == in_configuredFqdn)
        {
            KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, TE_UTILS_CLASS,
                            "Special value _HOST specified for Host FQDN configuration. Using %s for Host FQDN instead.",
                            in_host.c_str());
            result = in_host;
        }
        Support::ToLowerAscii(result);
        return result;
    }

    kelvo_string TEUtils::GetFileNameWithoutExtension(const kelvo_string& in_path)
    {
        const std::size_t separator = in_path.find_last_of("/\\");
        kelvo_string name = (kelvo_string::npos == separator) ? in_path : in_path.substr(separator + 1);
        const std::size_t dot = name.rfind('.');
        if (kelvo_string::npos != dot)
        {
            name.erase(dot);
        }
        return name;
    }

    kelvo_string TEUtils::UrlDecode(const kelvo_string& in_encoded, Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, TE_UTILS_CLASS);
        if (in_encoded.empty())
        {
            KELVO_LOG_WARNING(in_logger, TE_NAMESPACE, TE_UTILS_CLASS, "The url is empty");
            return kelvo_string();
        }
        kelvo_string decoded;
        decoded.reserve(in_encoded.size());
        const std::size_t length = in_encoded.size();
        for (std::size_t i = 0; i < length; ++i)
        {
            const char character = in_encoded[i];
            if ('+' == character)
            {
                decoded.push_back(' ');
                continue;
            }
            if ('%' != character)
            {
                decoded.push_back(character);
                continue;
            }
            if (i + 2 >= length)
            {
                KELVO_LOG_WARNING(in_logger, TE_NAMESPACE, TE_UTILS_CLASS,
                                  "Invalid %% found at position %d in url: %s. '%%' must be followed by two hexadecimal "
                                  "characters (0-9, A-F). It will not be decoded.",
                                  static_cast<int>(i), "***");
                decoded.push_back('%');
                continue;
            }
            const int high = UrlHexValue(in_encoded[i + 1]);
            const int low = UrlHexValue(in_encoded[i + 2]);
            if ((high < 0) || (low < 0))
            {
                KELVO_LOG_WARNING(in_logger, TE_NAMESPACE, TE_UTILS_CLASS,
                                  "Invalid characters %s found at position %d in url: %s. '%%' must be followed by two "
                                  "hexadecimal characters (0-9, A-F). It will not be decoded.",
                                  in_encoded.substr(i, 3).c_str(), static_cast<int>(i), "***");
                decoded.push_back('%');
                continue;
            }
            decoded.push_back(static_cast<char>((high << 4) | low));
            i += 2;
        }
        const std::size_t nul = decoded.find('\0');
        if (kelvo_string::npos != nul)
        {
            decoded.erase(nul);
        }
        return decoded;
    }

    bool TEUtils::GetCookieAttribute(const kelvo_string& in_cookie, const kelvo_string& in_attribute, kelvo_string& out_value)
    {
        kelvo_string cookie = in_cookie;
        kelvo_string attribute = in_attribute;
        Support::ToLowerAscii(cookie);
        Support::ToLowerAscii(attribute);
        const std::size_t name = cookie.find(attribute);
        if (attribute.empty() || (kelvo_string::npos == name))
        {
            return false;
        }
        const std::size_t equals = in_cookie.find('=', name + attribute.size());
        if (kelvo_string::npos == equals)
        {
            return false;
        }
        const std::size_t end = in_cookie.find(';', equals + 1);
        out_value = in_cookie.substr(equals + 1, (kelvo_string::npos == end) ? kelvo_string::npos : end - equals - 1);
        return true;
    }

    bool TEUtils::GetCookieAttributeAsInt64(
        const kelvo_string& in_cookie,
        const kelvo_string& in_attribute,
        std::int64_t& out_value)
    {
        kelvo_string text;
        if (!GetCookieAttribute(in_cookie, in_attribute, text))
        {
            return false;
        }
        try
        {
            out_value = Support::NumberConverter::ConvertStringToInt64(text, true);
            return true;
        }
        catch (const Support::ErrorException&)
        {
            return false;
        }
    }

    // Encoding, digests, signatures, tokens ------------------------------------------------------

    void TEUtils::Base64Encode(const std::uint8_t* in_bytes, std::size_t in_length, kelvo_string& out_text)
    {
        DriverSupport::DSCryptoUtils::Base64Encode(in_bytes, in_length, out_text);
    }

    void TEUtils::Base64EncodeString(kelvo_string& io_text)
    {
        if (io_text.empty())
        {
            return;
        }
        kelvo_string encoded;
        Base64Encode(reinterpret_cast<const std::uint8_t*>(io_text.data()), io_text.size(), encoded);
        io_text = std::move(encoded);
    }

    kelvo_string TEUtils::GetSHA256Base64Digest(const kelvo_string& in_text)
    {
        std::uint8_t digest[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(in_text.data()), in_text.size(), digest);
        kelvo_string encoded;
        DriverSupport::DSCryptoUtils::Base64Encode(digest, sizeof(digest), encoded);
        return encoded;
    }

    void TEUtils::SignRSASHA256(const TEAutoEVPPKey& in_key, const kelvo_string& in_text, kelvo_string& out_signature)
    {
        const TEAutoRSASignCtx context;
        std::size_t length = 0;
        bool ok = (nullptr != context.Get()) && (nullptr != in_key.Get()) &&
                  (1 == EVP_DigestSignInit(context.Get(), nullptr, EVP_sha256(), nullptr, in_key.Get())) &&
                  (1 == EVP_DigestSignUpdate(context.Get(), in_text.data(), in_text.size())) &&
                  (1 == EVP_DigestSignFinal(context.Get(), nullptr, &length));
        std::vector<std::uint8_t> signature(ok ? length : 0);
        ok = ok && (1 == EVP_DigestSignFinal(context.Get(), signature.data(), &length));
        if (!ok)
        {
            ThrowTEError(u"TERSASignatureError", {GetOpenSSLErrorString()});
        }
        DriverSupport::DSCryptoUtils::Base64Encode(signature.data(), length, out_signature);
    }

    bool TEUtils::IsJWTExpired(const kelvo_string& in_token)
    {
        const std::int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count();
        // The margin is added to the present, which is far from the limits; subtracted from an
        // expiry near the smallest value it would wrap round to a far future.
        return (nowMs + JWT_EXPIRY_MARGIN_MS) > GetJWTExpirationMs(in_token);
    }

    std::int64_t TEUtils::GetJWTExpirationMs(const kelvo_string& in_token)
    {
        const std::int64_t seconds = GetJWTExpirationTime(in_token);
        if ((seconds > INT64_MAX / 1000) || (seconds < INT64_MIN / 1000))
        {
            ThrowTEError(u"TEInvalidJWTExpirationError", {std::to_string(seconds)});
        }
        return seconds * 1000;
    }

    std::int64_t TEUtils::GetJWTExpirationTime(const kelvo_string& in_token)
    {
        std::vector<kelvo_string> parts;
        DriverSupport::DSStringUtils::Split(in_token.c_str(), '.', parts, true);
        if (parts.size() < 2)
        {
            ThrowTEError(u"TEInvalidJWTFormatError", {std::to_string(parts.size())});
        }
        kelvo_string payload = parts[1];
        std::replace(payload.begin(), payload.end(), '-', '+');
        std::replace(payload.begin(), payload.end(), '_', '/');
        std::vector<std::uint8_t> bytes;
        DriverSupport::DSCryptoUtils::Base64Decode(payload, bytes);
        const std::size_t length = bytes.empty() ? 0 : bytes.size() - 1;

        rapidjson::MemoryPoolAllocator<> allocator(1024);
        rapidjson::Document document(&allocator);
        const int parseError =
            DriverSupport::DSJSONUtils::Parse(reinterpret_cast<const char*>(bytes.data()), length, document);
        if (0 != parseError)
        {
            ThrowTEError(u"JSONParseError", {DriverSupport::DSJSONUtils::GetParseErrorMessageKey(parseError).GetAsUTF8()});
        }
        if (!document.IsObject())
        {
            ThrowTEError(u"TEInvalidJWTFormatError", {std::to_string(parts.size())});
        }
        const auto exp = document.FindMember("exp");
        if (document.MemberEnd() == exp)
        {
            DriverSupport::ThrowDSError(u"JSONMemberNotFoundError", {u"exp"});
        }
        // Only an integral number is an expiry; reading another type would assert.
        if (!exp->value.IsInt64())
        {
            ThrowTEError(u"TEInvalidJWTExpirationError", {"exp"});
        }
        return exp->value.GetInt64();
    }

    kelvo_string TEUtils::FormatHttpDate(std::int64_t in_secondsSinceEpoch)
    {
        const std::time_t time = static_cast<std::time_t>(in_secondsSinceEpoch);
        std::tm parts{};
        gmtime_r(&time, &parts);
        char buffer[512];
        std::snprintf(buffer, sizeof(buffer), "%s, %02d %s %04d %02d:%02d:%02d GMT",
                      HTTP_DATE_DAY_NAMES[parts.tm_wday % 7], parts.tm_mday, HTTP_DATE_MONTH_NAMES[parts.tm_mon % 12],
                      parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
        return buffer;
    }

    kelvo_string TEUtils::GetCurrentHttpDate()
    {
        return FormatHttpDate(static_cast<std::int64_t>(std::time(nullptr)));
    }

    kelvo_string TEUtils::GetOpenSSLErrorString()
    {
        const unsigned long code = ERR_get_error();
        const char* const library = ERR_lib_error_string(code);
        const char* const reason = ERR_reason_error_string(code);
        // OpenSSL 3 no longer names the failing function: that part stays empty.
        return kelvo_string((nullptr == library) ? "" : library) + " " + "" + " " +
               ((nullptr == reason) ? "" : reason);
    }

    void TEUtils::CreateOCIKeyFilePasswordKeys(
        const DriverSupport::DSUidPwdSettingKeys& in_keys,
        DriverSupport::DSUidPwdSettingKeys*& out_keys)
    {
        auto keys = std::make_unique<DriverSupport::DSUidPwdSettingKeys>();
        keys->m_encryptionSettings = in_keys.m_encryptionSettings;
        keys->m_uidKey = kelvo_wstring(u"");
        keys->m_pwdKey = Keys::keyFilePassword.Name();
        keys->m_encryptedPwdKey = Keys::keyFilePassword.m_encryptedKey;
        out_keys = keys.release();
    }

    // State --------------------------------------------------------------------------------------

    void TEUtils::ResetHttpRetryStates(std::map<std::int32_t, TERetryAfterSetting>& io_retryAfterSettings)
    {
        for (auto& entry : io_retryAfterSettings)
        {
            entry.second.m_isCurrentResponse = false;
            entry.second.m_retryAfterValue = -1;
            entry.second.m_elapsedTime = 0;
        }
    }

    namespace
    {
        std::once_flag s_gssapiLoadOnce;
        Support::SharedLibrary* s_gssapiLibrary = nullptr;
    }

    bool TEUtils::IsMITKerberosInstalled()
    {
        std::call_once(s_gssapiLoadOnce, [] {
            try
            {
                // Kept for the life of the process: the credential code resolves from it.
                s_gssapiLibrary = new Support::SharedLibrary(
                    Support::kelvo_wstring::CreateFromUTF8(GSSAPI_LIBRARY_NAME), nullptr);
            }
            catch (...)
            {
                // Without the library the support library's own Kerberos credentials are used.
                KELVO_LOG_DEBUG(&Support::ILogger::GetGlobalLogger(), TE_NAMESPACE, TE_UTILS_CLASS,
                                "The MIT Kerberos library %s could not be loaded.", GSSAPI_LIBRARY_NAME);
            }
        });
        return nullptr != s_gssapiLibrary;
    }

    Support::SharedLibrary* TEUtils::GetMITKerberosLibrary()
    {
        return IsMITKerberosInstalled() ? s_gssapiLibrary : nullptr;
    }

    void TEUtils::DisableThriftGlobalOutput()
    {
        static std::once_flag s_once;
        std::call_once(s_once, [] { apache::thrift::GlobalOutput.setOutputFunction(&ThriftOutputToDriverLog); });
    }
}
