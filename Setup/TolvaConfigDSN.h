#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    class TolvaConfiguration;

    /// ConfigDSN: the driver name and the attribute list (entries ended by NUL, the list by a
    /// second NUL) as UTF-8, which is what unixODBC passes, also from SQLConfigDataSourceW.
    /// Text that is not UTF-8 is refused as invalid keyword-value pairs.
    int ConfigDSNFromAnsi(void* in_parentWindow, unsigned short in_request, const char* in_driverDescription,
                          const char* in_attributes);

    /// ConfigDSNW: the same with UTF-16 strings.
    int ConfigDSNFromWide(void* in_parentWindow, unsigned short in_request, const unsigned short* in_driverDescription,
                          const unsigned short* in_attributes);

    /// The common body: adds, configures or removes the DSN with the driver's start-up held
    /// for the call; every failure becomes an installer error and FALSE (0). A NULL attribute
    /// text stands for an empty list.
    int ConfigDSNInternal(void* in_parentWindow, unsigned short in_request, const kelvo_wstring& in_driverName,
                          const kelvo_wstring& in_attributes);

    /// A new model for one installer request (1 add, 2 configure, 3 remove), editable.
    std::unique_ptr<TolvaConfiguration> CreateSetupConfiguration(const kelvo_wstring& in_driverName,
                                                                 Support::ILogger* in_logger,
                                                                 std::int32_t in_requestType);

    /// Runs the main setup dialog ("DSN Setup") over the configuration on the parent window:
    /// the dialog's result, or DIALOG_NOT_SHOWN when it could not be shown. Until the main
    /// dialog is built every run answers DIALOG_NOT_SHOWN.
    std::intptr_t ShowSetupDialog(void* in_parentWindow, TolvaConfiguration& io_configuration);

    /// Replaces what ShowSetupDialog runs (an empty function restores the built-in one);
    /// returns the previous replacement.
    using SetupDialogRunner = std::function<std::intptr_t(void*, TolvaConfiguration&)>;
    SetupDialogRunner SetSetupDialogRunner(SetupDialogRunner in_runner);
}
