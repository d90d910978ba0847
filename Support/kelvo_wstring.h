#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// Only ICU's namespace macros: this header is included everywhere and must not pull in
// ICU's string classes.
#include <unicode/uversion.h>

#include "Support/EncodingType.h"
#include "Support/KelvoStringUtils.h"

U_NAMESPACE_BEGIN
class UnicodeString;
U_NAMESPACE_END

namespace Kelvo::Support
{
    class SqlData;

    /// Modes of the case-insensitive comparisons.
    enum CaseCompareMode : std::int32_t
    {
        /// ICU's case-insensitive comparison, with the Turkish dotted/dotless i rule when the
        /// default locale's language is Turkish or Azerbaijani.
        CASE_COMPARE_LOCALE = 0,
        /// Both sides fully case folded with the default mappings (and "i" + U+0307 read as
        /// "i"), then compared by code units: the same result in every locale.
        CASE_COMPARE_FOLDED = 1
    };

    /// Locales of the case mappings ToLower and ToUpper.
    enum CaseLocaleMode : std::int32_t
    {
        CASE_LOCALE_DEFAULT = 0, ///< ICU's default locale.
        CASE_LOCALE_US = 1       ///< US English.
    };

    /// The wide string of every interface of the system: UTF-16 code units held in one ICU
    /// UnicodeString. A null pointer is the SQL NULL string, which differs from the empty
    /// string; every operation states what it does with NULL.
    ///
    /// Narrow text (char) is in the application's ANSI encoding unless the name says UTF-8;
    /// wide text (char16_t) is always UTF-16. Lengths are in UTF-16 code units unless a name
    /// or parameter says bytes.
    ///
    /// Conversions go through the string converter registered with PlatformHooks when there is
    /// one, otherwise straight through ICU converters.
    class kelvo_wstring
    {
    public:
        // Construction ------------------------------------------------------------------

        /// NULL.
        kelvo_wstring() noexcept = default;

        /// Holds the other's text (no copy made); either takes its own text when it changes.
        kelvo_wstring(const kelvo_wstring& in_other) : m_string(in_other.m_string)
        {
            // Inline for NULL and the shared texts, which most names and type names of a
            // statement's records are: nothing to count, so no call.
            if (IsCounted(m_string))
            {
                m_string = HoldCounted(m_string);
            }
        }

        /// Takes the other's text; the other becomes NULL.
        kelvo_wstring(kelvo_wstring&& in_other) noexcept : m_string(std::exchange(in_other.m_string, nullptr))
        {
        }

        /// Decodes in_byteLength bytes (or up to the NUL character of the encoding for
        /// KELVO_NTS) of the given encoding. A null buffer gives NULL.
        kelvo_wstring(const void* in_buffer, std::int32_t in_byteLength, EncodingType in_encoding);

        /// NUL-terminated text in the application ANSI encoding. A null pointer gives NULL.
        kelvo_wstring(const char* in_string);

        /// in_length bytes (or KELVO_NTS) in the application ANSI encoding.
        kelvo_wstring(const char* in_string, std::int32_t in_length);

        /// Text in the application ANSI encoding.
        kelvo_wstring(const kelvo_string& in_string);

        /// NUL-terminated UTF-16 text. A null pointer gives NULL.
        kelvo_wstring(const char16_t* in_string);

        /// in_count UTF-16 code units (or KELVO_NTS).
        kelvo_wstring(const char16_t* in_string, std::int32_t in_count);

        /// UTF-16 text.
        kelvo_wstring(const std::u16string& in_string);

        /// in_count copies of one (ASCII) character; a count of 0 or less gives the empty
        /// string.
        kelvo_wstring(char in_char, std::int32_t in_count);

        /// The character value of a typed SQL value, decoded in the encoding of its metadata;
        /// NULL for an SQL NULL value. Defined with the typed-data layer, which owns SqlData.
        explicit kelvo_wstring(const SqlData* in_data);

        /// Bytes in the database's wide-character encoding (SetDatabaseWCharEncoding must have
        /// been called).
        static kelvo_wstring FromDatabaseWChars(const void* in_buffer, std::int32_t in_byteLength);

        /// UTF-8 text.
        static kelvo_wstring CreateFromUTF8(const kelvo_string& in_string);

