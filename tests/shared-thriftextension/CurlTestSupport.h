#pragma once

// One HTTP(S) request through libcurl, for test programs that act as a client of a loopback
// server (the browser stand-in, a service asking the identity provider): the peer is checked
// against a CA file, no proxy is used and redirects are not followed.

#include <strings.h>

#include <string>

#include <curl/curl.h>

namespace KelvoTest
{
    struct CurlTestPage
    {
        /// 0 when the transfer failed.
        long m_status = 0;
        std::string m_location;
        std::string m_body;
    };

    inline std::size_t CurlTestWrite(char* in_data, std::size_t in_size, std::size_t in_count, void* io_text)
    {
        static_cast<std::string*>(io_text)->append(in_data, in_size * in_count);
        return in_size * in_count;
    }

    inline std::size_t CurlTestHeader(char* in_data, std::size_t in_size, std::size_t in_count, void* io_page)
    {
        const std::string line(in_data, in_size * in_count);
        if (0 == strncasecmp(line.c_str(), "Location:", 9))
        {
            std::string value = line.substr(9);
            value.erase(0, value.find_first_not_of(' '));
            value.erase(value.find_last_not_of("\r\n") + 1);
            static_cast<CurlTestPage*>(io_page)->m_location = value;
        }
        return in_size * in_count;
    }

    /// One request; a POST of the form body when one is given.
    inline CurlTestPage CurlTestFetch(const std::string& in_url, const std::string& in_caFile,
                                      const std::string* in_postBody = nullptr)
    {
        CurlTestPage page;
        CURL* const curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, in_url.c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO, in_caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlTestWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &page.m_body);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CurlTestHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &page);
        if (nullptr != in_postBody)
        {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, in_postBody->c_str());
        }
        if (CURLE_OK == curl_easy_perform(curl))
        {
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &page.m_status);
        }
        curl_easy_cleanup(curl);
        return page;
    }
}
