/*
 * Collects the connection keys of the driver and of three support libraries into one sorted table,
 * and derives from it the list of key names to mask in the log. Both are built on the first call
 * and kept for the life of the process. The masked list is made by walking the table, so asking
 * for it first builds the table too. A row that is missing from the table is therefore missing
 * from the masked names as well.
 */
#include "DriverCommon/TolvaSettingKeys.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace Kelvo::Tolva
{
    namespace
    {
// Takes the id and swallows the other columns, so a row such as X(UseProxy, ...) becomes
// "&Keys::UseProxy,". The comma after the last row is legal in an initializer list.
#define KELVO_TOLVA_SETTING_KEY_ADDRESS(in_id, ...) &Keys::in_id,
        // The lists expanded here have to match those expanded in the Keys namespace of the
        // header. A list expanded there but not here would still give usable constants, yet its
        // rows would not be reached by code that walks the table.
        constexpr const TolvaSettingKey* SETTING_KEY_ROWS[] = {
            KELVO_TOLVA_SETTING_KEYS(KELVO_TOLVA_SETTING_KEY_ADDRESS)
            KELVO_PREFIXED_TLS_SWITCH_SETTING_KEY(KELVO_TOLVA_SETTING_KEY_ADDRESS, AOSS_, KELVO_AOSS_KEY_PREFIX)
            KELVO_PREFIXED_TLS_SETTING_KEYS(KELVO_TOLVA_SETTING_KEY_ADDRESS, AOSS_, KELVO_AOSS_KEY_PREFIX)};
#undef KELVO_TOLVA_SETTING_KEY_ADDRESS
    }

    // The first call builds the table. Initialization of a local static is thread-safe, so
    // concurrent first callers wait and then share the same one.
    std::span<const TolvaSettingKey* const> GetTolvaSettingKeys()
    {
        // Never destroyed: readers may walk it while the process ends.
        static const std::vector<const TolvaSettingKey*>* const s_rows = [] {
            // Copies pointers, not rows, so an entry of the table and the constant in Keys are the
            // same object and can be compared by address.
            auto* const rows = new std::vector<const TolvaSettingKey*>(std::begin(SETTING_KEY_ROWS), std::end(SETTING_KEY_ROWS));
            const std::span<const TolvaSettingKey* const> libraries[] = {
                DriverSupport::GetDriverSupportSettingKeys(), ThriftExtension::GetThriftExtensionSettingKeys(),
                DriverOAuthSupport::GetOAuthSettingKeys()};
            // Appends without looking for duplicates: a spelling that is present in two lists ends
            // up in the table twice. An empty library list adds nothing.
            for (const std::span<const TolvaSettingKey* const> library : libraries)
            {
                rows->insert(rows->end(), library.begin(), library.end());
            }
            // The spellings are ASCII.
            const auto lower = [](char16_t in_unit) {
                // The arithmetic is done in a wider integer type, hence the cast back. For
                // example, u'K' (0x4B) gives 0x4B - 0x41 + 0x61 = 0x6B, which is u'k'. The result
                // does not depend on the locale.
                return ((u'A' <= in_unit) && (in_unit <= u'Z')) ? static_cast<char16_t>(in_unit - u'A' + u'a') : in_unit;
            };
            // Needed because the prefixed and library rows were appended after the driver's own
            // sorted list. The sort is not stable, so the order of two rows with equal spellings
            // is unspecified.
            std::sort(rows->begin(), rows->end(), [&](const TolvaSettingKey* in_left, const TolvaSettingKey* in_right) {
                // The views borrow the row's text, so comparing allocates nothing.
                const std::u16string_view left(in_left->m_name);
                const std::u16string_view right(in_right->m_name);
                // Folding to lower case decides where an underscore goes: '_' (0x5F) is below 'f'
                // (0x66) but above 'F' (0x46), so AOSS_UID comes before AOSSFollowRedirect, as in
                // the header's list. Folding to upper case would reverse them. A spelling that is
                // a prefix of another comes first, as SocketTimeout does before
                // SocketTimeoutAfterConnected.
                return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                                    [&](char16_t in_a, char16_t in_b) { return lower(in_a) < lower(in_b); });
            });
            return rows;
        }();
        // The span points into the vector's buffer. It stays valid for callers that keep it
        // because nothing changes the vector after the initializer has run.
        return *s_rows;
    }

    const std::vector<Support::kelvo_string>& GetMaskedSettingKeys()
    {
        // The initializer calls GetTolvaSettingKeys, so that function must not come to depend on
        // this one: re-entering a local static while it is being initialized is undefined
        // behaviour.
        static const std::vector<Support::kelvo_string>* const s_keys = [] {
            auto* keys = new std::vector<Support::kelvo_string>();
            for (const TolvaSettingKey* const row : GetTolvaSettingKeys())
            {
                // Secrecy is asked of the row itself, so a new secret key joins the masked names
                // through its row and needs no change here.
                if (row->IsSecret())
                {
                    // The names are pushed in table order, so this list is sorted by spelling too.
                    // Each is held as the list's own UTF-8 string, while the table keeps UTF-16
                    // text.
                    keys->push_back(row->Utf8Name());
                }
            }
            return keys;
        }();
        return *s_keys;
    }
}
