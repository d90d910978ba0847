// The Oracle Cloud readers of TEConnectionUtils: connection settings, the configuration
// file, the security token file and the private key.

#include <cstdlib>
#include "shared-thriftextension/Source/Utils/TESettingKeys.h"
#include <fstream>
#include <memory>
#include <vector>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/IniFileConfigurationReader.h"
#include "shared-driversupport/Source/Core/DSConnectionUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-thriftextension/Source/Utils/TEConnectionUtils.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace Kelvo::ThriftExtension
{
    using DriverSupport::DSConnectionUtils;

    namespace
    {
        constexpr const char* OCI_READER_CLASS = "TEConnectionUtils";

        /// The identity service that serves the browser sign-in and the token refresh; the
        /// region goes between the first label and the domain.
        constexpr const char* OCI_SIGN_IN_HOST_LABEL = "https://login.";
        constexpr const char* OCI_AUTH_HOST_LABEL = "https://auth.";
        constexpr const char* OCI_IDENTITY_DOMAIN = ".oraclecloud.com";

        /// Chunk size of the token file reads.
        constexpr std::size_t OCI_TOKEN_READ_CHUNK = 65535;

        /// Owns a BIO chain, freed on every way out.
        class TEAutoKeyBIO
        {
        public:
            explicit TEAutoKeyBIO(BIO* in_bio) noexcept : m_bio(in_bio)
            {
            }

            ~TEAutoKeyBIO()
            {
                BIO_free_all(m_bio);
            }

            TEAutoKeyBIO(const TEAutoKeyBIO&) = delete;
            TEAutoKeyBIO& operator=(const TEAutoKeyBIO&) = delete;

            BIO* Get() const noexcept
            {
                return m_bio;
            }

        private:
            BIO* m_bio;
        };

        /// A copy of a secret that is wiped when it goes.
        class OciCleansedText
        {
        public:
            explicit OciCleansedText(const kelvo_string& in_text) : m_text(in_text.begin(), in_text.end())
            {
                m_text.push_back('\0');
            }

            ~OciCleansedText()
            {
                OPENSSL_cleanse(m_text.data(), m_text.size());
            }

            OciCleansedText(const OciCleansedText&) = delete;
            OciCleansedText& operator=(const OciCleansedText&) = delete;

            char* Get() noexcept
            {
                return m_text.data();
            }

        private:
            std::vector<char> m_text;
        };

        /// "~/rest" as the home folder and "rest"; other paths stay.
        kelvo_string OciExpandHome(const kelvo_string& in_path, Support::ILogger* in_logger)
        {
            if (0 != in_path.rfind("~/", 0))
            {
                return in_path;
            }
            const kelvo_wstring home = TEConnectionUtils::ReadEnvVar(u"HOME", in_logger);
            if (home.IsNull())
            {
                return in_path;
            }
            return home.GetAsUTF8() + in_path.substr(1);
        }

        /// The profile's keys of one file (looked up without letter case); false when it does not open.
        bool OciLoadProfile(const kelvo_string& in_path, const kelvo_string& in_profile,
                            Support::ConfigurationMap& out_keys)
        {
            Support::IniFileConfigurationReader reader(false, nullptr);
            reader.SetFileEncoding(Support::ENC_UTF8);
            kelvo_string section = in_profile;
            Support::ToUpperAscii(section);
            const kelvo_wstring sectionName = kelvo_wstring::CreateFromUTF8(section);
            return reader.LoadConfiguration(out_keys, kelvo_wstring::CreateFromUTF8(in_path), &sectionName);
        }

        /// The value of a key of the profile, when present.
        bool OciProfileValue(const Support::ConfigurationMap& in_keys, const char16_t* in_key, kelvo_string& out_value)
        {
            kelvo_wstring key(in_key);
            const auto found = in_keys.find(key);
            if (in_keys.end() == found)
            {
                return false;
            }
            out_value = found->second.GetWString().GetAsUTF8();
            return true;
        }
    }

    kelvo_wstring TEConnectionUtils::ReadEnvVar(const kelvo_wstring& in_name, Support::ILogger* in_logger)
    {
        KELVO_LOG_TRACE(in_logger, TE_NAMESPACE, OCI_READER_CLASS, "ReadEnvVar");
        const kelvo_string name = in_name.GetAsUTF8();
        const char* const value = std::getenv(name.c_str());
        if (nullptr == value)
        {
            KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, OCI_READER_CLASS,
                            "An error occurred while attempting to read the environment variable %s. Error detail: %s",
                            name.c_str(), "the variable is not set");
            return kelvo_wstring();
        }
        KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, OCI_READER_CLASS, "Value read for the environment variable %s is: %s",
                        name.c_str(), value);
        return kelvo_wstring::CreateFromUTF8(value);
    }

    void TEConnectionUtils::ReadSettingsFromOciConfigFile(TEOCISettings& io_settings, Support::ILogger* in_logger)
    {
        KELVO_LOG_TRACE(in_logger, TE_NAMESPACE, OCI_READER_CLASS, "ReadSettingsFromOciConfigFile");
        kelvo_string profile = io_settings.m_profile;
        if (profile.empty())
        {
            profile = "DEFAULT";
            KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, OCI_READER_CLASS, "Using the DEFAULT profile.");
        }
        else
        {
            KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, OCI_READER_CLASS, "Using the %s profile specified by the user.",
                            profile.c_str());
        }

        Support::ConfigurationMap keys;
        const auto readNamedFile = [&](const kelvo_string& in_path) {
            if (OciLoadProfile(in_path, profile, keys))
            {
                KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, OCI_READER_CLASS,
                                "Successfully read the profile %s from the config file %s.", profile.c_str(),
                                in_path.c_str());
            }
            else
            {
                KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, OCI_READER_CLASS, "Unable to open the config file %s.",
                                in_path.c_str());
            }
        };

        if (!io_settings.m_configFile.empty())
        {
            readNamedFile(io_settings.m_configFile);
        }
        else
        {
            bool fromHome = false;
            const kelvo_wstring home = ReadEnvVar(u"HOME", in_logger);
            if (!home.IsNull() && (home.GetLength() > 0))
            {
                KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, OCI_READER_CLASS,
                                "Successfully read the %s environment variable.", "HOME");
                const kelvo_string path = home.GetAsUTF8() + "/.oci/config";
                fromHome = OciLoadProfile(path, profile, keys) && !keys.empty();
                if (fromHome)
                {
                    KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, OCI_READER_CLASS,
                                    "Successfully read the profile %s from the default config file %s in the user's "
                                    "home directory.",
                                    profile.c_str(), path.c_str());
                }
                else
                {
                    KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, OCI_READER_CLASS,
                                    "Unable to read the profile %s from the default config file %s in the user's home "
                                    "directory.",
                                    profile.c_str(), path.c_str());
                }
            }
            else
            {
                KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, OCI_READER_CLASS,
                                "Unable to read the %s environment variable. Not attempting to retrieve the profile "
                                "from the default OCI config file.",
                                "HOME");
            }
            if (!fromHome)
            {
                keys.clear();
                const kelvo_wstring variable = ReadEnvVar(u"OCI_CLI_CONFIG_FILE", in_logger);
                if (!variable.IsNull() && (variable.GetLength() > 0))
                {
                    readNamedFile(variable.GetAsUTF8());
                }
                else
                {
                    KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, OCI_READER_CLASS,
                                    "The environment variable %s is not defined or the value is an empty string.",
                                    "OCI_CLI_CONFIG_FILE");
                }
            }
        }

        kelvo_string value;
        if (OciProfileValue(keys, u"user", value))
        {
            io_settings.m_userId = value;
        }
        if (OciProfileValue(keys, u"fingerprint", value))
        {
            io_settings.m_fingerprint = value;
        }
        if (OciProfileValue(keys, u"tenancy", value))
        {
            io_settings.m_tenancyId = value;
        }
        if (io_settings.m_region.empty() && OciProfileValue(keys, u"region", value))
        {
            io_settings.m_region = value;
        }
        if (OciProfileValue(keys, u"key_file", value))
        {
            io_settings.m_keyFile = OciExpandHome(value, in_logger);
        }
        if (OciProfileValue(keys, u"security_token_file", value))
        {
            io_settings.m_securityTokenFile = OciExpandHome(value, in_logger);
        }
        if (io_settings.m_keyFileCredentials.m_pwd.empty() && OciProfileValue(keys, u"pass_phrase", value))
        {
            io_settings.m_keyFileCredentials.m_pwd = value;
        }
    }

    void TEConnectionUtils::ReadOCITokenFile(TEOCISettings& io_settings, Support::ILogger* in_logger)
    {
        KELVO_LOG_TRACE(in_logger, TE_NAMESPACE, OCI_READER_CLASS, "ReadOCITokenFile");
        const kelvo_string& path = io_settings.m_securityTokenFile;
        if (path.empty())
        {
            KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, OCI_READER_CLASS, "No security token file available.");
            return;
        }
        try
        {
            std::ifstream file(path, std::ios::binary);
            if (!file.is_open())
            {
                KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, OCI_READER_CLASS,
                                "An error occurred while attempting to read the token from the security token file "
                                "%s. Error detail: %s",
                                path.c_str(), "the file could not be opened");
                return;
            }
            kelvo_string token;
            std::vector<char> chunk(OCI_TOKEN_READ_CHUNK);
            while (file)
            {
                file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                const std::streamsize got = file.gcount();
                if (file.bad())
                {
                    KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, OCI_READER_CLASS,
                                    "An error occurred while reading from the security token file %s.", path.c_str());
                    return;
                }
                token.append(chunk.data(), static_cast<std::size_t>(got));
                if (token.size() > io_settings.m_maxTokenSize)
                {
                    KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, OCI_READER_CLASS,
                                    "The size of the token in the security token file %s exceeds the max token size "
                                    "%llu.",
                                    path.c_str(), static_cast<unsigned long long>(io_settings.m_maxTokenSize));
                    return;
                }
            }
            // Tools write the token file with a final line break, which is no part of the token.
            while (!token.empty() && (('\n' == token.back()) || ('\r' == token.back())))
            {
                token.pop_back();
            }
            const std::int64_t expiry = TEUtils::GetJWTExpirationTime(token);
            io_settings.m_tokenExpiry = expiry;
            io_settings.SetSecurityToken(std::move(token));
        }
        catch (const Support::ErrorException& e)
        {
            KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, OCI_READER_CLASS,
                            "An error occurred while attempting to read the token from the security token file %s. "
                            "Error detail: %s",
                            path.c_str(), DriverSupport::GetErrorExceptionLogText(e).c_str());
        }
        catch (...)
        {
            // No token from the file: the settings keep theirs, logged.
            KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, OCI_READER_CLASS,
                            "An unknown error occurred while attempting to read the token from the security token "
                            "file %s.",
                            path.c_str());
        }
    }

    void TEConnectionUtils::ReadOCIPrivateKeyFile(TEOCISettings& io_settings, Support::ILogger* in_logger)
    {
        KELVO_LOG_TRACE(in_logger, TE_NAMESPACE, OCI_READER_CLASS, "ReadOCIPrivateKeyFile");
        const kelvo_string& path = io_settings.m_keyFile;
        if (path.empty())
        {
            KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, OCI_READER_CLASS, "No private key file available.");
            return;
        }
        const TEAutoKeyBIO bio(BIO_new_file(path.c_str(), "r"));
        if (nullptr == bio.Get())
        {
            KELVO_LOG_WARNING(in_logger, TE_NAMESPACE, OCI_READER_CLASS, "Failed to BIO_read_filename for %s",
                              path.c_str());
            return;
        }
        // The pass phrase goes to OpenSSL through a copy that is wiped afterwards; an empty
        // one (never a null, which would prompt on the terminal) reads an unencrypted key.
        OciCleansedText passPhrase(io_settings.m_keyFileCredentials.m_pwd);
        EVP_PKEY* const key = PEM_read_bio_PrivateKey(bio.Get(), nullptr, nullptr, passPhrase.Get());
        if (nullptr == key)
        {
            KELVO_LOG_WARNING(in_logger, TE_NAMESPACE, OCI_READER_CLASS, "Failed to PEM_read_bio_RSAPrivateKey: %s",
                              TEUtils::GetOpenSSLErrorString().c_str());
            return;
        }
        if (EVP_PKEY_RSA != EVP_PKEY_get_base_id(key))
        {
            KELVO_LOG_WARNING(in_logger, TE_NAMESPACE, OCI_READER_CLASS, "Failed to assign RSA: %s",
                              "the key is not an RSA key");
            EVP_PKEY_free(key);
            return;
        }
        io_settings.m_privateKey = Support::SharedPtr<TEAutoEVPPKey>(new TEAutoEVPPKey(key));
    }

    void TEConnectionUtils::ReadOCISettings(
        const kelvo_string& in_host,
        const DSI::DSIConnSettingRequestMap& in_settings,
        TESettings& io_settings,
        const DriverSupport::DSConnectionSettingProperties& in_properties,
        const DriverSupport::DSUidPwdSettingKeys& in_keys,
        Support::ILogger* in_logger)
    {
        KELVO_LOG_TRACE(in_logger, TE_NAMESPACE, OCI_READER_CLASS, "ReadOCISettings");
        TEOCISettings& oci = io_settings.m_ociSettings;
        const auto readString = [&](const char16_t* in_key, kelvo_string& io_value) {
            DSConnectionUtils::ReadUTF8StringSetting(in_key, in_settings, io_value, false, in_logger, in_properties,
                                                     kelvo_wstring());
        };
        const auto readBool = [&](const char16_t* in_key, bool& io_value) {
            DSConnectionUtils::ReadBooleanSetting(in_key, in_settings, io_value, false, in_logger, in_properties,
                                                  kelvo_wstring());
        };
        const auto readUInt64 = [&](const char16_t* in_key, std::uint64_t& io_value) {
            DSConnectionUtils::ReadUInt64Setting(in_key, in_settings, io_value, false, in_logger, in_properties,
                                                 kelvo_wstring());
        };
        readString(Keys::OCIRegion.m_name, oci.m_region);
        readUInt64(Keys::OCITokenRefreshBuffer.m_name, oci.m_tokenRefreshBuffer);
        readBool(Keys::OCIIgnoreDriverNoPrompt.m_name, oci.m_ignoreDriverNoPrompt);
        DSConnectionUtils::ReadInt32Setting(Keys::OCIWebServerTimeout.Name(), in_settings, oci.m_webServerTimeout, false,
                                            in_logger, in_properties, kelvo_wstring());
        readBool(Keys::OCIWebServerTimeoutTakesPrecedence.m_name, oci.m_webServerTimeoutTakesPrecedence);
        readString(Keys::OCIConfigFile.m_name, oci.m_configFile);
        readString(Keys::OCIProfile.m_name, oci.m_profile);

        DriverSupport::DSUidPwdSettingKeys* rawKeys = nullptr;
        TEUtils::CreateOCIKeyFilePasswordKeys(in_keys, rawKeys);
        const std::unique_ptr<DriverSupport::DSUidPwdSettingKeys> keyFileKeys(rawKeys);
        DSConnectionUtils::ReadUidPwdConnectionSettings(in_settings, oci.m_keyFileCredentials, in_logger, *keyFileKeys,
                                                        in_properties);
        readUInt64(Keys::OCIMaxTokenSize.m_name, oci.m_maxTokenSize);

        ReadSettingsFromOciConfigFile(oci, in_logger);

        if (oci.m_region.empty())
        {
            std::size_t marker = in_host.find("dataflowclusters.");
            std::size_t markerLength = 17;
            if (kelvo_string::npos == marker)
            {
                marker = in_host.find("datalake.");
                markerLength = 9;
            }
            const std::size_t ociMarker = in_host.find(".oci");
            if ((kelvo_string::npos == marker) || (kelvo_string::npos == ociMarker) || (marker >= ociMarker) ||
                (marker + markerLength > ociMarker))
            {
                ThrowTEError(u"TECouldNotExtractOCIRegion", {in_host, "OCIRegion"});
            }
            oci.m_region = in_host.substr(marker + markerLength, ociMarker - marker - markerLength);
        }

        readString(Keys::OCIAuthURL.m_name, oci.m_authUrl);
        if (oci.m_authUrl.empty())
        {
            oci.m_authUrl = OCI_SIGN_IN_HOST_LABEL + oci.m_region + OCI_IDENTITY_DOMAIN + "/v1/oauth2/authorize";
        }
        readString(Keys::OCITokenRefreshURL.m_name, oci.m_tokenRefreshUrl);
        if (oci.m_tokenRefreshUrl.empty())
        {
            oci.m_tokenRefreshUrl =
                OCI_AUTH_HOST_LABEL + oci.m_region + OCI_IDENTITY_DOMAIN + "/v1/authentication/refresh";
        }

        ReadOCITokenFile(oci, in_logger);
        ReadOCIPrivateKeyFile(oci, in_logger);

        const bool usable =
            !oci.m_privateKey.IsNull() &&
            (!oci.GetSecurityToken().empty() ||
             (!oci.m_fingerprint.empty() && !oci.m_userId.empty() && !oci.m_tenancyId.empty()));
        if (!usable)
        {
            KELVO_LOG_INFO(in_logger, TE_NAMESPACE, OCI_READER_CLASS,
                           "Could not get credentials from the config file. Enabling the browser-based authentication "
                           "flow to get the token.");
            oci.m_useBrowserFlow = true;
        }
        io_settings.m_isEnableWebServerSocketBindRetry = true;
        readBool(Keys::EnableWebServerSocketBindRetry.m_name, io_settings.m_isEnableWebServerSocketBindRetry);
    }
}
