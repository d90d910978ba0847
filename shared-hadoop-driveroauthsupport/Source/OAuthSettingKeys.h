/*
 * One macro list carries a row for each key, and the macro passed as X decides what a row becomes.
 * The Keys namespace expands it into constants and OAuthSettingKeys.cpp expands it into an array
 * of their addresses, so a row added once reaches both. The TLS keys come from a second list that
 * is expanded beside the first with the OAuth prefix, in the same order in both places. The alias
 * arrays have to be declared before the expansion because the rows refer to them by name.
 * OAuthSettings then works with the m_name of these constants when it fills its key lists and its
 * value map.
 */
#pragma once

// The rows of the connection keys the OAuth library reads (OAuthSettings and its flows), in
// the columns of Support/SettingKeyRow.h; the driver's key table joins them with its own.
// The library reads each key through its constant (`Keys::Auth_Scope`).

#include <span>

#include "Support/SettingKeyRow.h"
#include "shared-driversupport/Source/Core/DSSettingKeys.h"

namespace Kelvo::DriverOAuthSupport
{
    namespace SettingKeyNames
    {
        using namespace Support::SettingKeyNames;
        // Stands in the client-credentials column of Auth_Client_ID, while that row's general
        // alias column holds NO_NAMES. The spelling is therefore tied to that one flow: UID also
        // has a row of its own at the end of the list, where it is a key in its own right. Moving
        // this array to the general column would make the same spelling belong to two keys in
        // every flow. The using directive above makes the shared names reachable through this
        // namespace too, so a row can mix them with the arrays declared here.
        inline constexpr const char16_t* AUTH_CLIENT_ID_FLOW_ALIASES[] = {u"UID"};
        // The counterpart for Auth_Client_Secret, again only in the client-credentials column.
        // Unlike UID, PWD has no row in this list, so here the spelling exists only as this alias.
        // The row that uses it is marked MASKED and names Auth_Encrypted_Client_Secret as its
        // encrypted key; a further alias added here comes under the same row and so under the same
        // marking.
        inline constexpr const char16_t* AUTH_CLIENT_SECRET_FLOW_ALIASES[] = {u"PWD"};
        // General aliases of the UID row, not bound to a flow. They are not repeated in
        // AUTH_CLIENT_ID_FLOW_ALIASES, so the client-credentials column of Auth_Client_ID lists
        // "UID" but neither "User ID" nor "UserName". Being inline constexpr, the array is one
        // object for the whole program, so each source file that includes this header sees the
        // same address.
        inline constexpr const char16_t* UID_ALIASES[] = {u"User ID", u"UserName"};
    }

    /// The prefix of the TLS keys of the endpoints' key set (a literal, so that the rows'
    /// spellings are made from it).
#define KELVO_OAUTH_TLS_KEY_PREFIX u"OAuth_"

