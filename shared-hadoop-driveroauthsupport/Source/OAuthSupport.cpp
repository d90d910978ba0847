/*
 * Shared helpers for the OAuth code: two raise errors and three turn values into text that can
 * travel in a request. The form body builder relies on the percent encoder for its values, while
 * the Base64 variant stands alone. No state is kept between calls, so they can be called in any
 * order.
 */
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"

#include "Support/ErrorException.h"
#include "Support/LocalizableString.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSJSONUtils.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DriverOAuthSupport
{
    void ThrowOAuthError(Support::DiagState in_state, const char16_t* in_messageKey, const std::vector<std::string>& in_parameters)
    {
        // An empty parameter list is valid and gives a message without insertions.
        std::vector<Support::LocalizableString> parameters;
        parameters.reserve(in_parameters.size());
        for (const std::string& parameter : in_parameters)
        {
            parameters.emplace_back(Support::kelvo_wstring::CreateFromUTF8(parameter));
        }
        KELVO_THROW(Support::ErrorException(in_state, OAUTH_ERROR, Support::kelvo_wstring(in_messageKey), parameters));
    }

    void ThrowOAuthJsonParseError(int in_parseErrorCode)
    {
        KELVO_THROW(Support::ErrorException(Support::DIAG_GENERAL_ERROR, DriverSupport::DS_ERROR,
                                            DriverSupport::DSJSONUtils::GetParseErrorMessageKey(in_parseErrorCode)));
    }

    std::string OAuthPercentEncode(const std::string& in_value)
    {
        static constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
        std::string encoded;
        encoded.reserve(in_value.size());
        for (const char c : in_value)
        {
            // Where char is signed, a byte from 0x80 up would be negative and the shift below
            // would index outside the digit table. With the cast, "é" in UTF-8 (C3 A9) becomes
            // "%C3%A9".
            const unsigned char byte = static_cast<unsigned char>(c);
            const bool unreserved = ((byte >= 'A') && (byte <= 'Z')) || ((byte >= 'a') && (byte <= 'z')) ||
                                    ((byte >= '0') && (byte <= '9')) || ('-' == byte) || ('.' == byte) || ('_' == byte) ||
                                    ('~' == byte);
            if (unreserved)
            {
                encoded.push_back(c);
            }
            else
            {
                encoded.push_back('%');
                encoded.push_back(HEX_DIGITS[byte >> 4]);
                encoded.push_back(HEX_DIGITS[byte & 0x0F]);
            }
        }
        return encoded;
    }

    std::string OAuthFormBody(const OAuthFormFields& in_fields)
    {
        std::string body;
        for (const auto& [name, value] : in_fields)
        {
            // The separator precedes each field but the first, so the fields a="x y" and b="1"
            // give "a=x%20y&b=1", and no fields give an empty body.
            if (!body.empty())
            {
                body += '&';
            }
            body += name;
            body += '=';
            body += OAuthPercentEncode(value);
        }
        return body;
    }

    std::string OAuthBase64UrlEncode(const std::uint8_t* in_bytes, std::size_t in_length)
    {
        std::string text;
        DriverSupport::DSCryptoUtils::Base64Encode(in_bytes, in_length, text);
        std::string result;
        result.reserve(text.size());
        for (const char c : text)
        {
            // The bytes FB FF encode as "+/8=" and leave here as "-_8".
            if ('=' == c)
            {
                continue;
            }
            result.push_back(('+' == c) ? '-' : (('/' == c) ? '_' : c));
        }
        return result;
    }
}
