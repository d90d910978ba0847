#include "Support/PlatformAbstraction/EventTrace/EventTrace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "Support/PlatformAbstraction/EventTrace/EventTraceRegistry.h"
#include "Support/PlatformAbstraction/EventTrace/EventTraceSession.h"
#include "tools/LogText.h"

namespace Kelvo::Support
{
    namespace
    {
        void AppendCodePoint(std::string& io_text, char32_t in_codePoint)
        {
            if (in_codePoint < 0x80)
            {
                io_text += static_cast<char>(in_codePoint);
            }
            else if (in_codePoint < 0x800)
            {
                io_text += static_cast<char>(0xC0 | (in_codePoint >> 6));
                io_text += static_cast<char>(0x80 | (in_codePoint & 0x3F));
            }
            else if (in_codePoint < 0x10000)
            {
                io_text += static_cast<char>(0xE0 | (in_codePoint >> 12));
                io_text += static_cast<char>(0x80 | ((in_codePoint >> 6) & 0x3F));
                io_text += static_cast<char>(0x80 | (in_codePoint & 0x3F));
            }
            else
            {
                io_text += static_cast<char>(0xF0 | (in_codePoint >> 18));
                io_text += static_cast<char>(0x80 | ((in_codePoint >> 12) & 0x3F));
                io_text += static_cast<char>(0x80 | ((in_codePoint >> 6) & 0x3F));
                io_text += static_cast<char>(0x80 | (in_codePoint & 0x3F));
            }
        }

        /// A text field is escaped as every log line's message is (AppendEscapedLogText): a tab
        /// or line break of it must not end the field or the record. It is escaped here only,
        /// so a logger hands its message over as it stands.
        void AppendUtf8Text(std::string& io_record, const unsigned char* in_bytes, std::size_t in_size)
        {
            if ((in_size > 0) && (0 == in_bytes[in_size - 1]))
            {
                --in_size;
            }
            AppendEscapedLogText(std::string_view(reinterpret_cast<const char*>(in_bytes), in_size), io_record);
        }

        // Lone surrogates become U+FFFD.
        void AppendUtf16Text(std::string& io_record, const void* in_data, std::size_t in_size)
        {
            std::vector<char16_t> units(in_size / 2);
            if (!units.empty())
            {
                std::memcpy(units.data(), in_data, units.size() * 2);
            }
            std::size_t count = units.size();
            if ((count > 0) && (0 == units[count - 1]))
            {
                --count;
            }
            std::string text;
            for (std::size_t i = 0; i < count; ++i)
            {
                const char16_t unit = units[i];
                if ((unit >= 0xD800) && (unit <= 0xDBFF) && (i + 1 < count) && (units[i + 1] >= 0xDC00) &&
                    (units[i + 1] <= 0xDFFF))
                {
                    AppendCodePoint(text, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
                    ++i;
                }
                else if ((unit >= 0xD800) && (unit <= 0xDFFF))
                {
                    AppendCodePoint(text, 0xFFFD);
                }
                else
                {
                    AppendCodePoint(text, unit);
                }
            }
            AppendEscapedLogText(text, io_record);
        }

        void AppendBinary(std::string& io_record, const unsigned char* in_bytes, std::size_t in_size)
        {
            static constexpr char DIGITS[] = "0123456789ABCDEF";
            for (std::size_t i = 0; i < in_size; ++i)
            {
                io_record += DIGITS[in_bytes[i] >> 4];
                io_record += DIGITS[in_bytes[i] & 0x0F];
            }
        }

        bool IsWellFormed(const EventDataItem* in_items, std::uint32_t in_itemCount)
        {
            if ((nullptr == in_items) && (0 != in_itemCount))
            {
                return false;
            }
            for (std::uint32_t i = 0; i < in_itemCount; ++i)
            {
                const EventDataItem& item = in_items[i];
                if ((nullptr == item.m_data) && (0 != item.m_size))
                {
                    return false;
                }
                if ((EVENT_DATA_UTF16_TEXT == item.m_type) && (0 != (item.m_size % 2)))
                {
                    return false;
                }
                if (item.m_type > EVENT_DATA_UTF16_TEXT)
                {
                    return false;
                }
            }
            return true;
        }

        std::string MakeRecord(const EventProviderGuid& in_provider, const EventDescriptor& in_descriptor,
                               const EventDataItem* in_items, std::uint32_t in_itemCount)
        {
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            tm utc{};
            ::gmtime_r(&now.tv_sec, &utc);
            char header[192];
            std::snprintf(header, sizeof(header),
                          "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ\t%s\tid=%u\tlevel=%u\tkeyword=0x%016llX\tpid=%ld\ttid=%ld",
                          utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                          static_cast<long>(now.tv_nsec / 1000000), in_provider.ToString().c_str(),
                          static_cast<unsigned>(in_descriptor.m_id), static_cast<unsigned>(in_descriptor.m_level),
                          static_cast<unsigned long long>(in_descriptor.m_keyword), static_cast<long>(::getpid()),
                          static_cast<long>(::gettid()));
            std::string record(header);
            for (std::uint32_t i = 0; i < in_itemCount; ++i)
            {
                const EventDataItem& item = in_items[i];
                const auto* bytes = static_cast<const unsigned char*>(item.m_data);
                record += '\t';
                switch (item.m_type)
                {
                case EVENT_DATA_UTF8_TEXT:
                    AppendUtf8Text(record, bytes, item.m_size);
                    break;
                case EVENT_DATA_UTF16_TEXT:
                    AppendUtf16Text(record, item.m_data, item.m_size);
                    break;
                default:
                    AppendBinary(record, bytes, item.m_size);
                    break;
                }
            }
            record += '\n';
            return record;
        }
    }

