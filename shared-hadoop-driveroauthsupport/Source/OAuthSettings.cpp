/*
 * Turns the connection's OAuth keys into values, credentials, TLS and proxy settings for one flow.
 * UpdateRequiredAndOptionalKeys picks the flow's keys and puts defaults into m_values;
 * UpdateConnectionSettings calls it and then records in the response what is asked for. Load reads
 * the same two key lists, so they must have been filled on this object before it runs. It writes
 * the read values over the defaults in m_values, then reads the secret pairs, the TLS settings and
 * the proxy. The getters at the end answer from m_values and fall back to fixed results for keys
 * without a value.
 */
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettings.h"

#include <algorithm>

#include "DSI/DSIConnection.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/Core/DSConnectionUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSEncryptionSettings.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettingKeys.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"

namespace Kelvo::DriverOAuthSupport
{
    namespace
    {
        constexpr const char* OAUTH_SETTINGS_CLASS = "OAuthSettings";

        using DriverSupport::DSConnectionUtils;
        using DriverSupport::DSUidPwdSettingKeys;

        /// The keys that carry a secret, plain and encrypted: the access token and the client
        /// secret.
        constexpr const char16_t* OAUTH_ACCESS_TOKEN_KEY = Keys::Auth_AccessToken.m_name;
        // The encrypted spelling is a key of its own; whichever of the two is present makes Load
        // read the whole pair.
        constexpr const char16_t* OAUTH_ENCRYPTED_ACCESS_TOKEN_KEY = Keys::Auth_Encrypted_Access_Token.m_name;
        constexpr const char16_t* OAUTH_CLIENT_SECRET_KEY = Keys::Auth_Client_Secret.m_name;
        constexpr const char16_t* OAUTH_ENCRYPTED_CLIENT_SECRET_KEY = Keys::Auth_Encrypted_Client_Secret.m_name;
        // The refresh token is not read through MakePairKeys like the two pairs above. Load
        // fetches and decrypts its encrypted form itself.
        constexpr const char16_t* OAUTH_REFRESH_TOKEN_KEY = Keys::Auth_RefreshToken.m_name;
        constexpr const char16_t* OAUTH_ENCRYPTED_REFRESH_TOKEN_KEY = Keys::Auth_Encrypted_Refresh_Token.m_name;
        // The client ID serves as the user name half of the client secret pair; the access token
        // pair uses UID instead.
        constexpr const char16_t* OAUTH_CLIENT_ID_KEY = Keys::Auth_Client_ID.m_name;
        constexpr const char16_t* OAUTH_JWT_ALG_KEY = Keys::Auth_JWT_Alg.m_name;

        /// The signing algorithms by their old numbers.
        constexpr const char* OAUTH_SIGNING_ALGORITHMS[] = {"RS256", "RS384", "RS512"};

        /// The TLS keys whose "on" weakens the check of the OAuth endpoints' certificates.
        struct RelaxingTlsKey
        {
            // Needed only for the name in the warning; the decision rests on the settings field,
            // which holds the state after reading.
            const Support::SettingKey* m_key;
            bool DriverSupport::DSSSLSettings::*m_field;
        };
        // Each row ties a key to the field that WarnAboutRelaxedCertificateChecks tests, so the
        // two halves of a row must belong together, or the warning names the wrong key. A further
        // relaxing setting needs just one more row.
        constexpr RelaxingTlsKey OAUTH_RELAXING_TLS_KEYS[] = {
            {&Keys::OAuth_AllowSelfSignedServerCert, &DriverSupport::DSSSLSettings::m_allowSelfSigned},
            {&Keys::OAuth_AllowInvalidCACert, &DriverSupport::DSSSLSettings::m_allowInvalidCaCert},
            {&Keys::OAuth_AllowHostNameCNMismatch, &DriverSupport::DSSSLSettings::m_allowHostNameCnMismatch}};

