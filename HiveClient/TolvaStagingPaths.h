#pragma once
// The checks a staging-volume transfer passes before it touches a local file or a URL the
// server named: the file must lie under an allowed folder (after every link is resolved),
// and the URL must be https.

#include <string>
#include <vector>

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Tolva
{
    class TolvaStagingPaths
    {
    public:
        /// Raises "TolvaQorinVolumeOPerationLocalFilePathNotAllowed" unless the canonical full
        /// path of the file (its folder and, when the file exists, the file itself, links
        /// resolved) lies under the canonical path of one of the allowed folders; a
        /// file-system failure raises "TolvaAllowedPathsCheckingError". Returns the
        /// canonical full path, which the transfer then uses.
        static std::string CheckLocalPath(const std::string& in_localPath, const std::vector<kelvo_string>& in_allowed);

        /// Raises "TolvaStagingUrlNotHttps" for a URL that does not begin with "https://"
        /// (any case).
        static void CheckUrl(const std::string& in_url);

        /// Writes the body to a new file beside the target (never following a link), then
        /// renames it over the target, so that a failure leaves no partial file.
        static void WriteFileAtomically(const std::string& in_path, const std::string& in_body);
    };

    /// A file written beside its target under a temporary name (created new, never through a
    /// link, readable by the user alone) and renamed over the target only once complete; a
    /// file not committed is removed, so a failed transfer leaves nothing behind.
    class TolvaStagedFile
    {
    public:
        /// Raises "TolvaAllowedPathsCheckingError" when the temporary file cannot be made.
        explicit TolvaStagedFile(const std::string& in_target);
        ~TolvaStagedFile();

        TolvaStagedFile(const TolvaStagedFile&) = delete;
        TolvaStagedFile& operator=(const TolvaStagedFile&) = delete;

        /// Empties the content, for a transfer that starts again.
        bool Restart();

        /// Appends the bytes; false on failure, whose reason Error() tells. Never raises.
        bool Write(const char* in_data, std::size_t in_size);

        /// Syncs and closes the file and renames it over the target; raises
        /// "TolvaAllowedPathsCheckingError" on a failure, or for one an earlier write met.
        void Commit();

        /// The reason of the last failure; empty when none.
        const std::string& Error() const
        {
            return m_error;
        }

    private:
        std::string m_target;
        std::string m_temporary;
        std::string m_error;
        int m_fd = -1;
    };
}
