#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "Support/PlatformAbstraction/Dialogs/Dialog.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSCustomPropertiesConfiguration.h"

namespace Kelvo::DriverSupport
{
    /// A dialog procedure with its running window.
    class DSBaseDialog : public Support::IDialogProcedure
    {
    protected:
        Support::Dialog* m_dialog = nullptr;
    };

    /// One property between the list and the "Edit Property" dialog.
    using DSPropertyPair = std::pair<kelvo_wstring, kelvo_wstring>;

    /// The list of a property set: items "key=value" in a sorted list box, with Add, Edit and
    /// Remove, the "Edit Property" dialog for one pair and a duplicate-key check that ignores
    /// letter case. The set's list is replaced on OK only.
    class DSCustomPropertiesDialog : public DSBaseDialog
    {
    public:
        static constexpr std::int32_t ADD = 1080;
        static constexpr std::int32_t EDIT = 1081;
        static constexpr std::int32_t REMOVE = 1082;
        static constexpr std::int32_t PROPERTY_LIST = 1084;

        /// The "Edit Property" dialog.
        static constexpr std::int32_t EDIT_TEMPLATE_ID = 131;
        static constexpr std::int32_t EDIT_KEY = 1050;
        static constexpr std::int32_t EDIT_VALUE = 1052;

        bool OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                       std::int32_t in_notification) override;

    protected:
        /// in_properties must outlive the dialog.
        explicit DSCustomPropertiesDialog(DSCustomPropertiesConfiguration& io_properties) : m_properties(io_properties)
        {
        }

        /// Stores the list (OK) and ends the dialog, or ends it (Cancel).
        virtual void DoOkCancelAction(std::int32_t in_command);

        /// Fills the list from the set.
        virtual void Initialize(Support::Dialog& io_dialog);

        void UpdateButtons();

    private:
        /// The item split at its first "=" into the current pair.
        void ParsePropertyItem(std::int32_t in_index);
        void EditSelectedProperty();
        /// Runs "Edit Property" until the pair is confirmed without a duplicate key (true) or
        /// the user cancels (false).
        bool ShowEditPropertyDialog(std::int32_t in_index, bool in_new);
        void AddCurrentPair();
        void RemoveSelectedProperty();

        DSCustomPropertiesConfiguration& m_properties;
        std::optional<DSPropertyPair> m_currentPair;
    };

    /// "Server Side Properties": the "SSP_" set, with its lower-case-key and
    /// apply-with-queries switches.
    class DSServerSidePropertiesDialog : public DSCustomPropertiesDialog
    {
    public:
        static constexpr std::int32_t TEMPLATE_ID = 132;
        static constexpr std::int32_t APPLY_WITH_QUERIES = 1078;
        static constexpr std::int32_t LOWER_CASE_KEYS = 1085;

        /// in_applyAllowed: the server type takes properties with queries. The dialog's result.
        static std::intptr_t Show(void* in_owner, DSServerSidePropertiesConfiguration& io_properties, bool in_applyAllowed);

    protected:
        void DoOkCancelAction(std::int32_t in_command) override;
        void Initialize(Support::Dialog& io_dialog) override;

    private:
        DSServerSidePropertiesDialog(DSServerSidePropertiesConfiguration& io_properties, bool in_applyAllowed) :
            DSCustomPropertiesDialog(io_properties),
            m_serverSideProperties(io_properties),
            m_applyAllowed(in_applyAllowed)
        {
        }

        DSServerSidePropertiesConfiguration& m_serverSideProperties;
        bool m_applyAllowed;
    };

    /// "HTTP Properties": the "http.header." set and the HTTP path.
    class DSHTTPPropertiesDialog : public DSCustomPropertiesDialog
    {
    public:
        static constexpr std::int32_t TEMPLATE_ID = 9110;
        static constexpr std::int32_t HTTP_PATH = 1002;

        /// The dialog's result.
        static std::intptr_t Show(void* in_owner, DSHTTPPropertiesConfiguration& io_properties, bool in_pathEditable);

    protected:
        void DoOkCancelAction(std::int32_t in_command) override;
        void Initialize(Support::Dialog& io_dialog) override;

    private:
        DSHTTPPropertiesDialog(DSHTTPPropertiesConfiguration& io_properties, bool in_pathEditable) :
            DSCustomPropertiesDialog(io_properties),
            m_httpProperties(io_properties),
            m_pathEditable(in_pathEditable)
        {
        }

        DSHTTPPropertiesConfiguration& m_httpProperties;
        bool m_pathEditable;
    };
}