        /// The in_count UTF-16 units read where they are, not copied (NULL for a null
        /// pointer): valid only while they stay, unchanged. A copy of the string, or a change
        /// to it, holds a text of its own.
        static kelvo_wstring CreateReadOnlyAlias(const char16_t* in_units, std::int32_t in_count);

        ~kelvo_wstring()
        {
            if (IsCounted(m_string))
            {
                ReleaseCounted(m_string);
            }
        }

        // Assignment --------------------------------------------------------------------

        kelvo_wstring& operator=(const kelvo_wstring& in_other)
        {
            if (IsCounted(m_string) || IsCounted(in_other.m_string))
            {
                return AssignCounted(in_other);
            }
            // Neither text is counted: holding the other's is taking its pointer.
            m_string = in_other.m_string;
            return *this;
        }

        kelvo_wstring& operator=(kelvo_wstring&& in_other) noexcept
        {
            if (this != &in_other)
            {
                // The other may hold this very text; its hold ends here too.
                U_ICU_NAMESPACE::UnicodeString* const dropped = std::exchange(m_string, std::exchange(in_other.m_string, nullptr));
                if (IsCounted(dropped))
                {
                    ReleaseCounted(dropped);
                }
            }
            return *this;
        }

        /// Application ANSI encoding.
        kelvo_wstring& operator=(const kelvo_string& in_string);

        /// Application ANSI encoding; a null pointer makes the string NULL.
        kelvo_wstring& operator=(const char* in_string);

        /// NUL-terminated UTF-16; a null pointer makes the string NULL.
        kelvo_wstring& operator=(const char16_t* in_string);

        /// Replaces the contents with the UTF-8 decoding of the text.
        void SetFromUTF8(std::string_view in_string);

        /// Replaces the contents with the decoding of the buffer (NULL for a null buffer).
        void SetFromBuffer(const void* in_buffer, std::int32_t in_byteLength, EncodingType in_encoding);

        // Concatenation -----------------------------------------------------------------

        /// A copy of this when the other is NULL, a copy of the other when this is NULL.
        kelvo_wstring operator+(const kelvo_wstring& in_other) const;

        /// A NULL operand changes nothing; a NULL target becomes a copy of the operand.
        kelvo_wstring& operator+=(const kelvo_wstring& in_other);

        // Comparison --------------------------------------------------------------------

        /// Exact code-unit equality; two NULLs are equal, NULL differs from every other string.
        bool operator==(const kelvo_wstring& in_other) const;
        bool operator!=(const kelvo_wstring& in_other) const
        {
            return !(*this == in_other);
        }

        /// Code-unit order; NULL is less than every non-NULL string.
        bool operator<(const kelvo_wstring& in_other) const;

        /// Three-way order of the range [in_start, in_start + in_length) of this string
        /// (pinned to it) against the whole other string.
        std::int32_t Compare(
            const kelvo_wstring& in_other,
            std::int32_t in_start = 0,
            std::int32_t in_length = KELVO_INT32_MAX) const;

        /// Three-way case-insensitive order; NULL sorts first.
        std::int32_t CaseInsensitiveCompare(
            const kelvo_wstring& in_other,
            CaseCompareMode in_mode = CASE_COMPARE_LOCALE) const;

        /// Case-insensitive equality; NULL equals only NULL.
        bool CaseInsensitiveEquals(
            const kelvo_wstring& in_other,
            CaseCompareMode in_mode = CASE_COMPARE_LOCALE) const;

        /// Exact equality, or case-insensitive (locale mode) equality.
        bool IsEqual(const kelvo_wstring& in_other, bool in_caseSensitive) const;

        /// Three-way case-insensitive order of two non-NULL strings.
        std::int32_t DoCaseInsensitiveCompare(const kelvo_wstring& in_other, CaseCompareMode in_mode) const;

        /// A copy of the first in_length code units, fully case folded (default mappings), with
        /// every "i" followed by U+0307 replaced by "i".
        kelvo_wstring GetCaseFoldedCopy(std::int32_t in_length) const;

        // Queries and search ------------------------------------------------------------

        bool IsNull() const
        {
            return nullptr == m_string;
        }

        /// Number of UTF-16 code units (0 for NULL).
        std::int32_t GetLength() const;

        /// Twice the length (0 for NULL).
        std::int32_t GetLengthInBytes() const;

        /// The code units (not NUL-terminated); null for NULL.
        const char16_t* GetConstBuffer() const;

