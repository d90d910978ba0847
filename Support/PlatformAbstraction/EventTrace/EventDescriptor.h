#pragma once

#include <cstdint>

namespace Kelvo::Support
{
    /// What kind of event is written: its id and version, the channel, the level (1 critical,
    /// 2 error, 3 warning, 4 information, 5 verbose; 0 is always written), opcode, task and
    /// keyword bits. Sessions select events by level and keyword.
    struct EventDescriptor
    {
        std::uint16_t m_id = 0;
        std::uint8_t m_version = 0;
        std::uint8_t m_channel = 0;
        std::uint8_t m_level = 0;
        std::uint8_t m_opcode = 0;
        std::uint16_t m_task = 0;
        std::uint64_t m_keyword = 0;
    };

    /// How the bytes of one payload item are written into a record.
    enum EventDataType : std::uint8_t
    {
        /// Bytes, written as upper-case hexadecimal.
        EVENT_DATA_BINARY = 0,
        /// UTF-8 text; a final NUL byte is not part of it.
        EVENT_DATA_UTF8_TEXT = 1,
        /// UTF-16 code units in the machine's byte order; a final NUL unit is not part of it.
        EVENT_DATA_UTF16_TEXT = 2
    };

    /// One payload item of an event: m_size bytes at m_data.
    struct EventDataItem
    {
        const void* m_data = nullptr;
        std::uint32_t m_size = 0;
        EventDataType m_type = EVENT_DATA_BINARY;
    };
}