    std::uint32_t EventTrace::RegisterProvider(const EventProviderGuid& in_provider, EventRegistrationHandle& out_handle)
    {
        static std::once_flag s_environmentRead;
        std::call_once(s_environmentRead, &EventTraceSession::StartSessionsFromEnvironment);
        return EventTraceRegistry::GetInstance().Register(in_provider, out_handle);
    }

    std::uint32_t EventTrace::UnregisterProvider(EventRegistrationHandle in_handle)
    {
        return EventTraceRegistry::GetInstance().Unregister(in_handle);
    }

    bool EventTrace::IsProviderEnabled(EventRegistrationHandle in_handle, std::uint8_t in_level, std::uint64_t in_keyword)
    {
        return EventTraceRegistry::GetInstance().IsEnabled(in_handle, in_level, in_keyword);
    }

    std::uint32_t EventTrace::WriteEvent(
        EventRegistrationHandle in_handle,
        const EventDescriptor& in_descriptor,
        const EventDataItem* in_items,
        std::uint32_t in_itemCount)
    {
        if (!IsWellFormed(in_items, in_itemCount))
        {
            return EINVAL;
        }
        std::vector<std::shared_ptr<EventTraceListener>> listeners;
        EventProviderGuid provider;
        if (!EventTraceRegistry::GetInstance().FindListeners(
                in_handle, in_descriptor.m_level, in_descriptor.m_keyword, listeners, provider))
        {
            return EBADF;
        }
        if (listeners.empty())
        {
            return 0;
        }
        const std::string record = MakeRecord(provider, in_descriptor, in_items, in_itemCount);
        std::uint32_t status = 0;
        for (const std::shared_ptr<EventTraceListener>& listener : listeners)
        {
            const std::uint32_t written = listener->Append(record);
            if (0 == status)
            {
                status = written;
            }
        }
        return status;
    }

    std::uint32_t EventTrace::GetRegistrationCount(const EventProviderGuid& in_provider)
    {
        return EventTraceRegistry::GetInstance().CountRegistrations(in_provider);
    }
}
