#include "shared-thriftextension/Source/Utils/TEUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string_view>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <rapidjson/document.h>
#include <thrift/TOutput.h>
#include <thrift/transport/TTransportException.h>

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/SharedLibrary.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-thriftextension/Source/Utils/DSJSONUtils.h"
#include "shared-thriftextension/Source/Utils/TETSSLException.h"
#include "shared-thriftextension/Source/thrift/IDSKerberosTokenFactory.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace Kelvo::ThriftExtension
{
    using apache::thrift::transport::TETSSLException;
    using apache::thrift::transport::TTransportException;

    namespace
    {
        constexpr const char* TE_UTILS_CLASS = "TEUtils";

        /// Names of the HTTP date, fixed in English: a signed request must not depend on the
        /// process's locale.
        constexpr const char* const HTTP_DATE_DAY_NAMES[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        constexpr const char* const HTTP_DATE_MONTH_NAMES[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

        /// Margin before the expiry from which a token counts as expired.
        constexpr std::int64_t JWT_EXPIRY_MARGIN_MS = 30000;

        int UrlHexValue(char in_char)
        {
            if (('0' <= in_char) && (in_char <= '9'))
            {
                return in_char - '0';
            }
            if (('A' <= in_char) && (in_char <= 'F'))
            {
                return in_char - 'A' + 10;
            }
            return -1;
        }

        void ThriftOutputToDriverLog(const char* in_message) noexcept
        {
            try
            {
                KELVO_LOG_DEBUG(&Support::ILogger::GetGlobalLogger(), TE_NAMESPACE, TE_UTILS_CLASS, "Thrift: %s",
                                (nullptr == in_message) ? "" : in_message);
            }
            catch (...)
            {
                // The runtime's diagnostics must never end the call that produced them.
            }
        }
    }

    // TEAutoRSASignCtx ---------------------------------------------------------------------------

    TEAutoRSASignCtx::TEAutoRSASignCtx() : m_context(EVP_MD_CTX_new())
    {
    }

    TEAutoRSASignCtx::~TEAutoRSASignCtx()
    {
        EVP_MD_CTX_free(m_context);
    }

    // Transport errors ---------------------------------------------------------------------------

    void TEUtils::HandleTransportException(
        const TTransportException& in_exception,
        const TESettings& in_settings,
        std::int32_t in_transportMode)
    {
        const kelvo_string text = in_exception.what();
        if (TTransportException::TIMED_OUT == in_exception.getType())
        {
            if (2 == in_transportMode)
            {
                ThrowTEError(u"TEHTTPClientToNonHTTPServer", {text});
            }
            if (1 == in_transportMode)
            {
                HandleSaslOrSslMismatch(in_exception, true, in_settings);
                return;
            }
            ThrowTEError(u"TEBinaryClientToNonBinaryServer", {text});
        }
        if (2 != in_transportMode)
        {
            HandleSaslOrSslMismatch(in_exception, 1 == in_transportMode, in_settings);
            return;
        }
        if ("Default TException." == text)
        {
            HandleSaslOrSslMismatch(in_exception, false, in_settings);
            return;
        }
        ThrowTEError(u"TEHTTPClientDetailedException", {text});
    }

    void TEUtils::HandleSaslOrSslMismatch(
        const TTransportException& in_exception,
        bool in_isSaslUsed,
        const TESettings& in_settings)
    {
        const kelvo_string text = in_exception.what();
        if (TTransportException::TIMED_OUT == in_exception.getType())
        {
            ThrowTEError(in_isSaslUsed ? u"TESASLClientToNOSASLServer" : u"TENOSASLClientToSASLServer", {text});
        }
        if (in_settings.m_sslSettings.m_enableErrorMessageStandardization)
        {
            DriverSupport::ThrowDSError(in_settings.m_sslSettings.m_enableSSL ? u"DSWrongServerError" : u"DSCurlRecvError");
        }
        if (in_settings.m_sslSettings.m_enableSSL)
        {
            return;
        }
        ThrowTEError(u"TENonSSLCxnToSSLServerError", {text});
    }

    void TEUtils::HandleSSLTransportException(const TETSSLException& in_exception, bool in_isSaslUsed)
    {
        if (nullptr != in_exception.GetDetail())
        {
            Support::ThrowErrorException(*in_exception.GetDetail());
        }
        const kelvo_string text = in_exception.what();
        if (kelvo_string::npos != text.find("SSL_read:"))
        {
            ThrowTEError(in_isSaslUsed ? u"TESASLClientToNOSASLServer" : u"TENOSASLClientToSASLServer", {text});
        }
        if ((kelvo_string::npos != text.find("SSL_connect: errno =")) ||
            (kelvo_string::npos != text.find("SSL_connect: error code:")) ||
            ("SSL_connect: Resource temporarily unavailable" == text))
        {
            ThrowTEError(u"TESSLCxnToNonSSLServerError", {text});
        }
    }

    void TEUtils::ThrowSaslError(const std::exception& in_exception)
    {
        ThrowTEError(u"TESaslError", {in_exception.what()}, Support::DIAG_INVALID_AUTH_SPEC);
    }

    void TEUtils::ThrowSSLException(
        const kelvo_string& in_message,
        const kelvo_string& in_messageKey,
        const TESettings& in_settings)
    {
        Support::ErrorException* detail = nullptr;
        if (in_settings.m_sslSettings.m_enableErrorMessageStandardization)
        {
            detail = new Support::ErrorException(Support::DIAG_GENERAL_ERROR, DriverSupport::DS_ERROR,
                                                 Support::kelvo_wstring::CreateFromUTF8(in_messageKey));
        }
        throw TETSSLException(in_message, detail);
    }

    // Text ---------------------------------------------------------------------------------------

    void TEUtils::RegexReplace(
        const char* in_pattern,
        const char* in_replacement,
        kelvo_string& io_text,
        Support::ILogger* in_logger)
    {
        if (io_text.empty())
        {
            return;
        }
        // Each pattern is compiled once into an object no use changes, and every match keeps
        // its state in the call's own objects, so any number of threads match at once. (The
        // other regular-expression library takes its match state from a process-wide block
        // cache, where concurrent preparations raced.) The patterns are the driver's own, a
        // handful; past the bound a pattern is compiled for the one use.
        constexpr std::size_t maxCachedPatterns = 64;
        static std::mutex& s_patternsLock = *new std::mutex;
        static auto& s_patterns = *new std::map<std::string, std::shared_ptr<const std::regex>, std::less<>>;
        std::shared_ptr<const std::regex> pattern;
        {
            std::lock_guard<std::mutex> lock(s_patternsLock);
            const auto found = s_patterns.find(std::string_view(in_pattern));
            if (s_patterns.end() != found)
            {
                pattern = found->second;
            }
            else
            {
                pattern = std::make_shared<const std::regex>(in_pattern, std::regex::ECMAScript);
                if (s_patterns.size() < maxCachedPatterns)
                {
                    s_patterns.emplace(in_pattern, pattern);
                }
            }
        }
        // The replacement is literal: a "$" of it is written "$$".
        std::string replacement;
        for (const char* character = in_replacement; '\0' != *character; ++character)
        {
            replacement += ('$' == *character) ? "$$" : std::string(1, *character);
        }
        io_text = std::regex_replace(io_text, *pattern, replacement);
    }

    void TEUtils::RemoveCatalogOrTempSchemaFromQueryString(
        const kelvo_string& in_nameFragment,
        kelvo_string& io_query,
        bool in_removeMiddle,
        Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, TE_UTILS_CLASS);
        if (io_query.empty())
        {
            return;
        }
        // Pieces between single quotation marks; an escaped mark stays inside its piece.
        std::vector<kelvo_string> pieces(1);
        for (const char character : io_query)
        {
            if (('\'' == character) && (pieces.back().empty() || ('\\' != pieces.back().back())))
            {
                pieces.emplace_back();
                continue;
            }
            pieces.back().push_back(character);
        }
        kelvo_string result;
        for (std::size_t i = 0; i < pieces.size(); ++i)
        {
            if (0 != i)
            {
                result.push_back('\'');
            }
            if (0 == (i % 2))
            {
                RemoveCatalogOrTempSchemaFromQueryStringInternal(in_nameFragment, pieces[i], in_removeMiddle, in_logger);
            }
            result += pieces[i];
        }
        io_query = std::move(result);
    }

    void TEUtils::RemoveCatalogOrTempSchemaFromQueryStringInternal(
        const kelvo_string& in_nameFragment,
        kelvo_string& io_query,
        bool in_removeMiddle,
        Support::ILogger* in_logger)
    {
        const kelvo_string& n = in_nameFragment;
        const kelvo_string alternation = "`" + n + "`|\"" + n + "\"|\\[" + n + "\\]|" + n;
        const kelvo_string qualifier = "(" + alternation + ")\\.";
        if (in_removeMiddle)
        {
            RegexReplace(("\\." + qualifier).c_str(), ".", io_query, in_logger);
        }
        RegexReplace(("[\\s]" + qualifier).c_str(), " ", io_query, in_logger);
        RegexReplace(("\\(" + qualifier).c_str(), " (", io_query, in_logger);
    }

    kelvo_string TEUtils::DeriveKerberosHostFQDN(
        const kelvo_string& in_host,
        const kelvo_string& in_configuredFqdn,
        Support::ILogger* in_logger)
    {
        kelvo_string result = in_configuredFqdn;
        if ("_HOST" == in_configuredFqdn)
        {
            KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, TE_UTILS_CLASS,
                            "Special value _HOST specified for Host FQDN configuration. Using %s for Host FQDN instead.",
                            in_host.c_str());
            result = in_host;
        }
        Support::ToLowerAscii(result);
        return result;
    }

    kelvo_string TEUtils::GetFileNameWithoutExtension(const kelvo_string& in_path)
    {
        const std::size_t separator = in_path.find_last_of("/\\");
        kelvo_string name = (kelvo_string::npos == separator) ? in_path : in_path.substr(separator + 1);
        const std::size_t dot = name.rfind('.');
        if (kelvo_string::npos != dot)
        {
            name.erase(dot);
        }
        return name;
    }

    kelvo_string TEUtils::UrlDecode(const kelvo_string& in_encoded, Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TE_NAMESPACE, TE_UTILS_CLASS);
        if (in_encoded.empty())
        {
            KELVO_LOG_WARNING(in_logger, TE_NAMESPACE, TE_UTILS_CLASS, "The url is empty");
            return kelvo_string();
        }
        kelvo_string decoded;
        decoded.reserve(in_encoded.size());
        const std::size_t length = in_encoded.size();
        for (std::size_t i = 0; i < length; ++i)
        {
            const char character = in_encoded[i];
            if ('+' == character)
            {
                decoded.push_back(' ');
                continue;
            }
            if ('%' != character)
            {
                decoded.push_back(character);
                continue;
            }
            if (i + 2 >= length)
            {
                KELVO_LOG_WARNING(in_logger, TE_NAMESPACE, TE_UTILS_CLASS,
                                  "Invalid %% found at position %d in url: %s. '%%' must be followed by two hexadecimal "
                                  "characters (0-9, A-F). It will not be decoded.",
                                  static_cast<int>(i), "***");
                decoded.push_back('%');
                continue;
            }
            const int high = UrlHexValue(in_encoded[i + 1]);
            const int low = UrlHexValue(in_encoded[i + 2]);
            if ((high < 0) || (low < 0))
            {
                KELVO_LOG_WARNING(in_logger, TE_NAMESPACE, TE_UTILS_CLASS,
                                  "Invalid characters %s found at position %d in url: %s. '%%' must be followed by two "
                                  "hexadecimal characters (0-9, A-F). It will not be decoded.",
                                  in_encoded.substr(i, 3).c_str(), static_cast<int>(i), "***");
                decoded.push_back('%');
                continue;
            }
            decoded.push_back(static_cast<char>((high << 4) | low));
            i += 2;
        }
        const std::size_t nul = decoded.find('\0');
        if (kelvo_string::npos != nul)
        {
            decoded.erase(nul);
        }
        return decoded;
    }

    bool TEUtils::GetCookieAttribute(const kelvo_string& in_cookie, const kelvo_string& in_attribute, kelvo_string& out_value)
    {
        kelvo_string cookie = in_cookie;
        kelvo_string attribute = in_attribute;
        Support::ToLowerAscii(cookie);
        Support::ToLowerAscii(attribute);
        const std::size_t name = cookie.find(attribute);
        if (attribute.empty() || (kelvo_string::npos == name))
        {
            return false;
        }
        const std::size_t equals = in_cookie.find('=', name + attribute.size());
        if (kelvo_string::npos == equals)
        {
            return false;
        }
        const std::size_t end = in_cookie.find(';', equals + 1);
        out_value = in_cookie.substr(equals + 1, (kelvo_string::npos == end) ? kelvo_string::npos : end - equals - 1);
        return true;
    }

    bool TEUtils::GetCookieAttributeAsInt64(
        const kelvo_string& in_cookie,
        const kelvo_string& in_attribute,
        std::int64_t& out_value)
    {
        kelvo_string text;
        if (!GetCookieAttribute(in_cookie, in_attribute, text))
        {
            return false;
        }
        try
        {
            out_value = Support::NumberConverter::ConvertStringToInt64(text, true);
            return true;
        }
        catch (const Support::ErrorException&)
        {
            return false;
        }
    }

    // Encoding, digests, signatures, tokens ------------------------------------------------------

    void TEUtils::Base64Encode(const std::uint8_t* in_bytes, std::size_t in_length, kelvo_string& out_text)
    {
        DriverSupport::DSCryptoUtils::Base64Encode(in_bytes, in_length, out_text);
    }

    void TEUtils::Base64EncodeString(kelvo_string& io_text)
    {
        if (io_text.empty())
        {
            return;
        }
        kelvo_string encoded;
        Base64Encode(reinterpret_cast<const std::uint8_t*>(io_text.data()), io_text.size(), encoded);
        io_text = std::move(encoded);
    }

    kelvo_string TEUtils::GetSHA256Base64Digest(const kelvo_string& in_text)
    {
        std::uint8_t digest[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(in_text.data()), in_text.size(), digest);
        kelvo_string encoded;
        DriverSupport::DSCryptoUtils::Base64Encode(digest, sizeof(digest), encoded);
        return encoded;
    }

    void TEUtils::GetBase64KerberosToken(DriverSupport::IDSKerberosTokenFactory& in_factory, kelvo_string& out_token)
    {
        const Support::TokenBuffer token = in_factory.GetToken();
        Base64Encode(token.GetBytes(), token.GetLength(), out_token);
    }

    void TEUtils::SignRSASHA256(const TEAutoEVPPKey& in_key, const kelvo_string& in_text, kelvo_string& out_signature)
    {
        const TEAutoRSASignCtx context;
        std::size_t length = 0;
        bool ok = (nullptr != context.Get()) && (nullptr != in_key.Get()) &&
                  (1 == EVP_DigestSignInit(context.Get(), nullptr, EVP_sha256(), nullptr, in_key.Get())) &&
                  (1 == EVP_DigestSignUpdate(context.Get(), in_text.data(), in_text.size())) &&
                  (1 == EVP_DigestSignFinal(context.Get(), nullptr, &length));
        std::vector<std::uint8_t> signature(ok ? length : 0);
        ok = ok && (1 == EVP_DigestSignFinal(context.Get(), signature.data(), &length));
        if (!ok)
        {
            ThrowTEError(u"TERSASignatureError", {GetOpenSSLErrorString()});
        }
        DriverSupport::DSCryptoUtils::Base64Encode(signature.data(), length, out_signature);
    }

    bool TEUtils::IsJWTExpired(const kelvo_string& in_token)
    {
        const std::int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count();
        // The margin is added to the present, which is far from the limits; subtracted from an
        // expiry near the smallest value it would wrap round to a far future.
        return (nowMs + JWT_EXPIRY_MARGIN_MS) > GetJWTExpirationMs(in_token);
    }

    std::int64_t TEUtils::GetJWTExpirationMs(const kelvo_string& in_token)
    {
        const std::int64_t seconds = GetJWTExpirationTime(in_token);
        if ((seconds > INT64_MAX / 1000) || (seconds < INT64_MIN / 1000))
        {
            ThrowTEError(u"TEInvalidJWTExpirationError", {std::to_string(seconds)});
        }
        return seconds * 1000;
    }

    std::int64_t TEUtils::GetJWTExpirationTime(const kelvo_string& in_token)
    {
        std::vector<kelvo_string> parts;
        DriverSupport::DSStringUtils::Split(in_token.c_str(), '.', parts, true);
        if (parts.size() < 2)
        {
            ThrowTEError(u"TEInvalidJWTFormatError", {std::to_string(parts.size())});
        }
        kelvo_string payload = parts[1];
        std::replace(payload.begin(), payload.end(), '-', '+');
        std::replace(payload.begin(), payload.end(), '_', '/');
        std::vector<std::uint8_t> bytes;
        DriverSupport::DSCryptoUtils::Base64Decode(payload, bytes);
        const std::size_t length = bytes.empty() ? 0 : bytes.size() - 1;

        rapidjson::MemoryPoolAllocator<> allocator(1024);
        rapidjson::Document document(&allocator);
        const int parseError =
            DriverSupport::DSJSONUtils::Parse(reinterpret_cast<const char*>(bytes.data()), length, document);
        if (0 != parseError)
        {
            ThrowTEError(u"JSONParseError", {DriverSupport::DSJSONUtils::GetParseErrorMessageKey(parseError).GetAsUTF8()});
        }
        if (!document.IsObject())
        {
            ThrowTEError(u"TEInvalidJWTFormatError", {std::to_string(parts.size())});
        }
        const auto exp = document.FindMember("exp");
        if (document.MemberEnd() == exp)
        {
            DriverSupport::ThrowDSError(u"JSONMemberNotFoundError", {u"exp"});
        }
        // Only an integral number is an expiry; reading another type would assert.
        if (!exp->value.IsInt64())
        {
            ThrowTEError(u"TEInvalidJWTExpirationError", {"exp"});
        }
        return exp->value.GetInt64();
    }

    kelvo_string TEUtils::FormatHttpDate(std::int64_t in_secondsSinceEpoch)
    {
        const std::time_t time = static_cast<std::time_t>(in_secondsSinceEpoch);
        std::tm parts{};
        gmtime_r(&time, &parts);
        char buffer[512];
        std::snprintf(buffer, sizeof(buffer), "%s, %02d %s %04d %02d:%02d:%02d GMT",
                      HTTP_DATE_DAY_NAMES[parts.tm_wday % 7], parts.tm_mday, HTTP_DATE_MONTH_NAMES[parts.tm_mon % 12],
                      parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
        return buffer;
    }

    kelvo_string TEUtils::GetCurrentHttpDate()
    {
        return FormatHttpDate(static_cast<std::int64_t>(std::time(nullptr)));
    }

    kelvo_string TEUtils::GetOpenSSLErrorString()
    {
        const unsigned long code = ERR_get_error();
        const char* const library = ERR_lib_error_string(code);
        const char* const reason = ERR_reason_error_string(code);
        // OpenSSL 3 no longer names the failing function: that part stays empty.
        return kelvo_string((nullptr == library) ? "" : library) + " " + "" + " " +
               ((nullptr == reason) ? "" : reason);
    }

    void TEUtils::CreateOCIKeyFilePasswordKeys(
        const DriverSupport::DSUidPwdSettingKeys& in_keys,
        DriverSupport::DSUidPwdSettingKeys*& out_keys)
    {
        auto keys = std::make_unique<DriverSupport::DSUidPwdSettingKeys>();
        keys->m_encryptionSettings = in_keys.m_encryptionSettings;
        keys->m_uidKey = kelvo_wstring(u"");
        keys->m_pwdKey = kelvo_wstring(u"keyFilePassword");
        keys->m_encryptedPwdKey = kelvo_wstring(u"EncryptedKeyFilePassword");
        out_keys = keys.release();
    }

    // State --------------------------------------------------------------------------------------

    void TEUtils::ResetHttpRetryStates(std::map<std::int32_t, TERetryAfterSetting>& io_retryAfterSettings)
    {
        for (auto& entry : io_retryAfterSettings)
        {
            entry.second.m_isCurrentResponse = false;
            entry.second.m_retryAfterValue = -1;
            entry.second.m_elapsedTime = 0;
        }
    }

    namespace
    {
        std::once_flag s_gssapiLoadOnce;
        Support::SharedLibrary* s_gssapiLibrary = nullptr;
    }

    bool TEUtils::IsMITKerberosInstalled()
    {
        std::call_once(s_gssapiLoadOnce, [] {
            try
            {
                // Kept for the life of the process: the credential code resolves from it.
                s_gssapiLibrary = new Support::SharedLibrary(
                    Support::kelvo_wstring::CreateFromUTF8(GSSAPI_LIBRARY_NAME), nullptr);
            }
            catch (...)
            {
                KELVO_LOG_DEBUG(&Support::ILogger::GetGlobalLogger(), TE_NAMESPACE, TE_UTILS_CLASS,
                                "The MIT Kerberos library %s could not be loaded.", GSSAPI_LIBRARY_NAME);
            }
        });
        return nullptr != s_gssapiLibrary;
    }

    Support::SharedLibrary* TEUtils::GetMITKerberosLibrary()
    {
        return IsMITKerberosInstalled() ? s_gssapiLibrary : nullptr;
    }

    void TEUtils::DisableThriftGlobalOutput()
    {
        static std::once_flag s_once;
        std::call_once(s_once, [] { apache::thrift::GlobalOutput.setOutputFunction(&ThriftOutputToDriverLog); });
    }
}
