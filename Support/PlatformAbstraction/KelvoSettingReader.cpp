#include "Support/PlatformAbstraction/KelvoSettingReader.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <vector>

#include <dlfcn.h>
#include <sqltypes.h>

#include "Support/Assertions.h"
#include "Support/DMCharacteristics.h"
#include "Support/ErrorTrace.h"
#include "Support/ExceptionMessage.h"
#include "Support/Exceptions/StartupInitException.h"
#include "Support/PlatformAbstraction/ConfigurationMap.h"
#include "Support/PlatformAbstraction/DirectoryUtil.h"
#include "Support/PlatformAbstraction/EncodingConverterSettingListener.h"
#include "Support/PlatformAbstraction/ICU/ICUUtils.h"
#include "Support/PlatformAbstraction/IniFileConfigurationReader.h"
#include "Support/PlatformAbstraction/RegistryConfigurationReader.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/PlatformHooks.h"
#include "Support/Variant.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        // The driver manager's wide strings are what its SQLWCHAR holds.
        static_assert(sizeof(SQLWCHAR) == 2, "the driver manager passes UTF-16 wide strings");

        constexpr const char* APP_ENCODING_VARIABLE = "KELVO_APP_ANSI_ENCODING";
        constexpr const char* APP_ENCODING_KEY = "ANSIENCODING";

        /// Order of the cache and of the listener table.
        class SettingKeyLess
        {
        public:
            explicit SettingKeyLess(SettingKeyComparator in_kind = KEY_COMPARATOR_ASCII) : m_kind(in_kind)
            {
            }

            bool operator()(const kelvo_string& in_left, const kelvo_string& in_right) const
            {
                if (KEY_COMPARATOR_ASCII == m_kind)
                {
                    return CompareNoCase(in_left, in_right) < 0;
                }
                const CaseCompareMode mode = (KEY_COMPARATOR_FOLDED == m_kind) ? CASE_COMPARE_FOLDED : CASE_COMPARE_LOCALE;
                return kelvo_wstring::CreateFromUTF8(in_left).CaseInsensitiveCompare(
                           kelvo_wstring::CreateFromUTF8(in_right), mode) < 0;
            }

        private:
            SettingKeyComparator m_kind;
        };

        using SettingsCache = std::map<kelvo_string, kelvo_string, SettingKeyLess>;
        using ListenerList = std::vector<ISettingListener*>;
        using ListenerTable = std::map<kelvo_string, ListenerList, SettingKeyLess>;

        /// The process-wide state. Made on first use and never destroyed: code running at
        /// exit (and threads still running then) may still read settings.
        struct SettingReaderState
        {
            CriticalSection m_lock;
            /// Guards m_cache and m_loaded: written (shared side excluded) only by a holder
            /// of m_lock, and never across a listener's call; read shared by ReadSetting,
            /// which every statement and descriptor of every thread calls, so that finding
            /// a value already read takes no process-wide exclusive lock.
            std::shared_mutex m_cacheLock;
            SettingKeyComparator m_comparator = KEY_COMPARATOR_ASCII;
            SettingsCache m_cache;
            ListenerTable m_listeners;
            kelvo_wstring m_settingsFileName = kelvo_wstring::GetEmptyString();
            kelvo_wstring m_productKey = kelvo_wstring::GetEmptyString();
            kelvo_wstring m_section = kelvo_wstring::GetEmptyString();
            const void* m_module = nullptr;
            bool m_loaded = false;
            EncodingConverterSettingListener m_encodingConverterListener;
        };

        /// An object of this library: dladdr finds the library from its address.
        const char s_libraryAnchor = 0;

        void ResetState(SettingReaderState& io_state);

        SettingReaderState& State()
        {
            static SettingReaderState* const s_state = [] {
                auto* state = new SettingReaderState();
                ResetState(*state);
                return state;
            }();
            return *s_state;
        }

        kelvo_wstring NonNull(const kelvo_wstring& in_text)
        {
            return in_text.IsNull() ? kelvo_wstring::GetEmptyString() : in_text;
        }

        /// The folder with a final '/'; an empty text stays empty.
        kelvo_string WithFinalSlash(kelvo_string in_folder)
        {
            if (!in_folder.empty() && ('/' != in_folder.back()))
            {
                in_folder.push_back('/');
            }
            return in_folder;
        }

        [[noreturn]] void ThrowStartupError(const kelvo_string& in_message)
        {
            PlatformHooks::LogToStdErr(in_message);
            KELVO_THROW(StartupInitException(LocalizableDiagnostic(kelvo_wstring::CreateFromUTF8(in_message), 0)));
        }

        /// Copies a map into one ordered by another comparator; a key equal to one already
        /// copied is dropped (the first one stays).
        template <typename Map>
        Map Reorder(const Map& in_map, SettingKeyComparator in_comparator)
        {
            Map reordered{SettingKeyLess(in_comparator)};
            for (const auto& entry : in_map)
            {
                reordered.insert(entry);
            }
            return reordered;
        }
    }

    // Sources -------------------------------------------------------------------------------

    void KelvoSettingReader::Initialize(
        const kelvo_wstring& in_settingsFileName,
        const kelvo_wstring& in_productKey,
        const kelvo_wstring& in_section)
    {
        SettingReaderState& state = State();
        {
            CriticalSectionLock lock(state.m_lock);
            state.m_settingsFileName = NonNull(in_settingsFileName);
            state.m_productKey = NonNull(in_productKey);
            state.m_section = NonNull(in_section);
        }
        PlatformHooks::SetAppCharEncodingFunction(&KelvoSettingReader::GetAppCharEncoding);
        DMCharacteristics::SetOverrideDMReader(&KelvoSettingReader::GetOverrideDM);
    }

    void KelvoSettingReader::SetSettingsFileName(const kelvo_wstring& in_settingsFileName)
    {
        SettingReaderState& state = State();
        CriticalSectionLock lock(state.m_lock);
        state.m_settingsFileName = NonNull(in_settingsFileName);
    }

    void KelvoSettingReader::SetProductKey(const kelvo_wstring& in_productKey)
    {
        SettingReaderState& state = State();
        CriticalSectionLock lock(state.m_lock);
        state.m_productKey = NonNull(in_productKey);
    }

    void KelvoSettingReader::SetModuleHandle(const void* in_module)
    {
        SettingReaderState& state = State();
        CriticalSectionLock lock(state.m_lock);
        state.m_module = in_module;
    }

    kelvo_wstring KelvoSettingReader::GetSettingsFileName()
    {
        SettingReaderState& state = State();
        CriticalSectionLock lock(state.m_lock);
        return state.m_settingsFileName;
    }

    void KelvoSettingReader::OverrideKeyComparator(SettingKeyComparator in_comparator)
    {
        SettingReaderState& state = State();
        CriticalSectionLock lock(state.m_lock);
        if (in_comparator == state.m_comparator)
        {
            return;
        }
        KELVO_ASSERT_MSG((KEY_COMPARATOR_ASCII == in_comparator) || (KEY_COMPARATOR_ICU == in_comparator) ||
                             (KEY_COMPARATOR_FOLDED == in_comparator),
                         "Invalid enum value %lld", static_cast<long long>(in_comparator));

        SettingsCache cache = Reorder(state.m_cache, in_comparator);
        ListenerTable listeners = Reorder(state.m_listeners, in_comparator);
        if (cache.size() < state.m_cache.size())
        {
            KELVO_THROW(std::runtime_error("Overriding key comparator merged existing settings!"));
        }
        KELVO_ASSERT_MSG(listeners.size() == state.m_listeners.size(), "Should never happen.");

        {
            std::unique_lock<std::shared_mutex> cacheLock(state.m_cacheLock);
            state.m_cache = std::move(cache);
        }
        state.m_listeners = std::move(listeners);
        state.m_comparator = in_comparator;
    }

    void KelvoSettingReader::Clear()
    {
        SettingReaderState& state = State();
        CriticalSectionLock lock(state.m_lock);
        Internal_Clear();
    }

    // Reading -------------------------------------------------------------------------------

    kelvo_string KelvoSettingReader::ReadSetting(const kelvo_string& in_valueName)
    {
        SettingReaderState& state = State();
        {
            std::shared_lock<std::shared_mutex> cacheLock(state.m_cacheLock);
            if (state.m_loaded)
            {
                const auto entry = state.m_cache.find(in_valueName);
                if (state.m_cache.end() != entry)
                {
                    return entry->second;
                }
            }
        }
        // Not loaded yet, or not read before: loaded and remembered under the lock.
        CriticalSectionLock lock(state.m_lock);
        return Internal_ReadSetting(in_valueName);
    }

    EncodingType KelvoSettingReader::GetAppCharEncoding()
    {
        kelvo_string name;
        try
        {
            const char* variable = std::getenv(APP_ENCODING_VARIABLE);
            if (nullptr != variable)
            {
                KELVO_TRACE(2, "ENV{'%s'} => '%s'", APP_ENCODING_VARIABLE, variable);
                name = variable;
                if (name.empty())
                {
                    PlatformHooks::LogToStdErr(FormatString(
                        "KelvoSettingReader::GetAppCharEncoding(): Value of '%s' environment variable is empty! Use default",
                        APP_ENCODING_VARIABLE));
                }
            }
            else
            {
                name = ReadSetting(APP_ENCODING_KEY);
                if (!name.empty())
                {
                    KELVO_TRACE(2, "'%s' => '%s'", APP_ENCODING_KEY, name.c_str());
                }
                else
                {
                    KELVO_TRACE(2, "Neither environment variable '%s' nor setting '%s' was set, use default",
                                APP_ENCODING_VARIABLE, APP_ENCODING_KEY);
                }
            }
        }
        catch (...)
        {
            // An unreadable setting counts as absent: the default encoding, said on standard error.
            PlatformHooks::LogToStdErr(FormatString("KelvoSettingReader::GetAppCharEncoding(): Failed to read setting: %s",
                                                    kelvo_getCurrentExceptionMessageText().c_str()));
            name.clear();
        }

        if (name.empty())
        {
            return ENC_INVALID;
        }
        EncodingType encoding = ENC_INVALID;
        try
        {
            encoding = AppCharEncodingFromName(name);
        }
        catch (...)
        {
            ThrowStartupError(
                FormatString("KelvoSettingReader::GetAppCharEncoding(): \"%s\" is not a legal encoding.", name.c_str()));
        }
        PlatformHooks::LogToStdErr(FormatString("KelvoSettingReader::GetAppCharEncoding(): %s", ICUUtils::GetEncoding(encoding)));
        return encoding;
    }

    EncodingType KelvoSettingReader::GetDriverManagerEncoding()
    {
        kelvo_string value;
        try
        {
            value = ReadSetting("DRIVERMANAGERENCODING");
        }
        catch (...)
        {
            // An unreadable setting counts as absent: the default below.
            KELVO_ERROR_TRACE();
        }

        if (value.empty())
        {
            PlatformHooks::LogToStdErr("KelvoSettingReader::GetDriverManagerEncoding(): DriverManagerEncoding setting "
                                       "not loaded, using default: UTF-16_LE.");
            return ENC_UTF16_LE;
        }
        if ("UTF-16" == value)
        {
            PlatformHooks::LogToStdErr("KelvoSettingReader::GetDriverManagerEncoding(): UTF-16LE");
            return ENC_UTF16_LE;
        }
        if (("UTF-8" == value) || ("UTF-32" == value))
        {
            // Legal elsewhere, but this driver manager's SQLWCHAR is 2 bytes: another width
            // would garble every wide string, so the setting is reported and ignored.
            PlatformHooks::LogToStdErr(FormatString(
                "KelvoSettingReader::GetDriverManagerEncoding(): \"%s\" does not match the driver manager's 2-byte "
                "SQLWCHAR; ignored, using UTF-16LE.",
                value.c_str()));
            return ENC_UTF16_LE;
        }
        ThrowStartupError(FormatString(
            "KelvoSettingReader::GetDriverManagerEncoding(): \"%s\" is not a legal encoding.", value.c_str()));
    }

    kelvo_string KelvoSettingReader::GetDriverLocale()
    {
        const kelvo_string value = ReadSetting("DriverLocale");
        return value.empty() ? kelvo_string("en-US") : value;
    }

    kelvo_string KelvoSettingReader::GetErrorMessagesPath(const kelvo_string& in_baseDirectory)
    {
        const kelvo_string value = ReadSetting("ERRORMESSAGESPATH");
        if (value.empty())
        {
            return WithFinalSlash(in_baseDirectory);
        }
        if (DirectoryUtil::IsRelativePath(value))
        {
            // Without a base the value stays relative to the current directory.
            return WithFinalSlash(WithFinalSlash(in_baseDirectory) + value);
        }
        return WithFinalSlash(value);
    }

    kelvo_string KelvoSettingReader::GetLogPath()
    {
        const kelvo_string value = ReadSetting("LogPath");
        return WithFinalSlash(value.empty() ? kelvo_string(".") : value);
    }

    kelvo_string KelvoSettingReader::GetSwapFilePath()
    {
        kelvo_string value = ReadSetting("SWAPFILEPATH");
        if (value.empty())
        {
            const char* temporaryFolder = std::getenv("TMPDIR");
            value = ((nullptr != temporaryFolder) && ('\0' != temporaryFolder[0])) ? temporaryFolder : "/tmp";
        }
        return WithFinalSlash(value);
    }

    bool KelvoSettingReader::GetEnableODBCHandleValidation()
    {
        return Variant::StringToBool(ReadSetting("EnableODBCHandleValidation"));
    }

    bool KelvoSettingReader::GetTraceToStdErr()
    {
        return "1" == ReadSetting("TRACETOSTDERR");
    }

    bool KelvoSettingReader::GetUseLogPrefix()
    {
        kelvo_wstring value = kelvo_wstring::CreateFromUTF8(ReadSetting("UseLogPrefix"));
        value.ToLower();
        return (value == kelvo_wstring(u"true")) || (value == kelvo_wstring(u"1"));
    }

    kelvo_string KelvoSettingReader::GetEncryptSwapFile()
    {
        return ReadSetting("EncryptSwapFile");
    }

    kelvo_string KelvoSettingReader::GetLogFileCount()
    {
        return ReadSetting("LogFileCount");
    }

    kelvo_string KelvoSettingReader::GetLogFileSize()
    {
        return ReadSetting("LogFileSize");
    }

    kelvo_string KelvoSettingReader::GetLogLevel()
    {
        return ReadSetting("LogLevel");
    }

    kelvo_string KelvoSettingReader::GetLogNamespace()
    {
        return ReadSetting("LogNamespace");
    }

    kelvo_string KelvoSettingReader::GetLogType()
    {
        return ReadSetting("LogType");
    }

    kelvo_string KelvoSettingReader::GetMemoryManagerMemoryLimit()
    {
        return ReadSetting("MemoryManagerMemoryLimit");
    }

    kelvo_string KelvoSettingReader::GetMemoryManagerStrategy()
    {
        return ReadSetting("MemoryManagerStrategy");
    }

    kelvo_string KelvoSettingReader::GetMemoryManagerThresholdPercent()
    {
        return ReadSetting("MemoryManagerThresholdPercent");
    }

    kelvo_string KelvoSettingReader::GetMemoryManagerSwapDiskLimit()
    {
        return ReadSetting("MemoryManagerSwapDiskLimit");
    }

    kelvo_string KelvoSettingReader::GetOverrideDM()
    {
        return ReadSetting("OverrideDM");
    }

    // Listening -----------------------------------------------------------------------------

    void KelvoSettingReader::RegisterListener(ISettingListener* in_listener, const kelvo_string& in_key)
    {
        SettingReaderState& state = State();
        CriticalSectionLock lock(state.m_lock);
        ListenerList& listeners = state.m_listeners[in_key];
        KELVO_ASSERT_MSG(listeners.end() == std::find(listeners.begin(), listeners.end(), in_listener),
                         "Attempted to register same <Listener, Key> combination twice.");
        listeners.push_back(in_listener);
    }

    void KelvoSettingReader::UnregisterListener(ISettingListener* in_listener, const kelvo_string& in_key)
    {
        SettingReaderState& state = State();
        CriticalSectionLock lock(state.m_lock);
        const auto entry = state.m_listeners.find(in_key);
        if (state.m_listeners.end() == entry)
        {
            kelvo_abort("Attempted to unregister <Listener, \"%s\"> combination which wasn't registered. (No listeners "
                        "on that key)",
                        in_key.c_str());
        }
        ListenerList& listeners = entry->second;
        const auto found = std::find(listeners.begin(), listeners.end(), in_listener);
        if (listeners.end() == found)
        {
            kelvo_abort("Attempted to unregister <Listener, \"%s\"> combination which wasn't registered.", in_key.c_str());
        }
        std::iter_swap(found, listeners.end() - 1);
        listeners.pop_back();
    }

    bool KelvoSettingReader::UnregisterListenerIfRegistered(ISettingListener* in_listener, const kelvo_string& in_key)
    {
        SettingReaderState& state = State();
        CriticalSectionLock lock(state.m_lock);
        const auto entry = state.m_listeners.find(in_key);
        if (state.m_listeners.end() == entry)
        {
            return false;
        }
        ListenerList& listeners = entry->second;
        const auto found = std::find(listeners.begin(), listeners.end(), in_listener);
        if (listeners.end() == found)
        {
            return false;
        }
        std::iter_swap(found, listeners.end() - 1);
        listeners.pop_back();
        return true;
    }

    // Internals (lock held) -----------------------------------------------------------------

    kelvo_string KelvoSettingReader::Internal_ReadSetting(const kelvo_string& in_valueName)
    {
        KELVO_ASSERT(!in_valueName.empty());
        SettingReaderState& state = State();
        if (!state.m_loaded)
        {
            Internal_Load();
        }
        const auto entry = state.m_cache.find(in_valueName);
        if (state.m_cache.end() != entry)
        {
            return entry->second;
        }
        // Remembered as absent, so the next lookup of the key costs one search.
        Internal_SetSetting(in_valueName, kelvo_string());
        return kelvo_string();
    }

    void KelvoSettingReader::Internal_SetSetting(const kelvo_string& in_name, const kelvo_string& in_value)
    {
        KELVO_ASSERT(!in_name.empty());
        SettingReaderState& state = State();
        // A copy: a listener may change the cache, even replace it.
        kelvo_string stored;
        {
            std::unique_lock<std::shared_mutex> cacheLock(state.m_cacheLock);
            stored = state.m_cache[in_name];
        }
        if (stored == in_value)
        {
            return;
        }
        const auto entry = state.m_listeners.find(in_name);
        if (state.m_listeners.end() != entry)
        {
            // A listener may register or unregister others on this key: walk a copy.
            const ListenerList listeners = entry->second;
            for (auto vecIt = listeners.begin(); vecIt != listeners.end(); ++vecIt)
            {
                KELVO_ASSERT(*vecIt);
                (*vecIt)->OnSettingChanged(in_name, stored, in_value);
            }
        }
        std::unique_lock<std::shared_mutex> cacheLock(state.m_cacheLock);
        state.m_cache[in_name] = in_value;
    }

    void KelvoSettingReader::Internal_Load()
    {
        SettingReaderState& state = State();
        ConfigurationMap settings(WStringCaseInsensitiveLess(
            (KEY_COMPARATOR_FOLDED == state.m_comparator) ? CASE_COMPARE_FOLDED : CASE_COMPARE_LOCALE));

        IniFileConfigurationReader iniReader(false, state.m_module);
        iniReader.SetFileEncoding(ENC_UTF8);
        const char* source = "INI file";
        if (!iniReader.LoadConfiguration(settings, state.m_settingsFileName, &state.m_section))
        {
            RegistryConfigurationReader registryReader(false);
            registryReader.LoadConfiguration(settings, kelvo_wstring::GetEmptyString(),
                                             kelvo_wstring(u"SOFTWARE\\") + state.m_productKey, &state.m_section, false);
            source = "registry";
        }

        // Loaded before the values are stored: a listener told about one of them may read
        // settings, and must find the store loaded rather than start another load.
        {
            std::unique_lock<std::shared_mutex> cacheLock(state.m_cacheLock);
            state.m_loaded = true;
        }
        for (const auto& [name, value] : settings)
        {
            const kelvo_string key = name.GetAsUTF8();
            if (key.empty())
            {
                KELVO_TRACE(1, "Config setting with empty name returned from %s, with value \"%s\"", source,
                            value.GetString().c_str());
                continue;
            }
            Internal_SetSetting(key, value.GetString());
        }
    }

    void KelvoSettingReader::Internal_Clear()
    {
        ResetState(State());
    }

    namespace
    {
        void ResetState(SettingReaderState& io_state)
        {
            io_state.m_comparator = KEY_COMPARATOR_ASCII;

            Dl_info info = {};
            if (0 != ::dladdr(static_cast<const void*>(&s_libraryAnchor), &info))
            {
                io_state.m_module = info.dli_fbase;
            }
            else
            {
                io_state.m_module = nullptr;
                KELVO_TRACE(1, "GetModuleHandleEx:");
            }

            {
                std::unique_lock<std::shared_mutex> cacheLock(io_state.m_cacheLock);
                io_state.m_loaded = false;
                io_state.m_cache = SettingsCache(SettingKeyLess(KEY_COMPARATOR_ASCII));
            }
            io_state.m_settingsFileName = kelvo_wstring::GetEmptyString();
            io_state.m_productKey = kelvo_wstring::GetEmptyString();
            io_state.m_section = kelvo_wstring::GetEmptyString();

            // The listeners of other objects go; the keys stay, with empty lists, ordered by
            // the comparison in force again.
            ListenerTable listeners{SettingKeyLess(KEY_COMPARATOR_ASCII)};
            for (const auto& entry : io_state.m_listeners)
            {
                listeners.emplace(entry.first, ListenerList());
            }
            listeners[EncodingConverterSettingListener::SETTING_KEY].push_back(&io_state.m_encodingConverterListener);
            io_state.m_listeners = std::move(listeners);
        }
    }
}
