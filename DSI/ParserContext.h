#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <expat.h>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class IFile;
}

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    class IMessageSink;

    /// The element names of a message file, compared exactly (letter case included).
    inline constexpr std::string_view g_messagesTag = "Messages";
    inline constexpr std::string_view g_packageTag = "Package";
    inline constexpr std::string_view g_errorTag = "Error";

    /// The parse state of one open XML message file: the file, a buffer of its bytes and an
    /// Expat parser that is paused after each wanted message and resumed by the next request,
    /// so a file is read once and only as far as the messages asked for.
    ///
    /// File format: a root element Messages holding Package elements (attributes
    /// DefaultComponent and ID, both required) holding Error elements (attributes Key and
    /// NativeErrorCode required, Component and Params optional) whose character data is the
    /// message text. Each Error is delivered to the sink as (package ID, Key, text,
    /// NativeErrorCode) with the text "[" + component + "] " (when tagging) + "(" + code + ") "
    /// + the character data; the component is the Error's Component, else the package's
    /// DefaultComponent. A missing attribute, a bad number, an element nested in an Error or a
    /// stray element stops the parse, which then fails.
    ///
    /// A context serves one thread at a time (its reader's owner holds a lock around it).
    class ParserContext
    {
    public:
        /// Bytes read from the file per piece.
        static constexpr std::size_t BUFFER_SIZE = 8192;

        /// Takes the open file, creates the parser and reads the first piece. Throws
        /// DSIException "Cannot create XML parser (XML_ParserCreate() returned NULL)." when
        /// Expat cannot make a parser, std::runtime_error "Error message file was empty." for
        /// an empty file, and passes read errors on; nothing is left behind then.
        ParserContext(std::unique_ptr<Support::IFile> in_file, bool in_tagging);

        /// Stops a paused parser and frees it and the file. Destroying a context while a
        /// parse runs ends the process.
        ~ParserContext();

        ParserContext(const ParserContext&) = delete;
        ParserContext& operator=(const ParserContext&) = delete;

        /// Parses on from where the last call paused, handing every message to the sink.
        /// True when the sink asked to pause; false when the document ended. Throws
        /// std::runtime_error "XML_Parse() failed while parsing error message file." for a
        /// document that is not well-formed or that a handler stopped, "unexpected EOF while
        /// parsing error message file." for a document cut short, and "Error message file
        /// contained no package tag." for a document without a Package; after a failure the
        /// context parses no more.
        bool ParseXMLFile(IMessageSink* in_sink);

    private:
        /// Sets the sink for one parse and clears it on every exit.
        class AutoSetter
        {
        public:
            AutoSetter(ParserContext& io_context, IMessageSink* in_sink);
            ~AutoSetter();

            AutoSetter(const AutoSetter&) = delete;
            AutoSetter& operator=(const AutoSetter&) = delete;

        private:
            ParserContext& m_context;
        };

        /// Expat's attribute array (name, value, name, value, ..., null), searched by exact
        /// name.
        class ExpatMap
        {
        public:
            explicit ExpatMap(const XML_Char** in_map);

            /// The value, or null when the attribute is absent.
            const char* Find(std::string_view in_name) const;

        private:
            const XML_Char** m_map;
        };

        enum State
        {
            STATE_OUTSIDE = 0,
            STATE_IN_MESSAGES = 1,
            STATE_IN_PACKAGE = 2,
            STATE_IN_ERROR = 3,
            STATE_STOPPED = 4
        };

        enum ParserStatus
        {
            PARSER_PARSING = 0,
            PARSER_SUSPENDED = 1
        };

        /// Reads the next piece of the file into m_buffer; at the end of the file marks it
        /// done and closes it.
        void FillBuffer();

        void StartElementHandler(const char* in_name, const ExpatMap& in_attributes);
        void EndElementHandler(const char* in_name);
        void CharacterDataHandler(const char* in_data, int in_length);

        /// Reports an element without a required attribute and stops the parser.
        void OnMissingAttribute(const char* in_functionName, std::string_view in_element, const char* in_attribute);

        /// Ends the parse for good and closes the file; nothing when already stopped.
        void StopParser();

        /// Pauses the parse after the current message.
        void SuspendParser();

        /// Reports an exception that escaped a handler and stops the parser: no exception
        /// may cross the C parser.
        void OnHandlerException() noexcept;

        unsigned long long GetCurrentLine() const;

        static void XMLCALL StartElementTrampoline(void* in_userData, const XML_Char* in_name,
                                                   const XML_Char** in_attributes);
        static void XMLCALL EndElementTrampoline(void* in_userData, const XML_Char* in_name);
        static void XMLCALL CharacterDataTrampoline(void* in_userData, const XML_Char* in_data, int in_length);

        std::unique_ptr<Support::IFile> m_file;

        /// The file's name (UTF-8) for reports; kept after the file is closed.
        kelvo_string m_fileName;

        char m_buffer[BUFFER_SIZE];
        std::size_t m_bufferFilled = 0;
        bool m_isFileDone = false;

        /// The sink of the parse in progress; null between parses.
        IMessageSink* m_sink = nullptr;

        State m_state = STATE_OUTSIDE;
        std::int32_t m_componentId = 0;
        kelvo_wstring m_key;

        /// NULL when the current Error has no Component.
        kelvo_wstring m_component;

        std::int32_t m_nativeErrorCode = 0;
        std::uint16_t m_parameterCount = 0;
        kelvo_wstring m_packageDefaultComponent;

        /// The current Error's text as UTF-8 bytes.
        std::vector<char> m_characterData;

        XML_Parser m_parser = nullptr;
        const bool m_tagging;
        ParserStatus m_parserStatus = PARSER_PARSING;
        bool m_stopped = false;
        bool m_packageSeen = false;
    };
}
