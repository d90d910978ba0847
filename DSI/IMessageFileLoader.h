#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    /// One message of a message file: its text (already tagged with the component name and
    /// native error code) and its native error code.
    struct LoadedMessage
    {
        kelvo_wstring m_text;
        std::int32_t m_nativeErrorCode = 0;
    };

    /// The messages of one message file by (component id, message key).
    using LoadedMessageTable = std::map<std::pair<std::int32_t, kelvo_wstring>, LoadedMessage>;

    /// Where the message manager gets the messages of one message file of one locale. The
    /// manager asks for a file at most once until it is reset, and holds its own lock while
    /// it asks, so a loader needs no lock of its own and must not read driver-wide settings
    /// (their reader's lock is taken before the manager's, never after).
    class IMessageFileLoader
    {
    public:
        virtual ~IMessageFileLoader() = default;

        /// The paths tried for a file, in order, for the folder (ending with '/'), the file's
        /// base name and the locale.
        virtual std::vector<kelvo_wstring> GetCandidatePaths(
            const kelvo_string& in_folder,
            const kelvo_wstring& in_fileName,
            const kelvo_string& in_locale) const = 0;

        /// Reads the first candidate that opens into io_messages (the first definition of a
        /// (component, key) pair wins) and sets out_openedPath to its path. False when no
        /// candidate opens. A file that cannot be parsed throws; the messages read before
        /// the fault stay in io_messages and out_openedPath is set.
        virtual bool Load(
            const kelvo_string& in_folder,
            const kelvo_wstring& in_fileName,
            const kelvo_string& in_locale,
            LoadedMessageTable& io_messages,
            kelvo_wstring& out_openedPath) = 0;
    };
}