        /// A copy of the credential key set naming one secret pair of the OAuth keys.
        DSUidPwdSettingKeys MakePairKeys(
            const DSUidPwdSettingKeys& in_credentialKeys,
            const kelvo_wstring& in_uidKey,
            const char16_t* in_pwdKey,
            const char16_t* in_encryptedPwdKey,
            const DSUidPwdSettingKeys* in_fallbackKeys,
            bool in_uidRequired,
            bool in_pwdRequired)
        {
            // Starting from a copy keeps every field not set below as the credential set has it,
            // and leaves the caller's set unchanged.
            DSUidPwdSettingKeys keys = in_credentialKeys;
            keys.m_uidKey = in_uidKey;
            keys.m_pwdKey = kelvo_wstring(in_pwdKey);
            keys.m_encryptedPwdKey = kelvo_wstring(in_encryptedPwdKey);
            // Overwritten so that the pair does not inherit the credential set's own prefix; the
            // OAuth names passed in are complete spellings.
            keys.m_keyPrefix = kelvo_wstring(u"");
            // The fallback set is passed on by pointer, so it has to outlive the returned key set.
            // The callers here use the result only within a single call.
            keys.m_alternateKeys = in_fallbackKeys;
            // The two flags depend on the step: the client pair is recorded with an optional
            // secret but read with both halves required, and the access token pair never requires
            // its user name.
            keys.m_uidRequired = in_uidRequired;
            keys.m_pwdRequired = in_pwdRequired;
            return keys;
        }
    }

    OAuthSettings::OAuthSettings() :
        m_useBasicAuth(false),
        m_proxyKerberosTokenFactory(nullptr)
    {
    }

    // Appends without looking for duplicates. The browser flow names OAuthRequestRetryDelay itself
    // and gets it again from AddRetryKeys, so that key is verified and read twice; the second read
    // starts from the result of the first.
    void OAuthSettings::AddOptional(std::initializer_list<const char16_t*> in_keys)
    {
        for (const char16_t* key : in_keys)
        {
            m_optionalKeys.emplace_back(key);
        }
    }

    // Defaults share m_values with the values read later, and the last writer wins. This must
    // therefore run before Load; called afterwards, it would replace what the connection gave.
    void OAuthSettings::SetDefault(const char16_t* in_key, const char16_t* in_value)
    {
        m_values[kelvo_wstring(in_key)] = kelvo_wstring(in_value);
    }

    // Shared by the flows that retry requests: JWT assertion, client credentials, browser and
    // token exchange. The defaults are text because m_values holds every setting as text until a
    // getter converts it.
    void OAuthSettings::AddRetryKeys()
    {
        AddOptional({Keys::RetriableResponseCodes.m_name, Keys::OAuthRequestRetryTimeout.m_name, Keys::OAuthRequestRetryDelay.m_name});
        SetDefault(Keys::RetriableResponseCodes.m_name, u"408, 429, 502, 503, 504");
        SetDefault(Keys::OAuthRequestRetryDelay.m_name, u"3");
        SetDefault(Keys::OAuthRequestRetryTimeout.m_name, u"120");
    }

