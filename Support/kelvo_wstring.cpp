#include "Support/kelvo_wstring.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/AsciiWidening.h"
#include "Support/EncodingInfo.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/StartupInitException.h"
#include "Support/NumericCast.h"
#include "Support/PlatformAbstraction/ICU/ICUUtils.h"
#include "Support/PlatformAbstraction/ICU/IWStringConverter.h"
#include "Support/PlatformHooks.h"
#include "Support/SharedText.h"
#include "Support/ThreadBlockPool.h"
#include "tools/kelvo_trace.h"

static_assert(sizeof(UChar) == sizeof(char16_t), "ICU code units are UTF-16 code units");
static_assert(std::is_same_v<UChar, char16_t>, "ICU's UChar is char16_t");

namespace Kelvo::Support
{
    namespace
    {
        // Process-wide encodings. Written during the single-threaded start-up and read
        // afterwards; atomics keep concurrent readers well defined.
        std::atomic<EncodingType> s_appCharEncoding{ENC_UTF8};
        std::atomic<bool> s_appCharEncodingInitialized{false};
        std::atomic<EncodingType> s_driverManagerEncoding{ENC_UTF8};
        std::atomic<EncodingType> s_databaseCharEncoding{ENC_UTF8};
        std::atomic<EncodingType> s_databaseWCharEncoding{ENC_UTF8};
        std::atomic<bool> s_databaseWCharEncodingSet{false};

        // Whether ICU's default locale is Turkish, decided at the first case-insensitive
        // comparison. Threads racing on the first use compute and store the same value.
        enum LocaleLanguage : int
        {
            LOCALE_LANGUAGE_UNKNOWN = 0,
            LOCALE_LANGUAGE_TURKEY = 1,
            LOCALE_LANGUAGE_OTHER = 2
        };
        std::atomic<int> g_localeLanguage{LOCALE_LANGUAGE_UNKNOWN};

        // The dotted-i rule of the folded comparison: "i" + U+0307 reads as "i".
        const char16_t DOTTED_I[] = {u'i', 0x0307, 0};
        const char16_t PLAIN_I[] = {u'i', 0};

        // Shared texts: the empty text and the texts made with SharedText, each built once
        // in kelvo_wstring::s_sharedTexts and never changed nor freed. A string holding one
        // shares it with every copy and takes a text of its own (Own) before it changes: the
        // many empty names and repeated type names of a large statement's nodes then
        // allocate nothing, and their copies and releases count nothing.
        constexpr std::size_t SHARED_TEXT_CAPACITY = 256;
        static_assert(SHARED_TEXT_CAPACITY * sizeof(icu::UnicodeString) == kelvo_wstring::SHARED_TEXT_BYTES,
                      "the header's size of the shared texts' storage is their capacity");

        /// Unused bytes a narrow copy may keep before it is cut to its size.
        constexpr std::size_t GET_AS_ANSI_SLACK = 4096;

        bool IsShared(const icu::UnicodeString* in_string)
        {
            return kelvo_wstring::IsSharedText(in_string);
        }

        icu::UnicodeString* SharedSlot(std::size_t in_index)
        {
            return reinterpret_cast<icu::UnicodeString*>(kelvo_wstring::s_sharedTexts) + in_index;
        }

        /// The shared empty text (slot 0).
        icu::UnicodeString* EmptyText()
        {
            static icu::UnicodeString* const s_empty = new (SharedSlot(0)) icu::UnicodeString();
            return s_empty;
        }

        /// Every other text a string holds: the ICU string with the number of strings that
        /// hold it. A copy of a string holds the same text (one more holder, nothing
        /// allocated nor copied); a holder takes a text of its own (Own) before it changes
        /// one that others hold too, and the last holder frees it. The count is atomic: copies
        /// of a string may live on other threads.
        struct HeldText : public icu::UnicodeString
        {
            template <typename... TArgs>
            explicit HeldText(TArgs&&... in_args) : icu::UnicodeString(std::forward<TArgs>(in_args)...)
            {
            }

            // Made and freed for most names and values of every statement.
            KELVO_THREAD_POOLED_ALLOCATION

            std::atomic<std::int32_t> m_holders{1};
            /// The units read where they lie (CreateReadOnlyAlias): a copy takes them into a
            /// text of its own instead of holding this one, as the alias promises.
            bool m_isAlias = false;
        };

        HeldText* Held(icu::UnicodeString* in_string)
        {
            return static_cast<HeldText*>(in_string);
        }

        /// A new text of one holder, built from the arguments of an ICU string's constructor.
        template <typename... TArgs>
        icu::UnicodeString* MakeText(TArgs&&... in_args)
        {
            HeldText* const text = new HeldText(std::forward<TArgs>(in_args)...);
            if ((nullptr == text) || text->isBogus())
            {
                delete text;
                KELVO_THROW(std::bad_alloc());
            }
            return text;
        }

        /// Drops a hold of a counted text (neither NULL nor shared); the last holder frees it.
        /// Inline in both its callers: the strings' inline release reaches it in one call.
        [[gnu::always_inline]] inline void DropHold(icu::UnicodeString* in_string) noexcept
        {
            HeldText* const text = Held(in_string);
            // The only holder needs no atomic update: nobody else can add a holder.
            if ((1 == text->m_holders.load(std::memory_order_acquire)) ||
                (1 == text->m_holders.fetch_sub(1, std::memory_order_acq_rel)))
            {
                delete text;
            }
        }

        /// Drops the string's hold of its text; a shared text stays.
        void Release(icu::UnicodeString* in_string) noexcept
        {
            if ((nullptr == in_string) || IsShared(in_string))
            {
                return;
            }
            DropHold(in_string);
        }

        icu::UnicodeString* NewString()
        {
            return EmptyText();
        }

        /// The text of a copy of a string: the same text with one more holder (an alias's
        /// copy takes the units).
        icu::UnicodeString* HoldText(icu::UnicodeString* in_string)
        {
            if (IsShared(in_string))
            {
                return in_string;
            }
            HeldText* const text = Held(in_string);
            if (text->m_isAlias)
            {
                return MakeText(static_cast<const icu::UnicodeString&>(*text));
            }
            text->m_holders.fetch_add(1, std::memory_order_relaxed);
            return text;
        }

