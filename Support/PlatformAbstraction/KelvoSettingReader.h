#pragma once

#include <cstdint>

#include "Support/EncodingType.h"
#include "Support/KelvoStringUtils.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ISettingListener;

    /// How the setting reader compares keys. Every kind ignores letter case; they differ
    /// for letters outside ASCII.
    enum SettingKeyComparator : std::int32_t
    {
        /// Byte order of the UTF-8 texts with the ASCII letters folded to one case.
        KEY_COMPARATOR_ASCII = 0,
        /// ICU's case-insensitive comparison in the default locale (Turkish i rules
        /// included).
        KEY_COMPARATOR_ICU = 1,
        /// Case-folded texts, the same in every locale.
        KEY_COMPARATOR_FOLDED = 2
    };

    /// The process-wide store of the driver-wide settings: named texts read once, on the
    /// first request, from the settings ini file (looked up beside the driver library) or,
    /// when that file does not open, from the registry key
    /// "SOFTWARE\<product key>\<section>" of the current user and then of the machine.
    /// Values are UTF-8 texts; a key no source has reads as empty. The ini file is read as
    /// UTF-8 whatever the application encoding, because it is read while that encoding is
    /// still being decided (ANSIENCODING is one of its settings).
    ///
    /// Every operation takes one re-entrant process-wide lock, held also while listeners
    /// run. The store is cleared at the final shutdown and read again after the next
    /// start-up.
    class KelvoSettingReader
    {
    public:
        // Sources -------------------------------------------------------------------------

        /// Sets the ini file name, the product key and the section (a NULL string counts
        /// as empty), and makes the wide string ask this reader for the application
        /// encoding and the driver-manager characteristics for "OverrideDM".
        static void Initialize(
            const kelvo_wstring& in_settingsFileName,
            const kelvo_wstring& in_productKey,
            const kelvo_wstring& in_section);

        static void SetSettingsFileName(const kelvo_wstring& in_settingsFileName);
        static void SetProductKey(const kelvo_wstring& in_productKey);

        /// The driver library (any address inside it identifies it), or null: a relative
        /// ini file name is then looked up in the current directory.
        static void SetModuleHandle(const void* in_module);

        /// A copy: another thread may set the name as soon as the lock is left.
        static kelvo_wstring GetSettingsFileName();

        /// Changes how keys are compared. A change that would merge two cached keys throws
        /// std::runtime_error "Overriding key comparator merged existing settings!" and
        /// changes nothing.
        static void OverrideKeyComparator(SettingKeyComparator in_comparator);

        /// Forgets everything read, the sources, the listeners of other objects and the key
        /// comparator (back to KEY_COMPARATOR_ASCII); the module becomes the library
        /// holding this code.
        static void Clear();

        // Reading -------------------------------------------------------------------------

        /// The value (UTF-8), empty when no source has the key. The first call reads the
        /// source; a malformed ini file throws "IniParseError" and is read again on the
        /// next call. The key must not be empty.
        static kelvo_string ReadSetting(const kelvo_string& in_valueName);

        /// KELVO_APP_ANSI_ENCODING, else "ANSIENCODING": the encoding, or ENC_INVALID when
        /// neither names one (or the variable is set but empty). An unknown name throws
        /// StartupInitException.
        static EncodingType GetAppCharEncoding();

        /// "DRIVERMANAGERENCODING": the encoding of the driver manager's wide strings. The
        /// driver manager passes 2-byte SQLWCHAR (UTF-16LE): "UTF-16" and an empty value give
        /// ENC_UTF16_LE; "UTF-8" and "UTF-32" are reported as not matching and ignored
        /// (ENC_UTF16_LE); any other text throws StartupInitException.
        static EncodingType GetDriverManagerEncoding();

        /// "DriverLocale", "en-US" when empty.
        static kelvo_string GetDriverLocale();

        /// "ERRORMESSAGESPATH" made absolute against in_baseDirectory (in_baseDirectory when
        /// empty), ending with '/'.
        static kelvo_string GetErrorMessagesPath(const kelvo_string& in_baseDirectory);

        /// "LogPath" ("." when empty), ending with '/'.
        static kelvo_string GetLogPath();

        /// "SWAPFILEPATH" (else $TMPDIR, else /tmp), ending with '/'.
        static kelvo_string GetSwapFilePath();

        /// "EnableODBCHandleValidation" read as a boolean (Variant::StringToBool).
        static bool GetEnableODBCHandleValidation();

        /// "TRACETOSTDERR" is exactly "1".
        static bool GetTraceToStdErr();

        /// "UseLogPrefix" is "true" (any letter case) or "1".
        static bool GetUseLogPrefix();

        /// The raw texts; their users parse and default them.
        static kelvo_string GetEncryptSwapFile();
        static kelvo_string GetLogFileCount();
        static kelvo_string GetLogFileSize();
        static kelvo_string GetLogLevel();
        static kelvo_string GetLogNamespace();
        static kelvo_string GetLogType();
        static kelvo_string GetMemoryManagerMemoryLimit();
        static kelvo_string GetMemoryManagerStrategy();
        static kelvo_string GetMemoryManagerThresholdPercent();
        static kelvo_string GetMemoryManagerSwapDiskLimit();
        static kelvo_string GetOverrideDM();

        // Listening -----------------------------------------------------------------------

        /// Adds a listener (not owned) to the key; registering the same pair twice fails an
        /// assertion.
        static void RegisterListener(ISettingListener* in_listener, const kelvo_string& in_key);

        /// Removes the listener from the key; a pair that is not registered ends the
        /// process (a programming error).
        static void UnregisterListener(ISettingListener* in_listener, const kelvo_string& in_key);

        /// Removes the listener from the key when it is registered there; false when it is
        /// not (Clear dropped it, say). For listeners that may outlive the reader's state.
        static bool UnregisterListenerIfRegistered(ISettingListener* in_listener, const kelvo_string& in_key);

    private:
        static kelvo_string Internal_ReadSetting(const kelvo_string& in_valueName);
        static void Internal_SetSetting(const kelvo_string& in_name, const kelvo_string& in_value);
        static void Internal_Load();
        static void Internal_Clear();
    };
}
