/*
 * Keeps the process-wide product settings and builds the names derived from them. Initialize has
 * to come first: it stores the file name and the defaults, and its own name lookups then make
 * GetStore read, decrypt and parse the product file into one map. Later lookups read that map, and
 * the vendor, driver and version names fall back to the stored defaults. A second once-only load,
 * in GetDriverWideRegistryMap, merges registry and ini values into two maps with different key
 * comparison. It relies on the names that Initialize has set up.
 */
#include "shared-driversupport/Source/Product/DSProductSettings.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <expat.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "Support/PlatformAbstraction/DataProtection/CipherContext.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/BinaryFile.h"
#include "Support/PlatformAbstraction/DirectoryUtil.h"
#include "Support/PlatformAbstraction/IniFileConfigurationReader.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/PlatformAbstraction/RegistryConfigurationReader.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/ProductFileKey.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        // EVP_BytesToKey is given no buffer sizes: it writes 32 key bytes and 16 IV bytes for
        // AES-256-CBC and reads 8 salt bytes. These lengths must therefore follow the cipher if it
        // is ever changed.
        constexpr std::size_t PRODUCT_KEY_LENGTH = 32;
        constexpr std::size_t PRODUCT_IV_LENGTH = 16;
        constexpr std::size_t PRODUCT_SALT_LENGTH = 8;
        constexpr int PRODUCT_KEY_ROUNDS = 5;

        /// Marks this library for a module lookup when no instance was set.
        const char s_productModuleAnchor = 0;

        /// The names and defaults, guarded by the product-settings lock.
        struct ProductState
        {
            // Recursive because Initialize holds it while calling GetVendorName and GetDriverName,
            // which lock it again on the same thread.
            std::recursive_mutex m_lock;
            kelvo_wstring m_productFileName;
            kelvo_wstring m_defaultDriverName;
            kelvo_wstring m_defaultVersion;
            kelvo_wstring m_defaultVendorName = kelvo_wstring(u"Kelvo");
            // Filled from the module directory and the file name just before the load; a path that
            // is already set is kept.
            kelvo_wstring m_productFilePath;

            // Once this flag is set, m_settings must not be changed, since readers go through it
            // without a lock.
            std::once_flag m_storeLoaded;
            std::map<kelvo_wstring, kelvo_wstring> m_settings;

            // Guards only the module address. No other lock is taken while it is held, so
            // Initialize can ask for the address with m_lock held.
            std::mutex m_moduleLock;
            const void* m_moduleInstance = nullptr;

            std::once_flag m_driverWideLoaded;
            // The locale map and the folded map are filled together in one load; a caller picks
            // one by its comparison mode.
            Support::ConfigurationMap m_driverWideLocale{Support::WStringCaseInsensitiveLess(Support::CASE_COMPARE_LOCALE)};
            Support::ConfigurationMap m_driverWideFolded{Support::WStringCaseInsensitiveLess(Support::CASE_COMPARE_FOLDED)};
        };

        ProductState& GetState()
        {
            // Never destroyed: code running at exit may still ask.
            static ProductState* const s_state = new ProductState();
            return *s_state;
        }

        // One shared NULL string that is never freed, so GetSetting can return a reference for an
        // absent key as well.
        const kelvo_wstring& NullString()
        {
            static const kelvo_wstring* const s_null = new kelvo_wstring();
            return *s_null;
        }

        // True means only that the file was opened. Bytes are appended in chunks of up to 4096,
        // and a count of zero or less ends the loop, so a read that stops early still hands over
        // what arrived.
        bool ReadWholeFile(const kelvo_wstring& in_path, kelvo_string& out_bytes)
        {
            Support::BinaryFile file(in_path, Support::OPENMODE_READONLY, nullptr, false, false);
            if (!file.IsOpen())
            {
                return false;
            }
            char chunk[4096];
            while (true)
            {
                const std::int64_t count = file.Read(Support::ByteSpan(chunk, sizeof(chunk)));
                if (count <= 0)
                {
                    break;
                }
                out_bytes.append(chunk, static_cast<std::size_t>(count));
            }
            return true;
        }

        // Runs inside the once-only call of GetStore. The failures handled here return normally,
        // which counts as loaded: the store stays empty and the file is not tried again in this
        // process.
        void LoadStore(ProductState& io_state)
        {
            kelvo_string cipherText;
            try
            {
                // A file that does not open is passed over without a trace line, unlike one that
                // throws or does not decrypt.
                if (!ReadWholeFile(io_state.m_productFilePath, cipherText))
                {
                    return;
                }
            }
            catch (const Support::ErrorException&)
            {
                KELVO_TRACE(KELVO_TRACE_WARNING, "The product file could not be read");
                return;
            }
            kelvo_string document;
            if (DSProductSettings::DecryptProductFile(cipherText, document))
            {
                DSProductSettings::ParseProductDocument(document, io_state.m_settings);
                // The plain text is no longer needed once its entries are in the map.
                // OPENSSL_cleanse is used because a plain memset before destruction may be
                // optimised away.
                OPENSSL_cleanse(&document[0], document.size());
            }
            else
            {
                KELVO_TRACE(KELVO_TRACE_WARNING, "The product file does not decrypt; product defaults apply");
            }
        }

        /// The store, loaded on the first call; the file path is fixed then. Every connect reads
        /// many settings through here from many threads at once: once loaded, the store is read
        /// without the product-settings lock (nothing changes it after its load).
        const std::map<kelvo_wstring, kelvo_wstring>& GetStore()
        {
            ProductState& state = GetState();
            // Threads that arrive during the load wait here and then see the finished map, which
            // is what makes the unlocked read below valid.
            std::call_once(state.m_storeLoaded, [&state] {
                {
                    // The inner braces end this guard before LoadStore, so it covers building the
                    // path but not the file access and decryption.
                    std::lock_guard<std::recursive_mutex> guard(state.m_lock);
                    if (state.m_productFilePath.IsNull() || (0 == state.m_productFilePath.GetLength()))
                    {
                        state.m_productFilePath = DSProductSettings::GetModuleDirectory() + state.m_productFileName;
                    }
                }
                LoadStore(state);
            });
            return state.m_settings;
        }

        // Looks in the product file first and then at the default that the member pointer selects.
        // An empty value counts as absent, so an empty driver-name element still yields the
        // default name.
        kelvo_wstring ValueOr(const char16_t* in_key, kelvo_wstring ProductState::*in_default)
        {
            const kelvo_wstring& value = DSProductSettings::GetSetting(kelvo_wstring(in_key));
            if (!value.IsNull() && (value.GetLength() > 0))
            {
                return value;
            }
            ProductState& state = GetState();
            // Initialize can reassign the defaults, so they are read under the lock and returned
            // as a copy instead of a reference.
            std::lock_guard<std::recursive_mutex> guard(state.m_lock);
            return state.*in_default;
        }

        /// The driver name in lower case without the characters a file name must not hold.
        kelvo_string LogFileBaseName()
        {
            kelvo_wstring name = DSProductSettings::GetDriverName();
            // A fixed locale keeps the file name the same whatever the default locale of the
            // process is.
            name.ToLower(Support::CASE_LOCALE_US);
            const kelvo_string text = name.GetAsUTF8();
            static constexpr const char REMOVED[] = "#%&{}\\<>*?/$!'\":@+`|= \v\n\t\r\f";
            kelvo_string base;
            base.reserve(text.size());
            // Works byte by byte on UTF-8. The removed characters are all ASCII, so the bytes of a
            // multi-byte character never match and stay together. For example, "My Driver: v2"
            // ends up as "mydriverv2".
            for (const char character : text)
            {
                if (kelvo_string::npos == kelvo_string(REMOVED).find(character))
                {
                    base += character;
                }
            }
            return base;
        }

        void RemoveAllOf(kelvo_wstring& io_text, const kelvo_wstring& in_part)
        {
            // A NULL or empty part leaves the text unchanged, so BuildIniFileName can pass the
            // vendor name without checking it.
            if (in_part.IsNull() || (0 == in_part.GetLength()))
            {
                return;
            }
            io_text.Replace(in_part, kelvo_wstring(u""));
        }

        /// The XML reader of the product document.
        struct DocumentParser
        {
            // Holds the element opened last and is emptied at each end tag. With a root around a
            // and b, the start of a overwrites the root's name, the end of a stores a, and the end
            // of the root finds no name and stores nothing. A root without child elements would be
            // stored as a setting itself.
            kelvo_string m_name;
            kelvo_string m_text;
            std::map<kelvo_wstring, kelvo_wstring>* m_settings = nullptr;

            static void XMLCALL OnStart(void* in_data, const XML_Char* in_name, const XML_Char**)
            {
                static_cast<DocumentParser*>(in_data)->m_name = in_name;
            }

            static void XMLCALL OnText(void* in_data, const XML_Char* in_text, int in_length)
            {
                // Expat can deliver one text in several calls, so pieces are appended. It reports
                // a line feed as a piece of its own, which is dropped here: a value written as
                // "ab" and "cd" on two lines becomes "abcd".
                if ((in_length > 0) && ('\n' != in_text[0]))
                {
                    static_cast<DocumentParser*>(in_data)->m_text.append(in_text, static_cast<std::size_t>(in_length));
                }
            }

            static void XMLCALL OnEnd(void* in_data, const XML_Char*)
            {
                DocumentParser* const parser = static_cast<DocumentParser*>(in_data);
                if (!parser->m_name.empty())
                {
                    kelvo_wstring value = kelvo_wstring::CreateFromUTF8(parser->m_text);
                    // Needed for more than tidiness: indentation in front of an element is
                    // collected too, because OnStart does not empty m_text.
                    value.Trim();
                    (*parser->m_settings)[kelvo_wstring::CreateFromUTF8(parser->m_name)] = value;
                }
                parser->m_name.clear();
                parser->m_text.clear();
            }
        };

        // Turns two hex digits into each byte, high digit first: "a3" gives 10, then 10 * 16 + 3 =
        // 163. A character that is no hex digit fails the call, and that includes the terminator,
        // so a short string is not read past its end. After a failure out_salt may be partly
        // filled.
        bool DecodeSalt(unsigned char (&out_salt)[PRODUCT_SALT_LENGTH])
        {
            const char* const hex = ProductFileKey::SALT_HEX;
            for (std::size_t i = 0; i < PRODUCT_SALT_LENGTH; ++i)
            {
                unsigned value = 0;
                for (std::size_t j = 0; j < 2; ++j)
                {
                    const char digit = hex[2 * i + j];
                    value <<= 4;
                    if ((digit >= '0') && (digit <= '9'))
                    {
                        value |= static_cast<unsigned>(digit - '0');
                    }
                    else if ((digit >= 'a') && (digit <= 'f'))
                    {
                        value |= static_cast<unsigned>(digit - 'a' + 10);
                    }
                    else if ((digit >= 'A') && (digit <= 'F'))
                    {
                        value |= static_cast<unsigned>(digit - 'A' + 10);
                    }
                    else
                    {
                        return false;
                    }
                }
                out_salt[i] = static_cast<unsigned char>(value);
            }
            return true;
        }
    }

    bool DSProductSettings::DecryptProductFile(const kelvo_string& in_cipherText, kelvo_string& out_document)
    {
        out_document.clear();
        // The subtraction leaves out the terminator. This works only while PASSPHRASE is declared
        // as an array; for a pointer, sizeof would give the size of the pointer.
        const std::size_t passphraseLength = sizeof(ProductFileKey::PASSPHRASE) - 1;
        unsigned char salt[PRODUCT_SALT_LENGTH];
        if (in_cipherText.empty() || (0 == passphraseLength) || !DecodeSalt(salt))
        {
            return false;
        }
        unsigned char key[PRODUCT_KEY_LENGTH];
        unsigned char iv[PRODUCT_IV_LENGTH];
        // Cipher, digest, salt, pass phrase and rounds together determine the key and IV. Changing
        // one of them makes existing product files undecryptable.
        const bool derived =
            0 != EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha1(), salt, reinterpret_cast<const unsigned char*>(ProductFileKey::PASSPHRASE),
                                static_cast<int>(passphraseLength), PRODUCT_KEY_ROUNDS, key, iv);
        Support::CipherContextPtr context(EVP_CIPHER_CTX_new());
        // EVP_DecryptUpdate may need room for up to one block beyond its input, and the block is
        // 16 bytes like the IV. A file of 4096 bytes thus gets a buffer of 4112.
        kelvo_string plain(in_cipherText.size() + PRODUCT_IV_LENGTH, '\0');
        int length = 0;
        int finalLength = 0;
        // All or nothing: a part of a document is never taken for the settings.
        const bool decrypted =
            derived && context && (in_cipherText.size() <= static_cast<std::size_t>(INT32_MAX - 32)) &&
            (1 == EVP_DecryptInit_ex2(context.get(), EVP_aes_256_cbc(), key, iv, nullptr)) &&
            (1 == EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(&plain[0]), &length,
                                    reinterpret_cast<const unsigned char*>(in_cipherText.data()),
                                    static_cast<int>(in_cipherText.size()))) &&
            (1 == EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(&plain[0]) + length, &finalLength));
        // Placed before the result is tested, so key and IV are wiped on success and on failure
        // alike.
        OPENSSL_cleanse(key, sizeof(key));
        OPENSSL_cleanse(iv, sizeof(iv));
        if (!decrypted)
        {
            // A failed run may already have written some plain text, so the whole buffer is wiped.
            OPENSSL_cleanse(&plain[0], plain.size());
            return false;
        }
        // Cuts off the unused end of the buffer. For 32 cipher bytes holding a 20-byte document,
        // the update step yields 16 bytes, the final step yields 4, and the size becomes 20.
        plain.resize(static_cast<std::size_t>(length + finalLength));
        out_document.swap(plain);
        return true;
    }

    void DSProductSettings::ParseProductDocument(
        const kelvo_string& in_document,
        std::map<kelvo_wstring, kelvo_wstring>& io_settings)
    {
        // An empty document or a parser that cannot be created leaves io_settings as it was.
        // Otherwise entries are added to what is there, and only keys of the same name are
        // replaced.
        if (in_document.empty())
        {
            return;
        }
        XML_Parser parser = XML_ParserCreate(nullptr);
        if (nullptr == parser)
        {
            return;
        }
        // Expat stores just a pointer to this object, so it has to outlive the parse call.
        DocumentParser state;
        state.m_settings = &io_settings;
        XML_SetUserData(parser, &state);
        XML_SetElementHandler(parser, &DocumentParser::OnStart, &DocumentParser::OnEnd);
        XML_SetCharacterDataHandler(parser, &DocumentParser::OnText);
        // A malformed document keeps the entries completed before the fault.
        XML_Parse(parser, in_document.data(), static_cast<int>(in_document.size()), XML_TRUE);
        XML_ParserFree(parser);
    }

    void DSProductSettings::Initialize(
        const kelvo_wstring& in_productFileName,
        const kelvo_wstring& in_defaultDriverName,
        const kelvo_wstring& in_defaultVersion,
        const kelvo_wstring* in_iniFileSuffix,
        const kelvo_wstring& in_defaultVendorName)
    {
        ProductState& state = GetState();
        std::lock_guard<std::recursive_mutex> guard(state.m_lock);
        // Turkish casing does not pair "I" with "i", so a locale comparison would treat "UID" and
        // "uid" as different keys. The folded comparator avoids this; if it cannot be set, the
        // failure is traced and the set-up goes on.
        if (IsTurkishDefaultLocale())
        {
            try
            {
                Support::KelvoSettingReader::OverrideKeyComparator(Support::KEY_COMPARATOR_FOLDED);
            }
            catch (const std::runtime_error& error)
            {
                KELVO_TRACE(KELVO_TRACE_WARNING, "%s", error.what());
            }
        }
        // The file name must be stored before GetVendorName is called, because that lookup can
        // start the only load of the product file. A lookup made before Initialize would use up
        // that load without a file name.
        state.m_productFileName = in_productFileName;
        state.m_defaultDriverName = in_defaultDriverName;
        state.m_defaultVersion = in_defaultVersion;
        state.m_defaultVendorName = in_defaultVendorName;

        // Read back through the getters instead of taken from the parameters, so names in the
        // product file take precedence in the product key and the ini file name.
        const kelvo_wstring vendor = GetVendorName();
        const kelvo_wstring driver = GetDriverName();
        Support::KelvoSettingReader::SetProductKey(vendor + kelvo_wstring(u"\\") + driver);
        Support::KelvoSettingReader::SetSettingsFileName(BuildIniFileName(vendor, driver, in_iniFileSuffix));
        Support::KelvoSettingReader::SetModuleHandle(GetModuleInstance());
    }

    kelvo_wstring DSProductSettings::BuildIniFileName(
        const kelvo_wstring& in_vendor,
        const kelvo_wstring& in_driverName,
        const kelvo_wstring* in_iniFileSuffix)
    {
        kelvo_wstring suffix;
        if (nullptr != in_iniFileSuffix)
        {
            // A given suffix skips the removal of the vendor name and of "driver" below.
            suffix = *in_iniFileSuffix;
        }
        else
        {
            // Vendor "Foo" and driver "Foo Bar Driver" start as ".foo bar driver.ini", lose "foo"
            // and "driver" to become ". bar .ini", and end as "foo.bar.ini" once the vendor is put
            // in front and the spaces are gone.
            suffix = kelvo_wstring(u".") + in_driverName + kelvo_wstring(u".ini");
            suffix.ToLower(Support::CASE_LOCALE_US);
            kelvo_wstring vendor = in_vendor;
            // Both texts are in lower case before the removal, so it does not depend on how the
            // two names are capitalised.
            vendor.ToLower(Support::CASE_LOCALE_US);
            RemoveAllOf(suffix, vendor);
            RemoveAllOf(suffix, kelvo_wstring(u"driver"));
        }
        kelvo_wstring name = in_vendor + suffix;
        // Spaces go last, so a vendor name of several words can still be found inside the driver
        // name above.
        RemoveAllOf(name, kelvo_wstring(u" "));
        name.ToLower(Support::CASE_LOCALE_US);
        return name;
    }

    void DSProductSettings::SetModuleInstance(const void* in_moduleInstance)
    {
        ProductState& state = GetState();
        std::lock_guard<std::mutex> guard(state.m_moduleLock);
        state.m_moduleInstance = in_moduleInstance;
    }

    const void* DSProductSettings::GetModuleInstance()
    {
        ProductState& state = GetState();
        std::lock_guard<std::mutex> guard(state.m_moduleLock);
        // Without an instance, the address of a constant in this library stands in, so the result
        // is never null and a module lookup leads to the library holding this code.
        return (nullptr != state.m_moduleInstance) ? state.m_moduleInstance : &s_productModuleAnchor;
    }

    const void* const* DSProductSettings::GetModuleInstancePtr()
    {
        // Gives the address of the field itself. A later SetModuleInstance shows through it, and
        // it reads null while none was set, without the fallback of GetModuleInstance. The state
        // is never destroyed, so the pointer stays valid.
        return &GetState().m_moduleInstance;
    }

    kelvo_wstring DSProductSettings::GetModuleDirectory()
    {
        const kelvo_wstring& directory = Support::DirectoryUtil::GetDriverLibDirPath();
        // NULL becomes an empty string, so callers can test the length and append a file name
        // directly.
        return directory.IsNull() ? kelvo_wstring(u"") : directory;
    }

    kelvo_wstring DSProductSettings::GetBundledTrustedCertsFile()
    {
        const kelvo_wstring directory = GetModuleDirectory();
        // Without this exit the bare file name would be looked up in the current directory.
        if (0 == directory.GetLength())
        {
            return kelvo_wstring(u"");
        }
        const kelvo_wstring bundle = directory + kelvo_wstring(u"cacerts.pem");
        std::error_code error;
        // The overload with an error code reports a missing or unreadable path as false instead of
        // throwing. Links are followed, so a link to a regular file is accepted.
        return std::filesystem::is_regular_file(std::filesystem::path(bundle.GetAsUTF8()), error) ? bundle
                                                                                                   : kelvo_wstring(u"");
    }

    const kelvo_wstring& DSProductSettings::GetSetting(const kelvo_wstring& in_key)
    {
        const std::map<kelvo_wstring, kelvo_wstring>& store = GetStore();
        const auto found = store.find(in_key);
        // Both branches name lasting objects of the same type, so the reference stays valid after
        // the return. A branch that produced a temporary would leave callers with a dangling
        // reference.
        return (store.end() != found) ? found->second : NullString();
    }

    bool DSProductSettings::GetBoolSetting(const kelvo_wstring& in_key, bool& out_value)
    {
        const kelvo_wstring& value = GetSetting(in_key);
        // Absent values and unrecognised ones such as "yes" or an empty text both return false, so
        // a caller sets its default in out_value beforehand.
        if (value.IsNull())
        {
            return false;
        }
        if ((kelvo_wstring(u"1") == value) || value.CaseInsensitiveEquals(kelvo_wstring(u"true"), Support::CASE_COMPARE_FOLDED))
        {
            out_value = true;
            return true;
        }
        if ((kelvo_wstring(u"0") == value) || value.CaseInsensitiveEquals(kelvo_wstring(u"false"), Support::CASE_COMPARE_FOLDED))
        {
            out_value = false;
            return true;
        }
        return false;
    }

    kelvo_wstring DSProductSettings::GetDriverName()
    {
        return ValueOr(u"driver-name", &ProductState::m_defaultDriverName);
    }

    kelvo_wstring DSProductSettings::GetVendorName()
    {
        return ValueOr(u"vendor-name", &ProductState::m_defaultVendorName);
    }

    kelvo_wstring DSProductSettings::GetVersionNumber()
    {
        return ValueOr(u"version-number", &ProductState::m_defaultVersion);
    }

    bool DSProductSettings::IsCheckCertRevocationEnabled()
    {
        // Compares the raw text and does not use GetBoolSetting, so an absent key, an empty value
        // and even "false" all keep the check enabled.
        return kelvo_wstring(u"0") != GetSetting(kelvo_wstring(u"check-cert-revocation"));
    }

    bool DSProductSettings::UseSystemTrustStore()
    {
        // Here "true" does not enable the system store, and neither does an absent key.
        return kelvo_wstring(u"1") == GetSetting(kelvo_wstring(u"use-system-trust-store"));
    }

    kelvo_wstring DSProductSettings::GetDriverLogFileName()
    {
        const kelvo_wstring& prefix = GetSetting(kelvo_wstring(u"driver-log-file-name-prefix"));
        if (!prefix.IsNull() && (prefix.GetLength() > 0))
        {
            // A configured prefix is used as it stands; only the name made from the driver name
            // has characters removed.
            return prefix + kelvo_wstring(u".log");
        }
        return kelvo_wstring::CreateFromUTF8(LogFileBaseName() + ".log");
    }

    kelvo_wstring DSProductSettings::GetConnectionLogFileName(std::uint64_t in_connectionNumber)
    {
        const kelvo_wstring& prefix = GetSetting(kelvo_wstring(u"connection-log-file-name-prefix"));
        // No separator is added after a configured prefix: "conn" and number 7 give "conn7.log",
        // while a driver named "Foo Bar" without a prefix gives "foobar_connection_7.log".
        const kelvo_wstring head = (!prefix.IsNull() && (prefix.GetLength() > 0))
                                       ? prefix
                                       : kelvo_wstring::CreateFromUTF8(LogFileBaseName() + "_connection_");
        return head + Support::NumberConverter::ConvertUInt64ToWString(in_connectionNumber) + kelvo_wstring(u".log");
    }

    kelvo_wstring DSProductSettings::BuildUserAgent(const kelvo_wstring& in_userAgentEntry, const kelvo_wstring& in_suffix)
    {
        kelvo_string version = GetVersionNumber().GetAsUTF8();
        const std::size_t firstDot = version.find('.');
        if (kelvo_string::npos != firstDot)
        {
            // For "2.7.1.1005" the dots are at 1 and 3, and cutting at 3 leaves "2.7". A version
            // with fewer than two dots is kept whole.
            const std::size_t secondDot = version.find('.', firstDot + 1);
            if (kelvo_string::npos != secondDot)
            {
                version.resize(secondDot);
            }
        }
        kelvo_wstring driver = GetDriverName();
        RemoveAllOf(driver, kelvo_wstring(u" "));
        kelvo_wstring agent = driver + kelvo_wstring(u"/") + kelvo_wstring::CreateFromUTF8(version) + kelvo_wstring(u" (GPN:Kelvo;");
        if (!in_userAgentEntry.IsNull() && (in_userAgentEntry.GetLength() > 0))
        {
            agent += in_userAgentEntry;
        }
        agent += kelvo_wstring(u")");
        // Nothing is put between the bracket and the suffix, so a suffix has to bring its own
        // leading space: entry "app" and suffix " x/1" end the text with ";app) x/1".
        if (!in_suffix.IsNull() && (in_suffix.GetLength() > 0))
        {
            agent += in_suffix;
        }
        return agent;
    }

    const Support::ConfigurationMap& DSProductSettings::GetDriverWideRegistryMap(bool in_foldedMode)
    {
        ProductState& state = GetState();
        // A failure leaves the flag clear: the next call reads again.
        std::call_once(state.m_driverWideLoaded, [&state] {
            // Everything is collected in local maps first, so an exception part of the way through
            // leaves the shared maps untouched for the next attempt.
            Support::ConfigurationMap locale{Support::WStringCaseInsensitiveLess(Support::CASE_COMPARE_LOCALE)};
            const kelvo_wstring keyPath = kelvo_wstring(u"SOFTWARE\\") + GetVendorName() + kelvo_wstring(u"\\") +
                                          GetDriverName() + kelvo_wstring(u"\\Driver");
            Support::RegistryConfigurationReader registry(true);
            registry.LoadConfiguration(locale, kelvo_wstring(u"HKEY_LOCAL_MACHINE"), keyPath, nullptr, true);

            Support::ConfigurationMap ini{Support::WStringCaseInsensitiveLess(Support::CASE_COMPARE_LOCALE)};
            // Initialize sets this name. If the map is first requested before that, the ini file
            // is skipped and, as the load happens once, its values stay absent.
            const kelvo_wstring& iniFile = Support::KelvoSettingReader::GetSettingsFileName();
            if (!iniFile.IsNull() && (iniFile.GetLength() > 0))
            {
                // Keys as written: the maps compare them case-insensitively.
                Support::IniFileConfigurationReader reader(true, GetModuleInstance());
                reader.SetFileEncoding(Support::ENC_UTF8);
                const kelvo_wstring section(u"Driver");
                reader.LoadConfiguration(ini, iniFile, &section);
            }
            for (const auto& [key, value] : ini)
            {
                // Assignment through the index replaces a registry value of the same key, which is
                // what gives the ini file priority.
                locale[key] = value;
            }
            Support::ConfigurationMap folded{Support::WStringCaseInsensitiveLess(Support::CASE_COMPARE_FOLDED)};
            for (const auto& [key, value] : locale)
            {
                // Keys that differ in the locale mode can be equal when folded. The insertion
                // keeps the first one in the order of the locale map and ignores the later ones.
                folded.emplace(key, value);
            }
            // Each local map is exchanged with the member built for the same comparison mode;
            // crossing them would break the meaning of in_foldedMode.
            state.m_driverWideLocale.swap(locale);
            state.m_driverWideFolded.swap(folded);
        });
        return in_foldedMode ? state.m_driverWideFolded : state.m_driverWideLocale;
    }

    kelvo_wstring DSProductSettings::GetDriverWideRegistryValue(const kelvo_wstring& in_key, bool in_foldedMode)
    {
        const Support::ConfigurationMap& map = GetDriverWideRegistryMap(in_foldedMode);
        const auto found = map.find(in_key);
        // An absent key gives a default-constructed string, which is NULL and so can be told from
        // a value that is present but empty.
        return (map.end() != found) ? found->second.GetWString() : kelvo_wstring();
    }

    kelvo_wstring DSProductSettings::GetDriverWideRegistryValueOr(
        const kelvo_wstring& in_key,
        const kelvo_wstring& in_default,
        bool in_foldedMode)
    {
        kelvo_wstring value = GetDriverWideRegistryValue(in_key, in_foldedMode);
        // Only NULL selects the default. A value present as empty text is returned as it is,
        // unlike in ValueOr, where empty counts as absent.
        return value.IsNull() ? in_default : value;
    }
}