        /// The code point containing the code unit at in_index (0 <= in_index < length).
        std::int32_t Char32At(std::int32_t in_index) const;

        /// Index of the first occurrence at or after in_start; -1 when absent, when either
        /// string is NULL or when in_substring is empty.
        std::int32_t Find(const kelvo_wstring& in_substring, std::int32_t in_start = 0) const;

        /// Index of the last occurrence lying within [in_start, length); -1 as for Find.
        std::int32_t FindLast(const kelvo_wstring& in_substring, std::int32_t in_start = 0) const;

        /// Index of the first code unit at or after in_start that is not one of the code
        /// units of in_set; -1 when there is none or either string is NULL.
        std::int32_t FindFirstNotOf(const kelvo_wstring& in_set, std::int32_t in_start = 0) const;

        /// False when either string is NULL; an empty prefix matches.
        bool StartsWith(const kelvo_wstring& in_prefix) const;

        /// False when either string is NULL; an empty suffix matches.
        bool EndsWith(const kelvo_wstring& in_suffix) const;

        /// The token from io_position up to the next unescaped delimiter; io_position moves
        /// past the delimiter, or becomes -1 after the last token. A delimiter preceded by a
        /// backslash does not end the token (the backslash is dropped, the delimiter kept).
        /// NULL (and io_position -1) once the string is used up.
        kelvo_wstring GetNextToken(std::int32_t& io_position, const kelvo_wstring& in_delimiter) const;

        // Edits (no-ops on NULL unless stated) ------------------------------------------

        void Insert(std::int32_t in_position, const kelvo_wstring& in_other);

        /// Removes [in_start, in_start + in_length), pinned to the string.
        void Remove(std::int32_t in_start, std::int32_t in_length = KELVO_INT32_MAX);

        /// Replaces every occurrence of in_old, left to right, resuming after each insertion.
        void Replace(const kelvo_wstring& in_old, const kelvo_wstring& in_new);

        /// Cuts the string at the first U+0000 at or after in_start.
        void TruncateAtNull(std::int32_t in_start = 0);

        /// Removes leading and trailing white space (as ICU defines it).
        void Trim();

        /// Removes leading spaces and tabs.
        void TrimLeft();

        /// Removes trailing spaces and tabs.
        void TrimRight();

        void ToLower(CaseLocaleMode in_mode = CASE_LOCALE_DEFAULT);
        void ToUpper(CaseLocaleMode in_mode = CASE_LOCALE_DEFAULT);

        /// Replaces every match (only the first when bit 31 of in_flags is set) of an ICU
        /// regular expression. Flag bits 0x02 case-insensitive, 0x04 comments, 0x08
        /// multi-line and 0x20 dot-all are handed to ICU. Fails with "ICURegexError".
        void RegexReplace(
            const kelvo_wstring& in_regexPattern,
            const kelvo_wstring& in_replacement,
            std::uint32_t in_flags = 0);

        /// Bit of RegexReplace's flags asking to replace only the first match.
        static constexpr std::uint32_t REGEX_REPLACE_FIRST = 0x80000000u;

        void Swap(kelvo_wstring& io_other) noexcept;

        // New strings -------------------------------------------------------------------

        /// From in_start to the end, pinned to the string; NULL for NULL.
        kelvo_wstring Substr(std::int32_t in_start) const;

        /// [in_start, in_start + in_length), pinned to the string; NULL for NULL.
        kelvo_wstring Substr(std::int32_t in_start, std::int32_t in_length) const;

        /// The text repeated in_count times; NULL for NULL, empty for an empty text or a
        /// count of 0.
        kelvo_wstring Repeat(std::int32_t in_count) const;

        /// One shared empty (non-NULL) string.
        static const kelvo_wstring& GetEmptyString();

        // Conversions out ---------------------------------------------------------------

        /// The text in an encoding with one-byte code units; empty for NULL.
        kelvo_string GetAsAnsiString(EncodingType in_encoding) const;

        /// The text in the application ANSI encoding; empty for NULL.
        kelvo_string GetAsAnsiString() const;

        /// The text as the operating system takes it (file names, library names): UTF-8;
        /// empty for NULL.
        kelvo_string GetAsPlatformString() const;

        /// The text as UTF-8 (for logs, file names and other text handed to the system).
        kelvo_string GetAsUTF8() const;