        /// A new text equal to an ICU string that no kelvo_wstring holds.
        icu::UnicodeString* NewString(const icu::UnicodeString& in_source)
        {
            if (in_source.isEmpty() && !in_source.isBogus())
            {
                return EmptyText();
            }
            return MakeText(in_source);
        }

        icu::UnicodeString* NewString(const char16_t* in_units, std::int32_t in_count)
        {
            if (0 == in_count)
            {
                return EmptyText();
            }
            if (in_count < 0)
            {
                // Read as bytes: a literal the linker merged into the tail of another can sit at
                // an odd address, which a char16_t load may not touch.
                char16_t first = 0;
                std::memcpy(&first, in_units, sizeof(first));
                if (u'\0' == first)
                {
                    return EmptyText();
                }
            }
            return MakeText(in_units, in_count);
        }

        /// Makes io_string a text of the string's own before it changes: a shared text, or
        /// one that other strings hold too, is copied first.
        void Own(icu::UnicodeString*& io_string)
        {
            if (!IsShared(io_string) && (1 == Held(io_string)->m_holders.load(std::memory_order_acquire)))
            {
                return;
            }
            icu::UnicodeString* const own = MakeText(static_cast<const icu::UnicodeString&>(*io_string));
            Release(io_string);
            io_string = own;
        }

        /// Makes in_text the string's text, dropping the hold of the one it had.
        void SetText(icu::UnicodeString*& io_string, icu::UnicodeString* in_text) noexcept
        {
            if (in_text != io_string)
            {
                Release(io_string);
                io_string = in_text;
            }
        }

        IWStringConverter& Converter()
        {
            return PlatformHooks::GetWStringConverter();
        }

        bool IsAllAscii(const char* in_string, std::size_t in_length)
        {
            return AsciiWidening::CountAsciiPrefix(reinterpret_cast<const unsigned char*>(in_string), in_length) ==
                   in_length;
        }

        /// Texts up to this many units are checked while they are widened; longer ones are
        /// checked first, so that a long text beyond ASCII never takes room twice its size.
        constexpr std::size_t SHORT_TEXT_UNITS = 128;

        /// A new text of the in_count (more than 0) ASCII bytes at in_bytes, each byte its
        /// unit; null, with nothing made, when a byte is not ASCII.
        icu::UnicodeString* NewAsciiText(const unsigned char* in_bytes, std::size_t in_count)
        {
            KELVO_ASSERT((in_count > 0) && (in_count <= static_cast<std::size_t>(INT32_MAX / 2)));
            const bool isShort = in_count <= SHORT_TEXT_UNITS;
            if (!isShort && (AsciiWidening::CountAsciiPrefix(in_bytes, in_count) != in_count))
            {
                return nullptr;
            }
            // Widened straight into the new text's buffer, which ICU keeps in the string itself
            // when the text is short: cheaper than building it from units widened elsewhere.
            const auto count = static_cast<std::int32_t>(in_count);
            icu::UnicodeString* const text = MakeText();
            char16_t* const units = text->getBuffer(count);
            if (nullptr == units)
            {
                Release(text);
                KELVO_THROW(std::bad_alloc());
            }
            if (AsciiWidening::WidenAsciiPrefix(in_bytes, in_count, reinterpret_cast<unsigned char*>(units)) != in_count)
            {
                text->releaseBuffer(0);
                Release(text);
                return nullptr;
            }
            text->releaseBuffer(count);
            return text;
        }

        /// Eight units at in_units as eight bytes at out_bytes when all are ASCII; false,
        /// with nothing written, otherwise.
        inline bool NarrowEight(const char16_t* in_units, char* out_bytes) noexcept
        {
#if defined(__SSE2__)
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in_units));
            // A unit is ASCII when its bits above the low seven are all zero.
            const __m128i high = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80)));
            if (0xFFFF != _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())))
            {
                return false;
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out_bytes), _mm_packus_epi16(units, units));
            return true;
#else
            for (int half = 0; half < 2; ++half)
            {
                std::uint64_t word = 0;
                std::memcpy(&word, in_units + 4 * half, sizeof(word));
                if (0 != (word & 0xFF80FF80FF80FF80ULL))
                {
                    return false;
                }
            }
            for (int i = 0; i < 8; ++i)
            {
                out_bytes[i] = static_cast<char>(in_units[i]);
            }
            return true;
