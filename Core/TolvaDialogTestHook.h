#pragma once

namespace Kelvo::Tolva
{
    /// Test hook of the driver library: when the driver-wide configuration (never a
    /// connection string or DSN) has "EnableTestHooks" set to 1 and "DialogScript" names a
    /// file, the process's dialogs are driven by the commands of that file (the dialog
    /// layer's command reader), and what they show is written to the file "DialogTranscript"
    /// names (or else discarded). Installed once per process; without the switch the driver
    /// shows no dialog at all.
    void InstallDialogTestHook();
}
