// The product rules of TolvaUtils: product-setting readers and cached defaults, the
// server-type, service-discovery and authentication conversions, host classification, the
// system description and the product initialisation.

#include <filesystem>
#include <mutex>
#include <system_error>
#include <sys/utsname.h>

#include "DriverCommon/TolvaSettings.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* PRODUCT_RULES_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* PRODUCT_RULES_LOG_CLASS = "QOUtils";
        constexpr const char* PRODUCT_RULES_UTILS_CLASS = "TolvaUtils";

        constexpr std::int32_t TRANSPORT_BINARY = 0;
        constexpr std::int32_t TRANSPORT_SASL = 1;
        constexpr std::int32_t TRANSPORT_HTTP = 2;

        /// Authentication mechanisms below this are valid.
        constexpr std::uint32_t AUTH_MECH_COUNT = 14;

        const kelvo_wstring& ProductValue(const char16_t* in_key)
        {
            return DriverSupport::DSProductSettings::GetSetting(kelvo_wstring(in_key));
        }

        bool ProductValueIs(const char16_t* in_key, const char16_t* in_value)
        {
            const kelvo_wstring& value = ProductValue(in_key);
            return !value.IsNull() && (kelvo_wstring(in_value) == value);
        }

        bool IsEmptyProductValue(const kelvo_wstring& in_value)
        {
            return in_value.IsNull() || (0 == in_value.GetLength());
        }

        /// The value as a 16-bit unsigned number (strict); false when it does not convert.
        bool ProductValueAsUInt16(const kelvo_wstring& in_value, std::uint16_t& out_number)
        {
            if (IsEmptyProductValue(in_value))
            {
                return false;
            }
            try
            {
                out_number = Support::NumberConverter::ConvertStringToUInt16(in_value.GetAsUTF8(), true);
                return true;
            }
            catch (const Support::ErrorException&)
            {
                return false;
            }
        }

        /// A cached default: computed once under its own lock, then returned as it is.
        template <typename T, typename Compute>
        const T& CachedProductDefault(std::mutex& io_lock, T*& io_value, Compute in_compute)
        {
            std::lock_guard<std::mutex> guard(io_lock);
            if (nullptr == io_value)
            {
                // Never destroyed: readers may still hold the reference at exit.
                io_value = new T(in_compute());
            }
            return *io_value;
        }

        /// True when the host is longer than one of the comma-listed suffixes and ends with it.
        bool HostEndsWithProductSuffix(const kelvo_string& in_host, const char16_t* in_key)
        {
            std::vector<kelvo_wstring> suffixes;
            TolvaUtils::SplitCommaList(ProductValue(in_key), suffixes, false);
            for (const kelvo_wstring& suffixText : suffixes)
            {
                const kelvo_string suffix = suffixText.GetAsUTF8();
                if ((in_host.size() > suffix.size()) &&
                    (0 == in_host.compare(in_host.size() - suffix.size(), suffix.size(), suffix)))
                {
                    return true;
                }
            }
            return false;
        }

        const char* const SERVICE_DISCOVERY_MODE_NAMES[] = {"No Service Discovery", "ZooKeeper", "AOSS"};
    }

    bool TolvaUtils::IsOCIDriver()
    {
        return DriverSupport::DSProductSettings::GetDriverName().Find(kelvo_wstring(u" OCI ")) >= 0;
    }

    const kelvo_wstring& TolvaUtils::GetDefaultPort()
    {
        static std::mutex* const s_lock = new std::mutex();
        static kelvo_wstring* s_value = nullptr;
        return CachedProductDefault(*s_lock, s_value, [] {
            const kelvo_wstring& port = ProductValue(u"dsn-port");
            std::uint16_t number = 0;
            if (ProductValueAsUInt16(port, number))
            {
                return port;
            }
            return kelvo_wstring(IsOCIDriver() ? u"443" : u"10000");
        });
    }

    std::uint32_t TolvaUtils::GetDefaultAuthMech()
    {
        const kelvo_wstring& value = ProductValue(u"dsn-auth-mech");
        if (IsEmptyProductValue(value))
        {
            return IsOCIDriver() ? 0 : 2;
        }
        std::uint16_t number = 0;
        if (ProductValueAsUInt16(value, number) && (number < AUTH_MECH_COUNT))
        {
            return number;
        }
        return 2;
    }

    void TolvaUtils::GetDefaultAuthMechText(kelvo_wstring& out_text)
    {
        out_text = Support::NumberConverter::ConvertUInt32ToWString(GetDefaultAuthMech());
    }

    const kelvo_wstring& TolvaUtils::GetDefaultServerType()
    {
        static std::mutex* const s_lock = new std::mutex();
        static kelvo_wstring* s_value = nullptr;
        return CachedProductDefault(*s_lock, s_value, [] {
            const kelvo_wstring& type = ProductValue(u"dsn-hs-type");
            std::uint16_t number = 0;
            if (ProductValueAsUInt16(type, number) && (number >= 1) && (number <= 5))
            {
                return type;
            }
            return kelvo_wstring(IsOCIDriver() ? u"4" : u"3");
        });
    }

    std::int32_t TolvaUtils::GetDefaultStringColumnLength()
    {
        static std::mutex* const s_lock = new std::mutex();
        static std::int32_t* s_value = nullptr;
        return CachedProductDefault(*s_lock, s_value, [] {
            const kelvo_wstring& length = ProductValue(u"default-string-column-length");
            if (IsEmptyProductValue(length))
            {
                return std::int32_t{255};
            }
            try
            {
                return Support::NumberConverter::ConvertStringToInt32(length.GetAsUTF8(), true);
            }
            catch (const Support::ErrorException&)
            {
                return std::int32_t{255};
            }
        });
    }

    const kelvo_wstring& TolvaUtils::GetDefaultTrustedCertsFile()
    {
        static std::mutex* const s_lock = new std::mutex();
        static kelvo_wstring* s_value = nullptr;
        return CachedProductDefault(*s_lock, s_value,
                                    [] { return DriverSupport::DSProductSettings::GetBundledTrustedCertsFile(); });
    }

    bool TolvaUtils::GetProductBoolSetting(const kelvo_wstring& in_key, bool& out_value)
    {
        return DriverSupport::DSProductSettings::GetBoolSetting(in_key, out_value);
    }

    bool TolvaUtils::IsMapRSaslSupported()
    {
        return ProductValueIs(u"support-maprsasl", u"1");
    }

    bool TolvaUtils::IsLocalFileSystemSupported()
    {
        return !ProductValueIs(u"support-local-fs", u"0");
    }

    bool TolvaUtils::IsAOSSSuppressed()
    {
        return IsServiceDiscoverySuppressed() || ProductValueIs(u"suppress-aoss", u"1");
    }

    bool TolvaUtils::IsHDInsightSuppressed()
    {
        return ProductValueIs(u"supress-hdinsight", u"1");
    }

    bool TolvaUtils::IsServiceDiscoverySuppressed()
    {
        return ProductValueIs(u"supress-service-discovery", u"1");
    }

    bool TolvaUtils::IsNativeParameterizedQueryEnabledByDefault()
    {
        return !ProductValueIs(u"enable-native-parameterized-query-by-default", u"0");
    }

    const char* TolvaUtils::GetServiceDiscoveryModeName(std::int32_t in_mode)
    {
        return ((in_mode >= 0) && (in_mode <= 2)) ? SERVICE_DISCOVERY_MODE_NAMES[in_mode] : "Unknown";
    }

    bool TolvaUtils::IsServiceDiscoveryModeSupported(std::int32_t in_mode)
    {
        if (0 == in_mode)
        {
            return true;
        }
        if (IsServiceDiscoverySuppressed())
        {
            return false;
        }
        const kelvo_wstring& modes = ProductValue(u"supported-service-discovery-modes");
        if (!modes.IsNull())
        {
            std::vector<kelvo_wstring> names;
            SplitCommaList(modes, names, false);
            const kelvo_wstring name = kelvo_wstring::CreateFromUTF8(GetServiceDiscoveryModeName(in_mode));
            for (const kelvo_wstring& listed : names)
            {
                if (listed == name)
                {
                    return true;
                }
            }
            return false;
        }
        return (2 == in_mode) && !ProductValueIs(u"suppress-aoss", u"1");
    }

    void TolvaUtils::ApplyServiceDiscoverySuppression(std::int32_t& io_mode)
    {
        if (IsServiceDiscoverySuppressed())
        {
            io_mode = 0;
        }
    }

    void TolvaUtils::ConvertStrToServerType(kelvo_string in_text, std::int32_t& out_serverType)
    {
        Support::TrimLeft(in_text);
        Support::TrimRight(in_text);
        static constexpr struct
        {
            const char* m_text;
            std::int32_t m_type;
        } SERVER_TYPE_TEXTS[] = {{"SharkServer", 1}, {"SharkServer2", 2}, {"SparkThriftServer", 3},
                                 {"ZEP", 4},         {"WUL", 5},          {"Peldrin", 5}};
        for (const auto& entry : SERVER_TYPE_TEXTS)
        {
            if (Support::EqualsNoCase(in_text, entry.m_text))
            {
                out_serverType = entry.m_type;
                return;
            }
        }
    }

    std::int32_t TolvaUtils::ConvertStrToServiceDiscoveryMode(
        const kelvo_wstring& in_text,
        Support::ILogger* in_logger,
        Support::CaseCompareMode in_caseMode)
    {
        const kelvo_string text = in_text.IsNull() ? kelvo_string() : in_text.GetAsUTF8();
        std::int32_t mode = -1;
        if (kelvo_wstring(u"0") == in_text)
        {
            mode = 0;
        }
        else
        {
            try
            {
                for (std::int32_t i = 0; i <= 2; ++i)
                {
                    if (in_text.CaseInsensitiveEquals(kelvo_wstring::CreateFromUTF8(SERVICE_DISCOVERY_MODE_NAMES[i]), in_caseMode))
                    {
                        mode = i;
                        break;
                    }
                }
            }
            catch (const Support::ErrorException& exception)
            {
                KELVO_LOG_WARNING(in_logger, PRODUCT_RULES_NAMESPACE, PRODUCT_RULES_UTILS_CLASS,
                                  "Error occurred while converting %s to a Service Discovery Mode. Error detail: %s",
                                  text.c_str(), exception.what());
            }
            catch (...)
            {
                // An unreadable mode falls back to the default below, as an unset one does.
                KELVO_LOG_WARNING(in_logger, PRODUCT_RULES_NAMESPACE, PRODUCT_RULES_LOG_CLASS,
                                  "Unknown error occurred while converting %s to a Service Discovery Mode.", text.c_str());
            }
            if (mode < 0)
            {
                KELVO_LOG_WARNING(in_logger, PRODUCT_RULES_NAMESPACE, PRODUCT_RULES_LOG_CLASS,
                                  "Unable to derive Service Discovery Mode from value \"%s\". Using default Service "
                                  "Discovery Mode \"%s\".",
                                  text.c_str(), SERVICE_DISCOVERY_MODE_NAMES[0]);
                mode = 0;
            }
        }
        if (!IsServiceDiscoveryModeSupported(mode))
        {
            KELVO_LOG_WARNING(in_logger, PRODUCT_RULES_NAMESPACE, PRODUCT_RULES_LOG_CLASS,
                              "Service discovery mode \"%s\" not supported. Using \"%s\" instead.",
                              GetServiceDiscoveryModeName(mode), SERVICE_DISCOVERY_MODE_NAMES[0]);
            mode = 0;
        }
        return mode;
    }

    std::uint32_t TolvaUtils::ConvertStrToAuthMech(const kelvo_wstring& in_text)
    {
        std::uint16_t number = 0;
        if (ProductValueAsUInt16(in_text, number) && (number < AUTH_MECH_COUNT))
        {
            return number;
        }
        return GetDefaultAuthMech();
    }

    bool TolvaUtils::IsHiveServer2Type(std::int32_t in_serverType)
    {
        return (in_serverType >= 2) && (in_serverType <= 5);
    }

    void TolvaUtils::MapLegacyAuthMech(
        std::int32_t in_serverType,
        std::int32_t& io_authMech,
        std::int32_t& io_transportMode,
        bool& io_enableSsl)
    {
        const bool isOciServer = (4 == in_serverType) || (5 == in_serverType);
        if (isOciServer)
        {
            io_enableSsl = true;
        }
        else
        {
            switch (io_authMech)
            {
                case 2: case 5: case 7: case 9: io_enableSsl = false; break;
                case 4: case 6: case 8: case 10: io_enableSsl = true; break;
                default: break;
            }
        }
        AdjustTransportModeForAuthMech(in_serverType, io_authMech, io_transportMode);
        switch (io_authMech)
        {
            case 4: case 7: case 8: io_authMech = 3; break;
            case 9: case 10: io_authMech = 1; break;
            default: break;
        }
    }

    void TolvaUtils::AdjustTransportModeForAuthMech(
        std::int32_t in_serverType,
        std::int32_t in_authMech,
        std::int32_t& io_transportMode)
    {
        if ((4 == in_serverType) || (5 == in_serverType))
        {
            io_transportMode = TRANSPORT_HTTP;
            return;
        }
        switch (in_authMech)
        {
            case 0:
                if (TRANSPORT_SASL == io_transportMode)
                {
                    io_transportMode = TRANSPORT_BINARY;
                }
                return;
            case 1:
                if (TRANSPORT_BINARY == io_transportMode)
                {
                    io_transportMode = TRANSPORT_SASL;
                }
                return;
            case 2: case 4: case 13:
                io_transportMode = TRANSPORT_SASL;
                return;
            case 3:
                return;
            case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12:
                io_transportMode = TRANSPORT_HTTP;
                return;
            default:
                return;
        }
    }

    void TolvaUtils::MapHDInsightAuthMech(std::int32_t& io_authMech)
    {
        if ((5 == io_authMech) || (6 == io_authMech))
        {
            io_authMech = 3;
        }
    }

    void TolvaUtils::ApplyProductAuthMechRestrictions(std::int32_t& io_authMech)
    {
        if (IsHDInsightSuppressed())
        {
            MapHDInsightAuthMech(io_authMech);
        }
        if ((13 == io_authMech) && !IsMapRSaslSupported())
        {
            io_authMech = 2;
        }
    }

    bool TolvaUtils::IsAsyncQueryCancellationEnabled(const TolvaSettings& in_settings)
    {
        return in_settings.m_isEnableAsyncQueryCancellation && (TRANSPORT_HTTP == in_settings.m_transportMode);
    }

    bool TolvaUtils::IsAzureServiceHost(const kelvo_string& in_host)
    {
        return HostEndsWithProductSuffix(in_host, u"azure-service-host-suffixes");
    }

    bool TolvaUtils::IsServiceHost(const kelvo_string& in_host)
    {
        return HostEndsWithProductSuffix(in_host, u"service-host-suffixes") || IsAzureServiceHost(in_host);
    }

    namespace
    {
        /// The product value of the key, or the default when it is absent or empty.
        kelvo_string ProductValueOr(const char16_t* in_key, const char* in_default)
        {
            const kelvo_wstring& value = ProductValue(in_key);
            return IsEmptyProductValue(value) ? kelvo_string(in_default) : value.GetAsUTF8();
        }
    }

    kelvo_string TolvaUtils::GetOAuthPublicClientId()
    {
        return ProductValueOr(u"oauth-public-client-id", "ftschqvswm-bci-qjql");
    }

    kelvo_string TolvaUtils::GetOAuthAzureApplicationId()
    {
        return ProductValueOr(u"oauth-azure-application-id", "");
    }

    kelvo_string TolvaUtils::GetOAuthInstanceMetadataTokenEndpoint()
    {
        return ProductValueOr(u"oauth-instance-metadata-token-endpoint",
                              "http://169.254.169.254/metadata/identity/oauth2/token");
    }

    kelvo_string TolvaUtils::GetOAuthManagementResource()
    {
        return ProductValueOr(u"oauth-management-resource", "https://management.core.windows.net/");
    }

    void TolvaUtils::GetOSVersion(kelvo_string& out_text)
    {
        struct utsname system{};
        out_text = "Linux (";
        out_text += (0 == ::uname(&system)) ? system.release : "Unknown";
        out_text += ")";
    }

    void TolvaUtils::GetProcessorArchitecture(kelvo_string& out_text)
    {
        struct utsname system{};
        if (0 != ::uname(&system))
        {
            out_text = "Unknown";
            return;
        }
        const kelvo_string machine = system.machine;
        if ("x86_64" == machine)
        {
            out_text = "x64";
        }
        else if (("i386" == machine) || ("i486" == machine) || ("i586" == machine) || ("i686" == machine))
        {
            out_text = "x86";
        }
        else if (0 == machine.compare(0, 3, "arm"))
        {
            out_text = "ARM";
        }
        else if ("ia64" == machine)
        {
            out_text = "IA64";
        }
        else
        {
            // 64-bit ARM included, as the other platforms report it.
            out_text = "Unknown";
        }
    }

    void TolvaUtils::InitializeProduct()
    {
        InitializeProduct(kelvo_wstring(PRODUCT_FILE_NAME));
    }

    void TolvaUtils::InitializeProduct(const kelvo_wstring& in_productFileName)
    {
        const kelvo_wstring iniSuffix(PRODUCT_INI_FILE_SUFFIX);
        DriverSupport::DSProductSettings::Initialize(in_productFileName, kelvo_wstring(PRODUCT_DRIVER_NAME),
                                                     kelvo_wstring(PRODUCT_VERSION), &iniSuffix,
                                                     kelvo_wstring(PRODUCT_VENDOR_NAME));
        // The product file is readable now. The product store takes no environment-variable
        // name, so the editions differ here only in the ini file: the OCI edition reads its
        // driver-wide settings from the registry layer alone.
        if (IsOCIDriver())
        {
            Support::KelvoSettingReader::SetSettingsFileName(kelvo_wstring(u""));
        }
    }
}
