#pragma once

#include <cstdint>
#include <map>

#include "Support/PlatformAbstraction/ConfigurationMap.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DriverSupport
{
    using Support::kelvo_string;
    using Support::kelvo_wstring;

    /// The process-wide product store: product settings read from the encrypted product file
    /// beside the driver library (with built-in defaults), the driver-wide values for single
    /// key lookups, the module and the names derived from them (log file names, user agent,
    /// product key and ini file name of the setting reader).
    ///
    /// Product file: AES-256-CBC (PKCS#7 padding) of a UTF-8 XML document whose root holds
    /// one element per setting (element name = key, trimmed text = value). Key and IV come
    /// from EVP_BytesToKey (AES-256-CBC, SHA-1, 5 rounds) over the build's pass phrase and
    /// salt. The file is obfuscation, never a place for secrets. It is read once per process,
    /// all or nothing: a missing, truncated or wrongly keyed file gives no product settings.
    ///
    /// Everything is filled once and then only read; nothing is freed before process exit.
    class DSProductSettings
    {
    public:
        /// Stores the product file name and the defaults, gives the setting reader the product
        /// key (vendor "\" driver), the ini file name (vendor + in_iniFileSuffix, or one made
        /// from the driver name when the suffix is null; spaces removed, lower case) and the
        /// module. Lookups wait while it runs.
        static void Initialize(
            const kelvo_wstring& in_productFileName,
            const kelvo_wstring& in_defaultDriverName,
            const kelvo_wstring& in_defaultVersion,
            const kelvo_wstring* in_iniFileSuffix,
            const kelvo_wstring& in_defaultVendorName);

        /// Any address inside the driver library (null: the library holding this code).
        static void SetModuleInstance(const void* in_moduleInstance);
        static const void* GetModuleInstance();
        static const void* const* GetModuleInstancePtr();

        /// The folder of the driver library, ending with '/'; empty while it cannot be found
        /// (the next call looks again).
        static kelvo_wstring GetModuleDirectory();

        /// "cacerts.pem" in the driver library's folder when that file is there; otherwise
        /// empty, which the TLS layer reads as the system CA bundle.
        static kelvo_wstring GetBundledTrustedCertsFile();

        /// The product value of the key (case-sensitive), a NULL string when absent.
        static const kelvo_wstring& GetSetting(const kelvo_wstring& in_key);

        /// True when the value is "1"/"true" (out true) or "0"/"false" (out false), in any
        /// case; otherwise false and out_value untouched.
        static bool GetBoolSetting(const kelvo_wstring& in_key, bool& out_value);

        static kelvo_wstring GetDriverName();
        static kelvo_wstring GetVendorName();
        static kelvo_wstring GetVersionNumber();

        /// False only for "check-cert-revocation" exactly "0".
        static bool IsCheckCertRevocationEnabled();

        /// True only for "use-system-trust-store" exactly "1".
        static bool UseSystemTrustStore();

        /// "driver-log-file-name-prefix" + ".log", else the base name + ".log".
        static kelvo_wstring GetDriverLogFileName();

        /// "connection-log-file-name-prefix", else the base name + "_connection_"; then the
        /// number and ".log".
        static kelvo_wstring GetConnectionLogFileName(std::uint64_t in_connectionNumber);

        /// Driver name without spaces, "/", the first two fields of the version,
        /// " (GPN:Kelvo;", the entry, ")" and the suffix.
        static kelvo_wstring BuildUserAgent(const kelvo_wstring& in_userAgentEntry, const kelvo_wstring& in_suffix);

        /// The driver-wide values: the machine's registry key SOFTWARE\vendor\driver\Driver
        /// overlaid by the "Driver" section of the driver-wide ini file. Mode flag false: keys
        /// compared in the locale mode; true: on case-folded copies (for Turkish locales).
        /// Read once; a failure propagates and the next call tries again.
        static const Support::ConfigurationMap& GetDriverWideRegistryMap(bool in_foldedMode);

        /// The value's text, NULL when absent.
        static kelvo_wstring GetDriverWideRegistryValue(const kelvo_wstring& in_key, bool in_foldedMode);

        static kelvo_wstring GetDriverWideRegistryValueOr(
            const kelvo_wstring& in_key,
            const kelvo_wstring& in_default,
            bool in_foldedMode);

        /// The driver-wide ini file name for a vendor, driver name and suffix (Initialize).
        static kelvo_wstring BuildIniFileName(
            const kelvo_wstring& in_vendor,
            const kelvo_wstring& in_driverName,
            const kelvo_wstring* in_iniFileSuffix);

        /// The XML settings of a decrypted product document, later elements winning.
        static void ParseProductDocument(const kelvo_string& in_document, std::map<kelvo_wstring, kelvo_wstring>& io_settings);

        /// Decrypts a whole product file; false (and no text) for any failure.
        static bool DecryptProductFile(const kelvo_string& in_cipherText, kelvo_string& out_document);
    };
}