    // Builds the two key lists for a flow from nothing, so it can be called again when the request
    // or the flow has changed. Only the lists are cleared: defaults set by an earlier call stay in
    // m_values. Adding a key here makes it both recorded by UpdateConnectionSettings and read by
    // Load.
    void OAuthSettings::UpdateRequiredAndOptionalKeys(
        std::int32_t in_flowType,
        const DSI::DSIConnSettingRequestMap& in_request,
        Support::ILogger* in_logger,
        const DSUidPwdSettingKeys* in_fallbackKeys)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, OAUTH_NAMESPACE, OAUTH_SETTINGS_CLASS);
        m_requiredKeys.clear();
        m_optionalKeys.clear();
        // Listed before the switch, so these keys apply to every flow, including those that reach
        // the default case.
        AddOptional({Keys::Host.m_name, Keys::Identity_Federation_Client_Id.m_name, Keys::Return_Original_Token.m_name, Keys::Fallback_To_Original_Token.m_name});
        switch (in_flowType)
        {
            case OAUTH_FLOW_JWT_ASSERTION:
                AddRetryKeys();
                break;
            case OAUTH_FLOW_ACCESS_TOKEN:
                AddOptional({OAUTH_ACCESS_TOKEN_KEY, OAUTH_ENCRYPTED_ACCESS_TOKEN_KEY});
                break;
            case OAUTH_FLOW_CLIENT_CREDENTIALS:
            {
                // The fallback key set's user name stands in for the client ID.
                const bool fallbackUser =
                    (nullptr != in_fallbackKeys) &&
                    (in_request.end() != in_request.find(in_fallbackKeys->m_keyPrefix + in_fallbackKeys->m_uidKey));
                (fallbackUser ? m_optionalKeys : m_requiredKeys).emplace_back(OAUTH_CLIENT_ID_KEY);
                // Neither the secret nor the key file is required at this point, so a request
                // without either passes this step; only the client ID can end up in the required
                // list.
                AddOptional({Keys::Auth_Scope.m_name, OAUTH_CLIENT_SECRET_KEY, OAUTH_ENCRYPTED_CLIENT_SECRET_KEY, Keys::Auth_KID.m_name,
                             OAUTH_JWT_ALG_KEY, Keys::Auth_JWT_Key_File.m_name, Keys::Auth_JWT_Key_Passphrase.m_name,
                             Keys::Encrypted_Auth_JWT_Key_Passphrase.m_name, Keys::Auth_Audience.m_name, Keys::OAuth2TokenEndPoint.m_name});
                AddRetryKeys();
                break;
            }
            case OAUTH_FLOW_BROWSER:
                AddOptional({Keys::OAuthWebserverTimeout.m_name, Keys::OAuthWebServerTimeoutTakesPrecedence.m_name, Keys::OAuthIgnoreDriverNoPrompt.m_name,
                             Keys::OAuthTrace4InternalDebugging.m_name, Keys::OAuthRequestRetryMaxTimes.m_name, Keys::OAuthRequestRetryDelay.m_name,
                             Keys::EnableTokenCache.m_name});
                AddRetryKeys();
                AddOptional({Keys::Auth_Scope.m_name, OAUTH_CLIENT_SECRET_KEY, OAUTH_ENCRYPTED_CLIENT_SECRET_KEY, Keys::Auth_Audience.m_name,
                             Keys::OAuth2TokenEndPoint.m_name});
                SetDefault(Keys::OAuthRequestRetryMaxTimes.m_name, u"3");
                // AddRetryKeys has already set this default, and the later call wins. A different
                // delay for the browser flow has to be set here, after AddRetryKeys.
                SetDefault(Keys::OAuthRequestRetryDelay.m_name, u"3");
                SetDefault(Keys::OAuthWebserverTimeout.m_name, u"120");
                // The same answer IsSettingTrue gives for this key when it has no value at all;
                // the two should be changed together.
                SetDefault(Keys::OAuthIgnoreDriverNoPrompt.m_name, u"1");
                SetDefault(Keys::OAuthWebServerTimeoutTakesPrecedence.m_name, u"0");
                // "1" is one of the two texts IsSettingTrue accepts as on.
                SetDefault(Keys::EnableTokenCache.m_name, u"1");
                break;
            case OAUTH_FLOW_TOKEN_EXCHANGE:
                AddOptional({Keys::TokenRenewLimit.m_name});
                SetDefault(Keys::TokenRenewLimit.m_name, u"0");
                // Listing the refresh token key is also what makes Load look for its encrypted
                // form; without it, Load skips that step.
                AddOptional({OAUTH_ACCESS_TOKEN_KEY, OAUTH_ENCRYPTED_ACCESS_TOKEN_KEY, Keys::Auth_Scope.m_name, OAUTH_CLIENT_ID_KEY,
                             OAUTH_REFRESH_TOKEN_KEY, OAUTH_CLIENT_SECRET_KEY});
                AddRetryKeys();
                break;
            default:
                // Managed identity and the flows without keys of their own.
                break;
        }
    }

    // Reads no values into this object; it compares the request with the flow's keys and reports
    // the outcome through io_response. Single keys are handled one by one, secrets as pairs, and
    // the TLS keys last, whatever the flow.
    void OAuthSettings::UpdateConnectionSettings(
        std::int32_t in_flowType,
        const DSI::DSIConnSettingRequestMap& in_request,
        DSI::DSIConnSettingResponseMap& io_response,
        Support::ILogger* in_logger,
        const DSUidPwdSettingKeys& in_credentialKeys,
        const DSUidPwdSettingKeys* in_fallbackKeys,
        const DriverSupport::DSConnectionSettingProperties& in_properties)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, OAUTH_NAMESPACE, OAUTH_SETTINGS_CLASS);
        // Rebuilt on each call, because a fallback user name in the request decides whether the
        // client ID is required or optional.
        UpdateRequiredAndOptionalKeys(in_flowType, in_request, in_logger, in_fallbackKeys);
        for (const kelvo_wstring& key : m_requiredKeys)
        {
            DSConnectionUtils::VerifyRequiredSetting(key, in_request, io_response, in_logger, in_properties);
        }
        // The loop only notes that a pair is wanted. A flow may list the plain key, the encrypted
        // key or both, and the pair must still be recorded once, with its user name.
        bool clientPairWanted = false;
        bool accessTokenPairWanted = false;
        for (const kelvo_wstring& key : m_optionalKeys)
        {
            if ((key == kelvo_wstring(OAUTH_CLIENT_SECRET_KEY)) || (key == kelvo_wstring(OAUTH_ENCRYPTED_CLIENT_SECRET_KEY)))
            {
                clientPairWanted = true;
            }
            else if ((key == kelvo_wstring(OAUTH_ACCESS_TOKEN_KEY)) || (key == kelvo_wstring(OAUTH_ENCRYPTED_ACCESS_TOKEN_KEY)))
            {
                accessTokenPairWanted = true;
            }
            else
            {
                DSI::DSIConnection::VerifyOptionalSetting(key, in_request, io_response, true);
            }
        }
        if (nullptr != in_fallbackKeys)
        {
            if (clientPairWanted)
            {
                // A client ID the flow requires stays required: recording the pair must not
                // turn a missing one into an optional key that completion never asks for.
                const bool clientIdRequired = (m_requiredKeys.end() != std::find(m_requiredKeys.begin(), m_requiredKeys.end(),
                                                                                 kelvo_wstring(OAUTH_CLIENT_ID_KEY)));
                // The secret is passed as not required, since the flow can also be used with a
                // signing key file in place of a secret.
                DSConnectionUtils::UpdateUidPwdConnectionSettings(
                    in_request, io_response,
                    MakePairKeys(in_credentialKeys, kelvo_wstring(OAUTH_CLIENT_ID_KEY), OAUTH_CLIENT_SECRET_KEY, OAUTH_ENCRYPTED_CLIENT_SECRET_KEY,
                                 in_fallbackKeys, clientIdRequired, false),
                    in_logger, in_properties);
            }
            if (accessTokenPairWanted)
            {
                // Here the token takes the password's place and is required, while the user name
                // beside it is optional.
                DSConnectionUtils::UpdateUidPwdConnectionSettings(
                    in_request, io_response,
                    MakePairKeys(in_credentialKeys, Keys::UID.Name(), OAUTH_ACCESS_TOKEN_KEY, OAUTH_ENCRYPTED_ACCESS_TOKEN_KEY, in_fallbackKeys,
                                 false, true),
                    in_logger, in_properties);
            }
        }
        // The false selects the first of the two key sets built in GetSslKeys. Load does not
        // choose for itself; its caller hands it the set.
        DSConnectionUtils::UpdateSslConnectionSettings(in_request, io_response, in_logger, GetSslKeys(false), in_properties);
    }

    // Works from the key lists as they stand and does not rebuild them; with empty lists it reads
    // no single key and no secret. The order matters: the pairs are read only if the loops have
    // stored a value for one of their keys, the warnings need the TLS settings, and the algorithm
    // is put right in place after it was read.
    void OAuthSettings::Load(
        const DSI::DSIConnSettingRequestMap& in_settings,
        Support::ILogger* in_logger,
        const DSUidPwdSettingKeys& in_credentialKeys,
        const DSUidPwdSettingKeys* in_fallbackKeys,
        const DriverSupport::DSConnectionSettingProperties& in_properties,
        Support::SQLState in_tokenRefreshSqlState,
        const DriverSupport::DSProxySettingKeys* in_proxyKeys,
        const DriverSupport::DSSSLSettingKeys& in_sslKeys)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, OAUTH_NAMESPACE, OAUTH_SETTINGS_CLASS);
        for (const kelvo_wstring& key : m_requiredKeys)
        {
            kelvo_string value;
            DSConnectionUtils::ReadUTF8StringSetting(key, in_settings, value, true, in_logger, in_properties);
            m_values[key] = kelvo_wstring::CreateFromUTF8(value);
        }
        for (const kelvo_wstring& key : m_optionalKeys)
        {
            // The current entry, normally a default from SetDefault, is the starting value handed
            // to the reader. With OAuthWebserverTimeout, for example, value enters the read as
            // "120" in the browser flow.
            kelvo_string value = GetValue(key).GetAsUTF8();
            DSConnectionUtils::ReadUTF8StringSetting(key, in_settings, value, false, in_logger, in_properties);
            // Stored for each listed key, given or not, so presence in m_values does not mean the
            // connection set the key. HasValue looks at the length for this reason.
            m_values[key] = kelvo_wstring::CreateFromUTF8(value);
        }

        // A data source keeps the refresh token only encrypted; given in clear, the clear value
        // wins, as for every secret. A value this user cannot decrypt ends the connect.
        const bool readsRefreshToken = (m_optionalKeys.end() != std::find(m_optionalKeys.begin(), m_optionalKeys.end(),
                                                                          kelvo_wstring(OAUTH_REFRESH_TOKEN_KEY)));
        kelvo_string encryptedRefreshToken;
        // The order of the conditions counts: the encrypted key is read only when the flow uses a
        // refresh token and no clear one was found.
        if (readsRefreshToken && !HasValue(kelvo_wstring(OAUTH_REFRESH_TOKEN_KEY)) &&
            DSConnectionUtils::ReadUTF8StringSetting(kelvo_wstring(OAUTH_ENCRYPTED_REFRESH_TOKEN_KEY), in_settings,
                                                     encryptedRefreshToken, false, in_logger, in_properties) &&
            !encryptedRefreshToken.empty())
        {
            kelvo_string plain;
            DriverSupport::DSCryptoUtils::DecryptValue(encryptedRefreshToken, plain,
                                                       DriverSupport::DSEncryptionSettings::ForStoredPasswords());
            // Filed under the clear key, so later readers ask for one key however the token was
            // given.
            m_values[kelvo_wstring(OAUTH_REFRESH_TOKEN_KEY)] = kelvo_wstring::CreateFromUTF8(plain);
        }

        // Runs only when a secret was found; a connection without one leaves m_clientCredential as
        // it was. Once there is a secret, both halves are required, so a client ID must be found
        // with it.
        if (HasValue(kelvo_wstring(OAUTH_ENCRYPTED_CLIENT_SECRET_KEY)) || HasValue(kelvo_wstring(OAUTH_CLIENT_SECRET_KEY)))
        {
            DSConnectionUtils::ReadUidPwdConnectionSettings(
                in_settings, m_clientCredential, in_logger,
                MakePairKeys(in_credentialKeys, kelvo_wstring(OAUTH_CLIENT_ID_KEY), OAUTH_CLIENT_SECRET_KEY, OAUTH_ENCRYPTED_CLIENT_SECRET_KEY,
                             in_fallbackKeys, true, true),
                in_properties);
        }
        // The same test for the access token, but UID may be missing, as the token alone is
        // enough.
        if (HasValue(kelvo_wstring(OAUTH_ACCESS_TOKEN_KEY)) || HasValue(kelvo_wstring(OAUTH_ENCRYPTED_ACCESS_TOKEN_KEY)))
        {
            DSConnectionUtils::ReadUidPwdConnectionSettings(
                in_settings, m_accessTokenCredential, in_logger,
                MakePairKeys(in_credentialKeys, Keys::UID.Name(), OAUTH_ACCESS_TOKEN_KEY, OAUTH_ENCRYPTED_ACCESS_TOKEN_KEY, in_fallbackKeys,
                             false, true),
                in_properties);
        }

        DSConnectionUtils::ReadSslConnectionSettings(in_settings, m_sslSettings, in_logger, in_sslKeys, true, in_properties,
                                                     in_proxyKeys);
        // Has to follow the TLS read above, as it looks at m_sslSettings and not at the request.
        WarnAboutRelaxedCertificateChecks(in_logger);
        // Null means the caller has no proxy keys; m_proxySettings then keeps its earlier state.
        if (nullptr != in_proxyKeys)
        {
            m_proxySettings = DSConnectionUtils::ReadHttpProxySettings(in_settings, in_logger, *in_proxyKeys, in_properties);
        }

        // Of the flows above, only client credentials lists this key. Its entry exists there even
        // when the connection gave no algorithm, and then becomes RS256; a flow that does not list
        // the key gets no entry from here.
        const ValueMap::iterator algorithm = m_values.find(kelvo_wstring(OAUTH_JWT_ALG_KEY));
        if (m_values.end() != algorithm)
        {
            algorithm->second =
                kelvo_wstring::CreateFromUTF8(RectifySigningAlgorithmName(algorithm->second.GetAsUTF8(), in_logger));
        }
        m_tokenRefreshSqlState = in_tokenRefreshSqlState;
    }

    // Writes one warning for each relaxing setting that is on, so three settings give three lines.
    // It changes nothing and does not stop the connect.
    void OAuthSettings::WarnAboutRelaxedCertificateChecks(Support::ILogger* in_logger) const
    {
        for (const RelaxingTlsKey& key : OAUTH_RELAXING_TLS_KEYS)
        {
            if (m_sslSettings.*key.m_field)
            {
                KELVO_LOG_WARNING(in_logger, OAUTH_NAMESPACE, OAUTH_SETTINGS_CLASS,
                                  "%s is on: the certificate check of the OAuth endpoints is relaxed.",
                                  key.m_key->Utf8Name().c_str());
            }
        }
    }

    // Accepts a name or an old number and returns one of the three supported names in every case,
    // with a warning instead of an error for bad input. "1" gives RS384, "RS512" stays as it is,
    // and both "7" and "ES256" end as RS256. A number is tried first and a name second.
    kelvo_string OAuthSettings::RectifySigningAlgorithmName(const kelvo_string& in_algorithm, Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, OAUTH_NAMESPACE, OAUTH_SETTINGS_CLASS);
        // The result for empty input, and for an unknown name, which only logs and leaves it
        // unchanged.
        kelvo_string result = OAUTH_SIGNING_ALGORITHMS[0];
        bool isNumber = false;
        std::int32_t index = 0;
        if (!in_algorithm.empty())
        {
            try
            {
                // The exception is the normal path for names such as "RS256": isNumber stays false
                // because the line after this one is not reached.
                index = Support::NumberConverter::ConvertStringToInt32(in_algorithm, true);
                isNumber = true;
            }
            catch (const Support::ErrorException&)
            {
                // Not a number: a name.
            }
        }
        if (isNumber)
        {
            KELVO_LOG_WARNING(in_logger, OAUTH_NAMESPACE, OAUTH_SETTINGS_CLASS,
                              "The integer value of Auth_JWT_Alg is depracated, please use the string version of JWT signning "
                              "algorithm, e.g. Auth_JWT_Alg=RS512.");
            // The upper bound is the last index of OAUTH_SIGNING_ALGORITHMS. It must change with
            // the table, as must the texts of the warnings, or a new entry could not be chosen by
            // number.
            if ((index < 0) || (index > 2))
            {
                KELVO_LOG_WARNING(in_logger, OAUTH_NAMESPACE, OAUTH_SETTINGS_CLASS,
                                  "The signing algorithm: %d is not supported. The supprted algorithms are: 0 - RS256, 1 - RS384, "
                                  "2 - RS512. Using the default RS256. ",
                                  static_cast<int>(index));
                // Keeps the index inside the table: "3" or "-1" is logged with its own value above
                // and then uses entry 0.
                index = 0;
            }
            result = OAUTH_SIGNING_ALGORITHMS[index];
        }
        else if (!in_algorithm.empty())
        {
            bool known = false;
            for (const char* name : OAUTH_SIGNING_ALGORITHMS)
            {
                // The whole name has to match; no number or space around it is stripped here.
                known = known || (in_algorithm == name);
            }
            if (known)
            {
                result = in_algorithm;
            }
            else
            {
                KELVO_LOG_WARNING(in_logger, OAUTH_NAMESPACE, OAUTH_SETTINGS_CLASS,
                                  "The signing algorithm: %s is not supported. The supprted algorithms are: RS256, RS384, RS512. "
                                  "Using the default RS256. ",
                                  in_algorithm.c_str());
            }
        }
        KELVO_LOG_DEBUG(in_logger, OAUTH_NAMESPACE, OAUTH_SETTINGS_CLASS, "The signing algorithm is: %s", result.c_str());
        return result;
    }

    // Never fails: a missing key and a null value get the same answer, and the lookup uses find so
    // that asking does not add an entry to the map.
    kelvo_wstring OAuthSettings::GetValue(const kelvo_wstring& in_key) const
    {
        const ValueMap::const_iterator found = m_values.find(in_key);
        return ((m_values.end() == found) || found->second.IsNull()) ? kelvo_wstring(u"") : found->second;
    }

    // Goes by length through GetValue, not by presence in the map, because Load also stores
    // entries for keys the connection did not give.
    bool OAuthSettings::HasValue(const kelvo_wstring& in_key) const
    {
        return GetValue(in_key).GetLength() > 0;
    }

    // Only "1" and "true" in any letter case count as on; other text such as "yes" or "0" is off.
    bool OAuthSettings::IsSettingTrue(const kelvo_wstring& in_key) const
    {
        KELVO_LOG_FUNCTION_ENTRANCE(nullptr, OAUTH_NAMESPACE, OAUTH_SETTINGS_CLASS);
        if (!HasValue(in_key))
        {
            // A key without a value is off, except this one, which is on unless the connection
            // says otherwise.
            return in_key == kelvo_wstring(Keys::OAuthIgnoreDriverNoPrompt.m_name);
        }
        const kelvo_string value = GetValue(in_key).GetAsUTF8();
        return ("1" == value) || Support::EqualsNoCase(value, "true");
    }

    // Gives the number of OAuthWebserverTimeout, converted on each call from the stored text.
    std::uint32_t OAuthSettings::GetWebServerTimeout() const
    {
        KELVO_LOG_FUNCTION_ENTRANCE(nullptr, OAUTH_NAMESPACE, OAUTH_SETTINGS_CLASS);
        const kelvo_wstring key(Keys::OAuthWebserverTimeout.m_name);
        if (!HasValue(key))
        {
            // Matches the default of the browser flow, and covers the flows that do not list the
            // key and so have no default in m_values.
            return 120;
        }
        // A given value goes through the converter, so a text that is not a number does not
        // quietly turn into the 120 above.
        return Support::NumberConverter::ConvertWStringToUInt32(GetValue(key), true);
    }

    // Both key sets are built once, on the first call, and the language makes that safe when
    // several threads arrive together. The returned reference stays valid until the process ends,
    // so callers may keep it.
    const DriverSupport::DSSSLSettingKeys& OAuthSettings::GetSslKeys(bool in_defaultUseWincrypt)
    {
        // Never destroyed: the key sets point at the alias prefix, and connections may read
        // them while the process ends.
        static const kelvo_wstring* const s_bareNames = new kelvo_wstring(u"");
        // The two sets differ only in the last argument. s_bareNames has to be declared first,
        // since both sets are given its address.
        static const DriverSupport::DSSSLSettingKeys* const s_keys[] = {
            new DriverSupport::DSSSLSettingKeys(kelvo_wstring(KELVO_OAUTH_TLS_KEY_PREFIX), s_bareNames, false, nullptr, true, false, false, false),
            new DriverSupport::DSSSLSettingKeys(kelvo_wstring(KELVO_OAUTH_TLS_KEY_PREFIX), s_bareNames, false, nullptr, true, false, false, true)};
        // The index follows the order of the array: 0 for false, 1 for true.
        return *s_keys[in_defaultUseWincrypt ? 1 : 0];
    }
}
