/*
 * Turns a connection's settings into the TLS, proxy and credential values of an endpoint, and
 * works out which of those settings still have to be supplied. The Read methods rely on a shared
 * rule: a reader leaves its output alone when the key is absent, so defaults are put in place
 * before the call. ReadSslConnectionSettings is the widest path; it can go on to
 * ReadHttpProxySettings and, for a client key, to ReadUidPwdConnectionSettings, which gets
 * passwords through ReadEncryptedConfigSetting. The Update methods use the same key sets but fill
 * a response map, so a change to what a reader requires usually needs a matching change there.
 */
#include <filesystem>

#include "DSI/DSIConnection.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Include/DSSSLHelperMethods.h"
#include "shared-driversupport/Source/Core/DSConnectionUtils.h"
#include "shared-driversupport/Source/Core/DSSettingKeys.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        // The free functions in this file log under this class name too, so their lines appear
        // together with those of the class methods.
        constexpr const char* TLS_UTILS_CLASS = "DSConnectionUtils";

        using TlsSettingMap = DSI::DSIConnSettingRequestMap;

        /// Reads the prefixed boolean key, with the alias prefix's alias when there is one.
        void ReadTlsBoolean(
            const char16_t* in_key,
            const TlsSettingMap& in_settings,
            bool& io_value,
            Support::ILogger* in_logger,
            const DSSSLSettingKeys& in_keys,
            const DSConnectionSettingProperties& in_properties)
        {
            // The bare key is kept apart because it is used twice with different prefixes. With
            // key prefix "A_", alias prefix "B_" and key "K", the lookup is for "A_K" with the
            // alias "B_K". The result of the read is dropped on purpose: when nothing is found,
            // io_value still holds the caller's default.
            const kelvo_wstring key(in_key);
            DSConnectionUtils::ReadBooleanSetting(in_keys.m_keyPrefix + key, in_settings, io_value, false, in_logger,
                                                  in_properties, DSConnectionUtils::MakeAliasKey(key, in_keys.m_aliasPrefix));
        }

        /// The builder of the proxy of a connection string.
        class ConnectionStringProxyBuilder
        {
        public:
            // Stores its arguments and reads nothing yet; the settings are looked up when Build
            // runs.
            ConnectionStringProxyBuilder(
                Support::ILogger* in_logger,
                const TlsSettingMap& in_settings,
                const DSProxySettingKeys& in_keys,
                const DSConnectionSettingProperties& in_properties) :
                m_logger(in_logger),
                m_settings(in_settings),
                m_keys(in_keys),
                m_properties(in_properties)
            {
                KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, "ConnectionStringProxyBuilder");
            }

            // Virtual because Build is virtual: a derived builder can then be destroyed through a
            // pointer to this class.
            virtual ~ConnectionStringProxyBuilder() = default;

            // Reads the switch first, then host and port, then the optional parts, and gives the
            // caller sole ownership of the result. A null result means that no proxy is used, so
            // callers must test for it. A missing host or port raises an error, but only once the
            // switch is on.
            virtual std::unique_ptr<Proxy> Build()
            {
                // The key set supplies the default, so a proxy can be on without any switch in the
                // connection string. An explicit switch replaces it: with a default of true, the
                // text "0" reads as false and Build returns null.
                bool useProxy = m_keys.m_useProxyDefault;
                DSConnectionUtils::ReadBooleanSetting(m_keys.m_useProxyKey, m_settings, useProxy, false, m_logger, m_properties);
                if (!useProxy)
                {
                    return nullptr;
                }
                kelvo_string host;
                // Read as required, so a missing host raises an error here and the code below can
                // count on the key having been found.
                DSConnectionUtils::ReadUTF8StringSetting(m_keys.m_proxyHostKey, m_settings, host, true, m_logger, m_properties);
                std::uint16_t port = 0;
                if (!DSConnectionUtils::ReadPort(m_settings, port, true, m_logger, m_properties, m_keys.m_proxyPortKey))
                {
                    // Only an invalid port with "ThrowIfInvalidPort" off gets here: a proxy
                    // without a port cannot be reached, so none is used.
                    KELVO_LOG_WARNING(m_logger, DS_NAMESPACE, "ConnectionStringProxyBuilder",
                                      "Invalid value specified for %s. The proxy is not used.",
                                      m_keys.m_proxyPortKey.GetAsUTF8().c_str());
                    return nullptr;
                }
                // Optional: when the key is absent, the proxy is given an empty list.
                kelvo_string nonProxyHosts;
                DSConnectionUtils::ReadUTF8StringSetting(m_keys.m_nonProxyHostsKey, m_settings, nonProxyHosts, false, m_logger,
                                                         m_properties);
                auto proxy = std::make_unique<Proxy>(host, port);
                proxy->SetNonProxyHosts(nonProxyHosts);
                // Comes last because it changes a proxy that already exists; it can raise an error
                // too, and the unique_ptr then frees the proxy.
                ReadAuthentication(*proxy);
                return proxy;
            }

        private:
            // Maps the numeric auth type to the proxy's fields: 0 is none, 1 a user name with
            // password, 2 Kerberos. Only the settings of the chosen type are read, so leftover
            // Kerberos keys have no influence on type 1.
            void ReadAuthentication(Proxy& io_proxy)
            {
                std::uint32_t authType = 0;
                if (!DSConnectionUtils::ReadUInt32Setting(m_keys.m_proxyAuthTypeKey, m_settings, authType, false, m_logger,
                                                          m_properties))
                {
                    // Without an auth type the proxy keeps the state its constructor gave it, and
                    // credentials that happen to be set are not looked at.
                    return;
                }
                switch (authType)
                {
                    case 0:
                        io_proxy.SetAuthType(0);
                        break;
                    case 1:
                    {
                        io_proxy.SetAuthType(1);
                        // A fresh object, so a user name or password that is optional and not set
                        // keeps the value DSUidPwdSettings starts with. Whether either one is
                        // required is decided by the key set, not here.
                        DSUidPwdSettings credentials;
                        DSConnectionUtils::ReadUidPwdConnectionSettings(m_settings, credentials, m_logger,
                                                                        m_keys.m_credentialKeys, m_properties);
                        io_proxy.SetCredentials({credentials.m_uid, credentials.m_pwd});
                        break;
                    }
                    case 2:
                    {
                        io_proxy.SetAuthType(2);
                        kelvo_wstring realm;
                        // The realm has no default in this code, so it is set only when found. The
                        // service and host names below are set in either case, because they start
                        // from a default.
                        if (DSConnectionUtils::ReadSetting(m_keys.m_krbRealmKey, m_settings, realm, m_logger, false, m_properties))
                        {
                            io_proxy.SetKerberosRealm(realm.GetAsUTF8());
                        }
                        // The default stands unless the setting is found: with no service key set,
                        // the read answers false and "HTTP" is what reaches the proxy.
                        kelvo_wstring service(u"HTTP");
                        DSConnectionUtils::ReadSetting(m_keys.m_krbServiceNameKey, m_settings, service, m_logger, false,
                                                       m_properties);
                        io_proxy.SetKerberosServiceName(service.GetAsUTF8());
                        kelvo_wstring hostName(u"_HOST");
                        DSConnectionUtils::ReadSetting(m_keys.m_krbHostFqdnKey, m_settings, hostName, m_logger, false,
                                                       m_properties);
                        io_proxy.SetKerberosHostFqdn(hostName.GetAsUTF8());
                        break;
                    }
                    default:
                        // A number outside 0 to 2 does not fail the connection. For example, 7 is
                        // logged as a warning and then handled exactly like 0.
                        KELVO_LOG_WARNING(m_logger, DS_NAMESPACE, "ConnectionStringProxyBuilder",
                                          "Unknown proxy auth type %u. Defaulting to NONE.", authType);
                        io_proxy.SetAuthType(0);
                        break;
                }
            }

            Support::ILogger* m_logger;
            // This reference and the two below are not copies, so the settings, keys and
            // properties must outlive the builder. That holds for ReadHttpProxySettings, where the
            // builder is a local that ends with the call.
            const TlsSettingMap& m_settings;
            const DSProxySettingKeys& m_keys;
            const DSConnectionSettingProperties& m_properties;
        };

        /// The trusted certificates when "TrustedCerts" names none: "cacerts.pem" beside the
        /// driver when it exists, else the system CA bundle (an empty name).
        kelvo_string DefaultTrustedCerts(Support::ILogger* in_logger)
        {
            // The two parts are joined as they are, so the module directory has to end with a path
            // separator: "/opt/driver/" gives "/opt/driver/cacerts.pem", while "/opt/driver" would
            // give "/opt/drivercacerts.pem".
            const kelvo_string candidate = DSProductSettings::GetModuleDirectory().GetAsUTF8() + "cacerts.pem";
            std::error_code error;
            // The overload with an error code does not throw for a file system error. A missing
            // file, a directory of that name or a path that cannot be examined all give false and
            // lead to the system CA bundle.
            if (std::filesystem::is_regular_file(candidate, error))
            {
                return candidate;
            }
            KELVO_LOG_INFO(in_logger, DS_NAMESPACE, TLS_UTILS_CLASS,
                           "No trusted certificate file is configured and %s does not exist: using the system CA bundle.",
                           candidate.c_str());
            return kelvo_string();
        }
    }

    // The key must come without its own prefix, since the alias prefix takes that place. A null
    // pointer and an empty prefix differ: null gives a NULL alias, whereas an empty prefix gives
    // the bare key as the alias.
    kelvo_wstring DSConnectionUtils::MakeAliasKey(const kelvo_wstring& in_key, const kelvo_wstring* in_aliasPrefix)
    {
        return (nullptr == in_aliasPrefix) ? kelvo_wstring() : *in_aliasPrefix + in_key;
    }

    // Looks one level deep only: the alternate set's own alternate is not followed. The result
    // serves as the alias for the user name, both when it is read and when it is verified.
    kelvo_wstring DSConnectionUtils::GetAliasUidKey(const DSUidPwdSettingKeys& in_keys)
    {
        return (nullptr == in_keys.m_alternateKeys) ? kelvo_wstring()
                                                    : in_keys.m_alternateKeys->m_keyPrefix + in_keys.m_alternateKeys->m_uidKey;
    }

    // Fills out_settings in an order that matters: the TLS switch decides whether anything more is
    // read, the trust store choice decides where certificates come from, and the self-signed
    // override has to follow both switches it depends on. Fields whose key is absent keep what the
    // caller put in, so out_settings must arrive with sensible defaults.
    void DSConnectionUtils::ReadSslConnectionSettings(
        const TlsSettingMap& in_settings,
        DSSSLSettings& out_settings,
        Support::ILogger* in_logger,
        const DSSSLSettingKeys& in_keys,
        bool in_sslAlwaysOn,
        const DSConnectionSettingProperties& in_properties,
        const DSProxySettingKeys* in_proxyKeys)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, TLS_UTILS_CLASS);
        // The logger and the detailed-message default are stored before the TLS test, so they are
        // set even when the method returns early.
        out_settings.m_log = in_logger;
        out_settings.m_allowDetailedSslErrorMessages = in_keys.m_defaultAllowDetailedSslErrorMessages;
        if (in_sslAlwaysOn)
        {
            out_settings.m_enableSSL = true;
        }
        else
        {
            // The value already in m_enableSSL is the default for a missing switch. No alias is
            // passed for this key, unlike for the switches read through ReadTlsBoolean.
            ReadBooleanSetting(in_keys.m_keyPrefix + Keys::SSL.Name(), in_settings, out_settings.m_enableSSL, false,
                               in_logger, in_properties);
        }
        if (!out_settings.m_enableSSL)
        {
            // From here on, out_settings is as the caller left it: no proxy is read and the CRL
            // cache pointers below are not set, so users of the settings must check m_enableSSL
            // first.
            return;
        }
        ReadTlsBoolean(Keys::AllowSelfSignedServerCert.m_name, in_settings, out_settings.m_allowSelfSigned, in_logger, in_keys, in_properties);
        ReadTlsBoolean(Keys::AllowHostNameCNMismatch.m_name, in_settings, out_settings.m_allowHostNameCnMismatch, in_logger, in_keys,
                       in_properties);
        ReadTlsBoolean(Keys::UseSystemTrustStore.m_name, in_settings, out_settings.m_useSystemTrustStore, in_logger, in_keys, in_properties);
        ReadTlsBoolean(Keys::IsSystemTrustStoreAlwaysAllowSelfSigned.m_name, in_settings, out_settings.m_systemTrustStoreAlwaysAllowSelfSigned,
                       in_logger, in_keys, in_properties);
        ReadTlsBoolean(Keys::AllowInvalidCACert.m_name, in_settings, out_settings.m_allowInvalidCaCert, in_logger, in_keys, in_properties);
        ReadTlsBoolean(Keys::CheckCertRevocation.m_name, in_settings, out_settings.m_checkCertRevocation, in_logger, in_keys, in_properties);
        // The setting only has a meaning while revocation is checked; otherwise its field keeps
        // the caller's value.
        if (out_settings.m_checkCertRevocation)
        {
            ReadTlsBoolean(Keys::AcceptUndeterminedRevocation.m_name, in_settings, out_settings.m_acceptUndeterminedRevocation, in_logger,
                           in_keys, in_properties);
        }
        ReadTlsBoolean(Keys::AllowMissingCRLDistributionPoints.m_name, in_settings, out_settings.m_allowMissingCrlDistributionPoints,
                       in_logger, in_keys, in_properties);
        ReadTlsBoolean(Keys::AllowDetailedSSLErrorMessages.m_name, in_settings, out_settings.m_allowDetailedSslErrorMessages, in_logger,
                       in_keys, in_properties);
        ReadTlsBoolean(Keys::AllowSSlNewErrorMessage.m_name, in_settings, out_settings.m_allowSslNewErrorMessage, in_logger, in_keys,
                       in_properties);
        // A null key set means the endpoint takes no proxy from these settings, and m_proxy is
        // left untouched. With a key set, m_proxy is overwritten, possibly with an empty pointer.
        if (nullptr != in_proxyKeys)
        {
            out_settings.m_proxy = ReadHttpProxySettings(in_settings, in_logger, *in_proxyKeys, in_properties);
        }

        if (!out_settings.m_useSystemTrustStore)
        {
            const kelvo_wstring key(Keys::TrustedCerts.m_name);
            ReadUTF8StringSetting(in_keys.m_keyPrefix + key, in_settings, out_settings.m_trustedCaCertsPemFile, false, in_logger,
                                  in_properties, MakeAliasKey(key, in_keys.m_aliasPrefix));
            // Tests the value, not whether the key was found, so a setting that is present but
            // empty also gets the default file. A name the caller stored beforehand counts as
            // configured and is kept.
            if (out_settings.m_trustedCaCertsPemFile.empty())
            {
                out_settings.m_trustedCaCertsPemFile = DefaultTrustedCerts(in_logger);
            }
        }
        else
        {
            out_settings.m_useWincrypt = in_keys.m_defaultUseWincrypt;
            ReadTlsBoolean(Keys::UseWincrypt.m_name, in_settings, out_settings.m_useWincrypt, in_logger, in_keys, in_properties);
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, TLS_UTILS_CLASS,
                            "UseWincrypt: %s. It has no effect: the system CA bundle is used.",
                            out_settings.m_useWincrypt ? "true" : "false");
        }
        // OpenSSL checks every revocation here, so its CRL cache always applies.
        ReadTlsBoolean(Keys::EnableCRLCache.m_name, in_settings, out_settings.m_enableCrlCache, in_logger, in_keys, in_properties);
        // Must run after the three switches involved have been read, because it overrides one of
        // them. With UseSystemTrustStore and IsSystemTrustStoreAlwaysAllowSelfSigned both true,
        // m_allowSelfSigned ends as true even if AllowSelfSignedServerCert was given as "0". With
        // a certificate file in use, the given value stands.
        if (out_settings.m_useSystemTrustStore && out_settings.m_systemTrustStoreAlwaysAllowSelfSigned)
        {
            out_settings.m_allowSelfSigned = true;
        }
        ReadTlsBoolean(Keys::EnableErrorMessageStandardization.m_name, in_settings, out_settings.m_enableErrorMessageStandardization,
                       in_logger, in_keys, in_properties);

        // The product's minimum is stored first, and ParseMinTls then works on that same field.
        // The text it gets is empty when the connection sets no minimum, so these calls must stay
        // in this order.
        DSSSLHelperMethods::GetProductMinTls(out_settings.m_minTlsVersion);
        const kelvo_wstring minTlsKey(Keys::Min_TLS.m_name);
        kelvo_wstring minTls;
        ReadSetting(in_keys.m_keyPrefix + minTlsKey, in_settings, minTls, in_logger, false, in_properties,
                    MakeAliasKey(minTlsKey, in_keys.m_aliasPrefix));
        DSSSLHelperMethods::ParseMinTls(minTls, out_settings.m_minTlsVersion);

        if (in_keys.m_twoWayAllowed)
        {
            ReadTlsBoolean(Keys::TwoWaySSL.m_name, in_settings, out_settings.m_twoWaySsl, in_logger, in_keys, in_properties);
            if (out_settings.m_twoWaySsl)
            {
                // Checked before the certificate is read: two-way TLS needs a key set for the
                // private key, and a product that allows it without supplying one gets this error
                // as soon as a connection turns it on.
                if (nullptr == in_keys.m_clientKeyKeys)
                {
                    ThrowDSError(kelvo_wstring(u"DSClientPrivateKeyPropsNeededError"));
                }
                const kelvo_wstring certKey(Keys::ClientCert.m_name);
                ReadUTF8StringSetting(in_keys.m_keyPrefix + certKey, in_settings, out_settings.m_clientCertFile, true, in_logger,
                                      in_properties, MakeAliasKey(certKey, in_keys.m_aliasPrefix));
                // The private key reuses the credential reader: the "user name" of this key set is
                // the key file and the "password" is the one that unlocks it. That way the
                // password can also be stored encrypted or come from an alternate key set.
                DSUidPwdSettings clientKey;
                ReadUidPwdConnectionSettings(in_settings, clientKey, in_logger, *in_keys.m_clientKeyKeys, in_properties);
                out_settings.m_clientPrivateKeyFile = clientKey.m_uid;
                out_settings.m_clientPrivateKeyPassword = clientKey.m_pwd;
            }
        }
        // The settings hold plain addresses of the lock and the cache and own neither, so both
        // must outlive every user of out_settings.
        out_settings.m_crlCacheLock = &DSGetCrlCacheLock();
        out_settings.m_crlCache = &DSGetCrlCache();
    }

    // Offers the general TLS settings first and asks for the client certificate settings only when
    // two-way TLS is allowed and already switched on. The settings must therefore be checked again
    // after the user turns TwoWaySSL on.
    void DSConnectionUtils::UpdateSslConnectionSettings(
        const TlsSettingMap& in_settings,
        DSI::DSIConnSettingResponseMap& io_response,
        Support::ILogger* in_logger,
        const DSSSLSettingKeys& in_keys,
        const DSConnectionSettingProperties& in_properties)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, TLS_UTILS_CLASS);
        // A set that always uses TLS never reads its switch, so the switch is not offered.
        if (!in_keys.m_sslForced)
        {
            DSI::DSIConnection::VerifyOptionalSetting(in_keys.m_keyPrefix + Keys::SSL.Name(), in_settings, io_response, true);
        }
        // A hand-kept list, shorter than what ReadSslConnectionSettings reads: Min_TLS, for
        // instance, is honoured but not offered. A new switch in the reader does not show up here
        // by itself.
        for (const char16_t* key : {Keys::AllowSelfSignedServerCert.m_name, Keys::AllowHostNameCNMismatch.m_name, Keys::TrustedCerts.m_name,
                                    Keys::UseSystemTrustStore.m_name, Keys::CheckCertRevocation.m_name})
        {
            DSI::DSIConnection::VerifyOptionalSetting(in_keys.m_keyPrefix + kelvo_wstring(key), in_settings, io_response, true);
        }
        if (!in_keys.m_twoWayAllowed)
        {
            return;
        }
        DSI::DSIConnection::VerifyOptionalSetting(in_keys.m_keyPrefix + Keys::TwoWaySSL.Name(), in_settings, io_response,
                                                  true);
        bool twoWay = false;
        ReadTlsBoolean(Keys::TwoWaySSL.m_name, in_settings, twoWay, in_logger, in_keys, in_properties);
        if (!twoWay)
        {
            return;
        }
        // Required here because the connection cannot be completed without them. The alias lets a
        // value under the alternative prefix satisfy the request.
        for (const char16_t* key : {Keys::ClientCert.m_name, Keys::ClientPrivateKey.m_name})
        {
            VerifyRequiredSetting(in_keys.m_keyPrefix + kelvo_wstring(key), in_settings, io_response, in_logger, in_properties,
                                  MakeAliasKey(kelvo_wstring(key), in_keys.m_aliasPrefix));
        }
        // Optional, since a private key file need not have a password.
        DSI::DSIConnection::VerifyOptionalSetting(in_keys.m_keyPrefix + Keys::ClientPrivateKeyPWD.Name(), in_settings,
                                                  io_response, true);
    }

    std::shared_ptr<Proxy> DSConnectionUtils::ReadHttpProxySettings(
        const TlsSettingMap& in_settings,
        Support::ILogger* in_logger,
        const DSProxySettingKeys& in_keys,
        const DSConnectionSettingProperties& in_properties)
    {
        ConnectionStringProxyBuilder builder(in_logger, in_settings, in_keys, in_properties);
        // The shared_ptr takes over ownership from the unique_ptr; a null result of Build becomes
        // an empty shared_ptr.
        return std::shared_ptr<Proxy>(builder.Build());
    }

    void DSConnectionUtils::UpdateHttpProxyConnectionSettings(
        const TlsSettingMap& in_settings,
        DSI::DSIConnSettingResponseMap& io_response,
        Support::ILogger* in_logger,
        const DSProxySettingKeys& in_keys,
        const DSConnectionSettingProperties& in_properties)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, TLS_UTILS_CLASS);
        DSI::DSIConnection::VerifyOptionalSetting(in_keys.m_useProxyKey, in_settings, io_response, true);
        bool useProxy = false;
        ReadBooleanSetting(in_keys.m_useProxyKey, in_settings, useProxy, false, in_logger, in_properties);
        // Host, port and credentials are asked for only once the proxy is switched on; until then
        // just the switch itself is offered.
        if (!useProxy)
        {
            return;
        }
        VerifyRequiredSetting(in_keys.m_proxyHostKey, in_settings, io_response, in_logger, in_properties);
        VerifyRequiredSetting(in_keys.m_proxyPortKey, in_settings, io_response, in_logger, in_properties);
        UpdateUidPwdConnectionSettings(in_settings, io_response, in_keys.m_credentialKeys, in_logger,
                                       DSConnectionSettingProperties());
    }

    // Reads the user name in one call, with the alternate key as its alias, but the password in up
    // to two steps, because each key set has both a plain and an encrypted form. The set's own
    // password, in either form, wins over the alternate one. When none is found and none is
    // required, m_pwd keeps its earlier value.
    void DSConnectionUtils::ReadUidPwdConnectionSettings(
        const TlsSettingMap& in_settings,
        DSUidPwdSettings& out_settings,
        Support::ILogger* in_logger,
        const DSUidPwdSettingKeys& in_keys,
        const DSConnectionSettingProperties& in_properties)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, TLS_UTILS_CLASS);
        ReadUTF8StringSetting(in_keys.m_keyPrefix + in_keys.m_uidKey, in_settings, out_settings.m_uid, in_keys.m_uidRequired,
                              in_logger, in_properties, GetAliasUidKey(in_keys));
        const DSUidPwdSettingKeys* const alternate = in_keys.m_alternateKeys;
        // The set's own password is marked required only when there is no alternate. Otherwise a
        // missing one would raise an error here, before the alternate had been tried.
        DSEncryptedConfigSetting own(in_keys.m_encryptionSettings, in_keys.m_keyPrefix + in_keys.m_pwdKey,
                                     in_keys.m_keyPrefix + in_keys.m_encryptedPwdKey,
                                     in_keys.m_pwdRequired && (nullptr == alternate));
        if (ReadEncryptedConfigSetting(in_settings, own, in_logger, in_properties))
        {
            out_settings.m_pwd = own.m_value;
            return;
        }
        if (nullptr == alternate)
        {
            return;
        }
        // The last chance, so the real requirement applies now: if this password is missing too,
        // the error names the alternate's plain key. The encryption settings still come from the
        // main set, so a value under the alternate's encrypted key must have been encrypted to
        // match them.
        DSEncryptedConfigSetting fallback(in_keys.m_encryptionSettings, alternate->m_keyPrefix + alternate->m_pwdKey,
                                          alternate->m_keyPrefix + alternate->m_encryptedPwdKey, in_keys.m_pwdRequired);
        if (ReadEncryptedConfigSetting(in_settings, fallback, in_logger, in_properties))
        {
            out_settings.m_pwd = fallback.m_value;
        }
    }

    bool DSConnectionUtils::ReadEncryptedConfigSetting(
        const TlsSettingMap& in_settings,
        DSEncryptedConfigSetting& io_setting,
        Support::ILogger* in_logger,
        const DSConnectionSettingProperties& in_properties)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, TLS_UTILS_CLASS);
        kelvo_string encrypted;
        // The encrypted key is read as optional and first, because its presence alone meets the
        // requirement. Reading the plain key as required at the start would reject a connection
        // that has only the encrypted one.
        if (ReadUTF8StringSetting(io_setting.m_encryptedKey, in_settings, encrypted, false, in_logger, in_properties))
        {
            // With both keys set, the plain value is used and the encrypted text is never
            // decrypted, so a stale encrypted value does no harm then. With only the encrypted key
            // set, this read answers false and the decrypted text goes to m_value.
            if (!ReadUTF8StringSetting(io_setting.m_plainKey, in_settings, io_setting.m_value, false, in_logger, in_properties))
            {
                DSCryptoUtils::DecryptValue(encrypted, io_setting.m_value, io_setting.m_encryptionSettings);
            }
            return true;
        }
        // Reached only without an encrypted value, so this is the one place where m_required takes
        // effect and a missing plain key raises an error.
        return ReadUTF8StringSetting(io_setting.m_plainKey, in_settings, io_setting.m_value, io_setting.m_required, in_logger,
                                     in_properties);
    }

    // Decides for the user name and the password whether each is reported as required or optional,
    // accepting the same sources as ReadUidPwdConnectionSettings: the set's own keys and those of
    // the alternate set.
    void DSConnectionUtils::UpdateUidPwdConnectionSettings(
        const TlsSettingMap& in_settings,
        DSI::DSIConnSettingResponseMap& io_response,
        const DSUidPwdSettingKeys& in_keys,
        Support::ILogger* in_logger,
        const DSConnectionSettingProperties& in_properties)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, TLS_UTILS_CLASS);
        const kelvo_wstring uidKey = in_keys.m_keyPrefix + in_keys.m_uidKey;
        if (in_keys.m_uidRequired)
        {
            VerifyRequiredSetting(uidKey, in_settings, io_response, in_logger, in_properties, GetAliasUidKey(in_keys));
        }
        else
        {
            DSI::DSIConnection::VerifyOptionalSetting(uidKey, in_settings, io_response, true);
        }
        const kelvo_wstring pwdKey = in_keys.m_keyPrefix + in_keys.m_pwdKey;
        if (!in_keys.m_pwdRequired)
        {
            DSI::DSIConnection::VerifyOptionalSetting(pwdKey, in_settings, io_response, true);
            return;
        }
        const DSUidPwdSettingKeys* const alternate = in_keys.m_alternateKeys;
        kelvo_wstring encrypted;
        // An encrypted password in either key set is enough, so the plain key is merely offered
        // and the user is not asked for a password that is already stored. Only the presence of
        // the text matters here; it is not decrypted, so a value that cannot be decrypted is
        // noticed later, when the credentials are read.
        if (ReadSetting(in_keys.m_keyPrefix + in_keys.m_encryptedPwdKey, in_settings, encrypted, in_logger, false, in_properties,
                        (nullptr == alternate) ? kelvo_wstring() : alternate->m_keyPrefix + alternate->m_encryptedPwdKey))
        {
            DSI::DSIConnection::VerifyOptionalSetting(pwdKey, in_settings, io_response, true);
            return;
        }
        // No encrypted form was found, so a plain password is needed; the alternate's plain key
        // counts as well.
        VerifyRequiredSetting(pwdKey, in_settings, io_response, in_logger, in_properties,
                              (nullptr == alternate) ? kelvo_wstring() : alternate->m_keyPrefix + alternate->m_pwdKey);
    }
}