#endif
        }

        /// The in_length units at in_units as bytes at out_bytes while they are ASCII: the
        /// number narrowed, in_length when all were.
        std::size_t NarrowAsciiPrefix(const char16_t* in_units, std::size_t in_length, char* out_bytes) noexcept
        {
            std::size_t i = 0;
            for (; (i + 8 <= in_length) && NarrowEight(in_units + i, out_bytes + i); i += 8)
            {
            }
            for (; (i < in_length) && (in_units[i] < 0x80); ++i)
            {
                out_bytes[i] = static_cast<char>(in_units[i]);
            }
            return i;
        }

        // Until the application encoding is known, narrow text is read as UTF-8 and must
        // therefore be plain ASCII.
        void CheckOnlyAsciiUsedForAppCharEncodingDataBeforeInitialization(bool in_isAscii)
        {
            if (!in_isAscii && !s_appCharEncodingInitialized.load(std::memory_order_acquire))
            {
                KELVO_THROW(std::runtime_error("kelvo_wstring::InitializeAppCharEncoding() not yet called!"));
            }
        }

        bool IsTurkishLocale()
        {
            int language = g_localeLanguage.load(std::memory_order_relaxed);
            if (LOCALE_LANGUAGE_UNKNOWN == language)
            {
                const char* code = icu::Locale::getDefault().getLanguage();
                language = ((0 == std::strcmp(code, "tr")) || (0 == std::strcmp(code, "az"))) ? LOCALE_LANGUAGE_TURKEY
                                                                                              : LOCALE_LANGUAGE_OTHER;
                g_localeLanguage.store(language, std::memory_order_relaxed);
            }
            KELVO_ASSERT((LOCALE_LANGUAGE_TURKEY == g_localeLanguage) || (LOCALE_LANGUAGE_OTHER == g_localeLanguage));
            return LOCALE_LANGUAGE_TURKEY == language;
        }

        std::int32_t Pin(std::int32_t in_value, std::int32_t in_limit)
        {
            return std::clamp(in_value, 0, in_limit);
        }
    }

    alignas(icu::UnicodeString) unsigned char kelvo_wstring::s_sharedTexts[kelvo_wstring::SHARED_TEXT_BYTES];

    icu::UnicodeString* kelvo_wstring::HoldCounted(icu::UnicodeString* in_text)
    {
        return HoldText(in_text);
    }

    void kelvo_wstring::ReleaseCounted(icu::UnicodeString* in_text) noexcept
    {
        DropHold(in_text);
    }

    kelvo_wstring SharedText(const kelvo_wstring& in_text)
    {
        const icu::UnicodeString* const text = in_text.GetICUString();
        if ((nullptr == text) || IsShared(text) || text->isEmpty())
        {
            return in_text;
        }
        static std::mutex s_lock;
        static std::map<std::u16string, icu::UnicodeString*>* const s_texts = new std::map<std::u16string, icu::UnicodeString*>();
        std::u16string key = in_text.GetAsPlatformWString();
        kelvo_wstring shared;
        const std::lock_guard<std::mutex> hold(s_lock);
        auto found = s_texts->find(key);
        if (s_texts->end() == found)
        {
            // Slot 0 is the empty text.
            const std::size_t slot = s_texts->size() + 1;
            if (slot >= SHARED_TEXT_CAPACITY)
            {
                return in_text;
            }
            found = s_texts->emplace(std::move(key), new (SharedSlot(slot)) icu::UnicodeString(*text)).first;
        }
        shared.AdoptICUString(found->second);
        return shared;
    }

    // Construction ---------------------------------------------------------------------

    kelvo_wstring::kelvo_wstring(const void* in_buffer, std::int32_t in_byteLength, EncodingType in_encoding)
    {
        SetFromBuffer(in_buffer, in_byteLength, in_encoding);
    }

    kelvo_wstring::kelvo_wstring(const char* in_string)
    {
        if (nullptr != in_string)
        {
            SetFromAppChars(in_string, KELVO_NUMERIC_CAST(std::int32_t, std::strlen(in_string)));
        }
    }

    kelvo_wstring::kelvo_wstring(const char* in_string, std::int32_t in_length)
    {
        if (nullptr == in_string)
        {
            return;
        }
        KELVO_ASSERT((in_length >= 0) || (KELVO_NTS == in_length));
        if (KELVO_NTS == in_length)
        {
            in_length = KELVO_NUMERIC_CAST(std::int32_t, std::strlen(in_string));
        }
        SetFromAppChars(in_string, in_length);
    }

    kelvo_wstring::kelvo_wstring(const kelvo_string& in_string)
    {
        SetFromAppChars(in_string.data(), KELVO_NUMERIC_CAST(std::int32_t, in_string.size()));
    }

    kelvo_wstring::kelvo_wstring(const char16_t* in_string)
    {
        if (nullptr != in_string)
        {
            m_string = NewString(in_string, -1);
        }
    }

    kelvo_wstring::kelvo_wstring(const char16_t* in_string, std::int32_t in_length)
    {
        if (nullptr == in_string)
        {
            return;
        }
        if (KELVO_NTS == in_length)
        {
            m_string = NewString(in_string, -1);
            return;
        }
        KELVO_ASSERT(in_length >= 0);
        // The byte length of the units must fit a 32-bit length.
        KELVO_NUMERIC_CAST(std::int32_t, 2 * static_cast<std::int64_t>(in_length));
        m_string = NewString(in_string, in_length);
    }

    kelvo_wstring::kelvo_wstring(const std::u16string& in_string)
    {
        KELVO_NUMERIC_CAST(std::int32_t, 2 * static_cast<std::uint64_t>(in_string.size()));
        m_string = NewString(in_string.data(), static_cast<std::int32_t>(in_string.size()));
    }

    kelvo_wstring::kelvo_wstring(char in_char, std::int32_t in_count)
    {
        m_string = NewString();
        if (in_count > 0)
        {
            // Callers pass ASCII; a byte above 0x7F is widened as a signed value.
            const char16_t unit = static_cast<char16_t>(static_cast<std::int16_t>(static_cast<signed char>(in_char)));
            char16_t* buffer = GetWritableBuffer(KELVO_NUMERIC_CAST(std::int32_t, 2 * static_cast<std::int64_t>(in_count)));
            std::fill(buffer, buffer + in_count, unit);
            m_string->releaseBuffer(in_count);
        }
    }

    kelvo_wstring kelvo_wstring::FromDatabaseWChars(const void* in_buffer, std::int32_t in_byteLength)
    {
        if (!s_databaseWCharEncodingSet.load(std::memory_order_acquire))
        {
            KELVO_THROW(std::runtime_error("kelvo_wstring::SetDatabaseWCharEncoding() not yet called!"));
        }
        return kelvo_wstring(in_buffer, in_byteLength, s_databaseWCharEncoding.load(std::memory_order_relaxed));
    }

    kelvo_wstring kelvo_wstring::CreateFromUTF8(const kelvo_string& in_string)
    {
        kelvo_wstring result;
        result.SetFromUTF8(in_string);
        return result;
    }

    kelvo_wstring kelvo_wstring::CreateReadOnlyAlias(const char16_t* in_units, std::int32_t in_count)
    {
        kelvo_wstring alias;
        if (nullptr == in_units)
        {
            return alias;
        }
        KELVO_ASSERT(in_count >= 0);
        alias.m_string = MakeText(false, in_units, in_count);
        Held(alias.m_string)->m_isAlias = true;
        return alias;
    }

    // Assignment -----------------------------------------------------------------------

    kelvo_wstring& kelvo_wstring::AssignCounted(const kelvo_wstring& in_other)
    {
        if (this == &in_other)
        {
            return *this;
        }
        if (nullptr == in_other.m_string)
        {
            SetText(m_string, nullptr);
        }
        else if (in_other.m_string != m_string)
        {
            SetText(m_string, HoldText(in_other.m_string));
        }
        return *this;
    }

    kelvo_wstring& kelvo_wstring::operator=(const kelvo_string& in_string)
    {
        kelvo_wstring decoded(in_string);
        Swap(decoded);
        return *this;
    }

    kelvo_wstring& kelvo_wstring::operator=(const char* in_string)
    {
        kelvo_wstring decoded(in_string);
        Swap(decoded);
        return *this;
    }

    kelvo_wstring& kelvo_wstring::operator=(const char16_t* in_string)
    {
        kelvo_wstring copy(in_string);
        Swap(copy);
        return *this;
    }

    void kelvo_wstring::SetFromUTF8(std::string_view in_string)
    {
        const std::int32_t length = KELVO_NUMERIC_CAST(std::int32_t, in_string.size());
        if (0 == length)
        {
            // The shared empty text, which the decoder's empty result would become anyway
            // (many column attributes a server sends are empty).
            SetText(m_string, EmptyText());
            return;
        }
        const auto* const bytes = reinterpret_cast<const unsigned char*>(in_string.data());
        if (length <= (INT32_MAX / 2))
        {
            // All ASCII (most names and statements): each byte is its unit, written into this
            // string's own text when nothing else holds it (no allocation when it has room
            // already), otherwise into a new text, instead of decoded into another string and
            // copied.
            const bool ownsText = (nullptr != m_string) && !IsShared(m_string) &&
                                  (1 == Held(m_string)->m_holders.load(std::memory_order_acquire));
            if (!ownsText)
            {
                if (icu::UnicodeString* const text = NewAsciiText(bytes, in_string.size()))
                {
                    SetText(m_string, text);
                    return;
                }
            }
            else if (AsciiWidening::CountAsciiPrefix(bytes, in_string.size()) == in_string.size())
            {
                char16_t* const units = GetWritableBuffer(2 * length);
                AsciiWidening::WidenAsciiPrefix(bytes, in_string.size(), reinterpret_cast<unsigned char*>(units));
                ReleaseWritableBuffer(2 * length);
                return;
            }
        }
        // ICU's UTF-8 decoder with its default substitution (U+FFFD for malformed bytes).
        icu::UnicodeString decoded = icu::UnicodeString::fromUTF8(icu::StringPiece(in_string.data(), length));
        if (decoded.isBogus())
        {
            KELVO_THROW(std::bad_alloc());
        }
        SetText(m_string, NewString(decoded));
    }

    void kelvo_wstring::SetFromBuffer(const void* in_buffer, std::int32_t in_byteLength, EncodingType in_encoding)
    {
        if (nullptr == in_buffer)
        {
            SetText(m_string, nullptr);
            return;
        }
        // Decode aside, so that a failure leaves this string as it was.
        kelvo_wstring decoded;
        Converter().ConvertToWString(in_buffer, in_byteLength, in_encoding, decoded);
        Swap(decoded);
    }

    void kelvo_wstring::SetFromAppChars(const char* in_string, std::int32_t in_byteLength)
    {
        const EncodingType encoding = s_appCharEncoding.load(std::memory_order_relaxed);
        // ASCII in an ASCII superset: widen directly. This is the path of every message key
        // and literal, so building an error never depends on a converter. Each byte becomes
        // two: from 1 GiB on, the byte length of the units no longer fits 32 bits.
        if (0 == in_byteLength)
        {
            SetText(m_string, EmptyText());
            return;
        }
        const bool asciiEncoding = IsAsciiCompatibleEncoding(encoding);
        if (asciiEncoding && (in_byteLength <= INT32_MAX / 2))
        {
            if (icu::UnicodeString* const text =
                    NewAsciiText(reinterpret_cast<const unsigned char*>(in_string), static_cast<std::size_t>(in_byteLength)))
            {
                SetText(m_string, text);
                return;
            }
        }
        const bool isAscii = IsAllAscii(in_string, static_cast<std::size_t>(in_byteLength));
        CheckOnlyAsciiUsedForAppCharEncodingDataBeforeInitialization(isAscii);
        if (isAscii && asciiEncoding)
        {
            // Too long for 32-bit byte lengths: fails as the number cast it is.
            KELVO_NUMERIC_CAST(std::int32_t, 2 * static_cast<std::int64_t>(in_byteLength));
        }
        SetFromBuffer(in_string, in_byteLength, encoding);
    }

    void kelvo_wstring::EnsureString()
    {
        if (nullptr == m_string)
        {
            m_string = NewString();
        }
    }

    void kelvo_wstring::AdoptICUString(icu::UnicodeString* in_string) noexcept
    {
        if (in_string == m_string)
        {
            return;
        }
        icu::UnicodeString* text = in_string;
        if ((nullptr != in_string) && !IsShared(in_string))
        {
            // A string made outside knows no holders: its contents move into a text that
            // does (ICU's allocator returns null rather than throwing).
            text = new HeldText(std::move(*in_string));
            delete in_string;
            KELVO_ABORT_ASSERT(nullptr != text);
        }
        SetText(m_string, text);
    }

    // Concatenation --------------------------------------------------------------------

    kelvo_wstring kelvo_wstring::operator+(const kelvo_wstring& in_other) const
    {
        kelvo_wstring result(*this);
        result += in_other;
        return result;
    }

    kelvo_wstring& kelvo_wstring::operator+=(const kelvo_wstring& in_other)
    {
        if (nullptr == in_other.m_string)
        {
            return *this;
        }
        if (nullptr == m_string)
        {
            m_string = HoldText(in_other.m_string);
            return *this;
        }
        if (in_other.m_string->isEmpty())
        {
            return *this;
        }
        Own(m_string);
        m_string->append(*in_other.m_string);
        if (m_string->isBogus())
        {
            KELVO_THROW(std::bad_alloc());
        }
        return *this;
    }

    kelvo_wstring operator+(const kelvo_string& in_left, const kelvo_wstring& in_right)
    {
        return kelvo_wstring(in_left) + in_right;
    }

    kelvo_wstring operator+(const char* in_left, const kelvo_wstring& in_right)
    {
        return kelvo_wstring(in_left) + in_right;
    }

    kelvo_wstring operator+(const char16_t* in_left, const kelvo_wstring& in_right)
    {
        return kelvo_wstring(in_left) + in_right;
    }

    // Comparison -----------------------------------------------------------------------

    bool kelvo_wstring::operator==(const kelvo_wstring& in_other) const
    {
        if ((nullptr == m_string) || (nullptr == in_other.m_string))
        {
            return m_string == in_other.m_string;
        }
        return *m_string == *in_other.m_string;
    }

    bool kelvo_wstring::operator<(const kelvo_wstring& in_other) const
    {
        if (nullptr == m_string)
        {
            return nullptr != in_other.m_string;
        }
        if (nullptr == in_other.m_string)
        {
            return false;
        }
        return *m_string < *in_other.m_string;
    }

    std::int32_t kelvo_wstring::Compare(const kelvo_wstring& in_other, std::int32_t in_start, std::int32_t in_length) const
    {
        if (nullptr == m_string)
        {
            return (nullptr != in_other.m_string) ? -1 : 0;
        }
        if (nullptr == in_other.m_string)
        {
            return 1;
        }
        return m_string->compare(in_start, in_length, *in_other.m_string);
    }

    namespace
    {
        /// The order of two texts folded by the default rules, read in place while both are
        /// ASCII: folding maps an ASCII unit to one unit (A to Z lowered) and never touches
        /// the units before a non-ASCII one, so a difference found among ASCII units decides.
        /// None when a non-ASCII unit comes first in either text (its folding may change the
        /// length, or drop a U+0307 after an "i").
        std::optional<std::int32_t> CompareFoldedAscii(const icu::UnicodeString& in_left, const icu::UnicodeString& in_right)
        {
            const char16_t* const left = in_left.getBuffer();
            const char16_t* const right = in_right.getBuffer();
            const std::int32_t leftLength = in_left.length();
            const std::int32_t rightLength = in_right.length();
            const auto lower = [](char16_t in_unit) {
                return ((u'A' <= in_unit) && (in_unit <= u'Z')) ? static_cast<char16_t>(in_unit + (u'a' - u'A')) : in_unit;
            };
            const std::int32_t common = std::min(leftLength, rightLength);
            for (std::int32_t index = 0; index < common; ++index)
            {
                if ((0x80 <= left[index]) || (0x80 <= right[index]))
                {
                    return std::nullopt;
                }
                const char16_t l = lower(left[index]);
                const char16_t r = lower(right[index]);
                if (l != r)
                {
                    return (l < r) ? -1 : 1;
                }
            }
            // The longer text's rest must be ASCII too: a U+0307 there may fold away.
            const char16_t* const rest = (leftLength < rightLength) ? right : left;
            for (std::int32_t index = common; index < std::max(leftLength, rightLength); ++index)
            {
                if (0x80 <= rest[index])
                {
                    return std::nullopt;
                }
            }
            return (leftLength == rightLength) ? 0 : ((leftLength < rightLength) ? -1 : 1);
        }

        /// Whether two texts fold alike, read in place while both are ASCII: the engine's name
        /// lookup asks it of every name in scope, so the common case skips the order's work.
        /// None when a non-ASCII unit is met before the answer is known.
        std::optional<bool> EqualsFoldedAscii(const icu::UnicodeString& in_left, const icu::UnicodeString& in_right)
        {
            const char16_t* const left = in_left.getBuffer();
            const char16_t* const right = in_right.getBuffer();
            if ((nullptr == left) || (nullptr == right))
            {
                return std::nullopt;
            }
            const std::int32_t leftLength = in_left.length();
            const std::int32_t rightLength = in_right.length();
            const std::int32_t common = std::min(leftLength, rightLength);
            for (std::int32_t index = 0; index < common; ++index)
            {
                const char16_t l = left[index];
                const char16_t r = right[index];
                if ((0x80 <= l) || (0x80 <= r))
                {
                    return std::nullopt;
                }
                const char16_t lowered = static_cast<char16_t>(l | 0x20);
                const bool sameLetter = (lowered == static_cast<char16_t>(r | 0x20)) && (u'a' <= lowered) && (lowered <= u'z');
                if ((l != r) && !sameLetter)
                {
                    return false;
                }
            }
            if (leftLength == rightLength)
            {
                return true;
            }
            const std::optional<std::int32_t> order = CompareFoldedAscii(in_left, in_right);
            return order ? std::optional<bool>(0 == *order) : std::nullopt;
        }
    }

    std::int32_t kelvo_wstring::CaseInsensitiveCompare(const kelvo_wstring& in_other, CaseCompareMode in_mode) const
    {
        if (nullptr == m_string)
        {
            return (nullptr != in_other.m_string) ? -1 : 0;
        }
        if (nullptr == in_other.m_string)
        {
            return 1;
        }
        return DoCaseInsensitiveCompare(in_other, in_mode);
    }

    bool kelvo_wstring::CaseInsensitiveEquals(const kelvo_wstring& in_other, CaseCompareMode in_mode) const
    {
        if ((nullptr == m_string) || (nullptr == in_other.m_string))
        {
            return m_string == in_other.m_string;
        }
        if (CASE_COMPARE_FOLDED == in_mode)
        {
            if (const std::optional<bool> equal = EqualsFoldedAscii(*m_string, *in_other.m_string))
            {
                return *equal;
            }
        }
        return 0 == DoCaseInsensitiveCompare(in_other, in_mode);
    }

    bool kelvo_wstring::IsEqual(const kelvo_wstring& in_other, bool in_caseSensitive) const
    {
        if (in_caseSensitive)
        {
            return *this == in_other;
        }
        return CaseInsensitiveEquals(in_other, CASE_COMPARE_LOCALE);
    }

    std::int32_t kelvo_wstring::DoCaseInsensitiveCompare(const kelvo_wstring& in_string, CaseCompareMode in_mode) const
    {
        KELVO_ASSERT(m_string);
        KELVO_ASSERT(in_string.m_string);
        switch (in_mode)
        {
            case CASE_COMPARE_LOCALE:
            {
                const std::uint32_t options = IsTurkishLocale() ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
                return m_string->caseCompare(*in_string.m_string, options);
            }
            case CASE_COMPARE_FOLDED:
            {
                // Names are nearly always ASCII: the SQL engine compares each name it resolves
                // with every name in scope, and a folded copy of both per comparison cost more
                // than the rest of the lookup.
                if (const std::optional<std::int32_t> order = CompareFoldedAscii(*m_string, *in_string.m_string))
                {
                    return *order;
                }
                const kelvo_wstring left = GetCaseFoldedCopy(GetLength());
                const kelvo_wstring right = in_string.GetCaseFoldedCopy(in_string.GetLength());
                return left.m_string->compare(*right.m_string);
            }
        }
        KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(in_mode));
        return 0;
    }

    kelvo_wstring kelvo_wstring::GetCaseFoldedCopy(std::int32_t in_length) const
    {
        kelvo_wstring folded;
        if (nullptr == m_string)
        {
            return folded;
        }
        folded.m_string = NewString(m_string->getBuffer(), Pin(in_length, m_string->length()));
        Own(folded.m_string);
        folded.m_string->foldCase(U_FOLD_CASE_DEFAULT);
        folded.m_string->findAndReplace(icu::UnicodeString(DOTTED_I), icu::UnicodeString(PLAIN_I));
        if (folded.m_string->isBogus())
        {
            KELVO_THROW(std::bad_alloc());
        }
        return folded;
    }

    // Queries and search ---------------------------------------------------------------

    std::int32_t kelvo_wstring::GetLength() const
    {
        return (nullptr == m_string) ? 0 : m_string->length();
    }

    std::int32_t kelvo_wstring::GetLengthInBytes() const
    {
        return 2 * GetLength();
    }

    const char16_t* kelvo_wstring::GetConstBuffer() const
    {
        return (nullptr == m_string) ? nullptr : m_string->getBuffer();
    }

    std::int32_t kelvo_wstring::Char32At(std::int32_t in_index) const
    {
        KELVO_ASSERT_MSG(nullptr != m_string, "%s", "Object is NULL");
        KELVO_ASSERT_MSG(
            (0 <= in_index) && (in_index < m_string->length()),
            "Index %d not in valid range [0, %d)",
            in_index,
            m_string->length());
        return m_string->char32At(in_index);
    }

    std::int32_t kelvo_wstring::Find(const kelvo_wstring& in_substring, std::int32_t in_start) const
    {
        if ((nullptr == m_string) || (nullptr == in_substring.m_string) || in_substring.m_string->isEmpty())
        {
            return -1;
        }
        return m_string->indexOf(*in_substring.m_string, Pin(in_start, m_string->length()));
    }

    std::int32_t kelvo_wstring::FindLast(const kelvo_wstring& in_substring, std::int32_t in_start) const
    {
        if ((nullptr == m_string) || (nullptr == in_substring.m_string) || in_substring.m_string->isEmpty())
        {
            return -1;
        }
        return m_string->lastIndexOf(*in_substring.m_string, Pin(in_start, m_string->length()));
    }

    std::int32_t kelvo_wstring::FindFirstNotOf(const kelvo_wstring& in_set, std::int32_t in_start) const
    {
        if ((nullptr == m_string) || (nullptr == in_set.m_string))
        {
            return -1;
        }
        const std::int32_t length = m_string->length();
        const char16_t* units = m_string->getBuffer();
        const char16_t* setBegin = in_set.m_string->getBuffer();
        const char16_t* setEnd = setBegin + in_set.m_string->length();
        for (std::int32_t i = Pin(in_start, length); i < length; ++i)
        {
            if (std::find(setBegin, setEnd, units[i]) == setEnd)
            {
                return i;
            }
        }
        return -1;
    }

    bool kelvo_wstring::StartsWith(const kelvo_wstring& in_prefix) const
    {
        if ((nullptr == m_string) || (nullptr == in_prefix.m_string))
        {
            return false;
        }
        return m_string->startsWith(*in_prefix.m_string);
    }

    bool kelvo_wstring::EndsWith(const kelvo_wstring& in_suffix) const
    {
        if ((nullptr == m_string) || (nullptr == in_suffix.m_string))
        {
            return false;
        }
        return m_string->endsWith(*in_suffix.m_string);
    }

    kelvo_wstring kelvo_wstring::GetNextToken(std::int32_t& io_position, const kelvo_wstring& in_delimiter) const
    {
        if ((nullptr == m_string) || (io_position < 0) || (io_position >= m_string->length()))
        {
            io_position = -1;
            return kelvo_wstring();
        }

        const std::int32_t delimiterLength = in_delimiter.GetLength();
        kelvo_wstring token(GetEmptyString());
        std::int32_t segmentStart = io_position;
        for (;;)
        {
            const std::int32_t found = Find(in_delimiter, segmentStart);
            if (found < 0)
            {
                token += Substr(segmentStart);
                io_position = -1;
                return token;
            }
            // A backslash right before the delimiter escapes it: the backslash is dropped, the
            // delimiter stays in the token and the token goes on.
            if ((found > segmentStart) && (u'\\' == (*m_string)[found - 1]))
            {
                token += Substr(segmentStart, found - 1 - segmentStart);
                token += in_delimiter;
                segmentStart = found + delimiterLength;
                if (segmentStart >= m_string->length())
                {
                    io_position = -1;
                    return token;
                }
                continue;
            }
            token += Substr(segmentStart, found - segmentStart);
            io_position = found + delimiterLength;
            return token;
        }
    }

    // Edits ----------------------------------------------------------------------------

    void kelvo_wstring::Insert(std::int32_t in_position, const kelvo_wstring& in_other)
    {
        if ((nullptr == m_string) || (nullptr == in_other.m_string))
        {
            return;
        }
        Own(m_string);
        m_string->insert(Pin(in_position, m_string->length()), *in_other.m_string);
        if (m_string->isBogus())
        {
            KELVO_THROW(std::bad_alloc());
        }
    }

    void kelvo_wstring::Remove(std::int32_t in_start, std::int32_t in_length)
    {
        if ((nullptr == m_string) || (in_length <= 0))
        {
            return;
        }
        const std::int32_t length = m_string->length();
        const std::int32_t start = Pin(in_start, length);
        Own(m_string);
        m_string->remove(start, std::min(in_length, length - start));
    }

    void kelvo_wstring::Replace(const kelvo_wstring& in_old, const kelvo_wstring& in_new)
    {
        if ((nullptr == m_string) || (nullptr == in_old.m_string) || (nullptr == in_new.m_string) ||
            in_old.m_string->isEmpty())
        {
            return;
        }
        Own(m_string);
        m_string->findAndReplace(*in_old.m_string, *in_new.m_string);
        if (m_string->isBogus())
        {
            KELVO_THROW(std::bad_alloc());
        }
    }

    void kelvo_wstring::TruncateAtNull(std::int32_t in_start)
    {
        if (nullptr == m_string)
        {
            return;
        }
        const std::int32_t found = m_string->indexOf(static_cast<char16_t>(0), Pin(in_start, m_string->length()));
        if (found >= 0)
        {
            Own(m_string);
            m_string->truncate(found);
        }
    }

    void kelvo_wstring::Trim()
    {
        if (nullptr != m_string)
        {
            Own(m_string);
            m_string->trim();
        }
    }

    void kelvo_wstring::TrimLeft()
    {
        if (nullptr == m_string)
        {
            return;
        }
        const std::int32_t length = m_string->length();
        std::int32_t start = 0;
        while ((start < length) && ((u' ' == (*m_string)[start]) || (u'\t' == (*m_string)[start])))
        {
            ++start;
        }
        Own(m_string);
        m_string->remove(0, start);
    }

    void kelvo_wstring::TrimRight()
    {
        if (nullptr == m_string)
        {
            return;
        }
        std::int32_t end = m_string->length();
        while ((end > 0) && ((u' ' == (*m_string)[end - 1]) || (u'\t' == (*m_string)[end - 1])))
        {
            --end;
        }
        Own(m_string);
        m_string->truncate(end);
    }

    void kelvo_wstring::ToLower(CaseLocaleMode in_mode)
    {
        if (nullptr == m_string)
        {
            return;
        }
        Own(m_string);
        switch (in_mode)
        {
            case CASE_LOCALE_DEFAULT:
                m_string->toLower();
                return;
            case CASE_LOCALE_US:
                m_string->toLower(icu::Locale::getUS());
                return;
        }
        KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(in_mode));
    }

    void kelvo_wstring::ToUpper(CaseLocaleMode in_mode)
    {
        if (nullptr == m_string)
        {
            return;
        }
        Own(m_string);
        switch (in_mode)
        {
            case CASE_LOCALE_DEFAULT:
                m_string->toUpper();
                return;
            case CASE_LOCALE_US:
                m_string->toUpper(icu::Locale::getUS());
                return;
        }
        KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(in_mode));
    }

    void kelvo_wstring::RegexReplace(
        const kelvo_wstring& in_regexPattern,
        const kelvo_wstring& in_replacement,
        std::uint32_t in_flags)
    {
        KELVO_ASSERT(!in_regexPattern.IsNull());

        const auto throwRegexError = [&in_regexPattern]() {
            KELVO_THROW(ErrorException(
                DIAG_GENERAL_ERROR,
                SUPPORT_ERROR,
                "ICURegexError",
                std::vector<LocalizableString>{LocalizableString(in_regexPattern)}));
        };

        // Only case-insensitive, comments, multi-line and dot-all reach ICU.
        constexpr std::uint32_t ICU_FLAGS = UREGEX_CASE_INSENSITIVE | UREGEX_COMMENTS | UREGEX_MULTILINE | UREGEX_DOTALL;
        static_assert(0x2E == ICU_FLAGS, "the regular-expression flag bits are ICU's");

        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(
            new icu::RegexMatcher(*in_regexPattern.m_string, in_flags & ICU_FLAGS, status));
        if ((nullptr == matcher) || U_FAILURE(status))
        {
            throwRegexError();
        }
        if (nullptr == m_string)
        {
            return;
        }

        const icu::UnicodeString replacement = in_replacement.IsNull() ? icu::UnicodeString() : *in_replacement.m_string;
        // The matcher refers to this string's text: it goes before the text changes.
        matcher->reset(*m_string);
        icu::UnicodeString result = (0 == (in_flags & REGEX_REPLACE_FIRST)) ? matcher->replaceAll(replacement, status)
                                                                             : matcher->replaceFirst(replacement, status);
        matcher.reset();
        if (U_FAILURE(status) || result.isBogus())
        {
            throwRegexError();
        }
        Own(m_string);
        m_string->swap(result);
    }

    void kelvo_wstring::Swap(kelvo_wstring& io_other) noexcept
    {
        std::swap(m_string, io_other.m_string);
    }

    // New strings ----------------------------------------------------------------------

    kelvo_wstring kelvo_wstring::Substr(std::int32_t in_start) const
    {
        return Substr(in_start, KELVO_INT32_MAX);
    }

    kelvo_wstring kelvo_wstring::Substr(std::int32_t in_start, std::int32_t in_length) const
    {
        kelvo_wstring result;
        if (nullptr == m_string)
        {
            return result;
        }
        const std::int32_t length = m_string->length();
        const std::int32_t start = Pin(in_start, length);
        const std::int32_t count = Pin(in_length, length - start);
        result.m_string = NewString(m_string->getBuffer() + start, count);
        return result;
    }

    kelvo_wstring kelvo_wstring::Repeat(std::int32_t in_repeatCount) const
    {
        if (nullptr == m_string)
        {
            return kelvo_wstring();
        }
        KELVO_ASSERT(0 <= in_repeatCount);
        if (m_string->isEmpty() || (0 == in_repeatCount))
        {
            return GetEmptyString();
        }
        const std::int32_t toRepeatbytes = GetLengthInBytes();
        KELVO_ASSERT(KELVO_INT32_MAX / (toRepeatbytes) > in_repeatCount);

        kelvo_wstring result;
        const std::int32_t unitCount = m_string->length();
        char16_t* buffer = result.GetWritableBuffer(toRepeatbytes * in_repeatCount);
        const char16_t* source = m_string->getBuffer();
        for (std::int32_t i = 0; i < in_repeatCount; ++i)
        {
            std::copy(source, source + unitCount, buffer + static_cast<std::ptrdiff_t>(i) * unitCount);
        }
        result.ReleaseWritableBuffer(toRepeatbytes * in_repeatCount);
        return result;
    }

    const kelvo_wstring& kelvo_wstring::GetEmptyString()
    {
        // Never destroyed, so it stays usable while the process exits.
        static const kelvo_wstring* s_empty = new kelvo_wstring(u"");
        return *s_empty;
    }

    // Conversions out ------------------------------------------------------------------

    kelvo_string kelvo_wstring::GetAsAnsiString(EncodingType in_encoding) const
    {
        KELVO_ASSERT(EncodingInfo::GetNumBytesInCodeUnit(in_encoding) == 1);
        if ((nullptr == m_string) || m_string->isEmpty())
        {
            return kelvo_string();
        }
        IWStringConverter& converter = Converter();
        const std::int32_t byteLength = converter.GetUpperBoundLengthAsEncoding(*this, in_encoding);
        KELVO_ASSERT(byteLength);
        kelvo_string result(static_cast<std::size_t>(byteLength), '\0');
        bool isTruncated = false;
        const std::int32_t written = converter.ConvertFromWString(*this, result.data(), byteLength, in_encoding, &isTruncated);
        KELVO_ASSERT(!isTruncated);
        result.resize(static_cast<std::size_t>(written));
        // The bound is three bytes a unit, the text of a statement mostly one: a large text
        // would keep twice its size unused for as long as its copy lives.
        if ((result.capacity() - result.size() > GET_AS_ANSI_SLACK) && (result.capacity() / 2 > result.size()))
        {
            result.shrink_to_fit();
        }
        return result;
    }

    kelvo_string kelvo_wstring::GetAsAnsiString() const
    {
        return GetAsAnsiString(s_appCharEncoding.load(std::memory_order_relaxed));
    }

    kelvo_string kelvo_wstring::GetAsPlatformString() const
    {
        // Paths and other names handed to the system are UTF-8 here, whatever the
        // application's narrow encoding.
        return GetAsAnsiString(ENC_UTF8);
    }

    kelvo_string kelvo_wstring::GetAsUTF8() const
    {
        if ((nullptr != m_string) && !m_string->isEmpty())
        {
            // All ASCII (most names and statements): each unit is its byte, without the
            // converter's set-up and its bound of three bytes a unit.
            const char16_t* const units = m_string->getBuffer();
            const auto length = static_cast<std::size_t>(m_string->length());
            if (nullptr != units)
            {
                kelvo_string narrowed(length, '\0');
                if (NarrowAsciiPrefix(units, length, narrowed.data()) == length)
                {
                    return narrowed;
                }
            }
        }
        return GetAsAnsiString(ENC_UTF8);
    }

    std::u16string kelvo_wstring::GetAsPlatformWString() const
    {
        if (nullptr == m_string)
        {
            return std::u16string();
        }
        return std::u16string(m_string->getBuffer(), static_cast<std::size_t>(m_string->length()));
    }

    char16_t* kelvo_wstring::GetWritableBuffer(std::int32_t in_byteCount)
    {
        KELVO_ASSERT(in_byteCount >= 0);
        const std::int32_t unitCapacity = static_cast<std::int32_t>((static_cast<std::int64_t>(in_byteCount) + 1) / 2);
        if (nullptr == m_string)
        {
            m_string = MakeText(unitCapacity, 0, 0);
        }
        Own(m_string);
        char16_t* buffer = m_string->getBuffer(unitCapacity);
        if (nullptr == buffer)
        {
            if (m_string->isBogus())
            {
                KELVO_THROW(std::bad_alloc());
            }
            KELVO_THROW(std::logic_error("kelvo_wstring already open for writing."));
        }
        return buffer;
    }

    void kelvo_wstring::ReleaseWritableBuffer(std::int32_t in_byteLength)
    {
        KELVO_ABORT_ASSERT(m_string);
        if (KELVO_NTS == in_byteLength)
        {
            // ICU measures up to the first NUL unit within the capacity.
            m_string->releaseBuffer(-1);
            return;
        }
        KELVO_ASSERT(in_byteLength >= 0);
        m_string->releaseBuffer(in_byteLength / 2);
    }

    // Process-wide encodings -----------------------------------------------------------

    void kelvo_wstring::InitializeAppCharEncoding()
    {
        EncodingType encoding = PlatformHooks::GetConfiguredAppCharEncoding();
        if (ENC_INVALID == encoding)
        {
            encoding = ICUUtils::GetDefaultAnsiEncoding();
        }
        const char* name = ICUUtils::GetEncoding(encoding);
        // Every narrow text is decoded with this encoding from now on, error messages
        // included: an encoding whose converter cannot be opened would make each failure
        // fail again while it is being reported.
        if (!ICUUtils::CanOpenConverter(encoding))
        {
            const kelvo_string message =
                FormatString("kelvo_wstring::InitializeAppCharEncoding(): \"%s\" cannot be opened.", name);
            PlatformHooks::LogToStdErr(message);
            KELVO_THROW(StartupInitException(LocalizableDiagnostic(CreateFromUTF8(message), 0)));
        }
        s_appCharEncoding.store(encoding, std::memory_order_relaxed);
        PlatformHooks::LogToStdErr(FormatString("kelvo_wstring::InitializeAppCharEncoding(): %s", name));
        s_appCharEncodingInitialized.store(true, std::memory_order_release);
    }

    void kelvo_wstring::SetDriverManagerEncoding(EncodingType in_encoding)
    {
        PlatformHooks::LogToStdErr(
            FormatString("kelvo_wstring::SetDriverManagerEncoding(%s)", ICUUtils::GetEncoding(in_encoding)));
        s_driverManagerEncoding.store(in_encoding, std::memory_order_relaxed);
    }

    void kelvo_wstring::SetDatabaseCharEncoding(EncodingType in_encoding)
    {
        s_databaseCharEncoding.store(in_encoding, std::memory_order_relaxed);
    }

    void kelvo_wstring::SetDatabaseWCharEncoding(EncodingType in_encoding)
    {
        s_databaseWCharEncoding.store(in_encoding, std::memory_order_relaxed);
        s_databaseWCharEncodingSet.store(true, std::memory_order_release);
    }

    EncodingType kelvo_wstring::GetAppCharEncoding()
    {
        return s_appCharEncoding.load(std::memory_order_relaxed);
    }

    bool kelvo_wstring::IsAppCharEncodingInitialized()
    {
        return s_appCharEncodingInitialized.load(std::memory_order_acquire);
    }

    EncodingType kelvo_wstring::GetDriverManagerEncoding()
    {
        return s_driverManagerEncoding.load(std::memory_order_relaxed);
    }

    EncodingType kelvo_wstring::GetDatabaseCharEncoding()
    {
        return s_databaseCharEncoding.load(std::memory_order_relaxed);
    }

    EncodingType kelvo_wstring::GetDataBaseWCharEncoding()
    {
        if (!s_databaseWCharEncodingSet.load(std::memory_order_acquire))
        {
            KELVO_THROW(std::runtime_error("kelvo_wstring::SetDatabaseWCharEncoding() not yet called!"));
        }
        return s_databaseWCharEncoding.load(std::memory_order_relaxed);
    }
}