        /// The UTF-16 code units; empty for NULL.
        std::u16string GetAsPlatformWString() const;

        /// Opens a writable UTF-16 buffer of at least in_byteCount bytes, making the string
        /// empty first when it is NULL. Close it with ReleaseWritableBuffer.
        char16_t* GetWritableBuffer(std::int32_t in_byteCount);

        /// Closes the writable buffer with in_byteLength / 2 code units, or up to the first
        /// NUL unit for KELVO_NTS.
        void ReleaseWritableBuffer(std::int32_t in_byteLength);

        // ICU access for the string converters ------------------------------------------

        /// The ICU string behind this one; null for NULL.
        const U_ICU_NAMESPACE::UnicodeString* GetICUString() const
        {
            return m_string;
        }

        /// Takes ownership of an ICU string (allocated with new) as the new contents; null
        /// makes the string NULL.
        void AdoptICUString(U_ICU_NAMESPACE::UnicodeString* in_string) noexcept;

        // Process-wide encodings --------------------------------------------------------

        /// Sets the application ANSI encoding from KELVO_APP_ANSI_ENCODING or the driver-wide
        /// setting, or else from the code set of the process locale (the C and POSIX
        /// locales meaning UTF-8). Until this runs, narrow text must be ASCII.
        static void InitializeAppCharEncoding();

        static void SetDriverManagerEncoding(EncodingType in_encoding);
        static void SetDatabaseCharEncoding(EncodingType in_encoding);
        static void SetDatabaseWCharEncoding(EncodingType in_encoding);

        static EncodingType GetAppCharEncoding();
        static bool IsAppCharEncodingInitialized();
        static EncodingType GetDriverManagerEncoding();
        static EncodingType GetDatabaseCharEncoding();

        /// Fails while SetDatabaseWCharEncoding was never called.
        static EncodingType GetDataBaseWCharEncoding();

        /// Bytes of the storage of the shared texts (SharedText and the empty text).
        static constexpr std::size_t SHARED_TEXT_BYTES = 256 * 64;

        /// The storage of the shared texts: built once, never changed nor freed. Public only
        /// so that the inline copies and releases can tell a shared text without a call.
        static unsigned char s_sharedTexts[SHARED_TEXT_BYTES];

        /// Whether the text is one of the shared texts, which no string counts.
        static bool IsSharedText(const U_ICU_NAMESPACE::UnicodeString* in_text) noexcept
        {
            return (reinterpret_cast<std::uintptr_t>(in_text) - reinterpret_cast<std::uintptr_t>(s_sharedTexts)) <
                   SHARED_TEXT_BYTES;
        }

    private:
        /// Whether the text counts its holders: neither NULL nor a shared text.
        static bool IsCounted(const U_ICU_NAMESPACE::UnicodeString* in_text) noexcept
        {
            return (nullptr != in_text) && !IsSharedText(in_text);
        }

        /// The text a copy holds of a counted text: the same with one more holder (an
        /// alias's copy takes the units).
        static U_ICU_NAMESPACE::UnicodeString* HoldCounted(U_ICU_NAMESPACE::UnicodeString* in_text);

        /// Drops one hold of a counted text; the last holder frees it.
        static void ReleaseCounted(U_ICU_NAMESPACE::UnicodeString* in_text) noexcept;

        /// Copy assignment where either text is counted.
        kelvo_wstring& AssignCounted(const kelvo_wstring& in_other);

        /// Decodes narrow text of the application ANSI encoding into this string.
        void SetFromAppChars(const char* in_string, std::int32_t in_byteLength);

        void EnsureString();

        // NULL when null. Allocated and freed through ICU's allocator (UMemory's operators).
        U_ICU_NAMESPACE::UnicodeString* m_string = nullptr;
    };

    static_assert(sizeof(kelvo_wstring) == sizeof(void*), "kelvo_wstring is one pointer");

    kelvo_wstring operator+(const kelvo_string& in_left, const kelvo_wstring& in_right);
    kelvo_wstring operator+(const char* in_left, const kelvo_wstring& in_right);
    kelvo_wstring operator+(const char16_t* in_left, const kelvo_wstring& in_right);

    inline void swap(kelvo_wstring& io_left, kelvo_wstring& io_right) noexcept
    {
        io_left.Swap(io_right);
    }
}
