/*
 * Translates between encoding numbers and ICU converter names, and derives the default encoding
 * from the locale. Numbers become names through a table in which an entry's position is its
 * number, so entries must not be reordered. Names become numbers through a case-insensitive map
 * filled from that table and a short alias list, with ICU's own aliases as the second attempt. The
 * locale and application lookups settle their special cases first and leave the rest to the same
 * name search, which throws when nothing matches.
 */
#include "Support/PlatformAbstraction/ICU/ICUUtils.h"

#include <langinfo.h>

#include <array>
#include <clocale>
#include <cstring>
#include <map>

#include <unicode/ucnv.h>
#include <unicode/utypes.h>

#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/KelvoStringUtils.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        // The ICU converter name of each encoding, indexed by its number.
        constexpr std::array<const char*, ENC_COUNT> s_converterNames = {
            "UTF-8", // 0
            "UTF-16LE", // 1
            "UTF-16BE", // 2
            "UTF-32LE", // 3
            "UTF-32BE", // 4
            "latin1", // 5
            "cp1252", // 6
            "US-ASCII", // 7
            "ISO-8859-2", // 8
            "ISO-8859-3", // 9
            "ISO-8859-4", // 10
            "ISO-8859-5", // 11
            "ISO-8859-6", // 12
            "ISO-8859-7", // 13
            "ISO-8859-8", // 14
            "ISO-8859-9", // 15
            "ISO-8859-10", // 16
            "ISO_2022,locale=ja,version=1", // 17
            "SJIS", // 18
            "EUC-JP", // 19
            "ISO_646.irv:1991", // 20
            "KS-C-5601", // 21
            "ISO_2022,locale=ko,version=0", // 22
            "EUC-KR", // 23
            "ISO_2022,locale=ja,version=0", // 24
            "ISO_2022,locale=ja,version=2", // 25
            "GB-2312", // 26
            "ISO-2022-CN", // 27
            "ISO-2022-CN-EXT", // 28
            "ISO-8859-13", // 29
            "ISO-8859-14", // 30
            "ISO-8859-15", // 31
            "GBK", // 32
            "HP-ROMAN8", // 33
            "CP850", // 34
            "IBM852", // 35
            "IBM437", // 36
            "Windows-31J", // 37
            "GB2312", // 38
            "BIG5", // 39
            "macintosh", // 40
            "IBM037", // 41
            "IBM273", // 42
            "IBM277", // 43
            "IBM278", // 44
            "IBM280", // 45
            "IBM284", // 46
            "IBM285", // 47
            "IBM290", // 48
            "IBM297", // 49
            "IBM420", // 50
            "IBM424", // 51
            "IBM500", // 52
            "IBM851", // 53
            "IBM855", // 54
            "IBM857", // 55
            "IBM860", // 56
            "IBM861", // 57
            "IBM863", // 58
            "IBM864", // 59
            "IBM865", // 60
            "IBM869", // 61
            "IBM870", // 62
            "IBM871", // 63
            "IBM918", // 64
            "IBM1026", // 65
            "KOI8-R", // 66
            "HZ-GB-2312", // 67
            "IBM866", // 68
            "IBM775", // 69
            "IBM00858", // 70
            "IBM01140", // 71
            "IBM01141", // 72
            "IBM01142", // 73
            "IBM01143", // 74
            "IBM01144", // 75
            "IBM01145", // 76
            "IBM01146", // 77
            "IBM01147", // 78
            "IBM01148", // 79
            "IBM01149", // 80
            "IBM1047", // 81
            "cp1250", // 82
            "cp1251", // 83
            "cp1253", // 84
            "cp1254", // 85
            "cp1255", // 86
            "cp1256", // 87
            "cp1257", // 88
            "cp1258", // 89
            "windows-874", // 90
            "ibm-1250", // 91
            "ibm-5346", // 92
            "ibm-1251", // 93
            "ibm-5347", // 94
            "ibm-1252", // 95
            "ibm-5348", // 96
            "ibm-1253", // 97
            "ibm-5349", // 98
            "ibm-1254", // 99
            "ibm-5350", // 100
            "ibm-9447", // 101
            "ibm-5351", // 102
            "ibm-9448", // 103
            "ibm-5352", // 104
            "ibm-9449", // 105
            "ibm-5353", // 106
            "ibm-1258", // 107
            "ibm-5354", // 108
            "MS874", // 109
            "ibm-874", // 110
            "windows-949-2000", // 111
            "ibm-1363_P11B-1998", // 112
            "windows-936-2000", // 113
            "ibm-1386", // 114
            "windows-950-2000", // 115
            "ibm-1373", // 116
            "IBM862", // 117
            "IBM868", // 118
            "td_kanjieuc_0u", // 119
            "td_kanjisjis_0s", // 120
            "td_ebcdic", // 121
            "td_ebcdic037_0e", // 122
            "td_ebcdic273_0e", // 123
            "td_ebcdic277_0e", // 124
            "td_hangulebcdic933_1ii", // 125
            "td_hangulksc5601_2r4", // 126
            "td_kanjiebcdic5026_0i", // 127
            "td_kanjiebcdic5035_0i", // 128
            "td_katakanaebcdic", // 129
            "td_latin1252_0a", // 130
            "td_latin1_0a", // 131
            "td_latin9_0a", // 132
            "td_schebcdic935_2ij", // 133
            "td_schgb2312_1t0", // 134
            "td_tchbig5_1r0", // 135
            "td_tchebcdic937_3ib", // 136
            "td_hangul949_7r0", // 137
            "td_schinese936_6r0", // 138
            "td_tchinese950_8r0", // 139
            "CESU-8", // 140
        };

        // Further names that map onto table entries.
        constexpr std::pair<const char*, EncodingType> s_aliases[] = {
            {"ISO-2022-JP-1", EncodingType(17)},
            {"JIS_Encoding", EncodingType(17)},
            {"SHIFT-JIS", EncodingType(18)},
            {"ISO-646-IRV", EncodingType(20)},
            {"ISO-2022-KR", EncodingType(22)},
            {"ISO-2022-JP", EncodingType(24)},
            {"ISO-2022-JP-2", EncodingType(25)},
            {"TIS-620", EncodingType(90)},
            {"WINDOWS-949", EncodingType(111)},
            {"WINDOWS-936", EncodingType(113)},
            {"WINDOWS-950", EncodingType(115)},
            {"IBM-1363", EncodingType(112)},
        };

        // Orders the map's keys without regard to case. Names that differ just in case are one
        // key, so "sjis" finds the entry stored as "SJIS".
        struct CaseInsensitiveLess
        {
            bool operator()(const kelvo_string& in_left, const kelvo_string& in_right) const
            {
                return CompareNoCase(in_left, in_right) < 0;
            }
        };

        using NameMap = std::map<kelvo_string, EncodingType, CaseInsensitiveLess>;

        // Built on first use and never destroyed, so it stays valid during process exit.
        const NameMap& GetNameMap()
        {
            // The language runs this initializer once even when several threads arrive together.
            // The map is not changed afterwards, so concurrent lookups need no lock.
            static const NameMap* s_map = []() {
                NameMap* map = new NameMap();
                // ENC_MAX is itself a valid number, hence the inclusive bound; the table must have
                // an entry for each value up to it.
                for (std::int32_t value = 0; value <= ENC_MAX; ++value)
                {
                    // emplace never replaces a key already present.
                    map->emplace(s_converterNames[static_cast<std::size_t>(value)], EncodingType(value));
                }
                // The aliases go in after the table, so a table name wins if an alias ever equals
                // it.
                for (const auto& [alias, value] : s_aliases)
                {
                    map->emplace(alias, value);
                }
                return map;
            }();
            return *s_map;
        }

        // Searches the map alone and reports a miss as ENC_INVALID instead of throwing, which lets
        // GetEncodingEnum go on to try other spellings.
        EncodingType GetEncodingEnum_Internal(const kelvo_string& in_name)
        {
            const NameMap& map = GetNameMap();
            const auto it = map.find(in_name);
            if (map.end() != it)
            {
                return it->second;
            }
            KELVO_TRACE(1, "Unrecognized converter name '%s'", in_name.c_str());
            return ENC_INVALID;
        }

        // The exception carries just the message key; the name that failed appears in the trace
        // written by the caller.
        [[noreturn]] void ThrowEncodingNotRecognized()
        {
            KELVO_THROW(ErrorException(DIAG_GENERAL_ERROR, SUPPORT_ERROR, "EncodingNotRecog"));
        }

        // The code set of the calling thread's locale.
        kelvo_string GetLocaleCodeSet()
        {
            const char* codeSet = ::nl_langinfo(CODESET);
            // A missing code set becomes an empty string, which IsPlainAsciiLocale treats as
            // ASCII, so the default ends up as UTF-8.
            return (nullptr == codeSet) ? kelvo_string() : kelvo_string(codeSet);
        }

        // Tells whether the locale offers no more than ASCII, judged first by the locale's name
        // and then by its code set.
        bool IsPlainAsciiLocale(const kelvo_string& in_codeSet)
        {
            // A null locale argument queries the current setting without changing it.
            const char* localeName = std::setlocale(LC_CTYPE, nullptr);
            if ((nullptr != localeName) && ((0 == std::strcmp(localeName, "C")) || (0 == std::strcmp(localeName, "POSIX"))))
            {
                return true;
            }
            // A locale with another name can still report ASCII; glibc calls that code set
            // "ANSI_X3.4-1968". Without this test "US-ASCII" would resolve to table entry 7, and
            // characters beyond ASCII could not be represented.
            return in_codeSet.empty() || EqualsNoCase(in_codeSet, "ANSI_X3.4-1968") || EqualsNoCase(in_codeSet, "US-ASCII") ||
                EqualsNoCase(in_codeSet, "ASCII");
        }
    }

    // The number is used directly as an index, so it must lie between 0 and ENC_MAX. The result is
    // a string literal: it stays valid for the life of the process and must not be freed.
    const char* ICUUtils::GetEncoding(EncodingType in_encType)
    {
        KELVO_ASSERT(ENC_MAX >= in_encType);
        KELVO_ASSERT(0 <= in_encType);
        return s_converterNames[static_cast<std::size_t>(in_encType)];
    }

    const char* ICUUtils::GetEncodingName(EncodingType in_encType)
    {
        return GetEncoding(in_encType);
    }

    // Tries the map first and ICU's aliases second. "ISO-8859-1" is in neither the table nor the
    // alias list, but ICU lists "latin1" as another name for it, which gives entry 5. Failure is
    // an exception, so callers do not have to test for ENC_INVALID.
    EncodingType ICUUtils::GetEncodingEnum(const kelvo_string& in_name)
    {
        const EncodingType direct = GetEncodingEnum_Internal(in_name);
        if (ENC_INVALID != direct)
        {
            return direct;
        }

        // A name ICU knows under another spelling: walk its aliases.
        UErrorCode status = U_ZERO_ERROR;
        const std::uint16_t aliasCount = ucnv_countAliases(in_name.c_str(), &status);
        if (U_FAILURE(status))
        {
            // An unknown name has no aliases.
            status = U_ZERO_ERROR;
        }
        for (std::uint16_t i = 0; i < aliasCount; ++i)
        {
            // ICU functions take the status as input too, and a warning left by the previous call
            // would otherwise be mistaken for the outcome of this one.
            status = U_ZERO_ERROR;
            const char* alias = ucnv_getAlias(in_name.c_str(), i, &status);
            // An ambiguous alias still yields a usable name. With any other status the search ends
            // in an exception rather than moving on to the next alias.
            if ((U_ZERO_ERROR != status) && (U_AMBIGUOUS_ALIAS_WARNING != status))
            {
                KELVO_TRACE(1, "ucnv_getAlias(\"%s\", %u) failed: %s", in_name.c_str(), static_cast<unsigned>(i), u_errorName(status));
                ThrowEncodingNotRecognized();
            }
            if (nullptr == alias)
            {
                continue;
            }
            // The alias is looked up in the map alone, not through GetEncodingEnum, so the search
            // cannot recurse. The first alias that the map knows decides the result, in the order
            // ICU lists them.
            const EncodingType value = GetEncodingEnum_Internal(alias);
            if (ENC_INVALID != value)
            {
                KELVO_TRACE(1, "Found alias \"%s\"/%s", alias, GetEncoding(value));
                return value;
            }
        }
        KELVO_TRACE(1, "'%s' not recognized", in_name.c_str());
        // Reached when ICU knows no aliases for the name or none of them is in the map. The helper
        // does not return, so no value is needed here.
        ThrowEncodingNotRecognized();
    }

    EncodingType ICUUtils::GetDefaultAnsiEncoding()
    {
        // The process locale as the application set it. An application that never called
        // setlocale runs in the C locale, whose ASCII code set reads as UTF-8 (its superset),
        // which is also what the rest of the system hands to the operating system.
        const kelvo_string codeSet = GetLocaleCodeSet();
        KELVO_TRACE(1, "nl_langinfo(CODESET)=%s", codeSet.c_str());
        // This has to come before the name lookup, which would also accept an ASCII code set but
        // return the ASCII encoding instead of UTF-8.
        if (IsPlainAsciiLocale(codeSet))
        {
            return ENC_UTF8;
        }
        // A code set such as "ISO-8859-15" maps to entry 31; one that neither the map nor ICU's
        // aliases can place raises "EncodingNotRecog".
        return GetEncodingEnum(codeSet);
    }

    // A name in the table does not prove that ICU has the converter data for it, so this opens one
    // as a trial. Failure is returned as false, not thrown, but the number must still be within
    // the table's range.
    bool ICUUtils::CanOpenConverter(EncodingType in_encType)
    {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(GetEncoding(in_encType), &status);
        // U_SUCCESS is also true for warnings, so a converter opened under an ambiguous alias
        // counts as available.
        const bool opened = (nullptr != converter) && U_SUCCESS(status);
        // ucnv_close ignores a null converter, so the failed case needs no branch of its own.
        ucnv_close(converter);
        return opened;
    }

    // "UTF-16" and "UTF-32" name no byte order and are not table names, so they are fixed to
    // little-endian here before the general lookup. A name that states its order, such as
    // "UTF-16BE", passes through and gives entry 2. An unknown name throws, as in GetEncodingEnum.
    EncodingType AppCharEncodingFromName(const kelvo_string& in_name)
    {
        if (EqualsNoCase(in_name, "UTF-8"))
        {
            return ENC_UTF8;
        }
        if (EqualsNoCase(in_name, "UTF-16"))
        {
            return ENC_UTF16_LE;
        }
        if (EqualsNoCase(in_name, "UTF-32"))
        {
            return ENC_UTF32_LE;
        }
        return ICUUtils::GetEncodingEnum(in_name);
    }
}