    // Id, spelling, type, DSN default, aliases, client-credentials aliases, allowed values,
    // reader, offer, log, encrypted key, sent. Sorted by spelling, case-blind.
#define KELVO_OAUTH_SETTING_KEYS(X)                                                                                    \
    X(Auth_AccessToken, u"Auth_AccessToken", TEXT, nullptr,                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED, u"Auth_Encrypted_Access_Token", LOCAL)                      \
    X(Auth_Audience, u"Auth_Audience", TEXT, nullptr,                                                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(Auth_Client_ID, u"Auth_Client_ID", TEXT, nullptr,                                                                \
      NO_NAMES, AUTH_CLIENT_ID_FLOW_ALIASES, NO_NAMES, DRIVER, BY_CHOICE, PLAIN, nullptr, LOCAL)                       \
    X(Auth_Client_Secret, u"Auth_Client_Secret", TEXT, nullptr,                                                        \
      NO_NAMES, AUTH_CLIENT_SECRET_FLOW_ALIASES, NO_NAMES,                                                             \
      DRIVER, BY_CHOICE, MASKED, u"Auth_Encrypted_Client_Secret", LOCAL)                                               \
    X(Auth_CompletedRedirectUri, u"Auth_CompletedRedirectUri", TEXT, nullptr,                                          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(Auth_Encrypted_Access_Token, u"Auth_Encrypted_Access_Token", TEXT, nullptr,                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED, nullptr, LOCAL)                                             \
    X(Auth_Encrypted_Client_Secret, u"Auth_Encrypted_Client_Secret", TEXT, nullptr,                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED, nullptr, LOCAL)                                             \
    X(Auth_Encrypted_Refresh_Token, u"Auth_Encrypted_Refresh_Token", TEXT, nullptr,                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED, nullptr, LOCAL)                                             \
    X(Auth_Expires, u"Auth_Expires", TEXT, nullptr,                                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(Auth_JWT_Alg, u"Auth_JWT_Alg", TEXT, nullptr,                                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(Auth_JWT_Key_File, u"Auth_JWT_Key_File", TEXT, nullptr,                                                          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(Auth_JWT_Key_Passphrase, u"Auth_JWT_Key_Passphrase", TEXT, nullptr,                                              \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, MASKED, u"Encrypted_Auth_JWT_Key_Passphrase", LOCAL)           \
    X(Auth_KID, u"Auth_KID", TEXT, nullptr,                                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(Auth_RefreshToken, u"Auth_RefreshToken", TEXT, nullptr,                                                          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, MASKED, u"Auth_Encrypted_Refresh_Token", LOCAL)                \
    X(Auth_Scope, u"Auth_Scope", TEXT, nullptr,                                                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, BY_CHOICE, PLAIN, nullptr, LOCAL)                                          \
    X(Auth_Token_Secret, u"Auth_Token_Secret", TEXT, nullptr,                                                          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED, nullptr, LOCAL)                                             \
    X(AuthorizationUrl, u"AuthorizationUrl", TEXT, nullptr,                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(azure_workspace_resource_id, u"azure_workspace_resource_id", TEXT, nullptr,                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, PLAIN, nullptr, LOCAL)                                               \
    X(AzureSPManagementToken, u"AzureSPManagementToken", TEXT, nullptr,                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, MASKED, nullptr, LOCAL)                                             \
    X(EnableTokenCache, u"EnableTokenCache", TEXT, nullptr,                                                            \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, BY_CHOICE, MASKED_BY_NAME, nullptr, LOCAL)                                 \
    X(Encrypted_Auth_JWT_Key_Passphrase, u"Encrypted_Auth_JWT_Key_Passphrase", TEXT, nullptr,                          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, MASKED, nullptr, LOCAL)                                        \
    X(Fallback_To_Original_Token, u"Fallback_To_Original_Token", TEXT, nullptr,                                        \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, MASKED_BY_NAME, nullptr, LOCAL)                                \
    X(Host, u"Host", TEXT, nullptr,                                                                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, BY_CHOICE, PLAIN, nullptr, LOCAL)                                          \
    X(Identity_Federation_Client_Id, u"Identity_Federation_Client_Id", TEXT, nullptr,                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(OAuth2EnableEmptyRefreshTokenTest, u"OAuth2EnableEmptyRefreshTokenTest", TEXT, nullptr,                          \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, NONE, MASKED_BY_NAME, nullptr, LOCAL)                                      \
    X(OAuth2TokenEndPoint, u"OAuth2TokenEndPoint", TEXT, nullptr,                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, DRIVER, BY_CHOICE, MASKED_BY_NAME, nullptr, LOCAL)                                 \
    X(OAuthAzureManagementEndpoint, u"OAuthAzureManagementEndpoint", TEXT, nullptr,                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                              \
    X(OAuthErrorSQLStates, u"OAuthErrorSQLStates", TEXT, nullptr,                                                      \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, NONE, PLAIN, nullptr, LOCAL)                                         \
    X(OAuthIgnoreDriverNoPrompt, u"OAuthIgnoreDriverNoPrompt", TEXT, nullptr,                                          \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(OAuthRequestRetryDelay, u"OAuthRequestRetryDelay", UNSIGNED_32, nullptr,                                         \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(OAuthRequestRetryMaxTimes, u"OAuthRequestRetryMaxTimes", UNSIGNED_32, nullptr,                                   \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(OAuthRequestRetryTimeout, u"OAuthRequestRetryTimeout", UNSIGNED_32, nullptr,                                     \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(OAuthTrace4InternalDebugging, u"OAuthTrace4InternalDebugging", FLAG, nullptr,                                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(OAuthWebserverTimeout, u"OAuthWebserverTimeout", UNSIGNED_32, nullptr,                                           \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(OAuthWebServerTimeoutTakesPrecedence, u"OAuthWebServerTimeoutTakesPrecedence", FLAG, nullptr,                    \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(RetriableResponseCodes, u"RetriableResponseCodes", TEXT, nullptr,                                                \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, PLAIN, nullptr, LOCAL)                                         \
    X(Return_Original_Token, u"Return_Original_Token", TEXT, nullptr,                                                  \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, MASKED_BY_NAME, nullptr, LOCAL)                                \
    X(TokenRenewLimit, u"TokenRenewLimit", UNSIGNED_32, nullptr,                                                       \
      NO_NAMES, NO_NAMES, NO_NAMES, SUPPORT, BY_CHOICE, MASKED_BY_NAME, nullptr, LOCAL)                                \
    X(UID, u"UID", TEXT, nullptr,                                                                                      \
      UID_ALIASES, NO_NAMES, NO_NAMES, DRIVER, BY_CHOICE, PLAIN, nullptr, LOCAL)

    /// The constant of every key the library reads, and those of the library below it.
    namespace Keys
    {
        // Each row yields a constant named by its first column, such as Keys::Auth_Scope. Four
        // secrets name an encrypted key as plain text, and each of those has a MASKED row of its
        // own: Auth_AccessToken, for example, points to Auth_Encrypted_Access_Token. Renaming an
        // encrypted key means changing both places, as the compiler does not compare them. The DSN
        // default is nullptr in every row; run-time defaults come from OAuthSettings::SetDefault.
        // A constant declared directly in Keys hides one of the same name that the using directive
        // below brings in, when it is looked up as Keys::name.
        KELVO_OAUTH_SETTING_KEYS(KELVO_SETTING_KEY_CONSTANT)
        // The TLS keys of the endpoints' key set (OAuthSettings::GetSslKeys), which always
        // uses TLS.
        KELVO_PREFIXED_TLS_SETTING_KEYS(KELVO_SETTING_KEY_CONSTANT, OAuth_, KELVO_OAUTH_TLS_KEY_PREFIX)
        using namespace DriverSupport::Keys;
    }

    /// Every row of the library's list, in its order.
    std::span<const Support::SettingKey* const> GetOAuthSettingKeys();
}
